// bookc book: a book of your own (a folder of the markup or a text in the
// plain form) compiled by the reader's own compiler and written as one book
// file (books/books.h has its layout): each part packed into its container,
// the containers behind a table of where each begins.
#include "books/books.h"
#include "tools/bookc/book.h"
#include "tools/bookc/files.h"
#include "tools/bookc/pack.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Compiles a folder or a single text into a BookContent, packs its parts into containers and
// writes them as one file. RunBookCommand drives the steps: Compile fills the content,
// WriteBookFile builds the whole file in memory, and WriteFileAtomically puts it on disk only if
// that worked. The content is then released on either outcome. Errors travel up as one string,
// which RunBookCommand prints.
constexpr std::uint16_t IndexLabel1 = 1;
constexpr std::uint16_t IndexLabel2 = 255;

// Stores the high byte first, over bytes that must already exist; bits above the low 16 are
// dropped.
void Put16(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value) {
    (*out)[at] = static_cast<std::uint8_t>(value >> 8);
    (*out)[at + 1] = static_cast<std::uint8_t>(value);
}

// High half first, so 0x00012345 is stored as 00 01 23 45.
void Put32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value) {
    Put16(out, at, value >> 16);
    Put16(out, at + 2, value & 0xFFFF);
}

// The folder's articles (article1.txt, article2.txt, ... up to the first
// missing one) and its index.txt when there is one.
bool ReadFolder(const std::string& dir, std::vector<std::vector<std::uint8_t>>* articles,
                std::vector<std::uint8_t>* index, bool* hasIndex, std::string* error) {
    std::error_code failure;
    // Files numbered above MaxBookArticles are not looked for.
    for (int n = 1; n <= MaxBookArticles; ++n) {
        const std::string path = dir + "/article" + std::to_string(n) + ".txt";
        if (!std::filesystem::exists(path, failure)) {
            break;
        }
        // The file is read straight into the new last element, which saves copying it.
        articles->emplace_back();
        if (!ReadWholeFile(path, &articles->back(), error)) {
            *error = path + ": " + *error;
            return false;
        }
    }
    if (articles->empty()) {
        *error = dir + ": no article1.txt";
        return false;
    }
    const std::string indexPath = dir + "/index.txt";
    *hasIndex = std::filesystem::exists(indexPath, failure);
    // An absent index is no error. hasIndex keeps it apart from an index.txt that is there but
    // empty.
    if (*hasIndex && !ReadWholeFile(indexPath, index, error)) {
        *error = indexPath + ": " + *error;
        return false;
    }
    return true;
}

// Failures of reading fill error on the spot; failures of the compiler arrive in a BookError and
// are put into words at the end.
bool Compile(const std::string& source, BookContent* book, std::string* error) {
    BookError failure{};
    std::error_code code;
    bool ok = false;
    // Whatever is not a folder is taken for a text, so a path that does not exist is reported by
    // ReadWholeFile.
    if (std::filesystem::is_directory(source, code)) {
        std::vector<std::vector<std::uint8_t>> articles;
        std::vector<std::uint8_t> index;
        bool hasIndex = false;
        if (!ReadFolder(source, &articles, &index, &hasIndex, error)) {
            return false;
        }
        // The sources only point into the articles, so that vector must stay unchanged until the
        // compiler returns.
        std::vector<BookSource> sources;
        for (const auto& article : articles) {
            sources.push_back({article.data(), static_cast<DWORD>(article.size())});
        }
        const BookSource indexSource{index.data(), static_cast<DWORD>(index.size())};
        ok = CompileMarkupBook(sources.data(), static_cast<int>(sources.size()),
                               hasIndex ? &indexSource : nullptr, book, &failure);
    } else {
        std::vector<std::uint8_t> text;
        if (!ReadWholeFile(source, &text, error)) {
            *error = source + ": " + *error;
            return false;
        }
        // Checked before compiling, so that the bytes of a finished book are not read as plain
        // text.
        if (IsBookFile(text.data(), static_cast<DWORD>(text.size()))) {
            *error = source + ": this is a book file already";
            return false;
        }
        ok = CompilePlainBook(text.data(), static_cast<DWORD>(text.size()), book, &failure);
    }
    if (!ok) {
        char line[256];
        FormatBookError(&failure, line, sizeof line);
        // Joins source and message by what the error names: a file inside the folder makes a path,
        // a line number follows a bare colon, and a message with neither gets a colon and a space.
        const char* joint = failure.file[0] != 0 ? "/" : failure.line > 0 ? ":" : ": ";
        *error = source + joint + line;
    }
    return ok;
}

} // namespace

bool WriteBookFile(const BookContent& book, std::vector<std::uint8_t>* file, std::string* error) {
    // The index is one more part, behind the last article.
    const std::size_t parts = std::size_t{book.articleCount} + 1;
    // Header and table are laid out as zeros first, so that their fields can be filled in place
    // while the containers are appended behind them.
    file->assign(BookFileHeaderSize + parts * BookFileTableEntrySize, 0);
    std::copy(BookFileMagic, BookFileMagic + BookFileMagicSize, file->begin());
    Put16(file, 8, BookFileVersion);
    Put16(file, 10, book.articleCount);
    Put32(file, 12, book.marksLeftOut);
    for (std::size_t part = 0; part < parts; ++part) {
        const BookPart& p = book.parts[part];
        const std::vector<std::uint8_t> packed = PackBytes(book.bytes + p.offset, p.length);
        // On this failure file is left half built, so callers must use it only when the result is
        // true.
        if (packed.size() > MaxPackedSize) {
            *error = "a part packs to more than a container holds";
            return false;
        }
        const bool index = part == book.articleCount;
        // Articles are labelled from 1, with the same number twice. In a book of three articles,
        // parts 0 to 2 get 1, 2 and 3, and part 3, the index, gets 1 and 255.
        const auto label = static_cast<std::uint16_t>(part + 1);
        const std::vector<std::uint8_t> container = BuildContainer(
            packed, p.length, index ? IndexLabel1 : label, index ? IndexLabel2 : label);
        // The size before the append is where this container begins, counted from the start of the
        // file. The first one therefore begins right behind the table.
        Put32(file, BookFileHeaderSize + part * BookFileTableEntrySize,
              static_cast<std::uint32_t>(file->size()));
        file->insert(file->end(), container.begin(), container.end());
    }
    return true;
}

int RunBookCommand(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bookc book BOOKDIR-OR-TEXT BOOKFILE\n", stderr);
        return 1;
    }
    const std::string source = argv[2];
    const std::string out = argv[3];
    BookContent book{};
    std::string error;
    if (!Compile(source, &book, &error)) {
        std::fprintf(stderr, "bookc book: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> file;
    // The && keeps a failed build from reaching the disk.
    const bool written =
        WriteBookFile(book, &file, &error) && WriteFileAtomically(out, file, &error);
    // Taken out before the content is freed, as the message below still needs it.
    const DWORD marks = book.marksLeftOut;
    FreeBookContent(&book);
    if (!written) {
        std::fprintf(stderr, "bookc book: %s: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    // Marks left out are only a warning: the book is written and the status stays 0.
    if (marks != 0) {
        std::fprintf(stderr, "bookc book: %s: %lu mark%s the content code cannot hold left out\n",
                     out.c_str(), static_cast<unsigned long>(marks), marks == 1 ? "" : "s");
    }
    return 0;
}
