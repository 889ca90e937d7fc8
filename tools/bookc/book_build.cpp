// bookc build and bookc dump: the book's markup files to the containers of
// RCDATA 1001..1004 and 32767, and a container back to markup.
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tools/bookc/book.h"
#include "tools/bookc/files.h"
#include "tools/bookc/pack.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Building compiles and packs the articles and the index in memory, each container stamped with
// two labels, and touches the output directory only after all have succeeded. Dumping goes the
// other way: it expands one container, lets the labels choose between the index and article
// printers, and writes the markup to standard output. Helpers return false with the reason filled
// in, and the two commands print it to standard error and return 1.
constexpr int BookArticles = 4;
// Article 1 also has 1 as its first label, so it is the second label, 255, that tells the index
// from it; articles carry their number, 1 to 4, in both.
constexpr std::uint16_t IndexLabel1 = 1;
constexpr std::uint16_t IndexLabel2 = 255;
constexpr int IndexResourceId = 32767;

bool ReadMarkup(const std::string& path, std::string* markup, MarkupError* error) {
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(path, &bytes, &reason)) {
        error->file = path;
        error->line = 1;
        error->column = 1;
        error->message = reason;
        return false;
    }
    markup->assign(bytes.begin(), bytes.end());
    return true;
}

bool Pack(const std::string& file, const std::vector<std::uint8_t>& data, std::uint16_t label1,
          std::uint16_t label2, BookOutput* output, MarkupError* error) {
    std::vector<std::uint8_t> packed = PackBytes(data.data(), data.size());
    // The limit is on the packed size, so whether a long article fits depends on how well it
    // compresses.
    if (packed.size() > MaxPackedSize) {
        error->file = file;
        error->line = 1;
        error->column = 1;
        error->message = "packs to " + std::to_string(packed.size()) +
                         " bytes, more than the 65,527 a container holds";
        return false;
    }
    output->bytes = BuildContainer(packed, data.size(), label1, label2);
    return true;
}

// High byte first: the bytes 0x01 0x02 give 0x0102, or 258.
unsigned ReadBigEndian16(const std::uint8_t* p) {
    return (unsigned{p[0]} << 8) | p[1];
}

// Answers a message box raised during unpacking at once, so the command does not wait for a user.
int NoMessageBox(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

// The decompressed bytes of a container file, or false with the reason.
bool ExpandContainer(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>* data,
                     std::string* reason) {
    // The size test must come first: it makes the length field readable and keeps the subtraction
    // from wrapping below zero. Bytes after the record are accepted.
    if (file.size() < ContainerHeaderSize + RecordHeaderSize ||
        ReadBigEndian16(file.data()) > file.size() - ContainerHeaderSize) {
        *reason = "not a content container (too short for its header)";
        return false;
    }
    platform::SetMessageBoxResponder(NoMessageBox);
    int code = 0;
    BYTE* bytes =
        UnpackRecord(file.data() + ContainerHeaderSize, ReadBigEndian16(file.data()), &code);
    // Removed before the result is looked at, so the failure return leaves no responder behind
    // either.
    platform::SetMessageBoxResponder(nullptr);
    if (bytes == nullptr) {
        *reason = "the container does not expand (reason code " + std::to_string(code) + ")";
        return false;
    }
    // The block comes back without a length, so the unpacked size is read from the record's own
    // header, two bytes in.
    const std::size_t size = ReadBigEndian16(file.data() + ContainerHeaderSize + 2);
    data->assign(bytes, bytes + size);
    HeapFree(GetProcessHeap(), 0, bytes);
    return true;
}

} // namespace

bool CompileBook(const std::string& bookDir, std::vector<BookOutput>* outputs, MarkupError* error) {
    outputs->clear();
    for (int n = 1; n <= BookArticles; ++n) {
        const std::string path = bookDir + "/article" + std::to_string(n) + ".txt";
        std::string markup;
        std::vector<std::uint8_t> text;
        // The resource id doubles as the file name: article 1 becomes 1001.bin.
        BookOutput output{std::to_string(ContentResourceBase + n) + ".bin", {}};
        const auto label = static_cast<std::uint16_t>(n);
        // Each step needs the result of the one before, and the first to fail stops the chain with
        // its own error in place.
        if (!ReadMarkup(path, &markup, error) || !CompileArticle(path, markup, &text, error) ||
            !Pack(path, text, label, label, &output, error)) {
            return false;
        }
        outputs->push_back(output);
    }
    const std::string path = bookDir + "/index.txt";
    std::string markup;
    std::vector<std::uint8_t> index;
    BookOutput output{std::to_string(IndexResourceId) + ".bin", {}};
    if (!ReadMarkup(path, &markup, error) || !CompileIndex(path, markup, &index, error) ||
        !Pack(path, index, IndexLabel1, IndexLabel2, &output, error)) {
        return false;
    }
    outputs->push_back(output);
    return true;
}

int RunBuildCommand(int argc, char** argv) {
    // The count includes the program name and the word build.
    if (argc != 4) {
        std::fputs("usage: bookc build BOOKDIR OUTDIR\n", stderr);
        return 1;
    }
    const std::string bookDir = argv[2];
    const std::string outDir = argv[3];
    std::vector<BookOutput> outputs;
    MarkupError error;
    if (!CompileBook(bookDir, &outputs, &error)) {
        std::fprintf(stderr, "%s\n", FormatMarkupError(error).c_str());
        return 1;
    }
    std::error_code failure;
    // With an error code the call reports failure instead of throwing; a directory that already
    // exists is no failure.
    std::filesystem::create_directories(outDir, failure);
    if (failure) {
        std::fprintf(stderr, "bookc build: %s: %s\n", outDir.c_str(), failure.message().c_str());
        return 1;
    }
    for (const BookOutput& output : outputs) {
        const std::string path = outDir + "/" + output.name;
        std::string reason;
        if (!WriteFileAtomically(path, output.bytes, &reason)) {
            std::fprintf(stderr, "bookc build: %s: %s\n", path.c_str(), reason.c_str());
            return 1;
        }
    }
    return 0;
}

int RunDumpCommand(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bookc dump CONTAINER\n", stderr);
        return 1;
    }
    const std::string path = argv[2];
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> data;
    std::string reason;
    if (!ReadWholeFile(path, &file, &reason) || !ExpandContainer(file, &data, &reason)) {
        std::fprintf(stderr, "bookc dump: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    // The index is told apart by its labels (1 and 255).
    const bool isIndex = ReadBigEndian16(file.data() + 2) == IndexLabel1 &&
                         ReadBigEndian16(file.data() + 4) == IndexLabel2;
    std::string markup;
    const bool ok =
        isIndex ? DumpIndex(data, &markup, &reason) : DumpArticle(data, &markup, &reason);
    if (!ok) {
        std::fprintf(stderr, "bookc dump: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    // Written by length, so nothing is added after the markup, not even a newline.
    std::fwrite(markup.data(), 1, markup.size(), stdout);
    return 0;
}
