// The book compiler on any text: the plain form, the markup of an article,
// of an index and of a folder (the first byte chooses; a folder's files are
// parted by 0x1E). What it accepts must be what the reader can show: 1 to
// 999 well-formed articles below 65,536 bytes each, an index whose articles
// the book has; and it must read back the same from the book file bookc
// writes of it.
#include "books/books.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"
#include "tools/bookc/book.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr BYTE FileSeparator = 0x1E;
constexpr std::size_t MostBytes = 1 << 16;

// Records, each ended by its zero byte, then the article's end byte exactly
// at its end; the first record with text unless it is a rule.
bool IsWellFormedArticle(const BYTE* text, DWORD length) {
    if (length < 3 || length > MaxArticleBytes || text[0] == 0) {
        return false;
    }
    DWORD at = 0;
    bool first = true;
    while (at < length && text[at] != 0) {
        DWORD end = at + 2;
        while (end < length && text[end] != 0) {
            ++end;
        }
        if (end >= length || (first && end == at + 2 && !IsSeparatorRecord(text[at]))) {
            return false;
        }
        first = false;
        at = end + 1;
    }
    return at + 1 == length;
}

void CheckBook(BookContent* book) {
    if (book->articleCount < 1 || book->articleCount > MaxBookArticles) {
        std::abort();
    }
    for (int n = 0; n < book->articleCount; ++n) {
        const BookPart& part = book->parts[n];
        if (!IsWellFormedArticle(book->bytes + part.offset, part.length)) {
            std::abort();
        }
    }
    const BookPart& index = book->parts[book->articleCount];
    if (!CheckEntryList(book->bytes + index.offset, index.length)) {
        std::abort();
    }
    std::vector<std::uint8_t> file;
    std::string reason;
    if (!WriteBookFile(*book, &file, &reason)) {
        std::abort();
    }
    auto* bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, file.size()));
    std::memcpy(bytes, file.data(), file.size());
    BookContent read{};
    BookError error{};
    if (!ReadBookFile(bytes, static_cast<DWORD>(file.size()), &read, &error)) {
        std::abort();
    }
    for (int n = 1; n <= book->articleCount + 1; ++n) {
        const int number = n > book->articleCount ? IndexContentNumber : n;
        BYTE* again = LoadBookPart(&read, number, nullptr);
        const BookPart& part = book->parts[n - 1];
        if (again == nullptr || std::memcmp(again, book->bytes + part.offset, part.length) != 0) {
            std::abort();
        }
        HeapFree(GetProcessHeap(), 0, again);
    }
    FreeBookContent(&read);
}

void CompileFolder(const BYTE* data, DWORD size) {
    std::vector<BookSource> files;
    const BYTE* start = data;
    for (const BYTE* p = data; p <= data + size; ++p) {
        if (p == data + size || *p == FileSeparator) {
            files.push_back({start, static_cast<DWORD>(p - start)});
            start = p + 1;
        }
    }
    // The last file is the index when there are more than one.
    const BookSource* index = files.size() > 1 ? &files.back() : nullptr;
    const int articles = static_cast<int>(files.size()) - (index != nullptr ? 1 : 0);
    BookContent book{};
    BookError error{};
    if (CompileMarkupBook(files.data(), articles, index, &book, &error)) {
        CheckBook(&book);
        FreeBookContent(&book);
    } else if (error.message[0] == 0) {
        std::abort();
    }
}

void CompileAlone(const BYTE* data, DWORD size, int what) {
    BookBuffer out{};
    BookError error{};
    DWORD marks = 0;
    const MarkRule rule = (what & 4) != 0 ? MarkRule::LeaveOut : MarkRule::Refuse;
    const bool ok = (what & 1) != 0
                        ? CompileMarkupIndex(data, size, rule, (what & 8) != 0 ? 14 : 0, &out,
                                             &marks, &error)
                        : CompileMarkupArticle(data, size, rule, &out, &marks, &error);
    if (ok && (what & 1) == 0 && !IsWellFormedArticle(out.bytes, out.size)) {
        std::abort();
    }
    if (ok && (what & 1) != 0 && !CheckEntryList(out.bytes, out.size)) {
        std::abort();
    }
    if (!ok && error.message[0] == 0) {
        std::abort();
    }
    FreeBookBuffer(&out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > MostBytes) {
        return 0;
    }
    const int what = data[0];
    const BYTE* text = data + 1;
    const auto length = static_cast<DWORD>(size - 1);
    switch (what % 4) {
    case 0: {
        BookContent book{};
        BookError error{};
        if (CompilePlainBook(text, length, &book, &error)) {
            CheckBook(&book);
            FreeBookContent(&book);
        } else if (error.message[0] == 0 || book.bytes != nullptr) {
            std::abort();
        }
        break;
    }
    case 1:
        CompileFolder(text, length);
        break;
    default:
        CompileAlone(text, length, what >> 1);
        break;
    }
    return 0;
}
