// Parsing of the device options: each option takes its value from the next
// argument or after "=", and every value is checked against its range.
#include "platform/host/options.h"

#include <sys/stat.h>

#include <charconv>
#include <string_view>

namespace host {
namespace {

// A whole decimal number within [low, high]; nothing else accepted.
bool ParseNumber(std::string_view text, unsigned long low, unsigned long high,
                 unsigned long* value) {
    // Emptiness is tested first because front() needs at least one character. The digit test turns
    // away a leading sign or space, so "+5" and " 5" fail.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    unsigned long n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops without an error at the first character that is no digit: "12a" reads as 12
    // with end on the "a", so end has to reach the end of the text. A number too large for the
    // type comes back as an error. On failure *value keeps what it had.
    if (error != std::errc() || end != text.data() + text.size() || n < low || n > high) {
        return false;
    }
    *value = n;
    return true;
}

bool ParseScreen(std::string_view text, HostOptions* options) {
    // Splits at the first "x": "240x320" gives 240 and 320, while "240x320x2" fails because
    // "320x2" is not all digits.
    std::size_t x = text.find('x');
    unsigned long width = 0;
    unsigned long height = 0;
    if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), 64, 4096, &width) ||
        !ParseNumber(text.substr(x + 1), 64, 4096, &height)) {
        return false;
    }
    // Stored only after both halves have passed, so a refused value leaves the defaults whole.
    options->screenWidth = static_cast<int>(width);
    options->screenHeight = static_cast<int>(height);
    // Tells an explicit 240x320 from the same default size; main keeps the task bar for the
    // explicit one.
    options->screenGiven = true;
    return true;
}

bool ParseVersion(std::string_view text, HostOptions* options) {
    // The part after the dot is a number of its own, not a fraction: "4.21" gives minor 21, and
    // "4.2" (minor 2) differs from "4.20" (minor 20).
    std::size_t dot = text.find('.');
    unsigned long major = 0;
    unsigned long minor = 0;
    if (dot == std::string_view::npos || !ParseNumber(text.substr(0, dot), 0, 999, &major) ||
        !ParseNumber(text.substr(dot + 1), 0, 999, &minor)) {
        return false;
    }
    options->versionGiven = true;
    options->versionMajor = static_cast<unsigned>(major);
    options->versionMinor = static_cast<unsigned>(minor);
    return true;
}

bool ParseFailAlloc(std::string_view text, HostOptions* options) {
    // "5+" becomes 5 with the flag set. A lone "+" leaves an empty text, which ParseNumber
    // refuses.
    bool fromThenOn = !text.empty() && text.back() == '+';
    if (fromThenOn) {
        text.remove_suffix(1);
    }
    unsigned long nth = 0;
    // Zero is out of range because failAlloc 0 already means that no failure is injected.
    if (!ParseNumber(text, 1, 1000000000ul, &nth)) {
        return false;
    }
    options->failAlloc = nth;
    options->failAllocFromThenOn = fromThenOn;
    return true;
}

bool SetSend(SendKind kind, std::string_view text, HostOptions* options) {
    unsigned long value = 0;
    // With the same low and high bound, 1023 is the one message number that passes. A command id
    // starts at 1, matching what PeerRequestAllowed accepts from another copy.
    bool ok = kind == SendKind::Message
                  ? ParseNumber(text, CloseReaderMessage, CloseReaderMessage, &value)
                  : ParseNumber(text, 1, 0xFFFF, &value);
    // A second --send or --command is refused in any mix, and the first stays stored.
    // ParseHostOptions relies on that: it finds send already set and reports the repetition
    // instead of a bad value.
    if (!ok || options->send != SendKind::None) {
        return false;
    }
    options->send = kind;
    options->sendValue = static_cast<unsigned>(value);
    return true;
}

// What an option's value must look like, for the error message.
struct OptionRule {
    std::string_view name;
    std::string_view expects; // empty: the option takes no value
};
// RuleNamed searches this table, and an empty expects selects the flag path in ParseHostOptions. A
// new row needs its own branch too: a flag without one would set headless, and an option with a
// value would end in ParseFailAlloc.
constexpr OptionRule Rules[] = {
    {"--help", ""},
    {"--version", ""},
    {"--headless", ""},
    {"--desktop", ""},
    {"--script", "a file or -"},
    {"--screen", "WxH, each 64 to 4096"},
    {"--zoom", "1 to 4 in steps of 0.25"},
    {"--registry", "a file"},
    {"--platform-version", "X.Y"},
    {"--trace", "a file"},
    {"--send", "1023"},
    {"--command", "a command id from 1 to 65535"},
    {"--fail-alloc", "N or N+ with N at least 1"},
};

// Expects a name from Rules that takes a value. False becomes the caller's error message. Apart
// from --send and --command, a repeated option overwrites the earlier value.
bool ApplyOption(std::string_view name, std::string_view value, HostOptions* options) {
    if (name == "--script") {
        // The value may be stored before it is judged, since a false result makes the caller
        // return a fresh result without these options. "--script=" is how an empty value gets
        // here.
        options->script = value;
        return !value.empty();
    }
    if (name == "--screen") {
        return ParseScreen(value, options);
    }
    if (name == "--zoom") {
        return ParseZoom(value, &options->zoomQuarters);
    }
    if (name == "--registry") {
        options->registry = value;
        return !value.empty();
    }
    if (name == "--platform-version") {
        return ParseVersion(value, options);
    }
    if (name == "--trace") {
        options->trace = value;
        return !value.empty();
    }
    if (name == "--send") {
        return SetSend(SendKind::Message, value, options);
    }
    if (name == "--command") {
        return SetSend(SendKind::Command, value, options);
    }
    // The one name left is --fail-alloc.
    return ParseFailAlloc(value, options);
}

OptionsResult Fail(std::string error) {
    OptionsResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

bool ParseZoom(std::string_view text, int* quarters) {
    const std::size_t dot = text.find('.');
    unsigned long whole = 0;
    // Without a dot, substr(0, npos) is the whole text, so "3" passes through here as well.
    if (!ParseNumber(text.substr(0, dot), 1, 4, &whole)) {
        return false;
    }
    unsigned long fraction = 0; // in hundredths
    if (dot != std::string_view::npos) {
        std::string_view digits = text.substr(dot + 1);
        // Zeros are trimmed only beyond two digits: "1.500" becomes "50" after the dot, while
        // "1.125" keeps three digits and is refused below.
        while (digits.size() > 2 && digits.back() == '0') {
            digits.remove_suffix(1);
        }
        if (digits.empty() || digits.size() > 2 || !ParseNumber(digits, 0, 99, &fraction)) {
            return false;
        }
        // A single digit counts tenths: the 5 of "1.5" becomes 50 hundredths.
        if (digits.size() == 1) {
            fraction *= 10;
        }
    }
    // "1.3" leaves 30, no multiple of 25, and "4.25" would pass the upper limit of 4. An accepted
    // "2.25" gives 2 * 4 + 25 / 25 = 9 quarters.
    if (fraction % 25 != 0 || (whole == 4 && fraction != 0)) {
        return false;
    }
    *quarters = static_cast<int>(whole * 4 + fraction / 25);
    return true;
}

namespace {

// The one word the program takes is a book: a file or a folder that is
// there. Any other word, or a second book, is a mistake, not ignored.
bool TakeBook(std::string_view argument, HostOptions* options, std::string* error) {
    struct stat info {};
    // An empty argument fails here too, so an empty book always means that none was given.
    if (stat(std::string(argument).c_str(), &info) != 0) {
        *error = "unexpected argument '" + std::string(argument) +
                 "': no such book file or folder (see --help)";
        return false;
    }
    if (!options->book.empty()) {
        *error = "unexpected argument '" + std::string(argument) + "': give only one book";
        return false;
    }
    options->book = argument;
    return true;
}

const OptionRule* RuleNamed(std::string_view name) {
    for (const OptionRule& candidate : Rules) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

// The value of an option that takes one: after "=" or the next argument.
// An argument that is itself an option is never taken as a value, so that a
// forgotten value cannot turn the next option into a file name.
bool TakeValue(const OptionRule& rule, std::string_view argument, std::size_t equals, int argc,
               const char* const* argv, int* i, std::string_view* value, std::string* error) {
    // The caller passes the position of the first "=", so "--trace=a=b" yields "a=b". Otherwise
    // the next argument is used, and advancing *i keeps the caller's loop from reading it again.
    if (equals != std::string_view::npos) {
        *value = argument.substr(equals + 1);
    } else if (*i + 1 < argc) {
        *value = argv[++*i];
    } else {
        *error = std::string(rule.name) + " needs a value: " + std::string(rule.expects);
        return false;
    }
    // This holds for the "=" form as well. A single "-" passes, as --script needs it for standard
    // input.
    if (value->substr(0, 2) == "--") {
        *error = std::string(rule.name) + " needs a value (" + std::string(rule.expects) +
                 "), not the option '" + std::string(*value) + "'";
        return false;
    }
    return true;
}

} // namespace

// Stops at the first mistake, but --help and --version do not end the walk: a mistake after them
// still fails.
OptionsResult ParseHostOptions(int argc, const char* const* argv) {
    OptionsResult result;
    HostOptions& options = result.options;
    bool optionsEnded = false;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "-h" && !optionsEnded) {
            argument = "--help";
        }
        const bool isOption = argument.size() >= 2 && argument.substr(0, 2) == "--";
        if (optionsEnded || !isOption) {
            // A lone "-" is not an unknown option; it goes to TakeBook like any other word.
            if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
                return Fail("unknown option " + std::string(argument) + " (see --help)");
            }
            if (!TakeBook(argument, &options, &error)) {
                return Fail(error);
            }
            continue;
        }
        // After this, even "-h" or a second "--" is taken as a book's name.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::size_t equals = argument.find('=');
        std::string_view name = argument.substr(0, equals);
        const OptionRule* rule = RuleNamed(name);
        if (rule == nullptr) {
            return Fail("unknown option " + std::string(name) + " (see --help)");
        }
        if (rule->expects.empty()) {
            // Even "--headless=" with nothing behind it is refused.
            if (equals != std::string_view::npos) {
                return Fail(std::string(name) + " takes no value");
            }
            (name == "--help"      ? options.help
             : name == "--version" ? options.version
             : name == "--desktop" ? options.desktop
                                   : options.headless) = true;
            continue;
        }
        std::string_view value;
        if (!TakeValue(*rule, argument, equals, argc, argv, &i, &value, &error)) {
            return Fail(error);
        }
        if (!ApplyOption(name, value, &options)) {
            bool twice =
                (name == "--send" || name == "--command") && options.send != SendKind::None;
            return Fail(twice ? "give only one of --send and --command"
                              : "bad value '" + std::string(value) + "' for " + std::string(name) +
                                    ": expected " + std::string(rule->expects));
        }
    }
    // Checked after the loop so that the order of options does not matter. Sending needs no script
    // because main delivers the request and exits before it starts a host.
    if (options.headless && options.script.empty() && options.send == SendKind::None &&
        !options.help && !options.version) {
        return Fail("--headless needs --script FILE or --script -");
    }
    result.ok = true;
    return result;
}

// Written by hand, apart from Rules and the defaults in HostOptions: a changed range, default or
// option has to be changed here too.
const char* HostOptionsHelp() {
    return "usage: lumavel [options] [BOOK]\n"
           "  BOOK                    a book to open: a book file, a text or a folder\n"
           "                          (a running reader opens it in place of its own)\n"
           "  --headless              no display; input from --script\n"
           "  --script FILE|-         scripted input (- reads standard input)\n"
           "  --screen WxH            device screen size (default 240x320), with its task bar\n"
           "  --desktop               the screen as the desktop window shows it (no task bar),\n"
           "                          headless too; the default in a window without --screen\n"
           "  --zoom N                window pixels per device pixel, 1 to 4 in steps of\n"
           "                          0.25 (a window follows the display's dpi; headless 1)\n"
           "  --registry FILE         the registry file\n"
           "  --platform-version X.Y  the version the platform reports (default 4.21)\n"
           "  --trace FILE            JSON lines of what the platform showed\n"
           "  --send 1023             close the running reader, then exit\n"
           "  --command ID            send command ID to the running reader, then exit\n"
           "  --fail-alloc N|N+       make the Nth heap allocation fail (N+: every one on)\n"
           "  --version               the program's version\n"
           "  -h, --help              this list\n";
}

} // namespace host
