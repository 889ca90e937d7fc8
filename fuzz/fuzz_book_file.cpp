// The book file reader on any bytes: it must never read outside the file,
// and a file it accepts must hold what it promised: every part in the file,
// an index that is a list whose articles the book has, and articles that
// either decode or are refused when they are read.
#include "books/books.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int IgnoreMessage(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

void CheckPart(const BookContent& book, int n) {
    BYTE* bytes = LoadBookPart(&book, n, nullptr);
    if (bytes == nullptr) {
        return;
    }
    const BookPart& part = book.parts[n == IndexContentNumber ? book.articleCount : n - 1];
    const BYTE* container = book.bytes + part.offset;
    const DWORD length = (DWORD{container[8]} << 8) | container[9];
    for (DWORD i = 0; i < TextEndPadding; ++i) {
        if (bytes[length + i] != 0) {
            std::abort();
        }
    }
    if (n == IndexContentNumber && !CheckEntryList(bytes, length)) {
        std::abort();
    }
    HeapFree(GetProcessHeap(), 0, bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetMessageBoxResponder(IgnoreMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The file as the reader holds it: exactly its own bytes.
    auto* bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
    if (bytes == nullptr) {
        return 0;
    }
    if (size > 0) {
        std::memcpy(bytes, data, size);
    }
    BookContent book{};
    BookError error{};
    if (!ReadBookFile(bytes, static_cast<DWORD>(size), &book, &error)) {
        if (error.message[0] == 0 || book.bytes != nullptr) {
            std::abort();
        }
        HeapFree(GetProcessHeap(), 0, bytes);
        return 0;
    }
    if (book.bytes != bytes || book.articleCount < 1 || book.articleCount > MaxBookArticles) {
        std::abort();
    }
    for (int n = 0; n <= book.articleCount; ++n) {
        const BookPart& part = book.parts[n];
        if (part.offset > size || part.length > size - part.offset) {
            std::abort();
        }
    }
    for (int n = 1; n <= book.articleCount; ++n) {
        CheckPart(book, n);
    }
    CheckPart(book, IndexContentNumber);
    FreeBookContent(&book);
    return 0;
}
