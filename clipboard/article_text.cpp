// The article (or a stretch of it) as plain text: one line per paragraph, a
// line of dashes for a rule, the indent as trailing spaces.
#include "clipboard/clipboard.h"
#include "frame/frame.h"
#include "platform/user/user.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int UnitsPerRecord = 2; // CR LF
constexpr WCHAR Dash = u'-';
constexpr WCHAR Space = u' ';
// A rule as wide as the text is this many dashes; a rule of a fixed length
// is a dash per pixel.
constexpr int DashesAcrossText = 100;

int DashCount(const ArticleRecord& rule) {
    return RuleLength(rule, DashesAcrossText);
}

struct TextWriter {
    WCHAR* out;
    int capacity;
    int used;
    bool overflow;
};

// Whether count more units fit, with room for the terminating zero.
bool Fits(TextWriter* writer, int count) {
    if (writer->overflow || count > writer->capacity - 1 - writer->used) {
        writer->overflow = true;
    }
    return !writer->overflow;
}

void Append(TextWriter* writer, const WCHAR* run, int count) {
    if (Fits(writer, count)) {
        std::memcpy(writer->out + writer->used, run,
                    sizeof(WCHAR) * static_cast<std::size_t>(count));
        writer->used += count;
    }
}

void AppendCopies(TextWriter* writer, WCHAR unit, int count) {
    if (Fits(writer, count)) {
        std::fill_n(writer->out + writer->used, count, unit);
        writer->used += count;
    }
}

void AppendLineEnd(TextWriter* writer) {
    static const WCHAR lineEnd[] = {u'\r', u'\n'};
    Append(writer, lineEnd, 2);
}

bool HasDigit(const BYTE* text) {
    return std::strpbrk(reinterpret_cast<const char*>(text), "0123456789") != nullptr;
}

// Latin letters of Unicode mode: the Latin-1 letters (codes above 0xBF pass
// through the conversion unchanged); the ASCII letters are Hebrew codes.
constexpr BYTE FirstLatinCode = 0xC0;

// Whether a code of the text is at or above FirstLatinCode, eight codes at
// a time: such a code has both of its top bits set.
bool HasLatinLetter(const BYTE* text, int length) {
    constexpr std::uint64_t TopBits = 0x8080808080808080ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        if ((word & (word << 1) & TopBits) != 0) {
            return true;
        }
    }
    for (; i < length; ++i) {
        if (text[i] >= FirstLatinCode) {
            return true;
        }
    }
    return false;
}

bool IsLatinLetter(WCHAR unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= 0xC0 && unit <= 0x24F && unit != 0xD7 && unit != 0xF7);
}

bool IsHebrewLetter(WCHAR unit) {
    return unit >= 0x05D0 && unit <= 0x05EA;
}

// A run of Latin words inside right-to-left text reads left to right, as a
// number does: from a Latin letter to the last Latin letter before the next
// Hebrew letter, turned around as a whole (numbers inside it with it); the
// numbers between such runs are turned around on their own.
void RestoreLeftToRightRuns(WCHAR* units, int count) {
    int gap = 0; // where the text since the last Latin run starts
    for (int i = 0; i < count;) {
        if (!IsLatinLetter(units[i])) {
            ++i;
            continue;
        }
        int last = i;
        for (int j = i + 1; j < count && !IsHebrewLetter(units[j]); ++j) {
            if (IsLatinLetter(units[j])) {
                last = j;
            }
        }
        ReverseNumbers(units + gap, i - gap);
        std::reverse(units + i, units + last + 1);
        gap = i = last + 1;
    }
    ReverseNumbers(units + gap, count - gap);
}

// The part of a record's text from its code first on, count codes,
// converted for display; false when memory ran out during the conversion.
// The program is then ending and has released its view, whose text may be
// the article: it is not read again.
bool AppendTextPart(TextWriter* writer, const ArticleRecord& record, int first, int count,
                    DisplayMode mode) {
    int extra = 0;
    const BYTE* text = record.text + first;
    const WCHAR* units = ConvertToDisplay(text, &appState.conversion, count, &extra, mode);
    if (!units || appState.settingsStage == SettingsReleased) {
        return false;
    }
    const int start = writer->used;
    Append(writer, units, count + extra);
    if (writer->overflow || count == 0 || !ReverseApplies(mode)) {
        return true;
    }
    // Reversed into reading order, a paragraph's numbers would read
    // backwards ("10" as "01"), and its Latin words too: each is turned back.
    WCHAR* reversed = writer->out + start;
    if (IsUnicodeMode(mode) && HasLatinLetter(text, count)) {
        RestoreLeftToRightRuns(reversed, count + extra);
    } else if (HasDigit(record.text)) {
        ReverseNumbers(reversed, count + extra);
    }
    return true;
}

// Where a range meets a record: the codes it takes, as a stretch of the
// stored text, and whether it takes the paragraph's end.
struct RecordPart {
    int first;  // stored index of the first code taken
    int count;  // codes taken
    bool taken; // the range meets the record at all
    bool end;   // the range takes the paragraph's end
};

RecordPart PartInRange(ReadingRange range, int textOffset, const ArticleRecord& record) {
    const int low = std::max<int>(range.start, textOffset);
    const int high = std::min<int>(range.end, textOffset + record.length + 1);
    RecordPart part = {};
    if (low >= high) {
        return part;
    }
    const int firstRead = low - textOffset;
    const int endRead = std::min(high, textOffset + record.length) - textOffset;
    part.taken = true;
    part.end = high > textOffset + record.length;
    part.count = endRead - firstRead;
    part.first = (record.style & StyleRtl) ? record.length - endRead : firstRead;
    return part;
}

} // namespace

int ArticleTextCapacity(const BYTE* article) {
    int added = 0; // units beyond the text's own
    const BYTE* at = article;
    ArticleRecord record;
    for (; ReadRecord(at, &record); at = NextRecord(record)) {
        added += UnitsPerRecord;
        if (record.style & StyleBlankAfter) {
            added += UnitsPerRecord;
        }
        added += IsSeparatorRecord(record.style) ? DashCount(record) : RecordIndent(record);
    }
    const int length = static_cast<int>(at - article);
    return length + length / 2 + added + 1;
}

int ArticleToText(const BYTE* article, WCHAR* out, int capacity) {
    return RangeToText(article, WholeArticle, out, capacity);
}

int RangeToText(const BYTE* article, ReadingRange range, WCHAR* out, int capacity, int* units) {
    return RangeToTextInMode(article, range, ReaderDisplayMode(), out, capacity, units);
}

int RangeToTextInMode(const BYTE* article, ReadingRange range, DisplayMode mode, WCHAR* out,
                      int capacity, int* units) {
    TextWriter writer = {out, capacity, 0, capacity < 1};
    ArticleRecord record;
    for (const BYTE* at = article; !writer.overflow && ReadRecord(at, &record);
         at = NextRecord(record)) {
        const int textOffset = static_cast<int>(record.text - article);
        if (textOffset >= range.end) {
            break;
        }
        const RecordPart part = PartInRange(range, textOffset, record);
        if (part.taken && IsSeparatorRecord(record.style)) {
            AppendCopies(&writer, Dash, DashCount(record));
        } else if (part.taken && !AppendTextPart(&writer, record, part.first, part.count, mode)) {
            return TextNoMemory;
        }
        if (part.end && !IsSeparatorRecord(record.style)) {
            AppendCopies(&writer, Space, RecordIndent(record));
        }
        if (part.end) {
            AppendLineEnd(&writer);
        }
        if (part.end && (record.style & StyleBlankAfter)) {
            AppendLineEnd(&writer);
        }
    }
    if (writer.overflow) {
        MessageBoxW(appState.mainWindow, u"(obuf > (start + size))", nullptr, MB_OK);
        return TextTooLong;
    }
    out[writer.used] = 0;
    if (units) {
        *units = writer.used;
    }
    return TextFitted;
}
