// The --trace stream: one JSON object a line, flushed as it is written so
// that a reader of the file sees every line even if the program dies.
#include "platform/gdi/internal.h"
#include "platform/kernel/utf8.h"

#include <cstdio>
#include <string>

namespace gdi {

// Turns drawn text and ready-made JSON into lines on one stdio stream. OpenTrace and CloseTrace
// change the stream and this flag together. TraceText builds its record in a string with the
// Append helpers, then passes it to platform::TraceLine, which drops it when no stream is open.
bool tracing = false;

namespace {
std::FILE* traceFile = nullptr;

// Starts with a comma, so it must follow another member of the object. COLORREF keeps red in its
// low byte: 0x000000FF comes out as "#FF0000".
void AppendColour(std::string& out, const char* name, COLORREF c) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ",\"%s\":\"#%02X%02X%02X\"", name, GetRValue(c),
                  GetGValue(c), GetBValue(c));
    out += buffer;
}
} // namespace

void AppendUtf8(std::string& out, const WCHAR* text, int count) {
    platform::AppendUtf8Replacing(std::u16string_view(text, static_cast<std::size_t>(count)), out);
}

void AppendJsonString(std::string& out, const WCHAR* text, int count) {
    out += '"';
    for (int i = 0; i < count; ++i) {
        WCHAR c = text[i];
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            int run = 1; // keep surrogate pairs together
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count)
                run = 2;
            AppendUtf8(out, text + i, run);
            // The loop's own ++i steps over one unit, so a pair adds 1 here and a single unit adds
            // 0.
            i += run - 1;
        }
    }
    out += '"';
}

void TraceText(const WCHAR* text, int count, const RECT& screen, COLORREF fg, COLORREF bg,
               bool opaque) {
    static std::string line; // reused, so tracing allocates only while it grows
    line.clear();
    line += "{\"ev\":\"text\",\"s\":";
    AppendJsonString(line, text, count);
    char buffer[96];
    // The rectangle goes out as origin and size: left 10 and right 50 give x 10, w 40.
    std::snprintf(buffer, sizeof buffer, ",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d",
                  static_cast<int>(screen.left), static_cast<int>(screen.top),
                  static_cast<int>(screen.right - screen.left),
                  static_cast<int>(screen.bottom - screen.top));
    line += buffer;
    AppendColour(line, "fg", fg);
    AppendColour(line, "bg", bg);
    line += opaque ? ",\"opaque\":true}" : ",\"opaque\":false}";
    platform::TraceLine(line.c_str());
}

} // namespace gdi

namespace platform {

bool OpenTrace(const char* path) {
    // Closing first keeps an earlier stream from leaking, and makes a null path simply turn
    // tracing off.
    CloseTrace();
    if (!path)
        return false;
    gdi::traceFile = std::fopen(path, "w");
    gdi::tracing = gdi::traceFile != nullptr;
    return gdi::traceFile != nullptr; // errno says why not, for the caller's message
}

void CloseTrace() {
    if (gdi::traceFile)
        std::fclose(gdi::traceFile);
    // Cleared so that a second close does nothing and later lines are dropped.
    gdi::traceFile = nullptr;
    gdi::tracing = false;
}

bool TraceEnabled() {
    return gdi::traceFile != nullptr;
}

void AppendJsonString(std::string& out, const WCHAR* text, int count) {
    gdi::AppendJsonString(out, text, count);
}

// The newline is added here, so json must not contain one.
void TraceLine(const char* json) {
    if (!gdi::traceFile || !json)
        return;
    std::fputs(json, gdi::traceFile);
    std::fputc('\n', gdi::traceFile);
    std::fflush(gdi::traceFile);
}

} // namespace platform
