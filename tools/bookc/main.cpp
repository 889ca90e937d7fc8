// bookc: the book compiler. Packs byte files into the reader's resource
// containers and expands them again with the reader's own decoder; the book
// commands (build, dump, book) live in book_*.cpp.
#include "tools/bookc/book.h"
#include "tools/bookc/files.h"
#include "tools/bookc/pack.h"

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Picks the command from the first argument and turns its result into the exit status. Pack and
// unpack are done here, and the book commands are handed on with the same arguments. Packing goes
// from ReadWholeFile through PackBytes and BuildContainer to WriteFileAtomically. Unpacking checks
// the container's lengths first, then lets UnpackRecord expand the record. Both write their output
// as the last step, so an earlier error creates no file.
const char Usage[] = "usage: bookc pack IN OUT [--labels A B]\n"
                     "       bookc unpack IN OUT\n"
                     "       bookc build BOOKDIR OUTDIR\n"
                     "       bookc dump CONTAINER\n"
                     "       bookc book BOOKDIR-OR-TEXT BOOKFILE\n"
                     "\n"
                     "pack    compresses IN (1 to 65,535 bytes of anything) into the reader's\n"
                     "        resource container OUT. The two labels of the container header\n"
                     "        are not read by the reader; they are 0 and 0 unless --labels\n"
                     "        gives them (0 to 65535 each; the book's articles hold their own\n"
                     "        number twice, its index 1 and 255).\n"
                     "unpack  expands the container IN into OUT with the reader's decoder.\n"
                     "build   compiles the book's markup into its containers.\n"
                     "dump    prints an article container back as markup.\n"
                     "book    compiles a book of your own (a folder of the markup, or a text\n"
                     "        in the plain form) into a book file the reader opens\n"
                     "        (BOOKFILE.lumavel); marks the content code cannot hold are left\n"
                     "        out and counted.\n"
                     "\n"
                     "On any error bookc prints one line naming the file and the reason,\n"
                     "exits with status 1 and leaves no output file behind.\n";

// Returns the exit status 1, so that a command can report and leave in one statement.
int Fail(const char* command, const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "bookc %s: %s: %s\n", command, file.c_str(), reason.c_str());
    return 1;
}

// Leaves value alone unless the whole text is a number that fits in 16 bits.
bool ParseLabel(const char* text, std::uint16_t* value) {
    char* end = nullptr;
    // Base 0 lets the prefix choose: "255" and "0xFF" are the same label, and "010" is octal, so
    // 8.
    unsigned long v = std::strtoul(text, &end, 0);
    // strtoul gives 0 for an empty text and accepts a minus sign by wrapping the value round, so
    // both are turned away by hand. A stop before the end means something other than a number
    // follows, as in "12x".
    if (*text == '\0' || *end != '\0' || *text == '-' || v > 0xFFFF) {
        return false;
    }
    *value = static_cast<std::uint16_t>(v);
    return true;
}

// --labels may stand before, between or after the file names; what is left over must be exactly IN
// and OUT.
int RunPackCommand(int argc, char** argv) {
    std::vector<std::string> files;
    std::uint16_t label1 = 0;
    std::uint16_t label2 = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--labels") == 0) {
            // Both values must be there before either is parsed; the || order keeps argv from
            // being read past its end.
            if (i + 2 >= argc || !ParseLabel(argv[i + 1], &label1) ||
                !ParseLabel(argv[i + 2], &label2)) {
                std::fprintf(stderr, "bookc pack: --labels takes two numbers from 0 to 65535\n");
                return 1;
            }
            // Steps over the two values; the loop's own ++i then passes the option.
            i += 2;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    // An unknown option lands among the files too, so it shows up here as a wrong count.
    if (files.size() != 2) {
        std::fputs(Usage, stderr);
        return 1;
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    std::vector<std::uint8_t> data;
    std::string error;
    if (!ReadWholeFile(in, &data, &error)) {
        return Fail("pack", in, error);
    }
    // An unpacked length of 0 is an error when the container is expanded (see ReasonForCode), so
    // none is made.
    if (data.empty()) {
        return Fail("pack", in, "the file is empty; a container holds 1 to 65,535 bytes");
    }
    // The unpacked length has a 16-bit field in the record header.
    if (data.size() > MaxUnpackedSize) {
        return Fail("pack", in,
                    std::to_string(data.size()) +
                        " bytes is too large; a container holds at most 65,535 bytes");
    }
    std::vector<std::uint8_t> packed = PackBytes(data.data(), data.size());
    // Needed besides the check on the input, since data that does not compress grows: a run costs
    // a length byte on top of its bytes. The limit is lower than for the input because the
    // record's 16-bit length also counts its header and trailer.
    if (packed.size() > MaxPackedSize) {
        return Fail("pack", in,
                    "packs to " + std::to_string(packed.size()) +
                        " bytes, more than the 65,527 packed bytes a container holds");
    }
    std::vector<std::uint8_t> container = BuildContainer(packed, data.size(), label1, label2);
    if (!WriteFileAtomically(out, container, &error)) {
        return Fail("pack", out, error);
    }
    return 0;
}

const char* LastMessageBox = nullptr;

// Takes the place of the message box while the decoder runs: answers OK at once, so the command
// never waits for a click.
int RememberMessageBox(HWND, LPCWSTR, LPCWSTR, UINT) {
    LastMessageBox = "UnCompress() buffer error!";
    return IDOK;
}

// The first byte is the high one: 0x12 0x34 reads as 0x1234.
unsigned ReadBigEndian16(const std::uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

// Checks that the container's lengths agree with the file; returns the
// reason when they do not.
std::string CheckContainer(const std::vector<std::uint8_t>& file) {
    // Must come first: it guarantees that both length fields read below lie inside the file.
    if (file.size() < ContainerHeaderSize + RecordHeaderSize) {
        return "truncated container: " + std::to_string(file.size()) +
               " bytes, shorter than its 10-byte header";
    }
    std::size_t recordLength = ReadBigEndian16(file.data());
    std::size_t follows = file.size() - ContainerHeaderSize;
    // The record length counts everything behind the 6-byte container header, so a file of 100
    // bytes must promise exactly 94. A larger number means the end is missing, a smaller one that
    // bytes were added or the field is wrong.
    if (recordLength > follows) {
        return "truncated container: the header promises " + std::to_string(recordLength) +
               " record bytes, the file holds " + std::to_string(follows);
    }
    if (recordLength < follows) {
        return "corrupt container: the header promises " + std::to_string(recordLength) +
               " record bytes, the file holds " + std::to_string(follows);
    }
    std::size_t packedLength = ReadBigEndian16(file.data() + ContainerHeaderSize);
    // The first test keeps the unsigned subtraction from wrapping. A record too short for its own
    // header passes here and is left for UnpackRecord to refuse. For a record of 20 bytes the
    // packed length may be at most 16.
    if (recordLength >= RecordHeaderSize && packedLength > recordLength - RecordHeaderSize) {
        return "truncated container: " + std::to_string(packedLength) +
               " packed bytes do not fit in a record of " + std::to_string(recordLength);
    }
    return "";
}

// The default takes every code not named above it, and so words them all as damaged packed data.
std::string ReasonForCode(int code) {
    switch (code) {
    case ContentNoData:
        return "not enough memory to expand it";
    case ContentBadRecord:
        return "corrupt container: the record is shorter than 5 bytes or its packed length is 0";
    case ContentNothingPacked:
        return "corrupt container: its unpacked length is 0";
    default:
        return "corrupt packed data: it ends before the unpacked length is reached or "
               "refers outside the output (UnCompress() buffer error!)";
    }
}

int RunUnpackCommand(int argc, char** argv) {
    if (argc != 4) {
        std::fputs(Usage, stderr);
        return 1;
    }
    std::string in = argv[2];
    std::string out = argv[3];
    std::vector<std::uint8_t> file;
    std::string error;
    if (!ReadWholeFile(in, &file, &error)) {
        return Fail("unpack", in, error);
    }
    // The decoder is called only once the lengths agree with the file, so the record length handed
    // to it is covered by bytes in memory.
    if (std::string reason = CheckContainer(file); !reason.empty()) {
        return Fail("unpack", in, reason);
    }
    // The decoder's message box becomes part of the one-line error.
    platform::SetMessageBoxResponder(RememberMessageBox);
    int code = 0;
    // Gets the record without the container header. A null result means failure, and code then
    // holds the reason.
    BYTE* bytes =
        UnpackRecord(file.data() + ContainerHeaderSize, ReadBigEndian16(file.data()), &code);
    // Taken off before the result is looked at, so that it is gone on both ways out.
    platform::SetMessageBoxResponder(nullptr);
    if (bytes == nullptr) {
        return Fail("unpack", in, ReasonForCode(code));
    }
    // The unpacked length is the second field of the record header, behind the packed length.
    std::size_t size = ReadBigEndian16(file.data() + ContainerHeaderSize + 2);
    // Copied so that the heap block can be freed before the write, which has an early return of
    // its own.
    std::vector<std::uint8_t> data(bytes, bytes + size);
    HeapFree(GetProcessHeap(), 0, bytes);
    if (!WriteFileAtomically(out, data, &error)) {
        return Fail("unpack", out, error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is compared only when there is one.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        // Help that was asked for goes to stdout with status 0; a call without a command is an
        // error, so the same text goes to stderr with status 1.
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    std::string command = argv[1];
    if (command == "pack") {
        return RunPackCommand(argc, argv);
    }
    if (command == "unpack") {
        return RunUnpackCommand(argc, argv);
    }
    if (command == "build") {
        return RunBuildCommand(argc, argv);
    }
    if (command == "dump") {
        return RunDumpCommand(argc, argv);
    }
    if (command == "book") {
        return RunBookCommand(argc, argv);
    }
    // Reached only when no command matched, since each branch above returns.
    std::fprintf(stderr, "bookc: unknown command \"%s\"\n", command.c_str());
    std::fputs(Usage, stderr);
    return 1;
}
