// The search engine's costs: a word that is not there, searched through a
// 64 KiB article of pointed Hebrew (decoded, then scanned) and through the
// four articles of the built book; and patterns of stars and letters, the
// full 33 bytes, against a 65,000-byte article and against one paragraph of
// near misses (the matcher's worst case).
//
// With --once=NAME [BOOK_DIR] the program sets up, runs that one operation
// once between callgrind's collection toggles and exits:
// bench/search_instructions.sh counts its instructions.
//   notfound      decode + scan of the 64 KiB article for a missing word
//   scan          the scan alone
//   book          the four articles of BOOK_DIR decoded and scanned
//   wildcard      33 bytes of stars and letters, 65,000-byte article
//   nearmiss      33 letters, one paragraph where every position nearly matches
//   nearmissstars the same with stars, and at a quarter of the length
//   first         the Search command (RunSearch) for a word in none of four
//                 articles of 64 KiB, from the top of the first: every article
//                 decoded (but the one shown) and scanned
//   again         Search Again after that miss
//   bookfirst, bookagain   the same over the four articles of BOOK_DIR
//   utf8 FOLDER   writes the four articles of "first" as UTF-8 text and the
//                 word as a grep -P pattern, for grep to do the same search
#include "bench/hebrew_text.h"
#include "bench/run_once.h"
#include "content/content.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "state/state.h"
#include "tools/bookc/files.h"
#include "tools/bookc/pack.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Codes;

constexpr std::size_t WildcardArticleBytes = 65000;
constexpr BYTE FirstLetter = 97;
constexpr WORD FirstLetterKey = 0xE0;
constexpr int LetterCount = 27;
constexpr BYTE RtlStyle = 0x30;

void SetPattern(const Codes& pattern) {
    std::memset(appState.searchString, 0, sizeof appState.searchString);
    std::memcpy(appState.searchString, pattern.data(),
                std::min<std::size_t>(pattern.size(), SearchStringCodes));
}

BYTE* HeapCopy(const Codes& codes) {
    auto* t = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, codes.size()));
    std::memcpy(t, codes.data(), codes.size());
    return t;
}

bool FoundIn(const std::vector<Codes>& articles) {
    for (const Codes& a : articles) {
        int length = 0;
        if (SearchArticle(a.data(), 0, &length) != 0) {
            return true;
        }
    }
    return false;
}

// The letters of every record in reading order (highest position first),
// points left out, counted in pairs.
std::array<std::array<int, LetterCount>, LetterCount> LetterPairs(const std::vector<Codes>& all) {
    std::array<std::array<int, LetterCount>, LetterCount> pairs{};
    for (const Codes& a : all) {
        ArticleRecord record;
        for (const BYTE* at = a.data(); ReadRecord(at, &record); at = NextRecord(record)) {
            int previous = -1;
            for (int i = record.length; i-- > 0;) {
                const WORD key = SearchKey(record.text[i]);
                if (key == 0) {
                    continue;
                }
                const int letter = key >= FirstLetterKey && key < FirstLetterKey + LetterCount
                                       ? key - FirstLetterKey
                                       : -1;
                if (previous >= 0 && letter >= 0) {
                    ++pairs[static_cast<std::size_t>(previous)][static_cast<std::size_t>(letter)];
                }
                previous = letter;
            }
        }
    }
    return pairs;
}

// A three-letter word that is not in the articles but whose first two
// letters are the commonest pair there, so that the scan meets many near
// misses. Stored order: the first letter read is the last byte.
Codes MissingWord(const std::vector<Codes>& articles) {
    const auto pairs = LetterPairs(articles);
    std::size_t bestFirst = 0;
    std::size_t bestSecond = 0;
    for (std::size_t x = 0; x < LetterCount; ++x) {
        for (std::size_t y = 0; y < LetterCount; ++y) {
            if (pairs[x][y] > pairs[bestFirst][bestSecond]) {
                bestFirst = x;
                bestSecond = y;
            }
        }
    }
    for (int z = 0; z < LetterCount; ++z) {
        Codes word = {static_cast<BYTE>(FirstLetter + z),
                      static_cast<BYTE>(FirstLetter + bestSecond),
                      static_cast<BYTE>(FirstLetter + bestFirst)};
        SetPattern(word);
        if (!FoundIn(articles)) {
            return word;
        }
    }
    std::fprintf(stderr, "no missing word found\n");
    return {FirstLetter, '7', FirstLetter};
}

// 33 bytes: a digit the article lacks, then letters and stars in turn.
Codes WildcardPattern() {
    const BYTE letters[] = {'e', 'f', 'm', 'j', 'o', 'y', 'b', 'z'};
    Codes p = {'7'};
    for (std::size_t i = 0; p.size() < SearchStringCodes; ++i) {
        p.push_back('*');
        if (p.size() < SearchStringCodes) {
            p.push_back(letters[i % sizeof letters]);
        }
    }
    return p;
}

// One record of near misses: every position holds the pattern's letter, and
// the byte that would complete a match is never there.
Codes NearMissArticle(std::size_t bytes) {
    Codes a(bytes, FirstLetter);
    a[0] = RtlStyle;
    a[1] = 0;         // no indent
    a[bytes - 2] = 0; // the record's closing zero
    a[bytes - 1] = 0; // the empty record that ends the article
    return a;
}

Codes NearMissPattern(bool stars) {
    if (!stars) {
        Codes p(SearchStringCodes, FirstLetter);
        p[0] = FirstLetter + 1;
        return p;
    }
    // Four-letter runs between stars: each run matches at once, the first
    // byte (bet) is found nowhere.
    Codes p = {FirstLetter + 1};
    while (p.size() < SearchStringCodes) {
        p.push_back('*');
        for (int i = 0; i < 4 && p.size() < SearchStringCodes; ++i) {
            p.push_back(FirstLetter);
        }
    }
    return p;
}

struct Packed {
    Codes article;
    Codes packed;
};

const Packed& Article64() {
    static const Packed p = [] {
        Packed r;
        r.article = bench::MakeHebrewArticle();
        r.packed = PackBytes(r.article.data(), r.article.size());
        return r;
    }();
    return p;
}

WORD DecodeAndSearch(const Packed& p) {
    PackedStream stream{p.packed.data(), static_cast<DWORD>(p.packed.size()),
                        static_cast<DWORD>(p.article.size())};
    BYTE* text = UnCompress(&stream, nullptr);
    int length = 0;
    const WORD hit = SearchArticle(text, 0, &length);
    HeapFree(GetProcessHeap(), 0, text);
    return hit;
}

void BM_MissingWordDecodedAndScanned64KiB(benchmark::State& state) {
    const Packed& p = Article64();
    SetPattern(MissingWord({p.article}));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeAndSearch(p));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.article.size()));
}
BENCHMARK(BM_MissingWordDecodedAndScanned64KiB);

void BM_WildcardPattern65000(benchmark::State& state) {
    const Codes article = bench::MakeHebrewArticle(WildcardArticleBytes);
    SetPattern(WildcardPattern());
    for (auto _ : state) {
        int length = 0;
        benchmark::DoNotOptimize(SearchArticle(article.data(), 0, &length));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * article.size()));
}
BENCHMARK(BM_WildcardPattern65000);

void BM_NearMiss65000(benchmark::State& state) {
    const Codes article = NearMissArticle(WildcardArticleBytes);
    SetPattern(NearMissPattern(state.range(0) != 0));
    for (auto _ : state) {
        int length = 0;
        benchmark::DoNotOptimize(SearchArticle(article.data(), 0, &length));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * article.size()));
}
BENCHMARK(BM_NearMiss65000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The book's four containers from BOOK_DIR, decoded.
bool ReadBook(const std::string& folder, std::vector<Codes>* containers,
              std::vector<Codes>* articles) {
    for (int n = 1; n <= ArticleCount; ++n) {
        const std::string path = folder + "/" + std::to_string(ContentResourceBase + n) + ".bin";
        Codes file;
        std::string error;
        if (!ReadWholeFile(path, &file, &error) || file.size() < ContainerHeaderSize) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(),
                         error.empty() ? "too short" : error.c_str());
            return false;
        }
        BYTE* text = UnpackRecord(file.data() + ContainerHeaderSize,
                                  static_cast<DWORD>(file.size() - ContainerHeaderSize), nullptr);
        if (text == nullptr) {
            std::fprintf(stderr, "%s: does not decode\n", path.c_str());
            return false;
        }
        // The decoded bytes and the 0 the loader puts after them.
        const std::size_t size =
            (std::size_t{file[ContainerHeaderSize + 2]} << 8) | file[ContainerHeaderSize + 3];
        articles->push_back(Codes(text, text + size + 1));
        HeapFree(GetProcessHeap(), 0, text);
        containers->push_back(file);
    }
    return true;
}

int RunBook(const char* folder) {
    std::vector<Codes> containers;
    std::vector<Codes> articles;
    if (folder == nullptr || !ReadBook(folder, &containers, &articles)) {
        std::fprintf(stderr, "--once=book needs the folder of the built book\n");
        return 2;
    }
    const Codes word = MissingWord(articles);
    SetPattern(word);
    std::size_t bytes = 0;
    int hits = 0;
    CALLGRIND_TOGGLE_COLLECT;
    for (const Codes& file : containers) {
        BYTE* text = UnpackRecord(file.data() + ContainerHeaderSize,
                                  static_cast<DWORD>(file.size() - ContainerHeaderSize), nullptr);
        int length = 0;
        hits += SearchArticle(text, 0, &length) != 0 ? 1 : 0;
        HeapFree(GetProcessHeap(), 0, text);
    }
    CALLGRIND_TOGGLE_COLLECT;
    for (const Codes& a : articles) {
        bytes += a.size();
    }
    std::printf("bytes %zu hits %d\n", bytes, hits);
    return hits == 0 ? 0 : 1;
}

// --- The reader's own search step (RunSearch) over a ring of articles ---

// Containers registered as the program's articles 1 to 4, as the reader
// finds them; they must stay for the life of the program.
void RegisterRing(std::vector<Codes>* containers) {
    static std::vector<platform::ResourceItem> items;
    items.clear();
    for (int n = 1; n <= ArticleCount; ++n) {
        const Codes& c = (*containers)[static_cast<std::size_t>(n - 1)];
        items.push_back({10, static_cast<WORD>(ContentResourceBase + n), 0, c.data(),
                         static_cast<DWORD>(c.size())});
    }
    platform::RegisterResources(nullptr, items.data(), items.size());
}

// Four articles of 64 KiB of pointed Hebrew, each its own text.
void MakeRing(std::vector<Codes>* containers, std::vector<Codes>* articles) {
    for (std::uint32_t seed = 1; seed <= ArticleCount; ++seed) {
        Codes a = bench::MakeHebrewArticle(65535, seed);
        containers->push_back(BuildContainer(PackBytes(a.data(), a.size()), a.size(), 1, 255));
        articles->push_back(std::move(a));
    }
}

int AnswerOk(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}

// Search (first) or Search Again after a miss (again) for a word that is in
// none of the articles, from the top of article 1, as the Search command
// runs it: the current article from the place on screen, the ring, and the
// current article again above the place.
int RunRingSearch(bool again, std::vector<Codes>* containers, const std::vector<Codes>& articles) {
    RegisterRing(containers);
    appState = AppState{};
    appState.instance = GetModuleHandleW(nullptr);
    appState.font.asciiBase = UnicodeAsciiBase;
    appState.flags = DefaultFlags & ~FlagReverse;
    platform::UseTestFaceByDefault(true);
    platform::SetMessageBoxResponder(AnswerOk);
    platform::Surface* surface = platform::CreateSurface(240, 294);
    RECT area = {0, 0, 240, 294};
    HDC dc = platform::CreateSurfaceDC(surface, 0, 0, &area);
    appState.view = CreateTextView(dc, &area, &appState.font, 100);
    appState.currentArticle = 1;
    if (LayoutArticle(appState.view, LoadArticle(1, nullptr), ReplaceText) != LayoutDone) {
        std::fprintf(stderr, "article 1 does not lay out\n");
        return 2;
    }
    SetPattern(MissingWord(articles));
    if (again) {
        RunSearch(nullptr);
    }
    CALLGRIND_TOGGLE_COLLECT;
    const bool found = RunSearch(nullptr);
    CALLGRIND_TOGGLE_COLLECT;
    std::size_t bytes = 0;
    for (const Codes& a : articles) {
        bytes += a.size();
    }
    std::printf("bytes %zu found %d\n", bytes, found ? 1 : 0);
    ForgetSearchedArticles();
    DestroyTextView(appState.view, FreeViewRecord);
    appState.view = nullptr;
    DeleteDC(dc);
    platform::DestroySurface(surface);
    return found ? 1 : 0;
}

// The four articles as UTF-8 text in reading order, a line a record, in
// FOLDER/text.txt, and the missing word as a Perl pattern that passes over
// the points and takes a letter with its dagesh or dot for the letter, in
// FOLDER/pattern.txt: what grep -P is given to do the same search.
int WriteUtf8(const char* folder, const std::vector<Codes>& articles) {
    if (folder == nullptr) {
        std::fprintf(stderr, "--once=utf8 needs a folder\n");
        return 2;
    }
    std::string text;
    const DisplayMode mode = {UnicodeAsciiBase, false};
    for (const Codes& a : articles) {
        ArticleRecord record;
        for (const BYTE* at = a.data(); ReadRecord(at, &record); at = NextRecord(record)) {
            std::vector<BYTE> reading(static_cast<std::size_t>(record.length) + 1);
            if (record.style & StyleRtl) {
                ReverseCodes(record.text, record.length, reading.data());
            } else {
                std::memcpy(reading.data(), record.text, reading.size());
            }
            WCHAR* units = ConvertToDisplay(reading.data(), nullptr, record.length, nullptr, mode);
            platform::AppendUtf8Replacing(units, text);
            LocalFree(units);
            text.push_back('\n');
        }
    }
    const Codes word = MissingWord(articles);
    std::string pattern;
    for (std::size_t i = word.size(); i-- > 0;) {
        const WCHAR letter = DisplayPairTable[word[i] - FirstTableCode][0];
        std::u16string forms(1, letter);
        for (const auto& form : PresentationDecomposition) {
            if (form[1] == letter) {
                forms.push_back(form[0]);
            }
        }
        pattern += "[";
        platform::AppendUtf8Replacing(forms, pattern);
        pattern += "]\\p{M}*";
    }
    const std::string base = folder;
    std::FILE* out = std::fopen((base + "/text.txt").c_str(), "wb");
    std::FILE* patternOut = std::fopen((base + "/pattern.txt").c_str(), "wb");
    if (out == nullptr || patternOut == nullptr) {
        std::fprintf(stderr, "cannot write into %s\n", folder);
        return 2;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fwrite(pattern.data(), 1, pattern.size(), patternOut);
    std::fclose(out);
    std::fclose(patternOut);
    std::size_t bytes = 0;
    for (const Codes& a : articles) {
        bytes += a.size();
    }
    std::printf("bytes %zu utf8 %zu\n", bytes, text.size());
    return 0;
}

int RunOnce(const std::string& what, const char* folder) {
    if (what == "book") {
        return RunBook(folder);
    }
    if (what == "first" || what == "again" || what == "utf8") {
        std::vector<Codes> containers;
        std::vector<Codes> articles;
        MakeRing(&containers, &articles);
        if (what == "utf8") {
            return WriteUtf8(folder, articles);
        }
        return RunRingSearch(what == "again", &containers, articles);
    }
    if (what == "bookfirst" || what == "bookagain") {
        std::vector<Codes> containers;
        std::vector<Codes> articles;
        if (folder == nullptr || !ReadBook(folder, &containers, &articles)) {
            std::fprintf(stderr, "--once=%s needs the folder of the built book\n", what.c_str());
            return 2;
        }
        return RunRingSearch(what == "bookagain", &containers, articles);
    }
    const Packed& p = Article64();
    Codes article;
    int length = 0;
    WORD hit = 0;
    if (what == "notfound" || what == "scan") {
        SetPattern(MissingWord({p.article}));
        article = p.article;
    } else if (what == "wildcard") {
        article = bench::MakeHebrewArticle(WildcardArticleBytes);
        SetPattern(WildcardPattern());
    } else if (what == "nearmiss" || what == "nearmissstars") {
        article = NearMissArticle(WildcardArticleBytes);
        SetPattern(NearMissPattern(what == "nearmissstars"));
    } else if (what == "nearmissquarter") {
        article = NearMissArticle(WildcardArticleBytes / 4);
        SetPattern(NearMissPattern(false));
    } else {
        std::fprintf(stderr, "unknown operation %s\n", what.c_str());
        return 2;
    }
    BYTE* text = HeapCopy(article);
    if (what == "notfound") {
        CALLGRIND_TOGGLE_COLLECT;
        hit = DecodeAndSearch(p);
        CALLGRIND_TOGGLE_COLLECT;
    } else {
        CALLGRIND_TOGGLE_COLLECT;
        hit = SearchArticle(text, 0, &length);
        CALLGRIND_TOGGLE_COLLECT;
    }
    HeapFree(GetProcessHeap(), 0, text);
    std::printf("bytes %zu hit %u\n", article.size(), static_cast<unsigned>(hit));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::RunOnceOrBenchmarks(argc, argv, RunOnce, bench::UnknownArguments::Refuse);
}
