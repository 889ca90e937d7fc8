// Books of your own: compiling 1 MB of UTF-8 pointed text in the plain form
// (what opening a text book costs), and a word that is not there searched
// through a book of 1 MB, 16 articles of 64 KiB, read from its book file
// (each article decoded, scanned and freed) and from a compiled text (each
// copied, scanned and freed).
//
//   bench_books                       the benchmarks
//   bench_books --write-text FILE     writes the 1 MB text
//   bench_books --write-book FILE     writes the 1 MB book file
//   bench_books --missing-word        prints a word that is not in it
//   bench_books --once=compile FILE   compiles the text FILE once
//   bench_books --once=search FILE    searches the book file FILE once
//   bench_books --once=searchtext FILE  searches the compiled text FILE once
// For callgrind (bench/books_instructions.sh): --once runs the operation
// between the collection toggles and prints "bytes N", the bytes of text
// searched or compiled.
#include "bench/hebrew_text.h"
#include "bench/run_once.h"
#include "books/books.h"
#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "search/search.h"
#include "state/state.h"
#include "text/text.h"
#include "tools/bookc/book.h"
#include "tools/bookc/files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::Codes;

constexpr std::size_t TextBytes = 1 << 20;
constexpr std::size_t ChapterBytes = 40000;
constexpr int BookArticles = 16;
constexpr BYTE FirstLetter = 97;
constexpr int LetterCount = 27;
constexpr char16_t Dagesh = 0x05BC;
constexpr char16_t ShinDot = 0x05C1;
constexpr char16_t SinDot = 0x05C2;

// Letters that take a dagesh in a pointed text: bet, gimel, dalet, kaf,
// lamed, mem, pe, tav and the like; shin always has its dot.
bool TakesDagesh(char16_t letter) {
    return letter == 0x05D1 || letter == 0x05D2 || letter == 0x05D3 || letter == 0x05DB ||
           letter == 0x05DC || letter == 0x05DE || letter == 0x05E4 || letter == 0x05EA;
}

// Reading-order codes of plain letters and points to UTF-8, with a dagesh
// on some letters and a dot on every shin, as pointed text is written.
std::string Utf8Of(const Codes& codes, std::mt19937& random) {
    std::u16string units;
    for (BYTE code : codes) {
        if (code < FirstTableCode || code > LastTableCode) {
            units.push_back(code);
            continue;
        }
        const char16_t unit = DisplayPairTable[code - FirstTableCode][0];
        units.push_back(unit);
        if (unit == 0x05E9) {
            units.push_back(random() % 4 == 0 ? SinDot : ShinDot);
        } else if (TakesDagesh(unit) && random() % 3 == 0) {
            units.push_back(Dagesh);
        }
    }
    std::string text;
    platform::Utf16ToUtf8(units, text);
    return text;
}

Codes Words(bench::HebrewTextMaker& maker, std::size_t words) {
    Codes sentence = maker.Sentence();
    sentence.pop_back(); // its full stop
    std::size_t spaces = 0;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if ((sentence[i] == ' ' || sentence[i] == '-') && ++spaces == words) {
            sentence.resize(i);
            break;
        }
    }
    return sentence;
}

// About 1 MB of the plain form: chapters of about 40,000 bytes, each a
// title, a subtitle and paragraphs of one sentence a line.
std::string MakeText() {
    bench::HebrewTextMaker maker(7);
    std::mt19937 random(11);
    std::string text;
    while (text.size() < TextBytes) {
        const std::size_t chapter = text.size();
        text += "# " + Utf8Of(Words(maker, 3), random) + "\n";
        text += "## " + Utf8Of(Words(maker, 5), random) + "\n\n";
        while (text.size() - chapter < ChapterBytes && text.size() < TextBytes) {
            const unsigned sentences = 2 + maker.Below(5);
            for (unsigned i = 0; i < sentences; ++i) {
                text += Utf8Of(maker.Sentence(), random) + "\n";
            }
            text += "\n";
        }
    }
    return text;
}

// 16 articles of 64 KiB and an index of their titles, as a compiled text
// gives them.
std::vector<BYTE> MakeBookBytes(std::vector<BookPart>* parts) {
    std::vector<BYTE> bytes;
    for (int n = 1; n <= BookArticles; ++n) {
        const Codes article = bench::MakeHebrewArticle(65535, static_cast<std::uint32_t>(n));
        parts->push_back({static_cast<DWORD>(bytes.size()), static_cast<DWORD>(article.size())});
        bytes.insert(bytes.end(), article.begin(), article.end());
    }
    const DWORD indexAt = static_cast<DWORD>(bytes.size());
    for (int n = 1; n <= BookArticles; ++n) {
        const BYTE* at = bytes.data() + (*parts)[static_cast<std::size_t>(n - 1)].offset + 2;
        const Codes title(
            at, at + std::min<std::size_t>(14, std::strlen(reinterpret_cast<const char*>(at))));
        bytes.insert(bytes.end(), {static_cast<BYTE>(n), 0x40, 0x81, 1});
        bytes.insert(bytes.end(), title.begin(), title.end());
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), EndRecordSize, 0);
    parts->push_back({indexAt, static_cast<DWORD>(bytes.size()) - indexAt});
    return bytes;
}

BookContent RawBook(std::vector<BYTE>* bytes, std::vector<BookPart>* parts) {
    BookContent book{};
    book.bytes = bytes->data();
    book.size = static_cast<DWORD>(bytes->size());
    book.parts = parts->data();
    book.articleCount = BookArticles;
    return book;
}

void SetPattern(const Codes& pattern) {
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    std::memcpy(appState.searchString, pattern.data(), pattern.size());
}

// Every article read as the reader reads it, searched from its start;
// returns whether the pattern was found anywhere.
bool SearchBook(const BookContent& book) {
    bool found = false;
    for (int n = 1; n <= book.articleCount; ++n) {
        BYTE* text = LoadBookPart(&book, n, nullptr);
        if (text == nullptr) {
            continue;
        }
        int length = 0;
        found = found || SearchArticle(text, 0, &length) != 0;
        HeapFree(GetProcessHeap(), 0, text);
    }
    return found;
}

// The commonest pair of letters next to each other in the book's stored
// text (points between them left out), first and second in stored order.
std::pair<int, int> CommonestPair(const BookContent& book) {
    std::vector<long> pairs(LetterCount * LetterCount, 0);
    for (int n = 1; n <= book.articleCount; ++n) {
        BYTE* text = LoadBookPart(&book, n, nullptr);
        ArticleRecord record;
        for (const BYTE* at = text; text != nullptr && ReadRecord(at, &record);
             at = NextRecord(record)) {
            int previous = -1;
            for (int i = 0; i < record.length; ++i) {
                const BYTE code = record.text[i];
                if (IsPointCode(code)) {
                    continue;
                }
                const int letter = code >= FirstLetter && code < FirstLetter + LetterCount
                                       ? code - FirstLetter
                                       : -1;
                if (previous >= 0 && letter >= 0) {
                    ++pairs[static_cast<std::size_t>(previous * LetterCount + letter)];
                }
                previous = letter;
            }
        }
        HeapFree(GetProcessHeap(), 0, text);
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        best = pairs[i] > pairs[best] ? i : best;
    }
    return {static_cast<int>(best / LetterCount), static_cast<int>(best % LetterCount)};
}

// Three letters, stored as a right-to-left record stores them, that are
// nowhere in the book, two of them its commonest pair: the scan meets many
// near misses but no hit.
Codes MissingWord(const BookContent& book) {
    const auto [first, second] = CommonestPair(book);
    for (int z = 0; z < LetterCount; ++z) {
        const Codes word = {static_cast<BYTE>(FirstLetter + z),
                            static_cast<BYTE>(FirstLetter + first),
                            static_cast<BYTE>(FirstLetter + second)};
        SetPattern(word);
        if (!SearchBook(book)) {
            return word;
        }
    }
    std::fprintf(stderr, "no missing word found\n");
    return {FirstLetter, '7', FirstLetter};
}

bool ReadFileBytes(const char* path, std::vector<std::uint8_t>* bytes) {
    std::string error;
    if (path == nullptr || !ReadWholeFile(path, bytes, &error)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path != nullptr ? path : "(none)",
                     error.c_str());
        return false;
    }
    return true;
}

// The book held as the reader holds an opened book: a heap copy of the
// file, adopted by the book.
bool OpenBookFile(const std::vector<std::uint8_t>& file, BookContent* book) {
    auto* bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, file.size()));
    std::memcpy(bytes, file.data(), file.size());
    BookError error{};
    if (!ReadBookFile(bytes, static_cast<DWORD>(file.size()), book, &error)) {
        std::fprintf(stderr, "not a book file: %s\n", error.message);
        HeapFree(GetProcessHeap(), 0, bytes);
        return false;
    }
    return true;
}

int CompileOnce(const char* path) {
    std::vector<std::uint8_t> text;
    if (!ReadFileBytes(path, &text)) {
        return 1;
    }
    BookContent book{};
    BookError error{};
    CALLGRIND_TOGGLE_COLLECT;
    const bool ok = CompilePlainBook(text.data(), static_cast<DWORD>(text.size()), &book, &error);
    CALLGRIND_TOGGLE_COLLECT;
    if (!ok) {
        std::fprintf(stderr, "the text does not compile: %s\n", error.message);
        return 1;
    }
    std::printf("bytes %zu\narticles %d\n", text.size(), book.articleCount);
    FreeBookContent(&book);
    return 0;
}

int SearchOnce(const BookContent& book) {
    SetPattern(MissingWord(book));
    DWORD bytes = 0;
    for (int n = 0; n < book.articleCount; ++n) {
        bytes += book.packed ? (DWORD{book.bytes[book.parts[n].offset + 8]} << 8 |
                                book.bytes[book.parts[n].offset + 9])
                             : book.parts[n].length;
    }
    CALLGRIND_TOGGLE_COLLECT;
    const bool found = SearchBook(book);
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("bytes %lu\nfound %d\n", static_cast<unsigned long>(bytes), found ? 1 : 0);
    return found ? 1 : 0;
}

int WriteText(const char* path) {
    const std::string text = MakeText();
    std::string error;
    if (!WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()), &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

// The missing word of the 1 MB book as a person types it (reading order).
int PrintMissingWord() {
    std::vector<BookPart> parts;
    std::vector<BYTE> bytes = MakeBookBytes(&parts);
    const Codes word = MissingWord(RawBook(&bytes, &parts));
    std::u16string typed;
    for (auto code = word.rbegin(); code != word.rend(); ++code) {
        typed.push_back(static_cast<char16_t>(DisplayPairTable[*code - FirstTableCode][0]));
    }
    std::string text;
    platform::Utf16ToUtf8(typed, text);
    std::printf("%s\n", text.c_str());
    return 0;
}

int WriteBook(const char* path) {
    std::vector<BookPart> parts;
    std::vector<BYTE> bytes = MakeBookBytes(&parts);
    const BookContent book = RawBook(&bytes, &parts);
    std::vector<std::uint8_t> file;
    std::string error;
    if (!WriteBookFile(book, &file, &error) || !WriteFileAtomically(path, file, &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

int RunOnce(const char* name, const char* argument) {
    if (std::strcmp(name, "compile") == 0) {
        return CompileOnce(argument);
    }
    if (std::strcmp(name, "search") == 0 || std::strcmp(name, "searchtext") == 0) {
        std::vector<std::uint8_t> file;
        if (!ReadFileBytes(argument, &file)) {
            return 1;
        }
        BookContent book{};
        BookError error{};
        const bool opened =
            std::strcmp(name, "search") == 0
                ? OpenBookFile(file, &book)
                : CompilePlainBook(file.data(), static_cast<DWORD>(file.size()), &book, &error);
        if (!opened) {
            return 1;
        }
        const int result = SearchOnce(book);
        FreeBookContent(&book);
        return result;
    }
    std::fprintf(stderr, "unknown --once=%s\n", name);
    return 2;
}

void BM_CompilePlainText1MB(benchmark::State& state) {
    const std::string text = MakeText();
    for (auto _ : state) {
        BookContent book{};
        BookError error{};
        CompilePlainBook(reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size()), &book, &error);
        FreeBookContent(&book);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompilePlainText1MB);

void BM_MissingWordThroughA1MBTextBook(benchmark::State& state) {
    std::vector<BookPart> parts;
    std::vector<BYTE> bytes = MakeBookBytes(&parts);
    const BookContent book = RawBook(&bytes, &parts);
    SetPattern(MissingWord(book));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SearchBook(book));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MissingWordThroughA1MBTextBook);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--missing-word") == 0) {
        return PrintMissingWord();
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-text") == 0) {
            return WriteText(argv[i + 1]);
        }
        if (std::strcmp(argv[i], "--write-book") == 0) {
            return WriteBook(argv[i + 1]);
        }
    }
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce);
}
