// A text view on the built-in test face, drawing into a memory surface, and
// article texts written as records. In the content code the ASCII letters
// a..z are Hebrew letters (codes 97..122), so "ab cd" is two words.
//
// Test face at height 12: letters 6 px, space 4 px, points 0 px,
// tmHeight 12, tmMaxCharWidth 12.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct Record {
    BYTE style;
    BYTE indent;
    std::string text;
};

// A plain-heap article text, as the content loader hands it out.
inline BYTE* MakeArticle(const std::vector<Record>& records) {
    std::vector<BYTE> bytes;
    for (const Record& r : records) {
        bytes.push_back(r.style);
        bytes.push_back(r.indent);
        bytes.insert(bytes.end(), r.text.begin(), r.text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    auto* t = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size()));
    std::memcpy(t, bytes.data(), bytes.size());
    return t;
}

inline void UseTestFace(FontSpec* spec, LONG size) {
    *spec = {};
    const WCHAR* name = LUMAVEL_TEST_FACE;
    for (int i = 0; name[i] != 0 && i < 31; ++i) {
        spec->faceName[i] = name[i];
    }
    spec->size = size;
    spec->asciiBase = UnicodeAsciiBase;
}

class ViewTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t WhitePixel = 0xFFFFFF;
    static constexpr std::uint32_t BlackPixel = 0x000000;

    void SetUp() override { Open(240, 320, 0); }
    void TearDown() override { Close(); }

    void Open(int width, int height, LONG size, int left = 0, int top = 0) {
        surface = platform::CreateSurface(left + width + 40, top + height + 40);
        RECT clip = {0, 0, left + width + 40, top + height + 40};
        dc = platform::CreateSurfaceDC(surface, 0, 0, &clip);
        FontSpec spec;
        UseTestFace(&spec, size);
        RECT r = {left, top, left + width, top + height};
        view = CreateTextView(dc, &r, &spec, 100);
        ASSERT_NE(view, nullptr);
    }
    void Close() {
        DestroyTextView(view, 1);
        view = nullptr;
        DeleteDC(dc);
        platform::DestroySurface(surface);
    }
    void Reopen(int width, int height, LONG size = 0, int left = 0, int top = 0) {
        Close();
        Open(width, height, size, left, top);
    }

    // Lays out a new article; the view adopts it when the layout succeeds.
    int Layout(const std::vector<Record>& records) {
        BYTE* t = MakeArticle(records);
        const int result = LayoutArticle(view, t, 1);
        if (result != LayoutDone) {
            HeapFree(GetProcessHeap(), 0, t);
        }
        return result;
    }

    const LineEntry& Line(int i) const { return view->lines[i]; }
    // The codes a line's body shows, as a string.
    std::string Body(int i) const {
        return std::string(reinterpret_cast<const char*>(view->text) + Line(i).offset,
                           Line(i).count);
    }
    std::uint32_t Pixel(int x, int y) const {
        return platform::SurfacePixels(surface)[y * platform::SurfaceWidth(surface) + x];
    }
    std::vector<std::uint32_t> Pixels() const {
        const std::uint32_t* p = platform::SurfacePixels(surface);
        return {p, p + platform::SurfaceWidth(surface) * platform::SurfaceHeight(surface)};
    }
    // Pixels of the row y from x0 up to x1 that are not white.
    int InkInRow(int y, int x0, int x1) const {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            n += Pixel(x, y) != WhitePixel ? 1 : 0;
        }
        return n;
    }
    int InkInBox(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            n += InkInRow(y, x0, x1);
        }
        return n;
    }

    platform::Surface* surface = nullptr;
    HDC dc = nullptr;
    TextView* view = nullptr;
};
