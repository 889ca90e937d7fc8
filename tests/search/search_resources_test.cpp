// The Search dialog's resources as the program carries them: dialog 115
// with its three controls, and bitmap 119, the keyboard picture whose grid
// the dialog's hit test relies on.
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned BitmapType = 2;
constexpr unsigned DialogType = 5;
constexpr unsigned SearchDialog = 115;
constexpr unsigned KeyboardBitmap = 119;

// Styles of the template, by their documented values.
constexpr DWORD Popup = 0x80000000;
// This value contains the bit of Border (0x00800000), so a dialog style that passes the Caption
// test has that bit set as well.
constexpr DWORD Caption = 0x00C00000;
constexpr DWORD SystemMenu = 0x00080000;
constexpr DWORD Child = 0x40000000;
constexpr DWORD Visible = 0x10000000;
constexpr DWORD Border = 0x00800000;
constexpr DWORD Group = 0x00020000;
constexpr DWORD TabStop = 0x00010000;
// With this bit set, the template stores a point size and a face name after the title. The dialog
// test reads both, so its later offsets depend on the bit.
constexpr DWORD SetFont = 0x0040;
constexpr DWORD Centred = 0x0800;
// Same number as Popup, but a different field: this one is tested against the extended style,
// Popup against the ordinary style.
constexpr DWORD CaptionOkButton = 0x80000000;
constexpr DWORD StaticCentre = 0x0001;
constexpr DWORD StaticNoPrefix = 0x0080;
constexpr DWORD StaticBitmap = 0x000E;
// The low five bits of a static control hold one kind number, not separate flags. They are masked
// out and compared for equality: 0x000E would also pass a plain test for bits such as 0x0002.
constexpr DWORD StaticKindMask = 0x001F;
constexpr DWORD EditRight = 0x0002;
constexpr DWORD EditMultiLine = 0x0004;
// Equal to StaticNoPrefix (0x0080); the control's class decides which meaning applies.
constexpr DWORD EditAutoScroll = 0x0080;
constexpr WORD EditClass = 0x0081;
constexpr WORD StaticClass = 0x0082;

// Finds a resource by numeric type and id in the running program itself (the null module). The
// pointer refers to the loaded resource, so callers only read it and never free it; they assert
// that it is not null before use.
const BYTE* Resource(unsigned type, unsigned id, DWORD* size) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    *size = SizeofResource(nullptr, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
}

// A little-endian reader over a template.
struct Reader {
    const BYTE* p;
    DWORD Dword() {
        // The top byte is widened before its shift, because a BYTE promotes to int and a value of
        // 0x80 or more shifted by 24 would reach the sign bit.
        const DWORD v = p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD{p[3]} << 24);
        p += 4;
        return v;
    }
    WORD Word() {
        const WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    // Consumes the terminating zero too, so the cursor ends on the next field. An empty string
    // still takes one word.
    std::u16string Text() {
        std::u16string s;
        for (WORD u = Word(); u != 0; u = Word()) {
            s.push_back(static_cast<char16_t>(u));
        }
        return s;
    }
    // Alignment counts from the start of the template, not from the memory address. The header
    // here ends at offset 54 (18 bytes of fixed fields, 4 for menu and class, 16 for the title, 2
    // for the size, 14 for the face), so the first item begins at 56.
    void AlignToDword(const BYTE* start) {
        while ((p - start) % 4 != 0) {
            ++p;
        }
    }
};

// One control of the template. Either text or ordinal is filled; the other keeps its empty value
// from the zero initialisation.
struct Item {
    DWORD style;
    WORD x, y, cx, cy, id, kind;
    std::u16string text;
    WORD ordinal; // the title as an ordinal, 0 when it is a text
};

// Walks the template front to back with one cursor. Each read moves it, so a field without
// interest must still be read, and reordering two reads shifts the meaning of everything after
// them.
TEST(SearchResources, Dialog115HasItsCaptionFontAndThreeControls) {
    DWORD size = 0;
    const BYTE* start = Resource(DialogType, SearchDialog, &size);
    ASSERT_NE(start, nullptr);
    Reader r{start};
    const DWORD style = r.Dword();
    const DWORD exStyle = r.Dword();
    const WORD count = r.Word();
    EXPECT_EQ(style & (Popup | Caption | SystemMenu | Centred | SetFont),
              Popup | Caption | SystemMenu | Centred | SetFont);
    EXPECT_EQ(exStyle & CaptionOkButton, CaptionOkButton);
    // Fatal on mismatch, since the checks below index items 0 to 2.
    ASSERT_EQ(count, 3);
    // Each declarator is a full expression, so the four reads run from left to right. As arguments
    // of one function call they would have no fixed order.
    const WORD x = r.Word(), y = r.Word(), cx = r.Word(), cy = r.Word();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cx, 126);
    EXPECT_EQ(cy, 131);
    EXPECT_EQ(r.Word(), 0); // no menu
    EXPECT_EQ(r.Word(), 0); // the standard dialog class
    EXPECT_EQ(r.Text(), u"Lumavel");
    EXPECT_EQ(r.Word(), 8);
    EXPECT_EQ(r.Text(), u"System");

    std::vector<Item> items;
    for (int i = 0; i < count; ++i) {
        r.AlignToDword(start);
        Item item = {};
        item.style = r.Dword();
        r.Dword(); // extended style
        item.x = r.Word();
        item.y = r.Word();
        item.cx = r.Word();
        item.cy = r.Word();
        item.id = r.Word();
        // The marker 0xFFFF says that the class follows as an ordinal instead of a name.
        EXPECT_EQ(r.Word(), 0xFFFF);
        item.kind = r.Word();
        // Peeks at the next word without moving. 0xFFFF means the title is an ordinal, as for the
        // picture; anything else is already the first character of the text, or its terminator,
        // and must stay for Text.
        if (r.p[0] == 0xFF && r.p[1] == 0xFF) {
            r.Word();
            item.ordinal = r.Word();
        } else {
            item.text = r.Text();
        }
        EXPECT_EQ(r.Word(), 0); // no creation data
        EXPECT_EQ(item.style & (Child | Visible), Child | Visible);
        items.push_back(item);
    }
    // Less than or equal, so padding after the last item is accepted.
    EXPECT_LE(static_cast<DWORD>(r.p - start), size);

    const Item& label = items[0];
    EXPECT_EQ(label.kind, StaticClass);
    // The 16-bit form of -1, the usual id of a static control that the program does not address.
    EXPECT_EQ(label.id, 0xFFFF);
    EXPECT_EQ(label.text, u"Search");
    EXPECT_EQ(label.style & StaticKindMask, StaticCentre);
    EXPECT_EQ(label.style & (StaticNoPrefix | Group), StaticNoPrefix | Group);
    EXPECT_EQ((std::vector<WORD>{label.x, label.y, label.cx, label.cy}),
              (std::vector<WORD>{7, 7, 112, 8}));

    const Item& edit = items[1];
    EXPECT_EQ(edit.kind, EditClass);
    EXPECT_EQ(edit.id, 1013);
    EXPECT_EQ(edit.text, u"");
    EXPECT_EQ(edit.style & (Border | TabStop | EditRight | EditAutoScroll),
              Border | TabStop | EditRight | EditAutoScroll);
    EXPECT_EQ(edit.style & EditMultiLine, 0u);
    EXPECT_EQ((std::vector<WORD>{edit.x, edit.y, edit.cx, edit.cy}),
              (std::vector<WORD>{7, 21, 112, 43}));

    const Item& picture = items[2];
    EXPECT_EQ(picture.kind, StaticClass);
    EXPECT_EQ(picture.id, 0xFFFF);
    EXPECT_EQ(picture.ordinal, KeyboardBitmap);
    EXPECT_EQ(picture.style & StaticKindMask, StaticBitmap);
    EXPECT_EQ(picture.x, 7);
    EXPECT_EQ(picture.y, 71);
}

// The keyboard picture, read from its one-bit rows.
class KeyboardPicture : public ::testing::Test {
  protected:
    // Nine cells of 17 pixels plus the closing grid line: 9 * 17 + 1 = 154.
    static constexpr int Width = 154;
    // The grid takes 3 * 25 + 1 = 76 rows, which leaves 19 below it for the space bar.
    static constexpr int Height = 95;
    static constexpr int CellWidth = 17;
    static constexpr int CellHeight = 25;
    static constexpr int Columns = 9;
    static constexpr int Rows = 3;
    static constexpr int Stride = 20; // 154 bits padded to four bytes

    void SetUp() override {
        DWORD size = 0;
        info = Resource(BitmapType, KeyboardBitmap, &size);
        ASSERT_NE(info, nullptr);
        // A 40-byte header, two palette entries of four bytes and 20 * 95 = 1900 bytes of pixels:
        // 1948 in all. The exact size keeps every row that Black computes inside the resource.
        ASSERT_EQ(size, 40u + 8u + static_cast<DWORD>(Stride * Height));
    }
    // Palette index 0 is black.
    bool Black(int x, int y) const {
        // Rows are stored bottom up, so y = 0 is the last one, at 48 + 94 * 20 = 1928.
        const BYTE* row = info + 40 + 8 + (Height - 1 - y) * Stride;
        // The leftmost pixel is the highest bit of its byte: x = 34 is in byte 4 under mask 0x20.
        return (row[x / 8] & (0x80 >> (x % 8))) == 0;
    }
    // The inside of a key cell (within its grid lines) as a string of ink.
    std::string Cell(int row, int col) const {
        std::string s;
        // Starting at 1 and stopping before the next line leaves out the grid, giving 24 rows of
        // 16 pixels, or 384 characters. Two cells give equal strings only when their pictures are
        // identical.
        for (int y = row * CellHeight + 1; y < (row + 1) * CellHeight; ++y) {
            for (int x = col * CellWidth + 1; x < (col + 1) * CellWidth; ++x) {
                s.push_back(Black(x, y) ? '#' : '.');
            }
        }
        return s;
    }
    const BYTE* info = nullptr;
};

TEST_F(KeyboardPicture, IsOneBitBlackOnWhite) {
    auto le = [&](int at, int bytes) {
        unsigned v = 0;
        // Goes from the highest byte down, so the byte at the lowest address ends up least
        // significant.
        for (int i = bytes - 1; i >= 0; --i) {
            v = (v << 8) | info[at + i];
        }
        return v;
    };
    EXPECT_EQ(le(4, 4), static_cast<unsigned>(Width));
    // A positive height is what marks the rows as bottom up, the order Black assumes.
    EXPECT_EQ(le(8, 4), static_cast<unsigned>(Height));
    EXPECT_EQ(le(14, 2), 1u);
    EXPECT_EQ(le(40, 4) & 0xFFFFFF, 0u);        // colour 0 black
    EXPECT_EQ(le(44, 4) & 0xFFFFFF, 0xFFFFFFu); // colour 1 white
}

TEST_F(KeyboardPicture, GridLinesBoundSeventeenByTwentyFiveKeys) {
    // Inclusive, because nine columns have ten lines, at x = 0, 17 and so on to 153, the last
    // pixel of the width.
    for (int col = 0; col <= Columns; ++col) {
        for (int y = 0; y <= Rows * CellHeight; ++y) {
            ASSERT_TRUE(Black(col * CellWidth, y)) << col << "," << y;
        }
    }
    for (int row = 0; row <= Rows; ++row) {
        for (int x = 0; x < Width; ++x) {
            ASSERT_TRUE(Black(x, row * CellHeight)) << x << "," << row;
        }
    }
}

TEST_F(KeyboardPicture, EveryKeyShowsALetterOfItsOwnClearOfTheGrid) {
    std::set<std::string> letters;
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Columns; ++col) {
            const std::string cell = Cell(row, col);
            int ink = 0;
            for (char c : cell) {
                ink += c == '#' ? 1 : 0;
            }
            // Yod, the smallest letter, has 18 pixels.
            EXPECT_GE(ink, 16) << "row " << row << " column " << col;
            // The set merges identical cells, so the final size reaches 27 only if no two keys
            // look the same.
            letters.insert(cell);
            // A white pixel between the letter and each grid line.
            for (int y = row * CellHeight + 1; y < (row + 1) * CellHeight; ++y) {
                // For column 0 these two checks look at x = 1 and x = 16, just inside the lines at
                // 0 and 17.
                EXPECT_FALSE(Black(col * CellWidth + 1, y));
                EXPECT_FALSE(Black((col + 1) * CellWidth - 1, y));
            }
            for (int x = col * CellWidth + 1; x < (col + 1) * CellWidth; ++x) {
                EXPECT_FALSE(Black(x, row * CellHeight + 1));
                EXPECT_FALSE(Black(x, (row + 1) * CellHeight - 1));
            }
        }
    }
    EXPECT_EQ(letters.size(), static_cast<std::size_t>(Rows * Columns));
}

TEST_F(KeyboardPicture, TheSpaceBarIsAClosedRoundedBarBelowTheGrid) {
    // Both ends are inclusive: 86 by 16 pixels, with 34 free pixels on either side, and the bottom
    // edge on the last row of the picture.
    constexpr int Left = 34, Top = 79, Right = 119, Bottom = 94;
    for (int y = Rows * CellHeight + 1; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const bool inside = x >= Left && x <= Right && y >= Top && y <= Bottom;
            if (!inside) {
                ASSERT_FALSE(Black(x, y)) << x << "," << y;
            }
        }
    }
    // The three pixels next to each corner are left out, since the rounding bends the outline
    // there; the straight top and bottom edges run from x = 37 to 116.
    for (int x = Left + 3; x <= Right - 3; ++x) {
        EXPECT_TRUE(Black(x, Top)) << x;
        EXPECT_TRUE(Black(x, Bottom)) << x;
    }
    for (int y = Top + 3; y <= Bottom - 3; ++y) {
        EXPECT_TRUE(Black(Left, y)) << y;
        EXPECT_TRUE(Black(Right, y)) << y;
    }
    // Rounded: the very corners stay white.
    EXPECT_FALSE(Black(Left, Top));
    EXPECT_FALSE(Black(Right, Bottom));
    // Nothing inside the bar.
    EXPECT_FALSE(Black((Left + Right) / 2, (Top + Bottom) / 2));
}

} // namespace
