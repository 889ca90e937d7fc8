// The clipboard: registered formats, the open/empty/set/get/close calls, the
// trace of every change, and the bridge to the desktop's clipboard when the
// host has one.
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/utf8.h"
#include "platform/user/internal.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Numbers run from 0xC000 to 0xFFFF, room for 0x4000 names. A number is this base plus the name's
// index in formatNames.
constexpr UINT FirstRegisteredFormat = 0xC000;
constexpr UINT LastRegisteredFormat = 0xFFFF;
constexpr const WCHAR* RichTextFormatName = u"Rich Text Format";

// A plain pair that frees nothing itself. The list it sits in decides which allocator the block
// came from.
struct ClipboardItem {
    UINT format;
    HANDLE block;
};

// The flag must match how the blocks were allocated: true for items, false for fetched. Clearing
// the list afterwards makes a second release harmless, but every handle given out from that list
// is dead from here on.
void ReleaseItems(std::vector<ClipboardItem>& items, bool local) {
    for (const ClipboardItem& item : items) {
        if (local) {
            LocalFree(item.block);
        } else {
            std::free(item.block);
        }
    }
    items.clear();
}

// The data placed last stays until the program ends, and goes with it.
struct Clipboard {
    ~Clipboard() {
        ReleaseItems(items, true);
        ReleaseItems(fetched, false);
    }
    bool open = false;
    // While set, GetClipboardData reads this program's items without asking the desktop, and
    // CloseClipboard publishes them.
    bool changed = false;                    // emptied or given data since it was opened
    std::vector<ClipboardItem> items;        // this program's data, LocalAlloc blocks
    // Works as a cache: a block stays readable after CloseClipboard and is freed by the next open,
    // empty or reset.
    std::vector<ClipboardItem> fetched;      // another program's data, malloc blocks
    // Entries are only appended, since a name's position is its format number: the third name is
    // 0xC002 for as long as the program runs.
    std::vector<std::u16string> formatNames; // format FirstRegisteredFormat + index
    const platform::DesktopClipboard* desktop = nullptr;
};
Clipboard clipboard;

// Gives the trace a readable name. A format that is neither Unicode text nor registered becomes
// its number, so 1 gives "#1"; that string is plain ASCII, which is why copying it char by char
// into UTF-16 is enough.
std::u16string FormatName(UINT format) {
    if (format == CF_UNICODETEXT) {
        return u"CF_UNICODETEXT";
    }
    if (format >= FirstRegisteredFormat &&
        format - FirstRegisteredFormat < clipboard.formatNames.size()) {
        return clipboard.formatNames[format - FirstRegisteredFormat];
    }
    const std::string number = "#" + std::to_string(format);
    return std::u16string(number.begin(), number.end());
}

// Compares by name because the number depends on the order in which the program registered its
// formats.
bool IsRichText(UINT format) {
    return format >= FirstRegisteredFormat &&
           format - FirstRegisteredFormat < clipboard.formatNames.size() &&
           user::SameClassName(RichTextFormatName,
                               clipboard.formatNames[format - FirstRegisteredFormat]);
}

// The bytes a block holds: Unicode text up to its zero unit, other formats
// up to their zero byte, never beyond the block.
std::string_view Contents(UINT format, HANDLE block) {
    // The block must come from LocalAlloc, as LocalSize is asked for its length; blocks in fetched
    // come from malloc and must not be passed here. The result is a view into the block and lasts
    // no longer than it.
    const auto* bytes = static_cast<const char*>(block);
    const SIZE_T size = LocalSize(block);
    if (format == CF_UNICODETEXT) {
        SIZE_T units = 0;
        const auto* text = static_cast<const char16_t*>(block);
        // The bound is tested before the unit is read. A 10-byte block holding "hi", a zero and
        // two more units yields 2 units, so 4 bytes.
        while (units < size / 2 && text[units] != 0) {
            ++units;
        }
        return {bytes, units * 2};
    }
    return {bytes, strnlen(bytes, size)};
}

// Each group of three bytes becomes four digits, with '=' for missing bytes. "Hi" is 0x48 0x69,
// the group is 0x486900, its six-bit parts are 18, 6 and 36, and the output is "SGk=".
std::string Base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the
        // rest of the group.
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += left > 1 ? digits[(group >> 6) & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

// A null format is written as JSON null, which is how emptying is recorded. The data goes out in
// Base64, so it needs no escaping.
void TraceChange(const std::u16string* format, std::string_view bytes) {
    if (!platform::TraceEnabled()) {
        return;
    }
    std::string line = "{\"ev\":\"clipboard\",\"format\":";
    line += format ? user::JsonString(*format) : "null";
    line += ",\"data\":\"" + Base64(bytes) + "\"}";
    platform::TraceLine(line.c_str());
}

// The first match is enough for items, because SetClipboardData keeps one entry per format.
HANDLE Find(const std::vector<ClipboardItem>& items, UINT format) {
    for (const ClipboardItem& item : items) {
        if (item.format == format) {
            return item.block;
        }
    }
    return nullptr;
}

// Unicode text as the desktop's programs take it: UTF-8, lines ended by LF
// alone (the handheld ends them with CR LF).
void AppendDesktopText(std::u16string_view units, std::string& utf8) {
    std::size_t from = 0;
    // Testing at + 1 against the size guards the look ahead and also copes with empty text. In
    // "a\r\nb" the pair is found at 1, "a" is appended, and from becomes 2, so the LF travels with
    // the next stretch. A CR without an LF stays.
    for (std::size_t at = 0; at + 1 < units.size(); ++at) {
        if (units[at] == u'\r' && units[at + 1] == u'\n') {
            platform::AppendUtf8Replacing(units.substr(from, at - from), utf8);
            from = at + 1;
        }
    }
    platform::AppendUtf8Replacing(units.substr(from), utf8);
}

// Offers this program's rich text and Unicode text to the desktop.
void Publish() {
    // The caller must have checked that desktop is set. A format that is absent is passed as null,
    // so closing after a bare EmptyClipboard passes two nulls. The strings are locals, so the
    // pointers hold only during the call.
    std::string richText;
    std::string utf8Text;
    bool hasRichText = false;
    bool hasText = false;
    for (const ClipboardItem& item : clipboard.items) {
        std::string_view bytes = Contents(item.format, item.block);
        if (item.format == CF_UNICODETEXT) {
            AppendDesktopText(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()),
                                                  bytes.size() / 2),
                              utf8Text);
            hasText = true;
        } else if (IsRichText(item.format)) {
            richText.assign(bytes);
            hasRichText = true;
        }
    }
    clipboard.desktop->publish(hasRichText ? &richText : nullptr, hasText ? &utf8Text : nullptr);
}

// Another program's data in a block of the clipboard's own, with a zero
// unit after it; none when it has none.
HANDLE Fetch(UINT format) {
    std::string bytes;
    if (format == CF_UNICODETEXT) {
        if (!clipboard.desktop->fetch(platform::DesktopFormat::UnicodeText, &bytes)) {
            return nullptr;
        }
        std::u16string units;
        platform::AppendUtf16Replacing(bytes, units);
        // From here bytes holds UTF-16 instead of the UTF-8 that was fetched, so both formats
        // share the copying below.
        bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    } else if (!IsRichText(format) ||
               !clipboard.desktop->fetch(platform::DesktopFormat::RichText, &bytes)) {
        return nullptr;
    }
    // The two extra bytes also keep the size above zero for empty data, so a null result means
    // that the allocation failed.
    auto* block = static_cast<char*>(std::malloc(bytes.size() + 2));
    if (!block) {
        return nullptr;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = 0;
    block[bytes.size() + 1] = 0;
    clipboard.fetched.push_back({format, block});
    return block;
}

bool HeldElsewhere() {
    return clipboard.desktop && clipboard.desktop->heldElsewhere();
}

} // namespace

UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || IS_INTRESOURCE(name) || name[0] == 0) {
        return 0;
    }
    // Registering a name again returns its first number, so separate callers can agree on a format
    // by name alone.
    for (std::size_t i = 0; i < clipboard.formatNames.size(); ++i) {
        if (user::SameClassName(name, clipboard.formatNames[i])) {
            return FirstRegisteredFormat + static_cast<UINT>(i);
        }
    }
    // The sum is the number the new name would get: with 0x4000 names it is 0x10000, past the
    // last, and registration fails.
    if (FirstRegisteredFormat + clipboard.formatNames.size() > LastRegisteredFormat) {
        return 0;
    }
    clipboard.formatNames.emplace_back(name);
    return FirstRegisteredFormat + static_cast<UINT>(clipboard.formatNames.size() - 1);
}

// The window is ignored, and a second open fails until CloseClipboard is called.
BOOL OpenClipboard(HWND) {
    if (clipboard.open) {
        return FALSE;
    }
    clipboard.open = true;
    clipboard.changed = false;
    ReleaseItems(clipboard.fetched, false);
    return TRUE;
}

BOOL CloseClipboard() {
    if (!clipboard.open) {
        return FALSE;
    }
    clipboard.open = false;
    // Publishing waits for the close, so that several formats set in one session reach the desktop
    // together.
    if (clipboard.changed && clipboard.desktop) {
        Publish();
    }
    clipboard.changed = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!clipboard.open) {
        return FALSE;
    }
    ReleaseItems(clipboard.items, true);
    ReleaseItems(clipboard.fetched, false);
    clipboard.changed = true;
    TraceChange(nullptr, {});
    return TRUE;
}

// On success the clipboard owns the block and the caller must not free it. On a null result
// nothing was taken and it is still the caller's.
HANDLE SetClipboardData(UINT format, HANDLE memory) {
    if (!clipboard.open || !memory || format == 0) {
        return nullptr;
    }
    for (ClipboardItem& item : clipboard.items) {
        if (item.format == format) {
            // Setting the same handle again must not free it, or the entry would point at released
            // memory.
            if (item.block != memory) {
                LocalFree(item.block);
            }
            item.block = memory;
            // Null now means that an entry was replaced; Find below gets the handle back for the
            // trace and the result.
            memory = nullptr;
            break;
        }
    }
    if (memory) {
        clipboard.items.push_back({format, memory});
    } else {
        memory = Find(clipboard.items, format);
    }
    clipboard.changed = true;
    if (platform::TraceEnabled()) {
        std::u16string name = FormatName(format);
        TraceChange(&name, Contents(format, memory));
    }
    return memory;
}

HANDLE GetClipboardData(UINT format) {
    if (!clipboard.open) {
        return nullptr;
    }
    // Data changed in this session wins, because the desktop does not hear of it before the close.
    if (!clipboard.changed && HeldElsewhere()) {
        ReleaseItems(clipboard.items, true); // another program emptied ours
        // Asking twice for a format in one session gives the same handle. A failed fetch is not
        // remembered, so the next call asks the desktop again.
        HANDLE cached = Find(clipboard.fetched, format);
        return cached ? cached : Fetch(format);
    }
    return Find(clipboard.items, format);
}

// Independent of the clipboard proper: it need not be open and its items are not touched. Null
// text is passed on as null, distinct from an empty string.
BOOL SetPrimarySelection(LPCWSTR text) {
    std::string utf8;
    if (text) {
        AppendDesktopText(std::u16string_view(text), utf8);
    }
    if (platform::TraceEnabled()) {
        std::string line = "{\"ev\":\"primary\",\"text\":";
        line += text ? user::JsonString(std::u16string(text)) : "null";
        line += "}";
        platform::TraceLine(line.c_str());
    }
    // The publishPrimary callback is optional, unlike publish and fetch, which are called
    // unchecked.
    if (clipboard.desktop && clipboard.desktop->publishPrimary) {
        clipboard.desktop->publishPrimary(text ? &utf8 : nullptr);
    }
    return TRUE;
}

namespace platform {

// Keeps the pointer, not a copy, so the object must outlive its use here. Null detaches the
// desktop.
void SetDesktopClipboard(const DesktopClipboard* desktop) {
    clipboard.desktop = desktop;
}

// Drops data and session state without publishing or tracing. Registered names and the desktop
// pointer stay, so format numbers already handed out remain valid.
void ResetClipboard() {
    clipboard.open = false;
    clipboard.changed = false;
    ReleaseItems(clipboard.items, true);
    ReleaseItems(clipboard.fetched, false);
}

} // namespace platform
