// A letter shaped with its marks by HarfBuzz, as the face itself shapes the
// pair: its substitutions (a letter and its point replaced by a glyph of
// their own) and its mark positions both. Each face size keeps a table of
// the clusters it has shaped, so that steady drawing shapes nothing and
// allocates nothing.
#include "platform/gdi/freetype.h"

#include <hb-ft.h>
#include <hb-ot.h>

#include <map>
#include <memory>
#include <vector>

namespace gdi {

// One HarfBuzz face per FreeType face; both live as long as the process
// (the table is never destroyed, so the faces stay reachable). HarfBuzz
// reads the file FreeType has mapped, table by table where it is needed;
// only a face FreeType reads through calls is copied table by table.
hb_face_t* HarfBuzzFace(FT_Face face) {
    static auto& faces = *new std::map<FT_Face, hb_face_t*>;
    auto [it, added] = faces.try_emplace(face, nullptr);
    if (!added)
        return it->second;
    const FT_Stream file = face->stream;
    if (file && file->base && file->size > 0) {
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(file->base),
                                         static_cast<unsigned>(file->size), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        it->second = hb_face_create(blob, static_cast<unsigned>(face->face_index & 0xFFFF));
        hb_blob_destroy(blob);
    } else {
        it->second = hb_ft_face_create_referenced(face);
    }
    return it->second;
}

namespace {

// Shaping happens one cluster at a time, so one buffer serves every face.
hb_buffer_t* SharedBuffer() {
    static hb_buffer_t* buffer = hb_buffer_create();
    return buffer;
}

// 1/64 pixel to whole pixels, halves rounded up (>> is floor division).
int Pixels(hb_position_t v) {
    return (v + 32) >> 6;
}

// A cluster's units packed in order; units are never 0.
std::uint64_t KeyOf(const WCHAR* units, int count) {
    std::uint64_t key = 0;
    for (int i = 0; i < count; ++i)
        key = (key << 16) | units[i];
    return key;
}

constexpr std::size_t kFirstTableSize = 64;                      // a power of two
constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull; // 2^64 / golden ratio

} // namespace

// An open-addressing table of the clusters shaped so far, at most half full.
struct Shaper {
    hb_font_t* font = nullptr;
    // The plan of the clusters' script and direction, kept rather than
    // looked up in the face for every cluster.
    hb_shape_plan_t* plan = nullptr;
    hb_segment_properties_t planned = HB_SEGMENT_PROPERTIES_DEFAULT;
    std::vector<std::uint64_t> keys; // 0: a free slot
    std::unique_ptr<ShapedCluster[]> clusters;
    std::size_t used = 0;

    ~Shaper() {
        hb_shape_plan_destroy(plan);
        hb_font_destroy(font);
    }

    // The plan for a buffer's properties.
    hb_shape_plan_t* PlanFor(hb_buffer_t* buffer) {
        hb_segment_properties_t props;
        hb_buffer_get_segment_properties(buffer, &props);
        if (!plan || !hb_segment_properties_equal(&props, &planned)) {
            hb_shape_plan_destroy(plan);
            plan = hb_shape_plan_create_cached(hb_font_get_face(font), &props, nullptr, 0, nullptr);
            planned = props;
        }
        return plan;
    }

    std::size_t Slot(std::uint64_t key) const {
        std::size_t mask = keys.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * kHashMultiplier) >> 32) & mask;
        while (keys[i] != 0 && keys[i] != key)
            i = (i + 1) & mask;
        return i;
    }

    // The clusters are left unmade until shaped: only the keys are zeroed.
    void Resize(std::size_t size) {
        std::vector<std::uint64_t> oldKeys = std::move(keys);
        std::unique_ptr<ShapedCluster[]> oldClusters = std::move(clusters);
        keys.assign(size, 0);
        clusters.reset(new ShapedCluster[size]);
        for (std::size_t k = 0; k < oldKeys.size(); ++k) {
            if (oldKeys[k] == 0)
                continue;
            std::size_t i = Slot(oldKeys[k]);
            keys[i] = oldKeys[k];
            clusters[i] = oldClusters[k];
        }
    }
};

namespace {

// True when the face left every unit its own glyph where it was: then the
// units are drawn one by one, as without shaping.
bool LeftAlone(const hb_glyph_info_t* info, const hb_glyph_position_t* pos, unsigned n,
               const hb_codepoint_t* nominal, int count) {
    if (n != static_cast<unsigned>(count))
        return false;
    bool taken[kMaxClusterUnits] = {};
    for (unsigned i = 0; i < n; ++i) {
        if (pos[i].x_offset != 0 || pos[i].y_offset != 0)
            return false;
        int k = 0;
        while (k < count && (taken[k] || nominal[k] != info[i].codepoint))
            ++k;
        if (k == count)
            return false;
        taken[k] = true;
    }
    return true;
}

// The glyph to draw: a unit's own glyph comes from the unit cache, which
// the letter drawn alone shares; others are rasterised by index.
const Glyph* GlyphFor(FontImpl& font, hb_codepoint_t index, const WCHAR* units,
                      const hb_codepoint_t* nominal, int count) {
    for (int k = 0; k < count; ++k)
        if (nominal[k] == index)
            return &font.GlyphOf(units[k]);
    return &font.GlyphOfIndex(index);
}

void AddInk(RECT& ink, const ShapedGlyph& placed) {
    const Glyph& g = *placed.glyph;
    if (g.width <= 0 || g.height <= 0)
        return;
    RECT box{placed.dx + g.left, placed.dy + g.top, placed.dx + g.left + g.width,
             placed.dy + g.top + g.height};
    if (IsEmpty(ink)) {
        ink = box;
        return;
    }
    ink = RECT{std::min(ink.left, box.left), std::min(ink.top, box.top),
               std::max(ink.right, box.right), std::max(ink.bottom, box.bottom)};
}

// Shapes the cluster and places its glyphs from the glyph that advances
// the pen (the letter, or the glyph that took its place), whose pen is the
// letter's pen when drawn alone.
void Fill(Shaper& shaper, FontImpl& font, const WCHAR* units, int count, ShapedCluster& out) {
    out = ShapedCluster{};
    hb_buffer_t* buffer = SharedBuffer();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(units), count, 0, count);
    hb_buffer_guess_segment_properties(buffer);
    if (!hb_shape_plan_execute(shaper.PlanFor(buffer), shaper.font, buffer, nullptr, 0))
        return;
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    if (n == 0 || n > static_cast<unsigned>(kMaxShapedGlyphs))
        return;
    hb_codepoint_t nominal[kMaxClusterUnits];
    for (int k = 0; k < count; ++k)
        if (!hb_font_get_nominal_glyph(shaper.font, units[k], &nominal[k]))
            nominal[k] = 0;
    if (LeftAlone(info, pos, n, nominal, count))
        return;
    hb_position_t origin[kMaxShapedGlyphs];
    hb_position_t pen = 0;
    unsigned anchor = 0;
    for (unsigned i = 0; i < n; ++i) {
        origin[i] = pen + pos[i].x_offset;
        pen += pos[i].x_advance;
        if (pos[i].x_advance > pos[anchor].x_advance)
            anchor = i;
    }
    if (pos[anchor].x_advance <= 0)
        return; // marks alone: nothing to place them from
    auto place = [&](unsigned i) {
        ShapedGlyph& placed = out.glyphs[out.count++];
        placed.glyph = GlyphFor(font, info[i].codepoint, units, nominal, count);
        placed.dx = Pixels(origin[i] - origin[anchor]);
        placed.dy = -Pixels(pos[i].y_offset);
        return placed;
    };
    place(anchor);
    for (unsigned i = 0; i < n; ++i)
        if (i != anchor)
            AddInk(out.ink, place(i));
    out.special = true;
}

} // namespace

Shaper* CreateShaper(void* ftFace, long scale) {
    hb_face_t* face = HarfBuzzFace(static_cast<FT_Face>(ftFace));
    if (!face || (!hb_ot_layout_has_substitution(face) && !hb_ot_layout_has_positioning(face)))
        return nullptr;
    auto* shaper = new Shaper;
    shaper->font = hb_font_create(face);
    hb_font_set_scale(shaper->font, static_cast<int>(scale), static_cast<int>(scale));
    unsigned ppem = static_cast<unsigned>((scale + 32) >> 6);
    hb_font_set_ppem(shaper->font, ppem, ppem);
    shaper->Resize(kFirstTableSize);
    return shaper;
}

void DestroyShaper(Shaper* shaper) {
    delete shaper;
}

const ShapedCluster& ShapeCluster(Shaper& shaper, FontImpl& font, const WCHAR* units, int count) {
    static const ShapedCluster plain{};
    if (count < 1 || count > kMaxClusterUnits)
        return plain;
    std::uint64_t key = KeyOf(units, count);
    std::size_t slot = shaper.Slot(key);
    if (shaper.keys[slot] == key)
        return shaper.clusters[slot];
    if ((shaper.used + 1) * 2 > shaper.keys.size()) {
        shaper.Resize(shaper.keys.size() * 2);
        slot = shaper.Slot(key);
    }
    shaper.keys[slot] = key;
    ++shaper.used;
    Fill(shaper, font, units, count, shaper.clusters[slot]);
    return shaper.clusters[slot];
}

} // namespace gdi
