// Script lines: each verb, its arguments, and the errors a mistake gets.
#include "platform/host/script.h"

#include <gtest/gtest.h>

namespace {

host::ScriptParse Parse(const std::string& text) {
    return host::ParseScriptLine(text, 4, 240, 320);
}

TEST(ScriptParse, TapKeyCommandSnapClose) {
    host::ScriptParse tap = Parse("tap 12 300");
    ASSERT_TRUE(tap.ok) << tap.error;
    EXPECT_EQ(tap.line.op, host::ScriptOp::Tap);
    EXPECT_EQ(tap.line.x, 12);
    EXPECT_EQ(tap.line.y, 300);
    EXPECT_EQ(tap.line.number, 4);

    // Spaces before the verb and after the argument are ignored.
    host::ScriptParse command = Parse("  command 119  ");
    ASSERT_TRUE(command.ok);
    EXPECT_EQ(command.line.op, host::ScriptOp::Command);
    EXPECT_EQ(command.line.command, 119u);

    // The file name runs to the end of the line, so a space inside it is kept, while the carriage
    // return of a Windows line end is dropped. The extension may be in capitals.
    host::ScriptParse snap = Parse("snap out/page 1.PNG\r");
    ASSERT_TRUE(snap.ok);
    EXPECT_EQ(snap.line.op, host::ScriptOp::Snap);
    EXPECT_EQ(snap.line.file, "out/page 1.PNG");

    EXPECT_EQ(Parse("close").line.op, host::ScriptOp::Close);

    host::ScriptParse press = Parse("press 3 4");
    ASSERT_TRUE(press.ok);
    EXPECT_EQ(press.line.op, host::ScriptOp::Press);
    EXPECT_EQ(press.line.x, 3);
    EXPECT_EQ(press.line.y, 4);
    // The last pixel of the screen, still allowed. One more in either direction is among the
    // mistakes below.
    EXPECT_EQ(Parse("release 239 319").line.op, host::ScriptOp::Release);
    host::ScriptParse move = Parse("move 120 7");
    ASSERT_TRUE(move.ok);
    EXPECT_EQ(move.line.op, host::ScriptOp::Move);
    EXPECT_EQ(move.line.x, 120);
    EXPECT_EQ(move.line.y, 7);
    host::ScriptParse wait = Parse("wait 600");
    ASSERT_TRUE(wait.ok);
    EXPECT_EQ(wait.line.op, host::ScriptOp::Wait);
    EXPECT_EQ(wait.line.ms, 600u);
}

TEST(ScriptParse, KeysWithModifiers) {
    struct Case {
        const char* text;
        unsigned vk;
        bool ctrl, alt, shift;
    };
    // Key names and modifiers are read in either case, and a letter gives its capital's code, so q
    // is 'Q'. Modifiers may come in any order. Function keys count up from F1 at 0x70, which puts
    // F12 at 0x70 + 11 = 0x7B.
    const Case cases[] = {
        {"key LEFT", 0x25, false, false, false},   {"key right", 0x27, false, false, false},
        {"key UP", 0x26, false, false, false},     {"key DOWN", 0x28, false, false, false},
        {"key PRIOR", 0x21, false, false, false},  {"key NEXT", 0x22, false, false, false},
        {"key HOME", 0x24, false, false, false},   {"key END", 0x23, false, false, false},
        {"key RETURN", 0x0D, false, false, false}, {"key ESCAPE", 0x1B, false, false, false},
        {"key F1", 0x70, false, false, false},     {"key F3", 0x72, false, false, false},
        {"key F12", 0x7B, false, false, false},    {"key ctrl+D", 'D', true, false, false},
        {"key alt+F3", 0x72, false, true, false},  {"key shift+ctrl+q", 'Q', true, false, true},
        {"key 7", '7', false, false, false},
    };
    for (const Case& c : cases) {
        host::ScriptParse p = Parse(c.text);
        ASSERT_TRUE(p.ok) << c.text << ": " << p.error;
        EXPECT_EQ(p.line.vk, c.vk) << c.text;
        EXPECT_EQ(p.line.ctrl, c.ctrl) << c.text;
        EXPECT_EQ(p.line.alt, c.alt) << c.text;
        EXPECT_EQ(p.line.shift, c.shift) << c.text;
    }
}

TEST(ScriptParse, TypeKeepsTheTextAsUtf16Units) {
    // Only the first space separates the verb from the text. The second one is typed, unlike the
    // spaces other verbs skip.
    host::ScriptParse p = Parse("type  a b");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.line.text, u" a b");
    host::ScriptParse hebrew = Parse("type \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"); // shalom
    ASSERT_TRUE(hebrew.ok);
    EXPECT_EQ(hebrew.line.text, u"\u05E9\u05DC\u05D5\u05DD");
    // These four UTF-8 bytes are U+1F600, too large for one unit. Less 0x10000 it is 0xF600: its
    // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
    host::ScriptParse astral = Parse("type \xF0\x9F\x98\x80");
    ASSERT_TRUE(astral.ok);
    EXPECT_EQ(astral.line.text, u"\xD83D\xDE00");
    // A line of megabytes, as long as a script line may be.
    const std::string many(host::MaxScriptLineBytes - 5, 'x');
    host::ScriptParse longest = Parse("type " + many);
    ASSERT_TRUE(longest.ok);
    // Each x is one byte and one unit, so the sizes agree. Comparing sizes also keeps a failure
    // from printing megabytes of text.
    EXPECT_EQ(longest.line.text.size(), many.size());
}

TEST(ScriptParse, CommentsAndBlankLines) {
    // A blank line is a success with the blank flag set, not an error. The lone carriage return is
    // an empty line from a file with Windows line ends, and a comment may be indented.
    for (const char* text : {"", "   ", "# a comment", "  #tap 1 1", "\r"}) {
        host::ScriptParse p = Parse(text);
        EXPECT_TRUE(p.ok) << text;
        EXPECT_TRUE(p.blank) << text;
    }
}

TEST(ScriptParse, MistakesAreErrors) {
    // Many entries sit just past an edge: x 240, y 320, command 0 and 65536, F13, and a wait one
    // millisecond over an hour. The three type lines with bytes are bad UTF-8: a sequence cut
    // short, an overlong zero and an encoded surrogate. "Tap" fails because verbs, unlike key
    // names, must be in lower case.
    const char* cases[] = {
        "tap",          "tap 1",     "tap 240 0",     "tap 0 320",     "tap -1 5",
        "tap a b",      "key",       "key NOPE",      "key ctrl+",     "key F13",
        "key meta+A",   "type",      "type \xC3",     "type \xC0\x80", "type \xED\xA0\x80",
        "command",      "command 0", "command 65536", "command 12x",   "snap",
        "snap out.txt", "snap .png", "close now",     "tapp 1 1",      "Tap 1 1",
        "press 1",      "release",   "press 240 0",   "wait",          "wait 0",
        "wait -5",      "wait 1.5",  "wait 3600001",  "move",          "move 1",
        "move 0 320",
    };
    for (const char* text : cases) {
        host::ScriptParse p = Parse(text);
        EXPECT_FALSE(p.ok) << text;
        // The text matters as much as the refusal, since it is what tells the script's writer what
        // to change.
        EXPECT_FALSE(p.error.empty()) << text;
    }
}

} // namespace
