// The book as the program carries it, its words, a model of a search
// without "*", and what a trace shows of a hit.
#include "tests/e2e/search_e2e.h"

#include "content/content.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "text/text.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace e2e {

namespace {

// The range has 27 code points, final forms included. The letter codes run in the same order, so
// 0x05D0 pairs with code 97 and 0x05EA with 97 + 26 = 123; WordsOf and FindHangingWord rely on
// that when they turn letters back into codes.
constexpr WCHAR FirstLetter = 0x05D0;
constexpr WCHAR LastLetter = 0x05EA;
constexpr BYTE FirstLetterCode = 97;
constexpr BYTE TitleRecord = 0xDC;
constexpr int OwnCharBase = 0x10000; // a code the tables do not cover stands for itself
constexpr int NoChar = -1;           // a point: not a character of the model

// Takes an int so that NoChar (-1) and values from OwnCharBase up can be passed as they are; both
// fall outside the range.
bool IsLetter(int c) {
    return c >= FirstLetter && c <= LastLetter;
}
// Vowel points and the dagesh, then the shin and sin dots. The hyphen 0x05BE lies between the two
// ranges and stays a character, so it ends a word in WordsOf.
bool IsPointUnit(WCHAR u) {
    return (u >= 0x05B0 && u <= 0x05BC) || u == 0x05C1 || u == 0x05C2;
}

// What a code stands for once points and marks are taken away: its letter
// (a presentation form's base letter), an ASCII character, the code itself
// above OwnCharBase, or NoChar for a point.
int ModelChar(BYTE code) {
    // The check must come before the table is indexed. Adding OwnCharBase lifts the code above
    // every 16-bit unit, so it can't equal a character the tables yield; AsText takes the base off
    // again.
    if (code < FirstTableCode || code > LastTableCode) {
        return OwnCharBase + code;
    }
    const WCHAR* pair = DisplayPairTable[code - FirstTableCode];
    // A second unit of 0 means that the code draws as one unit. Where there are two, the second
    // alone decides what the code counts as.
    const WCHAR unit = pair[1] != 0 ? pair[1] : pair[0];
    if (IsPointUnit(unit)) {
        return NoChar;
    }
    for (const auto& entry : PresentationDecomposition) {
        if (entry[0] == unit) {
            return entry[1];
        }
    }
    return unit;
}

// Units come out in stored order with points kept and nothing reversed, unlike ModelChar, which
// reduces a code to one character or none.
std::u16string DisplayOf(const BYTE* codes, std::size_t count) {
    std::u16string s;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE c = codes[i];
        if (c < FirstTableCode || c > LastTableCode) {
            s.push_back(c);
            continue;
        }
        const WCHAR* pair = DisplayPairTable[c - FirstTableCode];
        s.push_back(pair[0]);
        if (pair[1] != 0) {
            s.push_back(pair[1]);
        }
    }
    return s;
}

// An article is a row of records: a style byte, an indent byte, the text, then a 0. text[begin -
// 1] is therefore the indent byte, and begin is at least 2. A record without text has begin equal
// to end.
struct Record {
    std::size_t begin; // first text byte
    std::size_t end;   // the 0 after the text
    BYTE style;
};

std::vector<Record> RecordsOf(const std::vector<BYTE>& text) {
    std::vector<Record> records;
    std::size_t p = 0;
    // A style byte of 0 ends the list. The size test makes sure that text[begin] can be read for
    // every record returned. In {style, indent, 97, 98, 0, 0} the one record has begin 2 and end
    // 4, and p moves on to 5, where the loop stops.
    while (p + 2 < text.size() && text[p] != 0) {
        std::size_t e = p + 2;
        while (e < text.size() && text[e] != 0) {
            ++e;
        }
        records.push_back({p + 2, e, text[p]});
        p = e + 1;
    }
    return records;
}

// A record's characters in search order, from its last stored code down,
// points left out, with the stored offset of each.
struct Sequence {
    // The two vectors grow together, so an index found in chars also picks the stored offset of
    // that character.
    std::vector<int> chars;
    std::vector<std::size_t> offsets;
};

Sequence SequenceOf(const std::vector<BYTE>& text, const Record& r) {
    Sequence s;
    // The decrement inside the test lets the unsigned index visit end - 1 down to begin without
    // wrapping below zero, and skips the loop for an empty record.
    for (std::size_t i = r.end; i-- > r.begin;) {
        const int c = ModelChar(text[i]);
        if (c != NoChar) {
            s.chars.push_back(c);
            s.offsets.push_back(i);
        }
    }
    return s;
}

// The pattern in reading order; 0 stands for "?" (not in front).
std::vector<int> ReadingPattern(const std::vector<BYTE>& typed) {
    std::vector<int> p;
    // Stored order is the reverse of reading order, so the last typed code is the front of the
    // pattern. Typed {97, '?', '?'} becomes the character "?", then a wildcard, then the letter of
    // 97. One entry is pushed per code, which FirstHit counts on when it cuts out the matched
    // characters.
    for (std::size_t i = typed.size(); i-- > 0;) {
        const bool front = i == typed.size() - 1;
        p.push_back(!front && typed[i] == '?' ? 0 : ModelChar(typed[i]));
    }
    return p;
}

struct Match {
    std::size_t record;
    std::size_t index; // in the record's sequence
};

// Every hit in an article, in search order, none overlapping.
std::vector<Match> MatchesIn(const std::vector<BYTE>& text, const std::vector<BYTE>& typed) {
    // The pattern must hold at least one code, because a hit moves the search on by the pattern's
    // length. Each record is searched by itself, so no hit runs across two paragraphs. Separator
    // records are searched too, though WordsOf takes no words from them.
    std::vector<Match> found;
    const std::vector<int> p = ReadingPattern(typed);
    const std::vector<Record> records = RecordsOf(text);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Sequence s = SequenceOf(text, records[r]);
        // Adding on the left keeps the comparison right when the record is shorter than the
        // pattern; subtracting the unsigned sizes would wrap.
        for (std::size_t i = 0; i + p.size() <= s.chars.size();) {
            bool all = true;
            for (std::size_t k = 0; k < p.size() && all; ++k) {
                all = p[k] == 0 || p[k] == s.chars[i + k];
            }
            if (all) {
                found.push_back({r, i});
                // The search resumes after the whole hit: a two-letter pattern of one repeated
                // letter hits once, not twice, in a run of three.
                i += p.size();
            } else {
                ++i;
            }
        }
    }
    return found;
}

std::u16string AsText(const std::vector<int>& chars, bool lettersOnly) {
    std::u16string s;
    for (int c : chars) {
        if (!lettersOnly || IsLetter(c)) {
            s.push_back(static_cast<char16_t>(c >= OwnCharBase ? c - OwnCharBase : c));
        }
    }
    return s;
}

// A right-to-left record with a hanging class hangs its first word, unless
// its stored text begins with a space and it is not the first record (it
// then goes on with the paragraph before it).
bool HangsItsFirstWord(const std::vector<BYTE>& text, const Record& r, bool first) {
    constexpr int HangShift = 6; // bits 6 and 7 of the indent byte
    // Only a value of 0x40 or more leaves a hanging class: 0x3F gives 0, 0x40 gives 1 and 0xC0
    // gives 3.
    const int hang = text[r.begin - 1] >> HangShift;
    return hang != 0 && (r.style & StyleRtl) != 0 && (first || text[r.begin] != ' ');
}

std::vector<BookWord> WordsOf(const std::vector<BYTE>& text, int article) {
    std::vector<BookWord> words;
    for (const Record& r : RecordsOf(text)) {
        if (IsSeparatorRecord(r.style)) {
            continue;
        }
        BookWord word = {u"", {}, false, article, 0};
        // Closes the word under way and starts an empty one; with no letters collected, as between
        // two spaces, nothing is stored. The letters are walked backwards because typed is in
        // stored order: reading-order letters 0x05D0, 0x05D1 give codes {98, 97}.
        auto finish = [&] {
            if (!word.letters.empty()) {
                for (std::size_t k = word.letters.size(); k-- > 0;) {
                    word.typed.push_back(
                        static_cast<BYTE>(FirstLetterCode + (word.letters[k] - FirstLetter)));
                }
                words.push_back(word);
            }
            word = {u"", {}, false, article, 0};
        };
        for (std::size_t i = r.end; i-- > r.begin;) {
            const int c = ModelChar(text[i]);
            if (c == NoChar) {
                // A point never ends a word. It marks the word as pointed only once a letter has
                // been read, so a point met before the first letter is ignored.
                word.pointed = word.pointed || !word.letters.empty();
            } else if (IsLetter(c)) {
                if (word.letters.empty()) {
                    // The loop runs downwards, so the first letter read has the word's highest
                    // offset. FirstPointedWord compares this with a match's offset to tell one
                    // occurrence from another.
                    word.position = i;
                }
                word.letters.push_back(static_cast<char16_t>(c));
            } else {
                finish();
            }
        }
        // The word that reaches the start of the record has no separator after it, so it is closed
        // here.
        finish();
    }
    return words;
}

// Minimal reading of the trace's JSON lines.
struct Event {
    std::string ev;
    std::u16string editText; // an edit box's text
    int start = 0;
    int end = 0;
    // -1 means that the line gave no result. DialogResults drops such lines, while a result of 0
    // is kept.
    int result = -1;
    bool button = false;
    int clientX = -1;
    int clientY = -1;
    std::u16string s;
    int x = 0;
    int y = 0;
    std::string fg;
    std::string bg;
    std::string caption;
    std::string text;
    std::string buttons;
    bool answered = false;
};

// Finds the first string value under the key. When the key is absent or its value is not a string,
// out is left untouched and the caller's default stands.
bool JsonStringAt(const std::string& line, const std::string& key, std::string* out) {
    // The quotes around the key are part of the search, so looking for "s" does not stop at the
    // end of "buttons".
    const std::string needle = "\"" + key + "\":\"";
    std::size_t at = line.find(needle);
    if (at == std::string::npos) {
        return false;
    }
    out->clear();
    // Only an unescaped quote ends the value, since the escape branch steps over the character
    // after a backslash. An escaped quote or backslash yields itself.
    for (std::size_t i = at + needle.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            if (e == 'n') {
                out->push_back('\n');
            } else if (e == 't') {
                out->push_back('\t');
            } else if (e == 'r') {
                out->push_back('\r');
            } else if (e == 'u' && i + 4 < line.size()) {
                out->push_back(static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16)));
                i += 4;
            } else {
                out->push_back(e);
            }
        } else {
            out->push_back(line[i]);
        }
    }
    return true;
}

// A missing key reads as 0, so a caller that must tell absent from zero has to look for the key
// itself, as EventsOf does for "result". The first match on the line wins, and std::stoi stops at
// the first character after the digits.
int JsonNumberAt(const std::string& line, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    std::size_t at = line.find(needle);
    return at == std::string::npos ? 0 : std::stoi(line.substr(at + needle.size()));
}

std::vector<Event> EventsOf(const std::string& trace) {
    std::vector<Event> events;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        Event e;
        if (!JsonStringAt(line, "ev", &e.ev)) {
            continue;
        }
        std::string s;
        if (JsonStringAt(line, "s", &s)) {
            platform::Utf8ToUtf16(s, e.s);
        }
        e.x = JsonNumberAt(line, "x");
        e.y = JsonNumberAt(line, "y");
        JsonStringAt(line, "fg", &e.fg);
        JsonStringAt(line, "bg", &e.bg);
        JsonStringAt(line, "caption", &e.caption);
        JsonStringAt(line, "text", &e.text);
        JsonStringAt(line, "buttons", &e.buttons);
        std::string answer;
        // Only the presence of an answer matters; its text is dropped. MessageBoxes uses the flag
        // to leave such lines out.
        e.answered = JsonStringAt(line, "answer", &answer);
        if (e.ev == "edit") {
            platform::Utf8ToUtf16(e.text, e.editText);
            e.start = JsonNumberAt(line, "start");
            e.end = JsonNumberAt(line, "end");
        }
        if (e.ev == "dialog") {
            e.result =
                line.find("\"result\":") != std::string::npos ? JsonNumberAt(line, "result") : -1;
            const std::size_t client = line.find("\"client\":");
            if (client != std::string::npos) {
                // Cutting the line at "client" makes the search find the x and y that follow it,
                // not ones that stand earlier on the line.
                e.clientX = JsonNumberAt(line.substr(client), "x");
                e.clientY = JsonNumberAt(line.substr(client), "y");
            }
        }
        e.button = line.find("\"button\":true") != std::string::npos;
        events.push_back(e);
    }
    return events;
}

constexpr const char* Yellow = "#FFFF00";
// Colours alone tell the drawn texts apart: blue on yellow is a hit, red on yellow the banner.
bool IsHighlight(const Event& e) {
    return e.ev == "text" && e.fg == "#0000FF" && e.bg == Yellow;
}
bool IsBanner(const Event& e) {
    return e.ev == "text" && e.fg == "#FF0000" && e.bg == Yellow;
}

// The last step within events [from, to): the last banner and the
// highlight drawn just before it.
Shown ShownIn(const std::vector<Event>& events, std::size_t from, std::size_t to) {
    Shown shown;
    std::size_t bannerEnd = to;
    // Walks back over whatever was drawn after the banner. bannerEnd stays one past the last
    // banner event, and reaching from means that there was none.
    while (bannerEnd > from && !IsBanner(events[bannerEnd - 1])) {
        --bannerEnd;
    }
    if (bannerEnd == from) {
        return shown;
    }
    std::size_t bannerStart = bannerEnd;
    while (bannerStart > from && IsBanner(events[bannerStart - 1])) {
        --bannerStart;
    }
    shown.hasBanner = true;
    for (std::size_t i = bannerStart; i < bannerEnd; ++i) {
        shown.banner += events[i].s;
    }
    std::size_t lit = bannerStart;
    // The highlight must touch the banner: any other event between them stops this walk at once,
    // and the step then counts as having no hit.
    while (lit > from && IsHighlight(events[lit - 1])) {
        --lit;
    }
    std::vector<const Event*> glyphs;
    for (std::size_t i = lit; i < bannerStart; ++i) {
        // These pointers are valid only while events is neither changed nor freed; the sort moves
        // the pointers and leaves the events in drawing order for the scan further down.
        glyphs.push_back(&events[i]);
    }
    shown.hit = !glyphs.empty();
    if (!shown.hit) {
        return shown;
    }
    // Reading order runs from right to left: cells by their place, and the
    // units of a run drawn in one piece (stored, left to right) backwards.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Event* a, const Event* b) { return a->x > b->x; });
    // Cells with the same x keep their drawing order, as the sort is stable. With "ab" drawn at x
    // 50 and "c" at x 80, the result reads c, b, a.
    for (const Event* g : glyphs) {
        for (auto unit = g->s.rbegin(); unit != g->s.rend(); ++unit) {
            const char16_t u = *unit;
            if (IsPointUnit(u)) {
                shown.points = true;
                continue;
            }
            int c = u;
            for (const auto& entry : PresentationDecomposition) {
                if (entry[0] == u) {
                    c = entry[1];
                }
            }
            shown.text.push_back(static_cast<char16_t>(c));
            if (IsLetter(c)) {
                shown.letters.push_back(static_cast<char16_t>(c));
            }
        }
    }
    shown.y = glyphs.front()->y;
    int top = shown.y;
    // Only text drawn before the highlight is compared. top starts at the highlight's own y, so
    // with nothing higher the hit counts as on the top line; a hit at y 40 with earlier text at y
    // 20 does not.
    for (std::size_t i = from; i < lit; ++i) {
        // The reading window's own text; the task bar's is white.
        if (events[i].ev == "text" && !IsBanner(events[i]) && events[i].fg != "#FFFFFF") {
            top = std::min(top, events[i].y);
        }
    }
    shown.onTopLine = shown.y == top;
    return shown;
}

} // namespace

// Returns either all four articles or an empty Book, never a part. The methods index articles by
// number without a check, so callers need a filled book.
Book LoadBook() {
    Book book;
    for (int n = 1; n <= 4; ++n) {
        const auto id = static_cast<WORD>(ContentResourceBase + n);
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
        const DWORD size = SizeofResource(nullptr, found);
        const auto* data = static_cast<const BYTE*>(LoadResource(nullptr, found));
        // Both headers must be present before any of their bytes are read.
        if (data == nullptr || size < ContainerHeaderSize + RecordHeaderSize) {
            return {};
        }
        // Lengths are stored high byte first: 0x01, 0x2C is 300. The next step caps this one at
        // the bytes that really follow the container header.
        DWORD length = (DWORD{data[0]} << 8) | data[1];
        length = std::min<DWORD>(length, size - ContainerHeaderSize);
        const BYTE* record = data + ContainerHeaderSize;
        const std::size_t decoded = (std::size_t{record[2]} << 8) | record[3];
        BYTE* text = UnpackRecord(record, length, nullptr);
        if (text == nullptr) {
            return {};
        }
        ArticleText article;
        // The extra byte keeps the 0 after the decoded text. The copy has to be made before
        // HeapFree, because the unpacked buffer belongs to this function and goes away there.
        article.text.assign(text, text + decoded + 1);
        HeapFree(GetProcessHeap(), 0, text);
        const std::vector<Record> records = RecordsOf(article.text);
        if (!records.empty() && records[0].style == TitleRecord) {
            article.title = DisplayOf(article.text.data() + records[0].begin,
                                      records[0].end - records[0].begin);
        }
        std::vector<BookWord> words = WordsOf(article.text, n);
        book.words.insert(book.words.end(), words.begin(), words.end());
        // Article n lands at index n - 1, which every lookup by article number depends on.
        book.articles.push_back(article);
    }
    return book;
}

ModelHit Book::FirstHit(const std::vector<BYTE>& pattern, int fromArticle) const {
    ModelHit hit;
    for (int step = 0; step < 4 && !hit.found; ++step) {
        // Goes once around the ring of four: starting from article 3 the order is 3, 4, 1, 2.
        const int n = (fromArticle - 1 + step) % 4 + 1;
        const std::vector<BYTE>& text = articles[static_cast<std::size_t>(n - 1)].text;
        const std::vector<Match> matches = MatchesIn(text, pattern);
        if (matches.empty()) {
            continue;
        }
        // A match's index counts characters without points, so the sequence is built again to read
        // what was matched. A wildcard then shows the character it stood on, not a "?".
        const Sequence s = SequenceOf(text, RecordsOf(text)[matches[0].record]);
        const auto first = s.chars.begin() + static_cast<long>(matches[0].index);
        const std::vector<int> chars(first, first + static_cast<long>(pattern.size()));
        hit = {true, n, AsText(chars, true), AsText(chars, false)};
    }
    return hit;
}

// The first hit is in a paragraph whose first word hangs: a hit on its
// first line lights the hanging word as well as the hit.
bool Book::FirstHitHangs(const std::vector<BYTE>& pattern, int article) const {
    const std::vector<BYTE>& text = articles[static_cast<std::size_t>(article - 1)].text;
    const std::vector<Match> matches = MatchesIn(text, pattern);
    if (matches.empty()) {
        return false;
    }
    constexpr int HangShift = 6; // the hanging class: the top two bits after the style
    const std::size_t begin = RecordsOf(text)[matches[0].record].begin;
    // Only the class bits are tested, without the direction and leading-space conditions of
    // HangsItsFirstWord, so this holds for more records than that function accepts.
    return (text[begin - 1] >> HangShift) != 0;
}

// Counts hits that don't overlap, and a hit inside a longer word counts too. Articles are numbered
// from 1.
int Book::CountIn(const std::vector<BYTE>& pattern, int article) const {
    return static_cast<int>(
        MatchesIn(articles[static_cast<std::size_t>(article - 1)].text, pattern).size());
}

// The pointer returned leads into words, so it lasts only as long as the book and that vector stay
// unchanged. nullptr means that no word qualified.
const BookWord* Book::FirstPointedWord(int article, std::size_t minLetters) const {
    for (const BookWord& w : words) {
        if (w.article != article || !w.pointed || w.letters.size() < minLetters) {
            continue;
        }
        const std::vector<BYTE>& text = articles[static_cast<std::size_t>(article - 1)].text;
        const std::vector<Match> matches = MatchesIn(text, w.typed);
        if (matches.empty()) {
            continue;
        }
        const Sequence s = SequenceOf(text, RecordsOf(text)[matches[0].record]);
        // The same letters may occur earlier, without points or inside a longer word. Comparing
        // offsets accepts the word only if the first hit begins at this very occurrence.
        if (s.offsets[matches[0].index] == w.position) {
            return &w;
        }
    }
    return nullptr;
}

HangingWord Book::FindHangingWord() const {
    for (std::size_t a = 0; a < articles.size(); ++a) {
        const std::vector<BYTE>& text = articles[a].text;
        const std::vector<Record> records = RecordsOf(text);
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (IsSeparatorRecord(records[r].style) ||
                !HangsItsFirstWord(text, records[r], r == 0)) {
                continue;
            }
            // The word in reading order, up to the first space; a "?" or "*"
            // after its first character would be a wildcard.
            HangingWord word;
            const Sequence s = SequenceOf(text, records[r]);
            bool plain = true;
            for (std::size_t i = 0; i < s.chars.size() && s.chars[i] != ' '; ++i) {
                const int c = s.chars[i];
                // A code with no character in the tables can't be held in a char16_t, so it rules
                // the word out as a wildcard does. "?ab" is accepted, "a?b" is not.
                plain = plain && (i == 0 || (c != '?' && c != '*')) && c < OwnCharBase;
                word.text.push_back(static_cast<char16_t>(c));
                // Inserting at the front turns reading order into stored order. Letters get their
                // plain code whatever form was stored; other characters keep their stored byte.
                word.typed.insert(word.typed.begin(),
                                  IsLetter(c)
                                      ? static_cast<BYTE>(FirstLetterCode + (c - FirstLetter))
                                      : text[s.offsets[i]]);
            }
            if (!plain || word.typed.empty()) {
                continue;
            }
            const std::vector<Match> matches = MatchesIn(text, word.typed);
            // The first hit has to be the start of this same record; otherwise a search from the
            // article's top would stop somewhere else.
            if (!matches.empty() && matches[0].record == r && matches[0].index == 0) {
                word.found = true;
                word.article = static_cast<int>(a + 1);
                return word;
            }
        }
    }
    return {};
}

Repeated Book::RepeatedWord(int article) const {
    // DistinctWords keeps the first occurrence in the book, so a word that already stood as a word
    // in an earlier article is not considered for this one.
    for (const BookWord* w : DistinctWords()) {
        if (w->article != article || w->letters.size() < 3) {
            continue;
        }
        const int here = CountIn(w->typed, article);
        if (here < 2 || here > 6) {
            continue;
        }
        for (int step = 1; step < 4; ++step) {
            // Tries the other three articles in ring order: from article 4 these are 1, 2, 3. The
            // first that holds the word settles it, either as the answer or by dropping the word.
            const int n = (article - 1 + step) % 4 + 1;
            if (CountIn(w->typed, n) > 0) {
                if (FirstHitHangs(w->typed, n)) {
                    break; // its highlight would light the hanging word too
                }
                return {w, here, n};
            }
        }
    }
    return {};
}

const BookWord* Book::WordOnlyIn(int article, const std::vector<int>& holders,
                                 bool firstHalfOnly) const {
    for (const BookWord* w : DistinctWords()) {
        if (w->article != article || w->letters.size() < 3) {
            continue;
        }
        bool only = true;
        for (int n = 1; n <= 4 && only; ++n) {
            const bool holds = CountIn(w->typed, n) > 0;
            const bool wanted = std::find(holders.begin(), holders.end(), n) != holders.end();
            // The match must be exact both ways: with holders {1, 3} the word has hits in 1 and 3
            // and none in 2 and 4. The word's own article must be among the holders, or nothing is
            // found.
            only = holds == wanted;
        }
        if (!only) {
            continue;
        }
        if (firstHalfOnly) {
            // Near the top: within the article's first third.
            const std::vector<BYTE>& text = articles[static_cast<std::size_t>(article - 1)].text;
            const std::vector<Record> records = RecordsOf(text);
            bool near = true;
            for (const Match& m : MatchesIn(text, w->typed)) {
                near =
                    near && SequenceOf(text, records[m.record]).offsets[m.index] < text.size() / 3;
            }
            if (!near) {
                continue;
            }
        }
        return w;
    }
    return nullptr;
}

// Tries up to 1000 three-letter combinations of the ten codes and returns the first without a hit,
// even inside a longer word. The result is empty if all of them occur.
std::vector<BYTE> Book::MissingWord() const {
    const BYTE common[] = {'e', 'f', 'j', 'm', 'o', 'y', 'a', 'z', 'b', 'q'};
    for (BYTE x : common) {
        for (BYTE y : common) {
            for (BYTE z : common) {
                // x comes first in reading order, so it goes last in stored order.
                const std::vector<BYTE> typed = {z, y, x};
                bool anywhere = false;
                for (int n = 1; n <= 4 && !anywhere; ++n) {
                    anywhere = CountIn(typed, n) > 0;
                }
                if (!anywhere) {
                    return typed;
                }
            }
        }
    }
    return {};
}

std::vector<const BookWord*> Book::DistinctWords() const {
    std::vector<const BookWord*> distinct;
    std::set<std::u16string> seen;
    for (const BookWord& w : words) {
        // insert reports true only for letters not seen before, which keeps the earliest
        // occurrence. Points play no part: a pointed and an unpointed spelling count as one word.
        // The pointers lead into words.
        if (seen.insert(w.letters).second) {
            distinct.push_back(&w);
        }
    }
    return distinct;
}

Shown LastShown(const std::string& trace) {
    const std::vector<Event> events = EventsOf(trace);
    return ShownIn(events, 0, events.size());
}

// Each snap closes a range that began after the snap before it. A range without a banner still
// adds a default Shown, so the results line up with the snaps; events after the last snap are left
// out.
std::vector<Shown> ShownPerSnap(const std::string& trace) {
    const std::vector<Event> events = EventsOf(trace);
    std::vector<Shown> steps;
    std::size_t from = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].ev == "snap") {
            steps.push_back(ShownIn(events, from, i));
            from = i + 1;
        }
    }
    return steps;
}

std::vector<MessageBoxShown> MessageBoxes(const std::string& trace) {
    std::vector<MessageBoxShown> boxes;
    for (const Event& e : EventsOf(trace)) {
        if (e.ev == "messagebox" && !e.answered) {
            boxes.push_back({e.caption, e.text, e.buttons});
        }
    }
    return boxes;
}

std::vector<EditShown> EditStates(const std::string& trace) {
    std::vector<EditShown> states;
    for (const Event& e : EventsOf(trace)) {
        if (e.ev == "edit") {
            states.push_back({e.editText, e.start, e.end});
        }
    }
    return states;
}

std::vector<int> DialogResults(const std::string& trace) {
    std::vector<int> results;
    for (const Event& e : EventsOf(trace)) {
        if (e.ev == "dialog" && e.result >= 0) {
            results.push_back(e.result);
        }
    }
    return results;
}

std::vector<bool> InputPanelButtons(const std::string& trace) {
    std::vector<bool> buttons;
    for (const Event& e : EventsOf(trace)) {
        if (e.ev == "input-panel") {
            buttons.push_back(e.button);
        }
    }
    return buttons;
}

namespace {

// The device's dialog base units, and the picture's place in the dialog
// in dialog units.
constexpr int BaseX = 6;
// Dialog units become pixels by x * BaseX / 4 and y * BaseY / 8. In whole numbers the picture's
// offset is 7 * 6 / 4 = 10 across and 71 * 13 / 8 = 115 down.
constexpr int BaseY = 13;
constexpr int PictureX = 7;
constexpr int PictureY = 71;
constexpr int KeyWidth = 17;
constexpr int KeyHeight = 25;

// The letters on the keys: the alphabet with each final form right after
// its regular form.
const char16_t KeyLetters[] = u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8"
                              u"\u05D9\u05DB\u05DA\u05DC\u05DE\u05DD\u05E0\u05DF\u05E1"
                              u"\u05E2\u05E4\u05E3\u05E6\u05E5\u05E7\u05E8\u05E9\u05EA";

} // namespace

// Keys count from 1, since 0 is the space bar: 0x05D0 is key 1, 0x05DB key 11, its final form
// 0x05DA key 12, and 0x05EA key 27. The loop ends at the literal's closing 0.
int KeyOfLetter(char16_t letter) {
    for (int k = 0; KeyLetters[k] != 0; ++k) {
        if (KeyLetters[k] == letter) {
            return k + 1;
        }
    }
    return -1;
}

std::string Keyboard::Tap(int x, int y) const {
    return "tap " + std::to_string(left + x) + " " + std::to_string(top + y) + "\n";
}

std::string Keyboard::TapKey(int key) const {
    if (key == 0) {
        return Tap(76, 85); // the middle of the space bar
    }
    // Three rows of nine keys, counted from the right. Key 11 has row 1 and column 7, so its
    // middle is x = 7 * 17 + 8 = 127, y = 25 + 12 = 37.
    const int row = (key - 1) / 9;
    const int col = 8 - (key - 1) % 9; // the first key of a row is its rightmost
    return Tap(col * KeyWidth + KeyWidth / 2, row * KeyHeight + KeyHeight / 2);
}

// Expects letters and spaces only: KeyOfLetter gives -1 for other characters, and TapKey has no
// key for that.
std::string Keyboard::TapLetters(const std::u16string& letters) const {
    std::string lines;
    for (char16_t letter : letters) {
        lines += TapKey(letter == u' ' ? 0 : KeyOfLetter(letter));
    }
    return lines;
}

Keyboard FindKeyboard() {
    ReaderFolder folder;
    folder.WriteRegistry(RegistryWith(""));
    const ReaderRun run = folder.Run("command 116\n");
    Keyboard keyboard;
    for (const Event& e : EventsOf(run.trace)) {
        // Only a dialog line that reports its client area sets the place. Without one, left and
        // top keep their -1.
        if (e.ev == "dialog" && e.clientX >= 0) {
            keyboard.left = e.clientX + (PictureX * BaseX) / 4;
            keyboard.top = e.clientY + (PictureY * BaseY) / 8;
        }
    }
    return keyboard;
}

// The values are complete lines, each with its own line end, as SearchStringValue, Lesson and
// Position return them, so they can simply be joined. The first section is written only when
// makerValues has something in it.
std::string RegistryWith(const std::string& values, const std::string& makerValues) {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    if (!makerValues.empty()) {
        text += "[HKEY_CURRENT_USER\\software\\Orvanet]\n" + makerValues + "\n";
    }
    return text +
           "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
           "\"FontName\"=\"David CLM\"\n" +
           values + "\n";
}

std::string SearchStringValue(const std::vector<BYTE>& codes) {
    std::string value = "\"SearchString\"=hex:";
    char byte[4];
    for (BYTE c : codes) {
        std::snprintf(byte, sizeof byte, "%02x,", c);
        value += byte;
    }
    // The closing 00 ends the string: codes {97, 98} give hex:61,62,00 and no codes give hex:00.
    // SavedSearchString stops at that 0 when it reads the value back.
    return value + "00\n";
}

std::string Lesson(int n) {
    // A dword is written as eight hex digits, so lesson 10 becomes 0000000a.
    char line[40];
    std::snprintf(line, sizeof line, "\"Lesson\"=dword:%08x\n", static_cast<unsigned>(n));
    return line;
}

std::string Position(int row) {
    char line[48];
    std::snprintf(line, sizeof line, "\"LastPosition\"=dword:%08x\n", static_cast<unsigned>(row));
    return line;
}

std::uint32_t SavedNumber(const ReaderFolder& folder, const char16_t* name) {
    // This marker is what the caller gets if ReadNumber stores nothing, so a missing value doesn't
    // pass for 0.
    std::uint32_t value = 0xDEADBEEF;
    folder.ReadNumber(BookKey, name, &value);
    return value;
}

std::vector<BYTE> SavedSearchString(const ReaderFolder& folder) {
    const std::string text = ReadFile(folder.Path("registry.reg"));
    const std::string needle = "\"SearchString\"=hex:";
    std::size_t at = text.find(needle);
    std::vector<BYTE> codes;
    if (at == std::string::npos) {
        return codes;
    }
    // Takes the rest of the value's line and splits it at the commas; each piece is a hex byte, so
    // "61" gives 97.
    std::istringstream in(
        text.substr(at + needle.size(), text.find('\n', at) - at - needle.size()));
    for (std::string byte; std::getline(in, byte, ',');) {
        const auto c = static_cast<BYTE>(std::stoi(byte, nullptr, 16));
        if (c == 0) {
            break;
        }
        codes.push_back(c);
    }
    return codes;
}

} // namespace e2e
