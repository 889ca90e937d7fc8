// Points drawn glyph by glyph into their letter's cell land where the face
// puts them: every pointed letter of the book, drawn as the reader draws it
// (one DrawTextW per unit into the letter's cell), has each point's ink box
// within one pixel of HarfBuzz's own shaping of the same units in the same
// face and size, rendered here independently with FreeType. A point's ink
// box is what the cell has with the point and has not without it, on both
// sides alike (a face may change the letter for its point). At zoom 2 the
// same letters drawn on a surface of twice the pixels have the ink of the
// face at twice the size, placed at twice the places.
//
// The letters come from the book's source at test time. As the reader
// draws them, dagesh and the shin and sin dots travel inside presentation
// forms, vowels are units of their own over the letter's cell, holam goes
// into a three-pixel cell at the letter's left edge, and a point paired with
// final kaf is drawn before the letter.
#include "platform/gdi/gdi.h"
#include "platform/kernel/utf8.h"
#include "tests/gdi/canvas.h"
#include "tests/gdi/font_match.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gdi_test::Canvas;

constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr char16_t kFinalKaf = u'\x05DA';
constexpr char16_t kFinalKafDagesh = u'\xFB3A';
constexpr char16_t kSheva = u'\x05B0';
constexpr char16_t kQamats = u'\x05B8';
constexpr char16_t kHolam = u'\x05B9';
constexpr char16_t kDagesh = u'\x05BC';
constexpr char16_t kShinDot = u'\x05C1';
constexpr char16_t kSinDot = u'\x05C2';
constexpr int kHolamCell = 3;
constexpr int kTolerance = 1; // pixels, on every edge of an ink box

bool IsLetter(char16_t u) {
    return u >= u'\x05D0' && u <= u'\x05EA';
}
bool IsPoint(char16_t u) {
    return u >= u'\x0591' && u <= u'\x05C7' && u != u'\x05BE' && u != u'\x05C0' && u != u'\x05C3' &&
           u != u'\x05C6';
}

// A letter with its points in logical order.
using Cluster = std::u16string;

// Every distinct pointed letter of the book's articles.
std::set<Cluster> PointedLettersOfTheBook() {
    const char* root = std::getenv("LUMAVEL_SOURCE_DIR");
    std::set<Cluster> found;
    for (int article = 1; root && article <= 4; ++article) {
        std::ifstream in(std::string(root) + "/book/article" + std::to_string(article) + ".txt");
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::u16string text;
        platform::Utf8ToUtf16(bytes.str(), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!IsLetter(text[i]))
                continue;
            std::size_t end = i + 1;
            while (end < text.size() && IsPoint(text[end]))
                ++end;
            if (end > i + 1)
                found.insert(text.substr(i, end - i));
        }
    }
    return found;
}

// The presentation form of a letter with dagesh and shin or sin dot, from
// HarfBuzz's Unicode decompositions, as the reader's code table has them.
struct PresentationForms {
    std::map<Cluster, char16_t> byParts; // letter then its points, sorted

    PresentationForms() {
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (hb_codepoint_t form = 0xFB1D; form <= 0xFB4F; ++form) {
            Cluster parts;
            hb_codepoint_t rest = form, a = 0, b = 0;
            while (hb_unicode_decompose(unicode, rest, &a, &b)) {
                parts.insert(parts.begin(), static_cast<char16_t>(b));
                rest = a;
            }
            if (parts.empty() || !IsLetter(static_cast<char16_t>(rest)))
                continue;
            bool dotsOnly = std::all_of(parts.begin(), parts.end(), [](char16_t p) {
                return p == kDagesh || p == kShinDot || p == kSinDot;
            });
            if (!dotsOnly)
                continue;
            std::sort(parts.begin(), parts.end());
            byParts[static_cast<char16_t>(rest) + parts] = static_cast<char16_t>(form);
        }
    }
};

// One cell as the reader draws it: the letter unit, the vowels after it
// (or a point paired with final kaf before it), each in its rectangle.
struct Cell {
    char16_t letter;
    std::u16string vowels; // logical order
    bool pointFirst;       // a point paired with final kaf
};

Cell AsTheReaderDrawsIt(const Cluster& cluster, const PresentationForms& forms) {
    std::u16string dots, vowels;
    for (char16_t p : cluster.substr(1))
        (p == kDagesh || p == kShinDot || p == kSinDot ? dots : vowels) += p;
    std::sort(dots.begin(), dots.end());
    Cell cell{cluster[0], vowels, false};
    if (!dots.empty()) {
        auto form = forms.byParts.find(cluster[0] + dots);
        if (form == forms.byParts.end())
            cell.vowels = cluster.substr(1); // no form: every point its own unit
        else
            cell.letter = form->second;
    }
    cell.pointFirst = (cell.letter == kFinalKaf || cell.letter == kFinalKafDagesh) &&
                      (vowels == std::u16string(1, kSheva) || vowels == std::u16string(1, kQamats));
    return cell;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom excluded
    bool empty = true;
    void Add(int x, int y) {
        if (empty) {
            *this = Box{x, y, x + 1, y + 1, false};
            return;
        }
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    int Deviation(const Box& o) const {
        return std::max({std::abs(left - o.left), std::abs(top - o.top), std::abs(right - o.right),
                         std::abs(bottom - o.bottom)});
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    if (b.empty)
        return out << "(nothing)";
    return out << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << ")";
}

constexpr int kCanvasWidth = 64;
constexpr int kCanvasHeight = 64;
constexpr int kCellLeft = 24;
constexpr int kCellTop = 16;

// Coverage (0..255) of each pixel of the canvas, at a whole zoom (times).
struct Coverage {
    int times = 1;
    std::vector<int> level;
    int Width() const { return kCanvasWidth * times; }
    int Height() const { return kCanvasHeight * times; }
};

Box Difference(const Coverage& with, const Coverage& without) {
    Box box;
    for (int y = 0; y < with.Height(); ++y)
        for (int x = 0; x < with.Width(); ++x)
            if (with.level[y * with.Width() + x] != without.level[y * with.Width() + x])
                box.Add(x, y);
    return box;
}

// The platform's drawing of one cell, black on white, as coverage, on a
// surface of times x times pixels per logical pixel.
class Platform {
  public:
    Platform(const char16_t* face, int emHeight, int times = 1) : times_(times) {
        LOGFONTW lf{};
        lf.lfHeight = -emHeight;
        lf.lfWeight = FW_NORMAL;
        std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        font_ = CreateFontIndirectW(&lf);
        Canvas probe(1, 1);
        HGDIOBJ old = SelectObject(probe.dc, font_);
        GetTextMetricsW(probe.dc, &metrics_);
        SelectObject(probe.dc, old);
    }
    ~Platform() { DeleteObject(font_); }
    const TEXTMETRICW& Metrics() const { return metrics_; }

    Coverage Draw(const Cell& cell) const {
        Canvas c(gdi_test::Scaled{4 * times_}, kCanvasWidth, kCanvasHeight);
        HGDIOBJ old = SelectObject(c.dc, font_);
        SetBkMode(c.dc, TRANSPARENT);
        SIZE size{};
        GetTextExtentPoint32W(c.dc, &cell.letter, 1, &size);
        RECT box{kCellLeft, kCellTop, kCellLeft + size.cx, kCellTop + metrics_.tmHeight};
        auto unit = [&](char16_t u) {
            RECT r = box;
            if (u == kHolam)
                r.right = r.left + kHolamCell;
            DrawTextW(c.dc, &u, 1, &r, kCellFormat);
        };
        if (cell.pointFirst)
            unit(cell.vowels[0]);
        unit(cell.letter);
        if (!cell.pointFirst)
            for (char16_t v : cell.vowels)
                unit(v);
        Rectangle(c.dc, 0, 0, 1, 1); // another call: whatever waits is drawn
        Coverage coverage{times_, {}};
        coverage.level.resize(static_cast<std::size_t>(coverage.Width() * coverage.Height()));
        for (int y = 0; y < coverage.Height(); ++y)
            for (int x = 0; x < coverage.Width(); ++x)
                coverage.level[y * coverage.Width() + x] = 255 - static_cast<int>(c.At(x, y) >> 16);
        for (int y = 0; y < times_; ++y) // the probe rectangle
            for (int x = 0; x < times_; ++x)
                coverage.level[y * coverage.Width() + x] = 0;
        SelectObject(c.dc, old);
        return coverage;
    }

  private:
    HFONT font_ = nullptr;
    TEXTMETRICW metrics_{};
    int times_;
};

// HarfBuzz's shaping of the same units in the same face file and size
// (times the zoom), rendered with FreeType at HarfBuzz's positions (to the
// nearest pixel), the cell's place and baseline times the zoom.
class Reference {
  public:
    Reference(const char* family, int emHeight, const TEXTMETRICW& metrics, int times = 1)
        : times_(times), baseline_(times * (kCellTop + metrics.tmAscent)) {
        emHeight *= times;
        std::string file = gdi_test::MatchedFile(family, FC_WEIGHT_REGULAR, index_);
        FT_Init_FreeType(&library_);
        if (file.empty() || FT_New_Face(library_, file.c_str(), index_, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        FT_Set_Char_Size(face_, 0, emHeight * 64, 72, 72);
        hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
        hb_face_t* face = hb_face_create(blob, index_);
        font_ = hb_font_create(face);
        hb_font_set_scale(font_, emHeight * 64, emHeight * 64);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    ~Reference() {
        hb_font_destroy(font_);
        if (face_)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool Usable() const { return face_ != nullptr; }

    // True when the face does nothing with the units: each keeps its own
    // glyph where it is. The platform then centres a point drawn alone in
    // its own cell, as the reader asks, not where the face would put it.
    bool LeavesAlone(const std::u16string& units) const {
        hb_buffer_t* buffer = Shaped(units);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        bool alone = n == units.size();
        for (unsigned i = 0; alone && i < n; ++i) {
            bool nominal = false;
            for (char16_t unit : units) {
                hb_codepoint_t glyph = 0;
                nominal = nominal || (hb_font_get_nominal_glyph(font_, unit, &glyph) &&
                                      glyph == info[i].codepoint);
            }
            alone = nominal && pos[i].x_offset == 0 && pos[i].y_offset == 0;
        }
        hb_buffer_destroy(buffer);
        return alone;
    }

    // A glyph of the shaped run and its origin, in 1/64 pixel, y down, on
    // whole pixels as drawing puts it.
    struct Placed {
        hb_codepoint_t glyph;
        long x, y;
    };
    using Run = std::vector<Placed>;

    // The units in logical order, the run's left edge at the cell's left.
    Run Shape(const std::u16string& units) const {
        hb_buffer_t* buffer = Shaped(units);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        Run run;
        long pen = times_ * kCellLeft * 64;
        for (unsigned i = 0; i < n; ++i) {
            run.push_back(Placed{info[i].codepoint, WholePixels(pen + pos[i].x_offset),
                                 WholePixels(baseline_ * 64L - pos[i].y_offset)});
            pen += pos[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        return run;
    }

    Coverage Render(const Run& run) const {
        Coverage coverage{times_, {}};
        std::vector<double> clear(static_cast<std::size_t>(coverage.Width() * coverage.Height()),
                                  1.0); // 1 - coverage
        for (const Placed& p : run)
            Render(p.glyph, p.x, p.y, coverage.Width(), coverage.Height(), clear);
        coverage.level.resize(clear.size());
        for (std::size_t i = 0; i < clear.size(); ++i)
            coverage.level[i] = static_cast<int>(std::lround((1.0 - clear[i]) * 255));
        return coverage;
    }

  private:
    static long WholePixels(long v) { return ((v + 32) >> 6) * 64; }

    // HarfBuzz's shaping of the units, in a buffer the caller destroys.
    hb_buffer_t* Shaped(const std::u16string& units) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(units.data()),
                            static_cast<int>(units.size()), 0, static_cast<int>(units.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_, buffer, nullptr, 0);
        return buffer;
    }

    // One glyph with its origin at (x, y), whole pixels in 1/64, y down, on
    // a canvas of width x height pixels.
    void Render(hb_codepoint_t glyph, long x, long y, int width, int height,
                std::vector<double>& clear) const {
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
            face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return;
        FT_GlyphSlot slot = face_->glyph;
        const long wholeX = x / 64, wholeY = y / 64;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const FT_Bitmap& b = slot->bitmap;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col) {
                int px = static_cast<int>(wholeX + slot->bitmap_left + static_cast<int>(col));
                int py = static_cast<int>(wholeY - slot->bitmap_top + static_cast<int>(row));
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                double a = b.buffer[row * b.pitch + col] / 255.0;
                clear[py * width + px] *= 1.0 - a;
            }
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    int index_ = 0;
    int times_;
    int baseline_;
};

std::string Utf8(const std::u16string& units) {
    std::string out;
    platform::AppendUtf8Replacing(units, out);
    return out;
}

// Every cell's units without the one point at `skip`.
std::u16string Without(const Cell& cell, std::size_t skip) {
    std::u16string units(1, cell.letter);
    for (std::size_t k = 0; k < cell.vowels.size(); ++k)
        if (k != skip)
            units += cell.vowels[k];
    return units;
}
Cell WithoutPoint(const Cell& cell, std::size_t skip) {
    Cell fewer{cell.letter, Without(cell, skip).substr(1), cell.pointFirst};
    fewer.pointFirst = fewer.pointFirst && !fewer.vowels.empty();
    return fewer;
}

struct Face {
    const char16_t* name;
    const char* family;
};
const Face kFaces[] = {{u"David CLM", "David CLM"},
                       {u"Frank Ruehl CLM", "Frank Ruehl CLM"},
                       {u"DejaVu Sans", "DejaVu Sans"}};
const int kEmHeights[] = {12, 16, 20};

// Compares each point of the cell with the reference; returns the worst
// deviation in pixels (99 when one side draws nothing).
// alone: the tolerance for a point the face leaves alone, which the
// platform centres in its own cell.
int CompareCell(const Platform& platform, const Reference& reference, const Cell& cell,
                const std::string& label, int alone = kTolerance) {
    const int tolerance =
        reference.LeavesAlone(Without(cell, std::u16string::npos)) ? alone : kTolerance;
    const Coverage all = platform.Draw(cell);
    int worst = 0;
    for (std::size_t k = 0; k < cell.vowels.size(); ++k) {
        Box mine = Difference(all, platform.Draw(WithoutPoint(cell, k)));
        Box theirs =
            Difference(reference.Render(reference.Shape(Without(cell, std::u16string::npos))),
                       reference.Render(reference.Shape(Without(cell, k))));
        int deviation = mine.empty || theirs.empty ? (mine.empty == theirs.empty ? 0 : 99)
                                                   : mine.Deviation(theirs);
        EXPECT_LE(deviation, tolerance)
            << label << " point " << k << ": drawn " << mine << ", HarfBuzz " << theirs;
        worst = std::max(worst, tolerance == kTolerance ? deviation : 0);
    }
    return worst;
}

TEST(MarkShaping, EveryPointOfTheBookLandsWhereTheFacePutsIt) {
    const std::set<Cluster> clusters = PointedLettersOfTheBook();
    ASSERT_GT(clusters.size(), 50u) << "the book's articles could not be read";
    const PresentationForms forms;
    for (const Face& face : kFaces) {
        int worst = 0;
        std::size_t points = 0;
        for (int em : kEmHeights) {
            Platform drawn(face.name, em);
            Reference reference(face.family, em, drawn.Metrics());
            ASSERT_TRUE(reference.Usable()) << face.family;
            for (const Cluster& cluster : clusters) {
                Cell cell = AsTheReaderDrawsIt(cluster, forms);
                points += cell.vowels.size();
                std::string label =
                    std::string(face.family) + " " + std::to_string(em) + " px " + Utf8(cluster);
                worst = std::max(worst, CompareCell(drawn, reference, cell, label));
            }
        }
        std::printf("%s: %zu points in %zu letters at 12, 16 and 20 px, worst %d px\n", face.family,
                    points / 3, clusters.size(), worst);
        RecordProperty(std::string("worst px ") + face.family, worst);
    }
}

// At zoom 2 each point has the ink of the face at twice the size: drawn at
// a surface of twice the pixels, within a pixel of the face at twice the
// em. A point the face leaves alone (holam beside some letters) is centred
// in its own cell at the scaled place of its logical pen: as at zoom 1
// within one logical pixel (two pixels here), and one more for the ink at
// twice the size.
TEST(MarkShaping, AtZoomTwoEveryPointHasTheInkOfTheFaceAtTwiceTheSize) {
    const std::set<Cluster> clusters = PointedLettersOfTheBook();
    ASSERT_GT(clusters.size(), 50u) << "the book's articles could not be read";
    const PresentationForms forms;
    for (const Face& face : kFaces) {
        int worst = 0;
        for (int em : {12, 16}) {
            Platform drawn(face.name, em, 2);
            Reference reference(face.family, em, drawn.Metrics(), 2);
            ASSERT_TRUE(reference.Usable()) << face.family;
            for (const Cluster& cluster : clusters) {
                const std::string label = std::string(face.family) + " " + std::to_string(em) +
                                          " px at zoom 2 " + Utf8(cluster);
                constexpr int kCentredInItsCell = 3;
                worst = std::max(worst,
                                 CompareCell(drawn, reference, AsTheReaderDrawsIt(cluster, forms),
                                             label, kCentredInItsCell));
            }
        }
        std::printf("%s at zoom 2: worst %d px where the face places the points\n", face.family,
                    worst);
    }
}

// The reported fault: in David CLM the sheva and qamats of final kaf hung
// below the baseline beside the tail; the face draws them inside the letter.
TEST(MarkShaping, FinalKafPointsSitInsideTheLetterInDavid) {
    const PresentationForms forms;
    for (int em : kEmHeights) {
        Platform drawn(u"David CLM", em);
        Reference reference("David CLM", em, drawn.Metrics());
        ASSERT_TRUE(reference.Usable());
        const int baseline = kCellTop + drawn.Metrics().tmAscent;
        for (char16_t point : {kSheva, kQamats}) {
            Cell cell = AsTheReaderDrawsIt(Cluster{kFinalKaf, point}, forms);
            ASSERT_TRUE(cell.pointFirst);
            std::string label =
                "David CLM " + std::to_string(em) + " px " + Utf8(Cluster{kFinalKaf, point});
            EXPECT_LE(CompareCell(drawn, reference, cell, label), kTolerance) << label;
            Box mark = Difference(drawn.Draw(cell), drawn.Draw(WithoutPoint(cell, 0)));
            Box letter = Difference(drawn.Draw(WithoutPoint(cell, 0)),
                                    Coverage{1, std::vector<int>(kCanvasWidth * kCanvasHeight, 0)});
            ASSERT_FALSE(mark.empty) << label;
            EXPECT_LE(mark.bottom, baseline) << label << ": the point hangs below the baseline";
            EXPECT_GE(mark.left, letter.left) << label;
            EXPECT_LE(mark.right, letter.right) << label;
        }
    }
}

} // namespace
