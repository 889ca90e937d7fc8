// Parsing of script lines: a verb and its arguments, checked so that a
// mistake is reported with its line before anything runs.
#include "platform/host/script.h"
#include "platform/kernel/utf8.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace host {
namespace {

// Returns a view into the caller's characters, not a copy, so it lives only as long as they do.
// The cast matters because isspace is undefined for the negative char values that UTF-8 bytes can
// have.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Takes the whole text as one decimal number between low and high, both included. from_chars skips
// no spaces and takes no leading plus, and the end check refuses trailing characters such as
// "12x". On failure *value is left as it was.
bool ParseInt(std::string_view text, long low, long high, long* value) {
    long n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < low ||
        n > high) {
        return false;
    }
    *value = n;
    return true;
}

struct NamedKey {
    std::string_view name;
    unsigned vk;
};
// Names stand in capitals because VirtualKeyByName compares them with upper-cased input.
constexpr NamedKey NamedKeys[] = {
    {"BACK", 0x08},  {"TAB", 0x09},   {"RETURN", 0x0D}, {"ESCAPE", 0x1B}, {"SPACE", 0x20},
    {"PRIOR", 0x21}, {"NEXT", 0x22},  {"END", 0x23},    {"HOME", 0x24},   {"LEFT", 0x25},
    {"UP", 0x26},    {"RIGHT", 0x27}, {"DOWN", 0x28},   {"DELETE", 0x2E},
};

// A fresh ScriptParse has ok false, so setting the message is enough to make it a failure.
ScriptParse Error(std::string message) {
    ScriptParse parse;
    parse.error = std::move(message);
    return parse;
}

ScriptParse ParseTap(std::string_view args, ScriptLine line, int width, int height) {
    std::size_t space = args.find_first_of(" \t");
    long x = 0;
    long y = 0;
    // The second part runs from the first blank to the end, so "10 20 30" fails: "20 30" is not
    // one number. With a width of 240, x may be 0 to 239.
    if (space == std::string_view::npos ||
        !ParseInt(Trim(args.substr(0, space)), 0, width - 1, &x) ||
        !ParseInt(Trim(args.substr(space)), 0, height - 1, &y)) {
        return Error("tap needs X Y on the screen (0..." + std::to_string(width - 1) + " 0..." +
                     std::to_string(height - 1) + ")");
    }
    line.x = static_cast<int>(x);
    line.y = static_cast<int>(y);
    ScriptParse parse;
    parse.ok = true;
    parse.line = std::move(line);
    return parse;
}

// press X Y, move X Y, release X Y: as tap.
ScriptParse ParsePoint(std::string_view args, ScriptLine line, int width, int height,
                       const char* verb) {
    ScriptParse parse = ParseTap(args, std::move(line), width, height);
    if (!parse.ok) {
        // Swaps the leading "tap" of ParseTap's message for the real verb, so that message must
        // keep starting with those three letters.
        parse.error.replace(0, 3, verb);
    }
    return parse;
}

ScriptParse ParseWait(std::string_view args, ScriptLine line) {
    long ms = 0;
    if (!ParseInt(args, 1, 3600000, &ms)) {
        return Error("wait needs milliseconds from 1 to 3600000");
    }
    line.op = ScriptOp::Wait;
    line.ms = static_cast<unsigned>(ms);
    ScriptParse parse;
    parse.ok = true;
    parse.line = std::move(line);
    return parse;
}

ScriptParse ParseKey(std::string_view args, ScriptLine line) {
    std::string rest = Upper(args);
    // Strips one modifier per turn, in whatever order they come: "ctrl+shift+f3" sets ctrl, then
    // shift, and leaves "F3" as the key name. A modifier with no key after it leaves an empty
    // name, which is refused below as unknown.
    for (;;) {
        if (rest.starts_with("CTRL+")) {
            line.ctrl = true;
        } else if (rest.starts_with("ALT+")) {
            line.alt = true;
        } else if (rest.starts_with("SHIFT+")) {
            line.shift = true;
        } else {
            break;
        }
        rest.erase(0, rest.find('+') + 1);
    }
    line.vk = VirtualKeyByName(rest);
    if (line.vk == 0) {
        return Error("unknown key '" + std::string(args) + "'");
    }
    ScriptParse parse;
    parse.ok = true;
    parse.line = std::move(line);
    return parse;
}

} // namespace

unsigned VirtualKeyByName(const std::string& name) {
    std::string upper = Upper(name);
    // For letters and digits the virtual key is the ASCII code of the capital letter or the digit.
    if (upper.size() == 1 &&
        ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return static_cast<unsigned char>(upper[0]);
    }
    for (const NamedKey& key : NamedKeys) {
        if (key.name == upper) {
            return key.vk;
        }
    }
    long n = 0;
    // The length check leaves a lone "F" to the letter case above. F1 to F12 are consecutive from
    // 0x70, so "F3" gives 0x70 + 3 - 1 = 0x72.
    if (upper.size() >= 2 && upper[0] == 'F' &&
        ParseInt(std::string_view(upper).substr(1), 1, 12, &n)) {
        return 0x70 + static_cast<unsigned>(n) - 1;
    }
    return 0;
}

bool Utf8ToUtf16(const std::string& text, std::u16string* units) {
    return platform::Utf8ToUtf16(text, *units);
}

// Cuts the line into a verb and trimmed arguments. Tap, key, press, move, release and wait return
// their helper's result; the other verbs fill in line here and fall through to the shared return
// at the end. Verbs are matched in lower case only.
ScriptParse ParseScriptLine(const std::string& text, int number, int screenWidth,
                            int screenHeight) {
    std::string_view whole = text;
    // A file with CRLF line ends leaves the '\r' here. It goes before anything else because "type"
    // reads from whole, where it would be typed as text.
    if (!whole.empty() && whole.back() == '\r') {
        whole.remove_suffix(1);
    }
    std::string_view trimmed = Trim(whole);
    if (trimmed.empty() || trimmed.front() == '#') {
        // A blank result is still ok; TakeLine counts the line but queues nothing for it.
        ScriptParse parse;
        parse.ok = true;
        parse.blank = true;
        return parse;
    }
    std::size_t space = trimmed.find_first_of(" \t");
    std::string_view verb = trimmed.substr(0, space);
    std::string_view args =
        space == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(space));
    ScriptLine line;
    line.number = number;
    ScriptParse parse;
    parse.ok = true;
    if (verb == "tap") {
        line.op = ScriptOp::Tap;
        return ParseTap(args, std::move(line), screenWidth, screenHeight);
    }
    if (verb == "key") {
        line.op = ScriptOp::Key;
        return ParseKey(args, std::move(line));
    }
    if (verb == "press" || verb == "release" || verb == "move") {
        line.op = verb == "press"     ? ScriptOp::Press
                  : verb == "release" ? ScriptOp::Release
                                      : ScriptOp::Move;
        return ParsePoint(args, std::move(line), screenWidth, screenHeight,
                          verb == "press"     ? "press"
                          : verb == "release" ? "release"
                                              : "move");
    }
    if (verb == "wait") {
        return ParseWait(args, std::move(line));
    }
    if (verb == "type") {
        // The text is everything after "type ", spaces included.
        std::size_t start = whole.find("type") + 5;
        // Only blanks can precede the verb, so the find above hits the verb itself, and 5 skips
        // its four letters and one separator: "type  hi" types " hi". A bare "type" puts start one
        // past the size, where substr would throw, hence the check.
        std::string typed(start <= whole.size() ? whole.substr(start) : std::string_view());
        line.op = ScriptOp::Type;
        if (typed.empty() || !Utf8ToUtf16(typed, &line.text)) {
            return Error(typed.empty() ? "type needs text" : "type text is not valid UTF-8");
        }
    } else if (verb == "command") {
        long id = 0;
        // The upper limit keeps the id within the WORD that Run packs into WM_COMMAND.
        if (!ParseInt(args, 1, 0xFFFF, &id)) {
            return Error("command needs an id from 1 to 65535");
        }
        line.op = ScriptOp::Command;
        line.command = static_cast<unsigned>(id);
    } else if (verb == "snap") {
        // Five characters means at least one before the extension, and testing the size first
        // keeps the subtraction from wrapping below zero. The extension may be in either case.
        if (args.size() < 5 || Upper(args.substr(args.size() - 4)) != ".PNG") {
            return Error("snap needs a file name ending in .png");
        }
        line.op = ScriptOp::Snap;
        line.file = args;
    } else if (verb == "drop") {
        if (args.empty()) {
            return Error("drop needs a file's path");
        }
        line.op = ScriptOp::Drop;
        // Copies the characters out of the view, so the queued line does not depend on text.
        // Spaces inside a path are kept, those around it are not.
        line.file = args;
    } else if (verb == "close") {
        if (!args.empty()) {
            return Error("close takes no arguments");
        }
        line.op = ScriptOp::Close;
    } else {
        return Error("unknown command '" + std::string(verb) + "'");
    }
    parse.line = std::move(line);
    return parse;
}

} // namespace host
