// The device options: every option with good and wrong values, as a table.
#include "platform/host/options.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

namespace {

// Puts argument lists through host::ParseHostOptions and checks the options or the error that come
// back. The tests go through Parse, which takes its list by value so that it can put a program
// name in front, as in a real argv, without touching the caller's table. The count includes that
// name and no null pointer ends the array, so the parser has to go by the count. A good result is
// read from options, a refused one from error, and the refusals are kept in tables that pair
// arguments with a piece of the expected text.
host::OptionsResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lumavel");
    return host::ParseHostOptions(static_cast<int>(args.size()), args.data());
}

TEST(HostOptions, DefaultsWithoutArguments) {
    host::OptionsResult r = Parse({});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.screenWidth, 240);
    EXPECT_EQ(r.options.screenHeight, 320);
    // An asked zoom is 4 to 16 quarters, so 0 cannot be mistaken for one.
    EXPECT_EQ(r.options.zoomQuarters, 0); // the host chooses
    EXPECT_FALSE(r.options.screenGiven);
    EXPECT_FALSE(r.options.desktop);
    EXPECT_FALSE(r.options.versionGiven);
    EXPECT_EQ(r.options.send, host::SendKind::None);
    // --fail-alloc refuses 0, which leaves 0 free to mean that the option was not given.
    EXPECT_EQ(r.options.failAlloc, 0u);
    EXPECT_TRUE(r.options.registry.empty());
}

TEST(HostOptions, EveryOptionTakesItsValue) {
    // Both spellings are mixed on purpose: --zoom=3 carries its value after the equals sign, the
    // others take the next argument.
    host::OptionsResult r =
        Parse({"--headless", "--script", "s.txt", "--screen", "320x240", "--zoom=3", "--registry",
               "r.reg", "--platform-version", "3.0", "--trace", "t.jsonl", "--fail-alloc", "7+"});
    ASSERT_TRUE(r.ok) << r.error;
    const host::HostOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.screenWidth, 320);
    EXPECT_EQ(o.screenHeight, 240);
    EXPECT_TRUE(o.screenGiven);
    EXPECT_FALSE(o.desktop);
    // 3 x 4 quarters.
    EXPECT_EQ(o.zoomQuarters, 12);
    EXPECT_EQ(o.registry, "r.reg");
    EXPECT_TRUE(o.versionGiven);
    EXPECT_EQ(o.versionMajor, 3u);
    EXPECT_EQ(o.versionMinor, 0u);
    EXPECT_EQ(o.trace, "t.jsonl");
    // "7+" is split in two: the number goes here, and the plus sign sets failAllocFromThenOn.
    EXPECT_EQ(o.failAlloc, 7u);
    EXPECT_TRUE(o.failAllocFromThenOn);
}

// The default screen given as --screen is still the handheld's, task bar
// and all; --desktop takes no value.
TEST(HostOptions, ScreenGivenAndDesktop) {
    EXPECT_TRUE(Parse({"--screen", "240x320"}).options.screenGiven);
    // A lone "-" counts as a value for --script, while a word such as "--headless" in that place
    // is refused as a forgotten value.
    host::OptionsResult desktop = Parse({"--headless", "--script", "-", "--desktop"});
    ASSERT_TRUE(desktop.ok) << desktop.error;
    EXPECT_TRUE(desktop.options.desktop);
    EXPECT_FALSE(desktop.options.screenGiven);
    host::OptionsResult valued = Parse({"--desktop=1"});
    EXPECT_FALSE(valued.ok);
    EXPECT_NE(valued.error.find("--desktop takes no value"), std::string::npos) << valued.error;
}

// Both options write the same sendValue and only the kind tells them apart, so giving the two
// together is refused in the table of wrong cases.
TEST(HostOptions, SendAndCommand) {
    host::OptionsResult send = Parse({"--send", "1023"});
    ASSERT_TRUE(send.ok) << send.error;
    EXPECT_EQ(send.options.send, host::SendKind::Message);
    EXPECT_EQ(send.options.sendValue, 1023u);
    host::OptionsResult command = Parse({"--command", "119"});
    ASSERT_TRUE(command.ok) << command.error;
    EXPECT_EQ(command.options.send, host::SendKind::Command);
    EXPECT_EQ(command.options.sendValue, 119u);
    host::OptionsResult once = Parse({"--fail-alloc", "12"});
    ASSERT_TRUE(once.ok);
    EXPECT_EQ(once.options.failAlloc, 12u);
    // Without the plus sign the number stands alone.
    EXPECT_FALSE(once.options.failAllocFromThenOn);
}

TEST(HostOptions, ZoomsGoFromOneToFourInQuarters) {
    struct Case {
        const char* text;
        int quarters; // 0: refused
    };
    // "2.5" is 2 x 4 + 2 = 10 quarters, and zeros at the end change nothing, so "2.500" is 10 as
    // well. "1.125" would be 4.5 quarters and is refused, not rounded. "0.75" and "4.25" are whole
    // quarters, 3 and 17, but lie outside 4 to 16. A point needs digits on both sides.
    const Case cases[] = {
        {"1", 4},     {"1.25", 5},   {"1.5", 6},  {"1.50", 6},  {"1.75", 7},
        {"2", 8},     {"2.0", 8},    {"2.5", 10}, {"3.25", 13}, {"4", 16},
        {"4.00", 16}, {"2.500", 10}, {"0.75", 0}, {"4.25", 0},  {"1.3", 0},
        {"1.125", 0}, {"1.", 0},     {".5", 0},   {"1,5", 0},   {"+2", 0},
        {"2.5x", 0},  {"", 0},       {"5", 0},    {"1.05", 0},  {"1.2.5", 0},
    };
    for (const Case& c : cases) {
        host::OptionsResult r = Parse({"--zoom", c.text});
        EXPECT_EQ(r.ok, c.quarters != 0) << c.text;
        if (r.ok)
            EXPECT_EQ(r.options.zoomQuarters, c.quarters) << c.text;
        else
            EXPECT_NE(r.error.find("1 to 4 in steps of 0.25"), std::string::npos) << r.error;
        int quarters = 0;
        // The same text is put to the function directly, so that it and the option cannot differ
        // in what they accept.
        EXPECT_EQ(host::ParseZoom(c.text, &quarters), c.quarters != 0) << c.text;
    }
}

// The one word the program takes without an option is a book that is there:
// a file or a folder, after "--" too. A second one, or a word that names
// nothing, is an error, never ignored.
TEST(HostOptions, AWordNamingAFileOrFolderIsTheBook) {
    const std::string folder = ::testing::TempDir();
    const std::string file = folder + "/lumavel-options-book.txt";
    // The file stays empty: it only has to exist, since a word that names nothing is refused.
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    host::OptionsResult r = Parse({"--zoom", "1", file.c_str()});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.book, file);
    host::OptionsResult dir = Parse({folder.c_str()});
    ASSERT_TRUE(dir.ok) << dir.error;
    EXPECT_EQ(dir.options.book, folder);
    host::OptionsResult ended = Parse({"--zoom", "1", "--", file.c_str()});
    ASSERT_TRUE(ended.ok) << ended.error;
    EXPECT_EQ(ended.options.zoomQuarters, 4);
    EXPECT_EQ(ended.options.book, file);
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // A "--" between two words does not start the count again. After it "--zoom" is a plain word,
    // and as it names nothing the error calls it unexpected instead of a second book.
    const Case refused[] = {
        {{file.c_str(), folder.c_str()}, "only one book"},
        {{"--", file.c_str(), folder.c_str()}, "only one book"},
        {{file.c_str(), "--", folder.c_str()}, "only one book"},
        {{"--", file.c_str(), "--zoom"}, "unexpected argument '--zoom'"},
        {{"--", "/no/such/lumavel-book.txt"}, "no such book"},
    };
    for (const Case& c : refused) {
        host::OptionsResult wrong = Parse(c.args);
        EXPECT_FALSE(wrong.ok) << c.mentions;
        EXPECT_NE(wrong.error.find(c.mentions), std::string::npos) << wrong.error;
        EXPECT_EQ(wrong.error.find('\n'), std::string::npos) << wrong.error;
    }
    // Removed only now, because the refused cases need the word to name a real file.
    std::remove(file.c_str());
}

// A wrong command line and a piece of its error; matching only a piece leaves the rest of the
// wording free to change.
struct WrongCase {
    std::vector<const char*> args;
    const char* mentions; // the error names this
};

TEST(HostOptions, WrongOptionsAndValuesAreOneLineErrors) {
    // Ranges are tried just outside their ends: zoom 0 and 5, command 0 and 65536. Others leave a
    // value half written, such as "240x" or "4.x", or add something after a good one, such as "2x"
    // or "3++". A lone --headless is answered with --script, the option it cannot do without.
    const WrongCase cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"--zoom"}, "--zoom"},
        {{"--zoom", "0"}, "--zoom"},
        {{"--zoom", "5"}, "--zoom"},
        {{"--zoom", "2x"}, "--zoom"},
        {{"--zoom", "-1"}, "--zoom"},
        {{"--screen", "240"}, "--screen"},
        {{"--screen", "240x"}, "--screen"},
        {{"--screen", "10x10"}, "--screen"},
        {{"--screen", "240x99999"}, "--screen"},
        {{"--platform-version", "4"}, "--platform-version"},
        {{"--platform-version", "4.x"}, "--platform-version"},
        {{"--send", "1022"}, "--send"},
        {{"--send", "abc"}, "--send"},
        {{"--command", "0"}, "--command"},
        {{"--command", "65536"}, "--command"},
        {{"--send", "1023", "--command", "5"}, "only one"},
        {{"--fail-alloc", "0"}, "--fail-alloc"},
        {{"--fail-alloc", "+"}, "--fail-alloc"},
        {{"--fail-alloc", "3++"}, "--fail-alloc"},
        {{"--headless=1"}, "--headless"},
        {{"--script", ""}, "--script"},
        {{"--headless"}, "--script"},
        // A stray word that names no book is a mistake, not silently ignored.
        {{"no-such-book-here"}, "unexpected argument 'no-such-book-here'"},
        {{"--zoom", "1", "-"}, "unexpected argument '-'"},
        {{"--version=2"}, "--version"},
        // A forgotten value never takes the next option as the value.
        {{"--registry", "--headless", "--script", "s.txt"}, "--registry needs a value"},
        {{"--registry=--headless"}, "--registry needs a value"},
        {{"--script", "--headless"}, "--script needs a value"},
        {{"--screen", "--zoom", "2"}, "--screen needs a value"},
        {{"--zoom", "--headless"}, "--zoom needs a value"},
        {{"--platform-version", "--trace"}, "--platform-version needs a value"},
        {{"--trace", "--registry", "r.reg"}, "--trace needs a value"},
        {{"--send", "--command"}, "--send needs a value"},
        {{"--command", "--send"}, "--command needs a value"},
        {{"--fail-alloc", "--help"}, "--fail-alloc needs a value"},
    };
    for (const WrongCase& c : cases) {
        host::OptionsResult r = Parse(c.args);
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        // The message has to fit on one line, so it may not even end with a line break.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

TEST(HostOptions, HelpListsEveryOption) {
    std::string help = host::HostOptionsHelp();
    // "-h" is looked for with its comma, because the bare letters would also be found inside
    // "--headless" and "--help".
    for (const char* name : {"--headless", "--desktop", "--script", "--screen", "--zoom",
                             "--registry", "--platform-version", "--trace", "--send", "--command",
                             "--fail-alloc", "--version", "-h,", "--help"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"-h"}).options.help);
    EXPECT_TRUE(Parse({"--version"}).options.version);
    // --headless without a script is an error on its own, but not when --version is asked for too.
    EXPECT_TRUE(Parse({"--headless", "--version"}).ok);
}

} // namespace
