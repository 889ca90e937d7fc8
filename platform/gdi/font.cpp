// Font objects: creation from a LOGFONTW, realisation on first use (the
// test face or a FreeType face), the glyph cache and GetTextMetricsW.
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace gdi {

namespace {
bool testFaceByDefault = false;

// Realised faces by the bytes of their LOGFONTW (and the test-face switch):
// fonts that differ only in their handle share one face and glyph cache.
std::map<std::string, std::weak_ptr<FontImpl>>& RealisedFaces() {
    static std::map<std::string, std::weak_ptr<FontImpl>> faces;
    return faces;
}

// Weights below 600 make the regular face and the others the bold one, so
// that fonts asking for 0 (any), 400 or 700 share what they draw with.
std::string FaceKey(const LOGFONTW& lf) {
    LOGFONTW face = lf;
    face.lfWeight = lf.lfWeight >= 600 ? FW_BOLD : FW_NORMAL;
    std::string key(reinterpret_cast<const char*>(&face), sizeof face);
    key += testFaceByDefault ? 'T' : 'F';
    return key;
}

// The faces of the fonts deleted last stay realised, glyph caches and all,
// so that a font made again soon after (a dialog opened again, the view's
// fonts made anew) finds its glyphs drawn already.
constexpr std::size_t KeptFaces = 4;
std::deque<std::shared_ptr<FontImpl>>& RecentlyReleased() {
    static std::deque<std::shared_ptr<FontImpl>> kept;
    return kept;
}

FontImpl* CreateFace(const LOGFONTW& lf) {
    bool test = IsTestFaceName(lf.lfFaceName) || (testFaceByDefault && lf.lfFaceName[0] == 0);
    FontImpl* impl = test ? nullptr : CreateFreeTypeFont(lf);
    return impl ? impl : CreateTestFace(lf); // no usable face at all: still draw something
}
} // namespace

FontImpl::~FontImpl() {
    for (Page* page : pages)
        delete page;
    for (std::uint8_t* block : blocks)
        delete[] block;
}

std::uint8_t* FontImpl::Keep(std::size_t bytes) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (bytes == 0)
        return nullptr;
    bytes = (bytes + 7) & ~std::size_t{7}; // every piece starts 8-aligned
    if (blocks.empty() || blockSize - blockUsed < bytes) {
        std::size_t size = bytes > kBlock ? bytes : kBlock;
        blocks.push_back(new std::uint8_t[size]);
        blockUsed = 0;
        blockSize = size;
    }
    std::uint8_t* p = blocks.back() + blockUsed;
    blockUsed += bytes;
    return p;
}

const Glyph& FontImpl::LoadAndCache(WCHAR unit, bool ink) {
    Page*& page = pages[unit >> 8];
    if (!page)
        page = new Page;
    Glyph& glyph = page->glyphs[unit & 0xFF];
    State& state = page->state[unit & 0xFF];
    bool measured = state == Measured;
    int advance = glyph.advance;
    glyph = Glyph{};
    if (unit >= 0x20)
        Load(unit, glyph, ink); // control characters have no width and no ink
    if (measured)
        glyph.advance = advance; // what was measured is what is drawn
    state = ink || unit < 0x20 ? Inked : Measured;
    return glyph;
}

FontImpl* FontImpl::ScaledFace(int quarters) {
    if (!platform::ValidScale(quarters))
        return this;
    const int slot = quarters - platform::UnitScale - 1;
    if (!scaledTried[slot]) {
        scaledTried[slot] = true;
        scaled[slot].reset(MakeScaled(quarters));
    }
    lastQuarters = quarters;
    lastScaled = scaled[slot] ? scaled[slot].get() : this;
    return lastScaled;
}

const Glyph& FontImpl::LoadAndCacheIndex(unsigned index) {
    Glyph& glyph = indexGlyphs[index];
    LoadIndex(index, glyph);
    return glyph;
}

bool IsTestFaceName(const WCHAR* name) {
    const WCHAR* want = LUMAVEL_TEST_FACE;
    for (int i = 0;; ++i) {
        WCHAR a = name[i], b = want[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<WCHAR>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<WCHAR>(b - u'A' + u'a');
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
}

Font::~Font() {
    if (!shared || stock)
        return;
    std::deque<std::shared_ptr<FontImpl>>& kept = RecentlyReleased();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (*it == shared) {
            kept.erase(it);
            break;
        }
    }
    kept.push_back(std::move(shared));
    if (kept.size() > KeptFaces)
        kept.pop_front();
}

FontImpl* RealiseFace(Font* font) {
    if (font->impl)
        return font->impl;
    std::weak_ptr<FontImpl>& known = RealisedFaces()[FaceKey(font->logical)];
    font->shared = known.lock();
    if (!font->shared) {
        font->shared.reset(CreateFace(font->logical));
        known = font->shared;
    }
    font->impl = font->shared.get();
    return font->impl;
}

} // namespace gdi

using namespace gdi;

namespace {
Font* SelectedFont(HDC handle) {
    DC* dc = LiveDC(handle);
    return dc && dc->font ? dc->font : nullptr;
}
} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logical) {
    if (!logical)
        return nullptr;
    auto* font = new Font;
    font->logical = *logical;
    font->logical.lfFaceName[LF_FACESIZE - 1] = 0;
    // Realised now, so that a font that exists draws without delay later.
    Realise(font);
    RegisterObject(font);
    return reinterpret_cast<HFONT>(static_cast<Object*>(font));
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* metrics) {
    Font* font = SelectedFont(handle);
    if (!font || !metrics)
        return FALSE;
    *metrics = Realise(font)->metrics;
    return TRUE;
}

DWORD GetGlyphIndicesW(HDC handle, LPCWSTR text, int count, WORD* indices, DWORD flags) {
    Font* font = SelectedFont(handle);
    if (!font || count < 0 || (count > 0 && (!text || !indices)))
        return GDI_ERROR;
    FontImpl* face = Realise(font);
    const bool mark = (flags & GGI_MARK_NONEXISTING_GLYPHS) != 0;
    for (int i = 0; i < count; ++i) {
        const unsigned index = face->GlyphIndex(text[i]);
        indices[i] = index == 0 && mark ? 0xFFFF : static_cast<WORD>(index);
    }
    return static_cast<DWORD>(count);
}

// The family the font selected draws with (see FontImpl::family). With a
// buffer, at most count - 1 units and the terminating zero; returns the
// units copied, the zero not counted (0 without a font). Without one, the
// units the name needs, the zero counted.
int GetTextFaceW(HDC handle, int count, LPWSTR name) {
    Font* font = SelectedFont(handle);
    if (!font || (name && count <= 0))
        return 0;
    const std::u16string& family = Realise(font)->family;
    if (!name)
        return static_cast<int>(family.size()) + 1;
    const int n = std::min(count - 1, static_cast<int>(family.size()));
    std::copy_n(family.data(), n, name);
    name[n] = 0;
    return n;
}

namespace platform {
bool FontFaceFile(HFONT handle, std::string* path, int* index) {
    Object* object = LiveObject(handle);
    if (!object || object->kind != Kind::Font)
        return false;
    const FontImpl* face = Realise(static_cast<Font*>(object));
    *path = face->facePath;
    *index = face->faceIndex;
    return !path->empty();
}

void UseTestFaceByDefault(bool on) {
    if (testFaceByDefault == on)
        return;
    FlushText();
    testFaceByDefault = on;
    // The stock font is realised again, with the face now in use.
    Font* system = SystemFont();
    system->shared.reset();
    system->impl = nullptr;
}
} // namespace platform
