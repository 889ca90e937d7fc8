// What leaves the drawing layer: the trace of text drawn on the screen and
// PNG files of surfaces.
#include "platform/gdi/gdi.h"
#include "tests/gdi/canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using gdi_test::TestFont;

// The process id in the name keeps test processes running at the same time from writing over each
// other's files.
std::string TempPath(const char* name) {
    return ::testing::TempDir() + "lumavel_gdi_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened gives an empty vector, so callers check the size before indexing. A
// final newline adds no empty entry.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Draws through a window, a memory and a screen context, then compares the whole trace. Four lines
// are due: two from the visible window, one from the screen and the one passed to TraceLine. The
// measuring call, the hidden window and the memory bitmap must leave none.
TEST(Trace, OneLinePerTextDrawnOnTheScreenInScreenCoordinates) {
    std::string path = TempPath("trace.jsonl");
    ASSERT_TRUE(platform::OpenTrace(path.c_str()));
    EXPECT_TRUE(platform::TraceEnabled());
    HFONT font = TestFont(12);

    // A window's client area at (10, 26) of its surface; the surface at
    // (0, 0) of the screen, then moved off it.
    platform::Surface* window = platform::CreateSurface(240, 294);
    platform::PlaceSurfaceOnScreen(window, 0, 26, true);
    RECT client{10, 20, 200, 200};
    HDC dc = platform::CreateSurfaceDC(window, 10, 20, &client);
    SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkColor(dc, RGB(255, 255, 0));
    RECT cell{5, 6, 11, 18};
    // 0x825 is DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX.
    DrawTextW(dc, u"\x05D0\x05B8", 2, &cell, 0x825);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 1, 2, 0, nullptr, u"a\"b\\c\n", 6, nullptr);
    RECT calc = cell;
    DrawTextW(dc, u"x", 1, &calc, DT_CALCRECT); // measuring draws nothing
    platform::PlaceSurfaceOnScreen(window, 0, 0, false);
    DrawTextW(dc, u"hidden", 6, &cell, 0x825);
    // Memory bitmaps are not the screen either.
    HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, font);
    DrawTextW(memory, u"memory", 6, &cell, 0x825);
    // The screen surface itself.
    HDC screen = platform::CreateSurfaceDC(platform::ScreenSurface(), 0, 0, nullptr);
    SelectObject(screen, font);
    ExtTextOutW(screen, 3, 4, ETO_OPAQUE, &cell, u"s", 1, nullptr);
    platform::TraceLine("{\"ev\":\"snap\",\"file\":\"a.png\"}");
    // Closed before the file is read back, so the comparison sees everything written.
    platform::CloseTrace();
    EXPECT_FALSE(platform::TraceEnabled());

    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 4u);
    // Surface position, context origin and cell add up: x is 0 + 10 + 5 = 15, y is 26 + 20 + 6 =
    // 52. The text is the UTF-8 of the two units drawn.
    EXPECT_EQ(lines[0],
              "{\"ev\":\"text\",\"s\":\"\xD7\x90\xD6\xB8\",\"x\":15,\"y\":52,\"w\":6,\"h\":12,"
              "\"fg\":\"#0000FF\",\"bg\":\"#FFFF00\",\"opaque\":true}");
    // Quote, backslash and newline must be escaped to keep the record on one line of valid JSON.
    // The background colour is reported even in transparent mode; only "opaque" changes.
    EXPECT_EQ(lines[1],
              "{\"ev\":\"text\",\"s\":\"a\\\"b\\\\c\\u000A\",\"x\":11,\"y\":48,\"w\":30,\"h\":12,"
              "\"fg\":\"#0000FF\",\"bg\":\"#FFFF00\",\"opaque\":false}");
    // With ETO_OPAQUE the traced box is the filled rectangle, from (5, 6), not the text origin (3,
    // 4). The colours are the defaults of a context whose colours were not set.
    EXPECT_EQ(lines[2], "{\"ev\":\"text\",\"s\":\"s\",\"x\":5,\"y\":6,\"w\":6,\"h\":12,"
                        "\"fg\":\"#000000\",\"bg\":\"#FFFFFF\",\"opaque\":true}");
    EXPECT_EQ(lines[3], "{\"ev\":\"snap\",\"file\":\"a.png\"}");

    // The contexts go first, so the font is no longer selected anywhere when it is deleted.
    DeleteDC(screen);
    DeleteDC(memory);
    DeleteDC(dc);
    DeleteObject(font);
    platform::DestroySurface(window);
    std::remove(path.c_str());
}

TEST(Trace, UnopenableFileIsRefused) {
    EXPECT_FALSE(platform::OpenTrace("/nonexistent-dir/trace.jsonl"));
    EXPECT_FALSE(platform::TraceEnabled());
}

TEST(Png, WrittenFramebufferReadsBackWithTheDrawnPixels) {
    platform::Surface* screen = platform::ScreenSurface();
    HDC dc = platform::CreateSurfaceDC(screen, 0, 0, nullptr);
    RECT all{0, 0, 240, 320};
    // The screen surface is shared with the other tests, so it is painted over in full first.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    RECT box{10, 20, 30, 25};
    FillRect(dc, &box, red);
    HFONT font = TestFont(12);
    SelectObject(dc, font);
    RECT text{100, 100, 140, 120};
    DrawTextW(dc, u"\x05E9\x05DC\x05D5\x05DD", 4, &text, 0x825);

    std::string path = TempPath("frame.png");
    ASSERT_TRUE(platform::WritePng(screen, path.c_str()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set before PNG_IMAGE_SIZE, which computes the buffer size from it: three bytes a pixel, no
    // alpha.
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 240u);
    ASSERT_EQ(image.height, 320u);
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const std::uint32_t* frame =
        platform::SurfacePixels(static_cast<const platform::Surface*>(screen));
    // Mismatches are counted so that a bad file gives one failure, not up to 76800.
    int differing = 0;
    for (int i = 0; i < 240 * 320; ++i) {
        std::uint32_t p =
            (std::uint32_t(pixels[i * 3]) << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2];
        differing += p != frame[i];
    }
    EXPECT_EQ(differing, 0);
    // Column 15, row 22 lies inside the red box. Unequal red and blue values (200 and 20) expose
    // swapped channels, since COLORREF keeps red in its low byte and the frame in its third.
    EXPECT_EQ(pixels[(22 * 240 + 15) * 3], 200);
    EXPECT_EQ(pixels[(22 * 240 + 15) * 3 + 2], 20);
    EXPECT_EQ(frame[104 * 240 + 109], 0u); // the first letter's ink

    EXPECT_FALSE(platform::WritePng(screen, "/nonexistent-dir/frame.png"));
    // Selecting a stock font releases the test's own font for deletion while the context still
    // exists.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(red);
    DeleteDC(dc);
    std::remove(path.c_str());
}

} // namespace
