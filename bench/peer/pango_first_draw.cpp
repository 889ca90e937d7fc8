// The peer of the first sight of a screen's glyphs: a general text engine
// (Pango with cairo) drawing the same screen: the reader's rows, each a
// line of the clusters the reader drew in it (right to left, a space where
// the reader left a gap), at the row's place, in the same face and pixel
// size. Warm: the libraries have started and the face is loaded at each
// size before the count (one Latin letter drawn in it); the screen's own
// glyphs are seen for the first time in the count.
//
// usage: bench_pango_peer TRACE ZOOM --once=first|again
//   TRACE  the reader's trace of the screen (bench_text_layout
//          --once=screentext FILE)
//   ZOOM   window pixels per logical pixel (1, 2...): sizes and places
//          scaled, as the reader draws at that zoom
//   first  counts the first draw of the screen
//   again  counts a second draw (every glyph cached), so that first - again
//          is the peer's own first sight
// Counted under callgrind with --collect-atstart=no, as the reader's
// benchmarks are (bench/text_instructions.sh).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* Face = "David CLM";
constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 294; // the text area, as bench_text_layout paints it

// One cluster as the reader drew it: a letter and the points drawn over
// its cell, in Unicode's order (letter first).
struct Cluster {
    std::string text;
    int x = 0, y = 0, w = 0, cell = 0; // logical pixels; cell: the cell height
    double red = 0, green = 0, blue = 0;
};

// A row of the screen as one line of text in reading order.
struct Line {
    std::string text;
    int x = 0, y = 0, cell = 0;
    double red = 0, green = 0, blue = 0;
};

std::string StringField(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    std::string value;
    for (std::size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i; // the trace escapes only quotes and backslashes in text
        value += line[i];
    }
    return value;
}

int NumberField(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

// Hebrew points and other combining marks U+0591..U+05C7 (two bytes in UTF-8).
bool IsMark(const std::string& text) {
    if (text.size() != 2)
        return false;
    const unsigned code = ((static_cast<unsigned char>(text[0]) & 0x1F) << 6) |
                          (static_cast<unsigned char>(text[1]) & 0x3F);
    return code >= 0x0591 && code <= 0x05C7 && code != 0x05BE && code != 0x05C0 && code != 0x05C3 &&
           code != 0x05C6;
}

// The trace's text events joined by their place: a letter with its points.
std::vector<Cluster> ReadClusters(const char* path) {
    std::ifstream trace(path);
    std::vector<Cluster> clusters;
    std::map<std::pair<int, int>, std::size_t> byPlace;
    for (std::string line; std::getline(trace, line);) {
        if (line.find("\"ev\":\"text\"") == std::string::npos)
            continue;
        const std::string text = StringField(line, "s");
        const int x = NumberField(line, "x"), y = NumberField(line, "y");
        auto [it, added] = byPlace.try_emplace({x, y}, clusters.size());
        if (added) {
            Cluster c;
            c.x = x;
            c.y = y;
            c.w = NumberField(line, "w");
            c.cell = NumberField(line, "h");
            const unsigned colour = std::strtoul(StringField(line, "fg").c_str() + 1, nullptr, 16);
            c.red = ((colour >> 16) & 0xFF) / 255.0;
            c.green = ((colour >> 8) & 0xFF) / 255.0;
            c.blue = (colour & 0xFF) / 255.0;
            clusters.push_back(c);
        }
        Cluster& c = clusters[it->second];
        c.text = IsMark(text) ? c.text + text : text + c.text;
    }
    return clusters;
}

// The clusters of each row, right to left, as lines; a gap between two
// clusters is a space.
std::vector<Line> Lines(std::vector<Cluster> clusters) {
    std::stable_sort(clusters.begin(), clusters.end(), [](const Cluster& a, const Cluster& b) {
        return a.y != b.y ? a.y < b.y : a.x > b.x;
    });
    std::vector<Line> lines;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const Cluster& c = clusters[i];
        if (i == 0 || c.y != clusters[i - 1].y) {
            lines.push_back(Line{"", c.x, c.y, c.cell, c.red, c.green, c.blue});
        } else if (c.x + c.w < clusters[i - 1].x) {
            lines.back().text += ' ';
        }
        lines.back().text += c.text;
        lines.back().x = c.x;
    }
    return lines;
}

// The face's em for a cell height of one, as the reader sizes a face (its
// Windows ascent and descent).
double EmPerCell() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Face));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    double ratio = 1.0;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FT_Init_FreeType(&library) == 0 &&
        FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) == 0) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const double cell = os2 && os2->usWinAscent + os2->usWinDescent > 0
                                ? os2->usWinAscent + os2->usWinDescent
                                : face->ascender - face->descender;
        ratio = cell > 0 ? face->units_per_EM / cell : 1.0;
        FT_Done_Face(face);
    }
    if (library)
        FT_Done_FreeType(library);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return ratio;
}

struct Peer {
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    PangoLayout* layout = nullptr;
    std::map<int, PangoFontDescription*> fonts; // by cell height
    double zoom = 1;
    double emPerCell = 1;

    PangoFontDescription* FontFor(int cell) {
        auto [it, added] = fonts.try_emplace(cell, nullptr);
        if (added) {
            it->second = pango_font_description_from_string(Face);
            pango_font_description_set_absolute_size(it->second,
                                                     cell * emPerCell * zoom * PANGO_SCALE);
        }
        return it->second;
    }

    void Draw(const std::string& text, int cell, double x, double y) {
        pango_layout_set_font_description(layout, FontFor(cell));
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        cairo_move_to(cairo, x * zoom, y * zoom);
        pango_cairo_show_layout(cairo, layout);
    }

    void DrawScreen(const std::vector<Line>& lines) {
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
        for (const Line& line : lines) {
            cairo_set_source_rgb(cairo, line.red, line.green, line.blue);
            Draw(line.text, line.cell, line.x, line.y);
        }
        cairo_surface_flush(surface);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[3], "--once=first") != 0 && std::strcmp(argv[3], "--once=again") != 0)) {
        std::fprintf(stderr, "usage: bench_pango_peer TRACE ZOOM --once=first|again\n");
        return 2;
    }
    const std::vector<Line> lines = Lines(ReadClusters(argv[1]));
    if (lines.empty()) {
        std::fprintf(stderr, "bench_pango_peer: no text in %s\n", argv[1]);
        return 1;
    }
    Peer peer;
    peer.zoom = std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 1;
    peer.emPerCell = EmPerCell();
    peer.surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(ScreenWidth * peer.zoom),
                                   static_cast<int>(ScreenHeight * peer.zoom));
    peer.cairo = cairo_create(peer.surface);
    peer.layout = pango_cairo_create_layout(peer.cairo);
    // Warm: the face loaded at every size the screen uses.
    for (const Line& line : lines)
        peer.Draw("x", line.cell, 0, 0);
    const bool again = std::strcmp(argv[3], "--once=again") == 0;
    if (again)
        peer.DrawScreen(lines);
    CALLGRIND_TOGGLE_COLLECT;
    peer.DrawScreen(lines);
    CALLGRIND_TOGGLE_COLLECT;
    if (const char* picture = std::getenv("PEER_PICTURE"))
        cairo_surface_write_to_png(peer.surface, picture); // to look at what was drawn
    std::printf("lines %zu\n", lines.size());
    for (auto& [cell, font] : peer.fonts)
        pango_font_description_free(font);
    g_object_unref(peer.layout);
    cairo_destroy(peer.cairo);
    cairo_surface_destroy(peer.surface);
    return 0;
}
