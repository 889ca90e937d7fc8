// Books read from disk through the platform's files: what the path is
// (a folder, a book file or a text), each file read whole within the
// limits of what a book can be, compiled or checked, and fingerprinted.
#include "books/books.h"
#include "books/internal.h"
#include "platform/kernel/kernel.h"

#include <cstring>

namespace {

constexpr int NameUnits = 16; // "article999.txt" and its terminator
constexpr int MostPathUnits = 4096;

const char* ReasonOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "there is no such file or folder";
    case ERROR_ACCESS_DENIED:
        return "it may not be read";
    case ERROR_BAD_FILE_TYPE:
        return "it is not a file that can be read";
    case ERROR_FILENAME_EXCED_RANGE:
        return "its name is too long";
    case ERROR_OUTOFMEMORY:
        return "not enough memory";
    default:
        return "it cannot be read";
    }
}

// The whole file at path in a new block (one byte more, unused), at most
// limit bytes; false with the reason in error.
bool ReadWhole(LPCWSTR path, DWORD limit, BookBuffer* out, BookError* error) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Nothing has been allocated yet, so this return leaves out as it came in; the later failures
    // may leave a block in it.
    if (file == INVALID_HANDLE_VALUE) {
        return FailAt(error, 0, 0, ReasonOf(GetLastError()));
    }
    DWORD high = 0;
    // The size arrives in two halves: a file of 4 GiB and 10 bytes gives size 10 and high 1, which
    // is why high is tested as well as the limit.
    const DWORD size = GetFileSize(file, &high);
    bool ok = false;
    // The byte added to size also makes an empty file get a real block, because a reserve of 0
    // bytes in an empty buffer would leave bytes null.
    if (high != 0 || size > limit) {
        FailAt(error, 0, 0, "it is larger than any book can be");
    } else if (!ReserveBookBuffer(out, size + 1)) {
        FailAt(error, 0, 0, "not enough memory");
    } else {
        DWORD read = 0;
        ok = ReadFile(file, out->bytes, size, &read, nullptr) != 0;
        // The count actually read becomes the size. The block stays in out even when the read
        // fails, so callers free the buffer on false too.
        out->size = read;
        if (!ok) {
            // The error code is fetched before CloseHandle, which could replace it.
            FailAt(error, 0, 0, ReasonOf(GetLastError()));
        }
    }
    CloseHandle(file);
    return ok;
}

// path, "/" and an ASCII name, in units; false when it does not fit.
bool JoinPath(LPCWSTR folder, const char* name, WCHAR* out, int capacity) {
    int n = 0;
    for (; folder[n] != 0; ++n) {
        if (n + 1 >= capacity) {
            return false;
        }
        out[n] = folder[n];
    }
    // Counts the folder, the slash, the name and the terminator: "books" with "index.txt" needs 5
    // + 1 + 9 + 1 = 16 units.
    if (n + 1 + static_cast<int>(std::strlen(name)) + 1 > capacity) {
        return false;
    }
    out[n++] = u'/';
    for (const char* c = name; *c != 0; ++c) {
        out[n++] = static_cast<WCHAR>(*c);
    }
    out[n] = 0;
    return true;
}

// The count stops at MostPathUnits, so that result means "this long or longer"; OpenBookAt refuses
// it.
int PathLength(LPCWSTR path) {
    int n = 0;
    while (path[n] != 0 && n < MostPathUnits) {
        ++n;
    }
    return n;
}

// Numbers carry no leading zeros: 12 gives "article12.txt". WriteDecimal ends nothing with a zero
// byte; the last strcpy does.
void ArticleName(int n, char* name) {
    std::strcpy(name, "article");
    char* at = name + std::strlen(name);
    at += WriteDecimal(static_cast<unsigned long>(n), at);
    std::strcpy(at, ".txt");
}

// The files of a folder: articles 1 .. up to the first missing one, then
// index.txt when there is one; all read into one block, one after another.
struct FolderFiles {
    BookBuffer bytes;
    // Offsets are kept instead of pointers because the block may move as it grows. With three
    // articles, 0 to 2 are their starts, 3 is where the index begins and 4 is the end.
    DWORD offsets[MaxBookArticles + 2]; // where each file begins; the end after the last
    int articles;
    bool hasIndex;
};

// Appends one file to the joined block. On failure the file's name goes into error->file, so the
// message can say which file of the folder it concerns.
bool ReadFolderFile(LPCWSTR folder, const char* name, FolderFiles* files, WCHAR* path, int capacity,
                    BookError* error) {
    if (!JoinPath(folder, name, path, capacity)) {
        std::strcpy(error->file, name);
        return FailAt(error, 0, 0, "its name is too long");
    }
    BookBuffer one{};
    const bool read = ReadWhole(path, MaxBookTextSize, &one, error);
    const DWORD at = files->bytes.size;
    const bool kept = read && ReserveBookBuffer(&files->bytes, one.size + 1);
    if (kept && one.size != 0) {
        std::memcpy(files->bytes.bytes + at, one.bytes, one.size);
        files->bytes.size += one.size;
    }
    // Needed on both outcomes: the bytes have been copied by now, or the read failed and may have
    // left a block behind.
    FreeBookBuffer(&one);
    if (!kept) {
        std::strcpy(error->file, name);
        // A failed read has already put its own reason in error, so that one is kept. FailAt
        // leaves error->file alone, so the name set above survives.
        return read ? FailAt(error, 0, 0, "not enough memory") : false;
    }
    return true;
}

bool ReadFolder(LPCWSTR folder, FolderFiles* files, BookError* error) {
    // OpenBookAt lets through at most 4095 units, and the longest name adds a slash, 14 characters
    // and a terminator: 4111 of the 4112 units here.
    WCHAR path[MostPathUnits + NameUnits];
    char name[NameUnits];
    for (int n = 1; n <= MaxBookArticles; ++n) {
        ArticleName(n, name);
        // Existence is tested apart from reading, so a gap ends the book quietly while an article
        // that exists but cannot be read fails the whole open. With articles 1 and 3 only, just
        // article 1 is read.
        if (!JoinPath(folder, name, path, MostPathUnits + NameUnits) ||
            GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
            break;
        }
        files->offsets[files->articles] = files->bytes.size;
        if (!ReadFolderFile(folder, name, files, path, MostPathUnits + NameUnits, error)) {
            return false;
        }
        ++files->articles;
    }
    if (files->articles == 0) {
        return FailAt(error, 0, 0, "the folder holds no article1.txt");
    }
    files->offsets[files->articles] = files->bytes.size;
    // The result needs no test, since "index.txt" is shorter than the article1.txt that has
    // already fitted.
    JoinPath(folder, "index.txt", path, MostPathUnits + NameUnits);
    files->hasIndex = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    if (files->hasIndex &&
        !ReadFolderFile(folder, "index.txt", files, path, MostPathUnits + NameUnits, error)) {
        return false;
    }
    // Without an index this equals the offset before it, so the index slot has length 0.
    files->offsets[files->articles + 1] = files->bytes.size;
    return true;
}

bool OpenFolder(LPCWSTR folder, BookContent* book, BookError* error) {
    // The heap block is not zeroed, so it must be cleared before ReadFolder, which counts the
    // articles and the bytes up from zero.
    auto* files = static_cast<FolderFiles*>(static_cast<void*>(NewBlock(sizeof(FolderFiles))));
    if (files == nullptr) {
        return FailAt(error, 0, 0, "not enough memory");
    }
    *files = FolderFiles{};
    bool ok = ReadFolder(folder, files, error);
    BookSource* sources = nullptr;
    if (ok) {
        // One entry more than the articles, for the index.
        sources = static_cast<BookSource*>(
            static_cast<void*>(NewBlock(sizeof(BookSource) * (files->articles + 1))));
        ok = sources != nullptr || FailAt(error, 0, 0, "not enough memory");
    }
    if (ok) {
        // The sources point into the joined block, so they are filled only after the last file is
        // in and the block can no longer move.
        for (int n = 0; n <= files->articles; ++n) {
            sources[n] = {files->bytes.bytes + files->offsets[n],
                          files->offsets[n + 1] - files->offsets[n]};
        }
        // An index.txt that exists but is empty is still passed, with size 0; null stands for no
        // index at all.
        ok = CompileMarkupBook(sources, files->articles,
                               files->hasIndex ? &sources[files->articles] : nullptr, book, error);
    }
    if (ok) {
        // Takes the contents in reading order, articles and then index; the folder's path and the
        // file names are not part of it.
        FingerprintBytesOf(files->bytes.bytes, files->bytes.size, book->fingerprint);
    }
    // FreeBlock accepts null, so this also serves when sources was never allocated. The files
    // block goes last because it holds the pointer to the bytes.
    FreeBlock(sources);
    FreeBookBuffer(&files->bytes);
    FreeBlock(files);
    return ok;
}

bool OpenFile(LPCWSTR path, BookContent* book, BookError* error) {
    BookBuffer bytes{};
    // The kind of file is known only from its bytes, so the larger of the two limits applies here;
    // CompilePlainBook checks the text limit itself.
    if (!ReadWhole(path, MaxBookFileSize > MaxBookTextSize ? MaxBookFileSize : MaxBookTextSize,
                   &bytes, error)) {
        FreeBookBuffer(&bytes);
        return false;
    }
    if (IsBookFile(bytes.bytes, bytes.size)) {
        // The book adopts the bytes it was read from.
        if (!ReadBookFile(bytes.bytes, bytes.size, book, error)) {
            // The block changes owner only on success, so a refused file is still freed here.
            FreeBookBuffer(&bytes);
            return false;
        }
        FingerprintBytesOf(book->bytes, book->size, book->fingerprint);
        return true;
    }
    const bool ok = CompilePlainBook(bytes.bytes, bytes.size, book, error);
    if (ok) {
        // CompilePlainBook clears the book when it starts, so the fingerprint can be stored only
        // after it.
        FingerprintBytesOf(bytes.bytes, bytes.size, book->fingerprint);
    }
    FreeBookBuffer(&bytes);
    return ok;
}

} // namespace

bool OpenBookAt(LPCWSTR path, BookContent* book, BookError* error) {
    *error = BookError{};
    *book = BookContent{};
    if (path == nullptr || path[0] == 0) {
        return FailAt(error, 0, 0, "there is no such file or folder");
    }
    if (PathLength(path) >= MostPathUnits) {
        return FailAt(error, 0, 0, "its name is too long");
    }
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FailAt(error, 0, 0, ReasonOf(GetLastError()));
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? OpenFolder(path, book, error)
                                                        : OpenFile(path, book, error);
}
