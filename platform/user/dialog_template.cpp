// Reading DIALOG templates: the DLGTEMPLATE header, menu, class, title and
// font, then each DLGITEMTEMPLATE on a DWORD boundary with its class, title
// and creation data. Words are read byte by byte: the template may sit at
// any address.
#include "platform/user/dialog_internal.h"

#include <cstring>

namespace user {
namespace {

// Limits for a template whose size is not known: no dialog of ours comes
// near them, and a broken one is refused before it is read far.
constexpr std::size_t LongestText = 1024;
constexpr std::size_t MostItems = 512;
constexpr std::size_t LargestCreationData = 4096;
constexpr WORD OrdinalMark = 0xFFFF;

struct Reader {
    const BYTE* start;
    std::size_t at = 0;
    bool ok = true;

    WORD Word() {
        WORD value = 0;
        std::memcpy(&value, start + at, sizeof value);
        at += sizeof value;
        return value;
    }
    DWORD Dword() {
        DWORD value = 0;
        std::memcpy(&value, start + at, sizeof value);
        at += sizeof value;
        return value;
    }
    SHORT Short() { return static_cast<SHORT>(Word()); }
    void AlignToDword() { at = (at + 3) & ~std::size_t{3}; }

    std::u16string Text() {
        std::u16string text;
        for (WORD unit = Word(); unit != 0; unit = Word()) {
            if (text.size() == LongestText) {
                ok = false;
                return {};
            }
            text.push_back(static_cast<char16_t>(unit));
        }
        return text;
    }
    // A name or an ordinal (0xFFFF and a number); 0 alone is none.
    void NameOrOrdinal(std::u16string* name, bool* isOrdinal, WORD* ordinal) {
        std::size_t first = at;
        const WORD mark = Word();
        if (mark == OrdinalMark) {
            *isOrdinal = true;
            *ordinal = Word();
            return;
        }
        *isOrdinal = false;
        at = first;
        *name = Text();
    }
};

// The predefined classes by ordinal.
bool SystemClassName(WORD ordinal, std::u16string* name) {
    switch (ordinal) {
    case 0x0080:
        *name = u"BUTTON";
        return true;
    case 0x0081:
        *name = u"EDIT";
        return true;
    case 0x0082:
        *name = u"STATIC";
        return true;
    case 0x0083:
        *name = u"LISTBOX";
        return true;
    case 0x0084:
        *name = u"SCROLLBAR";
        return true;
    case 0x0085:
        *name = u"COMBOBOX";
        return true;
    default:
        return false;
    }
}

bool ReadItem(Reader& in, DialogItemTemplate* item) {
    in.AlignToDword();
    item->style = in.Dword();
    item->exStyle = in.Dword();
    item->x = in.Short();
    item->y = in.Short();
    item->cx = in.Short();
    item->cy = in.Short();
    item->id = in.Word();
    bool classIsOrdinal = false;
    WORD classOrdinal = 0;
    in.NameOrOrdinal(&item->className, &classIsOrdinal, &classOrdinal);
    if (classIsOrdinal && !SystemClassName(classOrdinal, &item->className))
        return false;
    in.NameOrOrdinal(&item->title, &item->titleIsOrdinal, &item->titleOrdinal);
    const WORD extra = in.Word();
    if (extra > LargestCreationData)
        return false;
    // The creation data starts with its size word, which counts itself;
    // WM_CREATE gets it from that word on.
    if (extra > sizeof(WORD)) {
        item->creationData = in.start + in.at - sizeof(WORD);
        in.at += extra - sizeof(WORD);
    }
    return in.ok && !item->className.empty();
}

} // namespace

bool ReadDialogTemplate(const DLGTEMPLATE* dialog, DialogTemplate* out) {
    if (!dialog || !out)
        return false;
    Reader in{reinterpret_cast<const BYTE*>(dialog)};
    *out = DialogTemplate{};
    out->style = in.Dword();
    out->exStyle = in.Dword();
    const std::size_t count = in.Word();
    if (count > MostItems)
        return false;
    out->x = in.Short();
    out->y = in.Short();
    out->cx = in.Short();
    out->cy = in.Short();
    std::u16string ignored;
    bool isOrdinal = false;
    WORD ordinal = 0;
    in.NameOrOrdinal(&ignored, &isOrdinal, &ordinal); // the menu: dialogs here have none
    in.NameOrOrdinal(&ignored, &isOrdinal, &ordinal); // the class: always the dialog class
    out->title = in.Text();
    if (out->style & DS_SETFONT) {
        out->hasFont = true;
        out->pointSize = in.Word();
        out->face = in.Text();
    }
    if (!in.ok)
        return false;
    out->items.resize(count);
    for (DialogItemTemplate& item : out->items) {
        if (!ReadItem(in, &item))
            return false;
    }
    return true;
}

int DialogUnitsToPixelsX(int units) {
    return units * platform::Device().dialogBaseX / 4;
}

int DialogUnitsToPixelsY(int units) {
    return units * platform::Device().dialogBaseY / 8;
}

} // namespace user
