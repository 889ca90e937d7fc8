// The clipboard tests' own readings of the trace, the book's source and
// Unicode's data, and the reader run on a real display.
#include "tests/e2e/clipboard_e2e.h"

#include "tests/support/desktop.h"
#include "tests/support/unicode_data.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Works out what the clipboard should hold and runs the reader against a real display to see what
// it does hold. Article source is parsed into records, whose text is put into display order and
// reduced to 8-bit units, while trace lines and pasted bytes are decoded so both sides can be
// compared. Hebrew is compared in canonical decomposition, using tables loaded once from Unicode's
// data. The suite fixture owns one display shared by its tests. A reader is spawned with a pipe as
// its script, fed with Send and ended with Finish, and pastes go through separate xclip or GTK
// processes.
extern char** environ;

namespace clipe2e {
namespace {

// Gives an empty string when the opening text is absent. When the closing character is absent the
// count becomes huge and substr clips it, so the rest of the line is returned.
std::string Between(const std::string& line, const std::string& before, char end) {
    const std::size_t at = line.find(before);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + before.size();
    return line.substr(from, line.find(end, from) - from);
}

// Collects six bits per digit and gives out a byte as soon as eight are waiting. For "QQ==" the
// two digits are 16 and 16, so group is 1040 with 12 bits; shifted right by 4 it gives 65, "A".
// The four bits left over are dropped, as is the padding. Older bits may run off the top of group,
// since only the lowest ones are read again.
std::string Base64Decoded(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned group = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t value = digits.find(c);
        if (value == std::string::npos) {
            continue; // the padding
        }
        group = (group << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Unicode's data: combining classes and canonical decompositions.

struct UnicodeData {
    // Holds only classes other than 0; CombiningClass answers 0 for a character not found here.
    std::map<char32_t, int> combiningClass;
    // One step of decomposition as the data lists it, so a part may itself have an entry;
    // AppendDecomposed follows the chain.
    std::map<char32_t, std::u32string> decomposition;
};

// Built at the first call and kept for the whole process. Without data lines both maps stay empty,
// which is how UnicodeDataInstalled can tell.
const UnicodeData& Data() {
    static const UnicodeData data = [] {
        UnicodeData d;
        for (const std::vector<std::string>& fields : testing_unicode::UnicodeDataLines()) {
            if (fields.size() < 6) {
                continue;
            }
            const auto code = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
            if (const int ccc = std::stoi(fields[3]); ccc != 0) {
                d.combiningClass[code] = ccc;
            }
            // A mapping that begins with a tag in angle brackets is a compatibility one. Taking it
            // in would make the result NFKD instead of NFD.
            if (!fields[5].empty() && fields[5][0] != '<') {
                std::u32string parts;
                std::stringstream hex(fields[5]);
                std::string unit;
                while (hex >> unit) {
                    parts += static_cast<char32_t>(std::stoul(unit, nullptr, 16));
                }
                d.decomposition[code] = parts;
            }
        }
        return d;
    }();
    return data;
}

int CombiningClass(char32_t c) {
    auto found = Data().combiningClass.find(c);
    return found == Data().combiningClass.end() ? 0 : found->second;
}

// Recurses because a part can be composed too: U+FB2C gives U+FB49 and U+05C1, and U+FB49 gives
// U+05E9 and U+05BC, so the output is U+05E9 U+05BC U+05C1. Marks are left in the order found;
// Decomposed sorts them afterwards.
void AppendDecomposed(char32_t c, std::u32string* out) {
    auto found = Data().decomposition.find(c);
    if (found == Data().decomposition.end()) {
        *out += c;
        return;
    }
    for (char32_t part : found->second) {
        AppendDecomposed(part, out);
    }
}

bool IsHebrewLetter(char32_t c) {
    return c >= 0x5D0 && c <= 0x5EA;
}

// Reversing a text puts the closing bracket first, so each bracket is swapped for its partner to
// keep enclosing the same words.
char32_t Mirrored(char32_t c) {
    switch (c) {
    case U'(':
        return U')';
    case U')':
        return U'(';
    case U'[':
        return U']';
    case U']':
        return U'[';
    case U'{':
        return U'}';
    case U'}':
        return U'{';
    default:
        return c;
    }
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool IsJoiner(char32_t c) {
    return c == U'.' || c == U',' || c == U':';
}

// Reading order to display order as the book's compiler stores it: the
// whole reversed and its brackets mirrored, each number (digits with single
// ".", "," or ":" between them) still left to right.
std::u32string DisplayOrder(const std::u32string& reading) {
    std::u32string display;
    for (auto c = reading.rbegin(); c != reading.rend(); ++c) {
        display += Mirrored(*c);
    }
    // The reversal above also turned the numbers round, so each is turned back. A Hebrew word
    // followed by " 3:16." has become ".61:3 " and the word reversed; the run "61:3" is found and
    // restored to "3:16".
    for (std::size_t i = 0; i < display.size();) {
        if (!IsDigit(display[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        // A joiner belongs to the number only when a digit follows it, and then both are taken in
        // one step of 2. A full stop beside a number therefore stays outside the run, and two
        // joiners in a row end it.
        while (end < display.size() &&
               (IsDigit(display[end]) || (IsJoiner(display[end]) && end + 1 < display.size() &&
                                          IsDigit(display[end + 1])))) {
            end += IsDigit(display[end]) ? 1 : 2;
        }
        std::reverse(display.begin() + static_cast<std::ptrdiff_t>(i),
                     display.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return display;
}

// A letter of the code page: the base letter of a form, none for a mark.
bool EightBitUnit(char32_t c, char16_t* unit) {
    std::u32string parts;
    AppendDecomposed(c, &parts);
    // The first character of the full decomposition is the base, so a letter with points built in
    // counts as the plain letter: U+FB2A starts with U+05E9, which becomes 0xE0 + 0x19 = 0xF9.
    const char32_t base = parts[0];
    if (IsHebrewLetter(base)) {
        *unit = static_cast<char16_t>(0xE0 + (base - 0x5D0));
        return true;
    }
    // The class alone isn't enough: the range also holds characters of class 0, such as the maqaf
    // U+05BE, and these are dropped as well. The unit is not written when the answer is false.
    if (CombiningClass(base) != 0 || (base >= 0x591 && base <= 0x5C7)) {
        return false;
    }
    *unit = static_cast<char16_t>(base);
    return true;
}

// ---------------------------------------------------------------------------
// The book's markup (book/README.md).

std::string Trimmed(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// Escapes are resolved on bytes and UTF-8 is decoded only at the end, so \xD7\x90 written as two
// escapes still makes the one letter U+05D0. A backslash at the very end of the line is kept as it
// is.
std::u32string Unescaped(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        // Here i stands on the character after the backslash. For \x the two hex digits follow it,
        // and skipping them leaves i on the second, from where the loop steps on. With fewer than
        // two characters left, the x is taken literally.
        if (next == 's') {
            out += ' ';
        } else if (next == 'x' && i + 2 < line.size()) {
            out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += next; // \\ \. \#
        }
    }
    return FromUtf8(out);
}

BookRecord Directive(const std::string& line) {
    std::stringstream words(line);
    std::string name;
    words >> name;
    // The values go in the order of BookRecord's fields: rule, dashes, indent, blankAfter, text.
    // Titles and subtitles start with a blank line after them whether or not an option asks for
    // it.
    BookRecord record = {name == ".rule", 0, 0, name == ".title" || name == ".subtitle", {}};
    std::string word;
    // The test for a rule comes first so that only a rule uses up a word here; for other
    // directives the first option is still unread when the loop below starts.
    if (record.rule && words >> word) {
        record.dashes = std::stoi(word); // N pixels or N percent: N dashes either way
    }
    while (words >> word) {
        if (word == "blank-after") {
            record.blankAfter = true;
        } else if (word.rfind("indent=", 0) == 0) {
            record.indent = std::stoi(word.substr(7));
        } else if (word.rfind("style=", 0) == 0) {
            // Base 0 lets the style be written in decimal or with 0x. Bit 0x80 asks for the blank
            // line, and the "or" keeps one already granted by the name or by blank-after.
            record.blankAfter = record.blankAfter || (std::stoi(word.substr(6), nullptr, 0) & 0x80);
        }
    }
    return record;
}

} // namespace

std::vector<Placed> PlacedData(const std::string& trace) {
    std::vector<Placed> placed;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // An event whose format is null carries no data to compare, so it is passed over and the
        // result lists placements only.
        if (line.find("\"ev\":\"clipboard\"") == std::string::npos ||
            line.find("\"format\":null") != std::string::npos) {
            continue;
        }
        placed.push_back({Between(line, "\"format\":\"", '"'),
                          Base64Decoded(Between(line, "\"data\":\"", '"'))});
    }
    return placed;
}

// The closing quote is part of the search, so the whole text has to match and not just its start.
// The text must be given as the trace writes it, with any JSON escapes.
int MessagesSaying(const std::string& trace, const std::string& text) {
    int count = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"messagebox\"") != std::string::npos &&
            line.find("\"text\":\"" + text + "\"") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

std::vector<BookRecord> BookArticle(int n) {
    const char* source = std::getenv("LUMAVEL_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/book/article" + std::to_string(n) +
                       ".txt");
    std::vector<BookRecord> records;
    // True from a directive until the next blank line. Text outside such a stretch is ignored, and
    // because a record is pushed before this is set, records.back() below has something to refer
    // to.
    bool inText = false;
    for (std::string line; std::getline(file, line);) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty()) {
            inText = false;
        } else if (trimmed[0] == '#') {
            // A comment line doesn't end the paragraph: text after it still joins the same record.
            // The test is made before unescaping, so a line starting with \# counts as text.
            continue;
        } else if (trimmed[0] == '.') {
            records.push_back(Directive(trimmed));
            inText = true;
        } else if (inText) {
            std::u32string& text = records.back().text;
            // Source lines of one paragraph are joined by a single space, with none before the
            // first.
            if (!text.empty()) {
                text += U' ';
            }
            text += Unescaped(trimmed);
        }
    }
    return records;
}

bool UnicodeDataInstalled() {
    return !Data().combiningClass.empty();
}

// With empty tables the text comes back unchanged, so tests that depend on decomposition need
// UnicodeDataInstalled first.
std::u32string Decomposed(const std::u32string& text) {
    std::u32string out;
    for (char32_t c : text) {
        AppendDecomposed(c, &out);
    }
    // Each run of marks in canonical order (a stable sort by class).
    for (std::size_t i = 0; i < out.size();) {
        std::size_t end = i;
        while (end < out.size() && CombiningClass(out[end]) != 0) {
            ++end;
        }
        // Shin with shin dot, qamats and dagesh has classes 24, 18 and 21 and comes out as qamats,
        // dagesh, shin dot. Marks of equal class must keep their order, since canonical ordering
        // treats a different order as a different text.
        std::stable_sort(
            out.begin() + static_cast<std::ptrdiff_t>(i),
            out.begin() + static_cast<std::ptrdiff_t>(end),
            [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); });
        // An empty run means out[i] has class 0, so it is stepped over; without the extra 1 the
        // loop would stand still.
        i = end == i ? i + 1 : end;
    }
    return out;
}

// A rule becomes its dashes, and text becomes its units followed by the indent as trailing spaces.
// Two letters, alef and bet, with indent 2 give 0xE1 0xE0, two spaces and CR LF in display order;
// in reading order the letters are 0xE0 0xE1.
std::u16string EightBitText(const std::vector<BookRecord>& records, bool readingOrder) {
    std::u16string text;
    for (const BookRecord& record : records) {
        if (record.rule) {
            text += std::u16string(static_cast<std::size_t>(record.dashes), u'-');
        } else {
            const std::u32string order = readingOrder ? record.text : DisplayOrder(record.text);
            for (char32_t c : order) {
                char16_t unit = 0;
                if (EightBitUnit(c, &unit)) {
                    text += unit;
                }
            }
            text += std::u16string(static_cast<std::size_t>(record.indent), u' ');
        }
        text += record.blankAfter ? u"\r\n\r\n" : u"\r\n";
    }
    return text;
}

// U+05D0 takes the two-byte branch: 0xC0 | 0x17 is 0xD7 and 0x80 | 0x10 is 0x90.
std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Expects well-formed UTF-8. The first byte gives the length, and 0x7F shifted by it keeps the
// payload bits: for D7 90 the length is 2, the mask 0x1F, and 0x17 << 6 | 0x10 is U+05D0. A
// sequence cut off by the end of the text stops there without reading past it.
std::u32string FromUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// The low byte comes first, so D0 05 makes 0x05D0. An odd byte at the end is left out.
std::u16string Utf16(const std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

std::string DesktopText(const std::string& bytes) {
    const std::u16string units = Utf16(bytes);
    std::u32string lines;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Only a CR directly before an LF is dropped; a CR on its own is kept.
        if (!(units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')) {
            lines += units[i];
        }
    }
    return Utf8(lines);
}

// The values follow FontName without a new key header, so they land under the same key unless the
// argument brings a header itself.
std::string Registry(const std::string& bookValues) {
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
           "\"FontName\"=\"David CLM\"\n" +
           bookValues + "\n";
}

// Changes this process's own environment, replacing any earlier LSAN_OPTIONS, so it must be called
// before the processes that are to inherit it. DesktopReader sets the same value for its child by
// itself.
void SuppressDisplayLibraryLeaks() {
    const char* source = std::getenv("LUMAVEL_SOURCE_DIR");
    const std::string suppressions =
        std::string("suppressions=") + (source ? source : ".") + "/tests/host/lsan.supp";
    setenv("LSAN_OPTIONS", suppressions.c_str(), 1);
}

// Null means there is no display, either because a program is missing or because the start failed;
// SetUp then skips the test and adds startError to its note.
desktop::Xvfb* DesktopTest::server = nullptr;
std::string DesktopTest::startError;

void DesktopTest::SetUpTestSuite() {
    if (desktop::Installed({"Xvfb", "xclip"})) {
        server = new desktop::Xvfb;
        if (!server->Start(&startError)) {
            delete server;
            server = nullptr;
        }
    }
}

void DesktopTest::TearDownTestSuite() {
    delete server;
    server = nullptr;
}

// The skip returns from this function only. A derived SetUp that calls it has to check IsSkipped()
// before going on, as ChooserWaitE2E does.
void DesktopTest::SetUp() {
    if (!server) {
        GTEST_SKIP() << "no Xvfb with xclip (scripts/dev.sh installs them) " << startError;
    }
}

DesktopReader::DesktopReader(const e2e::ReaderFolder& folder) {
    int ends[2];
    // Close-on-exec keeps the pipe's original ends out of the child. If the reader inherited the
    // writing end, its input would never reach end of file when Finish closes ours. The copy made
    // on descriptor 0 doesn't carry the flag.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const std::vector<std::string> argv = {e2e::ReaderProgram(),
                                           "--script",
                                           "-",
                                           "--zoom",
                                           "1",
                                           "--registry",
                                           folder.Path("registry.reg"),
                                           "--trace",
                                           folder.Path("trace.jsonl")};
    std::vector<char*> args;
    // These pointers reach into argv's strings, so argv must stay unchanged until the spawn.
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // The two variables set below are left out of the copy, so that the child doesn't get them
    // twice with different values.
    std::vector<std::string> storage;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 &&
            std::strncmp(*e, "LSAN_OPTIONS=", 13)) {
            storage.emplace_back(*e);
        }
    }
    storage.push_back("XDG_RUNTIME_DIR=" + folder.Path("run"));
    const char* source = std::getenv("LUMAVEL_SOURCE_DIR");
    // The display's libraries keep blocks until the process ends.
    storage.push_back(std::string("LSAN_OPTIONS=suppressions=") + (source ? source : ".") +
                      "/tests/host/lsan.supp");
    std::vector<char*> environment;
    // Pointers are taken only once storage is complete; a later push_back could move the strings
    // and leave them dangling.
    for (std::string& entry : storage) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    const std::string errors = folder.Path("errors.txt");
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    // On failure pid_ stays -1 and Finish reports -2.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data()) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy as standard input, so this process keeps just the writing end.
    close(ends[0]);
    input_ = ends[1];
}

DesktopReader::~DesktopReader() {
    // Ends a reader that a failed assertion left running. After an explicit Finish there is no pid
    // left and this returns at once.
    Finish(20);
}

void DesktopReader::Send(const std::string& lines) {
    if (input_ >= 0 && write(input_, lines.data(), lines.size()) < 0) {
        std::perror("writing to the reader");
    }
}

// Returns the exit code, 128 plus the signal number for a reader ended by a signal (SIGSEGV, 11,
// gives 139), -1 when it had to be killed at the time limit, and -2 when there is no reader to
// wait for, as on a second call.
int DesktopReader::Finish(int timeoutSeconds) {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) {
        return -2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            // Waits without WNOHANG this time, so the killed process is reaped and leaves no
            // zombie.
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Paste(const std::string& target, std::string* data) {
    desktop::Ran ran =
        desktop::Run({"xclip", "-o", "-selection", "clipboard", "-t", target}, "", 20);
    *data = ran.output;
    return ran.exitCode == 0;
}

int ShownLine::Left() const {
    // Starts from a real glyph because a start of 0 would win over every positive edge; a line
    // without glyphs gives 0.
    int left = glyphs.empty() ? 0 : glyphs.front().x;
    for (const e2e::TextDrawn& g : glyphs) {
        left = std::min(left, g.x);
    }
    return left;
}

int ShownLine::Right() const {
    int right = 0;
    for (const e2e::TextDrawn& g : glyphs) {
        right = std::max(right, g.x + g.w);
    }
    return right;
}

std::vector<ShownLine> ShownLines(const std::vector<e2e::TextDrawn>& drawn) {
    // Glyphs with the same y form a row, and the map's ordering by y gives the lines from top to
    // bottom.
    std::map<int, ShownLine> rows;
    for (const e2e::TextDrawn& g : drawn) {
        ShownLine& row = rows[g.y];
        row.y = g.y;
        row.h = g.h;
        row.glyphs.push_back(g);
    }
    std::vector<ShownLine> lines;
    for (auto& [y, row] : rows) {
        const bool hebrew = std::any_of(row.glyphs.begin(), row.glyphs.end(), [](const auto& g) {
            return !g.s.empty() && g.s[0] >= 0x05D0 && g.s[0] <= 0x05EA;
        });
        if (!hebrew) {
            continue;
        }
        // Right to left by cell; in a cell the letter, then its points.
        auto isMark = [](const e2e::TextDrawn& g) {
            return !g.s.empty() && CombiningClass(g.s[0]) != 0;
        };
        std::stable_sort(row.glyphs.begin(), row.glyphs.end(),
                         [&isMark](const auto& a, const auto& b) {
                             // Cells are compared by right edge, the larger first: x 100 with
                             // width 10 (110) comes before x 90 with width 10 (100). On equal
                             // edges a letter precedes its marks, and the stable sort keeps
                             // several marks in the order they were drawn.
                             if (a.x + a.w != b.x + b.w) {
                                 return a.x + a.w > b.x + b.w;
                             }
                             return !isMark(a) && isMark(b);
                         });
        lines.push_back(row);
    }
    return lines;
}

std::u32string LineText(const std::vector<e2e::TextDrawn>& glyphs) {
    std::u32string text;
    for (const e2e::TextDrawn& g : glyphs) {
        text += FromUtf8(Utf8(std::u32string(g.s.begin(), g.s.end())));
    }
    return text;
}

std::vector<std::u32string> Words(const std::u32string& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    // The added space closes the last word, which would otherwise be lost. Runs of separators give
    // no empty words.
    for (char32_t c : text + U" ") {
        if (c == U' ' || c == U'\r' || c == U'\n') {
            if (!word.empty()) {
                words.push_back(Decomposed(word));
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

bool PastePrimary(std::string* data) {
    desktop::Ran ran =
        desktop::Run({"xclip", "-o", "-selection", "primary", "-t", "UTF8_STRING"}, "", 20);
    *data = ran.output;
    return ran.exitCode == 0;
}

namespace {
// Debian's own Python, where python3-gi is installed, whatever PATH says.
constexpr char DebianPython[] = "/usr/bin/python3";

std::string GtkPasteScript() {
    const char* source = std::getenv("LUMAVEL_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/support/gtk_paste.py";
}
} // namespace

// GTK is loaded once here with time to spare: its first start on a machine
// may build caches (fontconfig's) and take a while.
bool GtkInstalled() {
    // Tries the very imports a GTK 3 paste needs, so a missing module or version shows as a
    // nonzero exit code. The version has to be required before Gtk is imported from gi.repository.
    desktop::Ran ran =
        desktop::Run({DebianPython, "-c",
                      "import os; os.environ['NO_AT_BRIDGE'] = '1'; import gi; "
                      "gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"},
                     "", 120);
    return ran.exitCode == 0;
}

bool GtkPaste(bool primary, std::string* text) {
    std::vector<std::string> argv = {DebianPython, GtkPasteScript()};
    if (primary) {
        argv.push_back("primary");
    }
    desktop::Ran ran = desktop::Run(argv, "", 60);
    *text = ran.output;
    return ran.exitCode == 0;
}

// Polls because the selection changes hands some time after the copy is asked for. The clock is
// read only between attempts, so a slow paste can run past the 30 seconds. When the answer is
// false, data holds whatever the last attempt gave.
bool PasteWhen(const std::string& target, bool (*wanted)(const std::string&), std::string* data) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (Paste(target, data) && wanted(*data)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace clipe2e
