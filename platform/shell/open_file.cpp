// GetOpenFileNameW: the host's file chooser (the desktop portal with a
// display), asked with the title and the patterns of the filter.
#include "platform/gdi/gdi.h"
#include "platform/kernel/utf8.h"
#include "platform/shell/shell.h"

#include <string>

namespace {

// Answers GetOpenFileNameW through a callback that the host installs with SetFileChooser. Title
// and patterns go out as UTF-8, and the chosen path comes back as UTF-8 and is converted before it
// reaches the caller's buffer. The reason for a failure stays in lastError until the next
// question, for CommDlgExtendedError to report.
platform::FileChooser chooser = nullptr;
DWORD lastError = 0;

// The patterns of every pair of the filter, ";"-separated.
std::string Patterns(LPCWSTR filter) {
    std::string patterns;
    if (filter == nullptr) {
        return patterns;
    }
    // Each round steps over a description and its pattern, terminators included; an empty
    // description ends the list. "Text\0*.txt\0All\0*.*\0\0" gives "*.txt;*.*".
    for (const WCHAR* at = filter; *at != 0;) {
        const std::u16string_view description(at);
        at += description.size() + 1;
        const std::u16string_view pattern(at);
        at += pattern.size() + 1;
        std::string text;
        platform::Utf16ToUtf8(pattern, text);
        patterns += (patterns.empty() ? "" : ";") + text;
        // An empty pattern means the list's closing NUL may already be behind at, as with
        // "All\0\0"; another round would read past the filter.
        if (pattern.empty()) {
            break;
        }
    }
    return patterns;
}

void TraceQuestion(LPCWSTR title, const std::string* file) {
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"file-chooser\",\"title\":";
    const std::u16string_view text = title != nullptr ? title : u"";
    platform::AppendJsonString(line, text.data(), static_cast<int>(text.size()));
    line += ",\"file\":";
    if (file != nullptr) {
        std::u16string units;
        platform::AppendUtf16Replacing(*file, units);
        platform::AppendJsonString(line, units.data(), static_cast<int>(units.size()));
    } else {
        line += "null";
    }
    line += "}";
    platform::TraceLine(line.c_str());
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* asked) {
    // Cleared first, so that a cancelled question reports 0 and not the error of an earlier call.
    lastError = 0;
    if (asked == nullptr || asked->lpstrFile == nullptr || asked->nMaxFile == 0) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if (chooser == nullptr) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    std::string title;
    if (asked->lpstrTitle != nullptr) {
        platform::Utf16ToUtf8(std::u16string_view(asked->lpstrTitle), title);
    }
    std::string path;
    // Both temporary strings live until the call returns, so the chooser may use the pointers only
    // during it.
    const int answer = chooser(title.c_str(), Patterns(asked->lpstrFilter).c_str(), &path);
    if (answer < 0) {
        lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    std::u16string units;
    // The extra unit is the terminator: with nMaxFile 260 the longest path taken is 259 units.
    // Checking before the copy leaves the caller's buffer untouched on FALSE.
    if (answer == 0 || !platform::Utf8ToUtf16(path, units) || units.size() + 1 > asked->nMaxFile) {
        TraceQuestion(asked->lpstrTitle, nullptr);
        return FALSE;
    }
    TraceQuestion(asked->lpstrTitle, &path);
    units.copy(asked->lpstrFile, units.size());
    asked->lpstrFile[units.size()] = 0;
    return TRUE;
}

DWORD CommDlgExtendedError() {
    return lastError;
}

namespace platform {

void SetFileChooser(FileChooser given) {
    chooser = given;
}

} // namespace platform
