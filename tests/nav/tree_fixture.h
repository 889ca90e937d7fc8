// A section tree on the built-in test face, drawing into a memory surface,
// with the program's own glyph bitmaps, and entry lists written as records.
// Titles are written in reading order and stored reversed, as the book's
// titles are. In the content code the ASCII letters a..z are Hebrew letters
// (codes 97..122).
//
// Test face at height 12: letters 6 px, space 4 px, points 0 px, text
// height 12.
#pragma once

#include "content/content.h"
#include "nav/nav.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tree_test {

using Bytes = std::vector<BYTE>;

struct Item {
    WORD id;
    BYTE flags;
    BYTE level;
    std::string title; // in reading order
};

inline Bytes EntryList(const std::vector<Item>& items) {
    Bytes b;
    for (const Item& item : items) {
        b.push_back(static_cast<BYTE>(item.id & 0xFF));
        b.push_back(static_cast<BYTE>(item.id >> 8));
        b.push_back(item.flags);
        b.push_back(item.level);
        b.insert(b.end(), item.title.rbegin(), item.title.rend());
        b.push_back(0);
    }
    b.insert(b.end(), EndRecordSize, 0);
    return b;
}

inline BYTE* HeapList(const Bytes& bytes) {
    auto* list = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes.size()));
    std::memcpy(list, bytes.data(), bytes.size());
    return list;
}

inline int AnswerOk(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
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

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Blue = 0x0000FF;

class TreeTest : public ::testing::Test {
  protected:
    static constexpr int SurfaceWidth = 300;
    static constexpr int SurfaceHeight = 360;

    void SetUp() override {
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        appState.font.asciiBase = UnicodeAsciiBase;
        platform::FailAllocation(0, false);
        platform::SetMessageBoxResponder(AnswerOk);
        surface = platform::CreateSurface(SurfaceWidth, SurfaceHeight);
        RECT clip = {0, 0, SurfaceWidth, SurfaceHeight};
        dc = platform::CreateSurfaceDC(surface, 0, 0, &clip);
    }
    void TearDown() override {
        platform::FailAllocation(0, false);
        DestroySectionTree(tree);
        tree = nullptr;
        DeleteDC(dc);
        platform::DestroySurface(surface);
        LocalFree(appState.conversion.units);
        appState.conversion = {};
        platform::SetMessageBoxResponder(nullptr);
    }

    // A tree of width x height at (left, top), laid out from the items.
    void Open(int width, int height, const std::vector<Item>& items, LONG size = 12, int left = 0,
              int top = 0) {
        DestroySectionTree(tree);
        FontSpec spec;
        UseTestFace(&spec, size);
        RECT area = {left, top, left + width, top + height};
        tree = CreateSectionTree(dc, &area, &spec, TreeDialogCapacity);
        ASSERT_NE(tree, nullptr);
        LayoutSectionTree(tree, HeapList(EntryList(items)));
    }

    const TreeRow& Row(int i) const { return tree->rows[i]; }
    // The codes of a row in reading order.
    std::string Text(int i) const {
        const char* start = reinterpret_cast<const char*>(tree->entries) + Row(i).textOffset;
        std::string stored(start, Row(i).textLength);
        return std::string(stored.rbegin(), stored.rend());
    }
    int Indent(int i) const { return tree->left + tree->width - Row(i).x - Row(i).width; }
    // One letter per row: S shown, h hidden.
    std::string ShownRows() const {
        std::string s;
        for (int i = 0; i < tree->rowCount; ++i) {
            s += (Row(i).flags & EntryShown) ? 'S' : 'h';
        }
        return s;
    }
    int CountShown() const {
        int n = 0;
        for (int i = 0; i < tree->rowCount; ++i) {
            n += (Row(i).flags & EntryShown) ? 1 : 0;
        }
        return n;
    }

    std::uint32_t Pixel(int x, int y) const {
        return platform::SurfacePixels(surface)[y * platform::SurfaceWidth(surface) + x];
    }
    int InkInBox(int x0, int y0, int x1, int y1, std::uint32_t colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += Pixel(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }
    void Smear(std::uint32_t colour) {
        std::uint32_t* pixels = platform::SurfacePixels(surface);
        for (int i = 0; i < SurfaceWidth * SurfaceHeight; ++i) {
            pixels[i] = colour;
        }
    }

    platform::Surface* surface = nullptr;
    HDC dc = nullptr;
    SectionTree* tree = nullptr;
};

} // namespace tree_test
