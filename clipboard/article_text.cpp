// The article as plain text: one line per paragraph, a line of dashes for a
// rule, the indent as trailing spaces.
#include "clipboard/clipboard.h"
#include "frame/frame.h"
#include "platform/user/user.h"
#include "settings/settings.h"
#include "state/state.h"
#include "text/text.h"

#include <algorithm>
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

// The record's text converted for display, then its indent; false when
// memory ran out during the conversion. The program is then ending and has
// released its view, whose text may be the article: it is not read again.
bool AppendTextRecord(TextWriter* writer, const ArticleRecord& record) {
    const BYTE* text = record.text;
    const int length = record.length;
    int extra = 0;
    const DisplayMode mode = ReaderDisplayMode();
    const WCHAR* units = ConvertToDisplay(text, &appState.conversion, length, &extra, mode);
    if (!units || appState.settingsStage == SettingsReleased) {
        return false;
    }
    const int start = writer->used;
    Append(writer, units, length + extra);
    if (!writer->overflow && length > 0 && ReverseApplies(mode) && HasDigit(text)) {
        // Reversed into reading order, a paragraph's numbers would read
        // backwards ("10" as "01"); each is turned back.
        ReverseNumbers(writer->out + start, length + extra);
    }
    AppendCopies(writer, Space, RecordIndent(record));
    return true;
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
    TextWriter writer = {out, capacity, 0, capacity < 1};
    ArticleRecord record;
    for (const BYTE* at = article; !writer.overflow && ReadRecord(at, &record);
         at = NextRecord(record)) {
        if (IsSeparatorRecord(record.style)) {
            AppendCopies(&writer, Dash, DashCount(record));
        } else if (!AppendTextRecord(&writer, record)) {
            return TextNoMemory;
        }
        AppendLineEnd(&writer);
        if (record.style & StyleBlankAfter) {
            AppendLineEnd(&writer);
        }
    }
    if (writer.overflow) {
        MessageBoxW(appState.mainWindow, u"(obuf > (start + size))", nullptr, MB_OK);
        return TextTooLong;
    }
    out[writer.used] = 0;
    return TextFitted;
}
