// Running out of memory in the middle of a layout or a paint: every
// allocation of the operation is made to fail in turn. The failure is
// reported once, the view stays usable (or, when it is the program's view
// that the report released, it is freed only after the operation ended), and
// nothing is read or written after it is freed (the sanitizers check).
#include "platform/user/user.h"
#include "settings/settings.h"
#include "tests/text/view_fixture.h"

namespace {

int reports = 0;

int Answer(HWND, LPCWSTR, LPCWSTR, UINT) {
    ++reports;
    return IDOK;
}

class MemoryTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        SetExhaustionHook(SaveSettingsAndQuit); // the program's own
        platform::SetMessageBoxResponder(Answer);
        reports = 0;
    }
    void TearDown() override {
        platform::FailAllocation(0, false);
        platform::SetMessageBoxResponder(nullptr);
        SetExhaustionHook(nullptr);
        appState.view = nullptr;
        appState.settingsStage = SettingsNotLoaded;
        appState.heapExhausted = FALSE;
        if (view != nullptr) {
            ViewTest::TearDown();
        } else {
            DeleteDC(dc);
            platform::DestroySurface(surface);
        }
    }
    // A fresh view; the tests set view to none once the report released it.
    void Rearm(bool programView) {
        platform::FailAllocation(0, false);
        appState.settingsStage = SettingsNotLoaded;
        appState.heapExhausted = FALSE;
        appState.view = nullptr;
        if (view != nullptr) {
            Close();
        } else {
            DeleteDC(dc);
            platform::DestroySurface(surface);
        }
        Open(240, 320, 0);
        appState.view = programView ? view : nullptr;
        LocalFree(appState.conversion.units);
        appState.conversion = {};
        reports = 0;
    }

    std::vector<Record> records = [] {
        std::vector<Record> r = {{TitleStyle, 0, "abc"}, {0x01, 1 << 6 | 4, "ab cd ef gh"}};
        for (int k = 0; k < 130; ++k) {
            r.push_back(Record{BYTE(k % 3 == 0 ? 0x91 : 0x11), 8, "ab\x15 cd-ef"});
        }
        r.push_back(Record{0x07, 200, ""});
        return r;
    }();
};

// How many allocations an operation makes when none fails.
template <typename Operation> unsigned long CountAllocations(Operation operation) {
    platform::FailAllocation(0, false);
    operation();
    return platform::AllocationCount();
}

TEST_F(MemoryTest, EveryLayoutAllocationMayFail) {
    for (bool programView : {false, true}) {
        Rearm(programView);
        BYTE* first = MakeArticle(records);
        const unsigned long total = CountAllocations([&] { LayoutArticle(view, first, 1); });
        ASSERT_GT(total, 100u);
        for (unsigned long n = 1; n <= total; ++n) {
            SCOPED_TRACE(testing::Message()
                         << "allocation " << n << " program view " << programView);
            Rearm(programView);
            view->topRow = 0;
            BYTE* t = MakeArticle(records);
            platform::FailAllocation(n, false);
            const int result = LayoutArticle(view, t, 1);
            platform::FailAllocation(0, false);
            EXPECT_EQ(reports, 1);
            EXPECT_TRUE(result == LayoutDone || result == LayoutNoMemory) << result;
            if (programView) {
                // Released with the settings once the layout was over.
                EXPECT_EQ(appState.view, nullptr);
                if (result != LayoutDone) {
                    HeapFree(GetProcessHeap(), 0, t);
                }
                view = nullptr;
                continue;
            }
            if (result == LayoutNoMemory) {
                HeapFree(GetProcessHeap(), 0, t);
                // The table ends where the layout stopped.
                ASSERT_NE(view->lines, nullptr);
                int i = 0;
                while (view->lines[i].style != 0) {
                    ASSERT_LT(i, view->lineCapacity);
                    ++i;
                }
            }
            // The view lays out and paints again.
            EXPECT_EQ(Layout(records), LayoutDone);
            EXPECT_EQ(PaintTextView(view, 1), 0);
        }
    }
}

TEST_F(MemoryTest, EveryPaintAllocationMayFail) {
    for (bool programView : {false, true}) {
        for (int asciiBase : {UnicodeAsciiBase, CodePageAsciiBase}) {
            Rearm(programView);
            auto prepare = [&] {
                view->font.asciiBase = UnicodeAsciiBase;
                ASSERT_EQ(Layout(records), LayoutDone);
                ReleaseViewFonts(view); // the paint makes its fonts anew
                view->font.asciiBase = asciiBase;
                LocalFree(appState.conversion.units);
                appState.conversion = {};
                view->highlightStart = 8;
                view->highlightEnd = 40;
            };
            prepare();
            const unsigned long total = CountAllocations([&] { PaintTextView(view, 1); });
            ASSERT_GT(total, 0u);
            for (unsigned long n = 1; n <= total; ++n) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << " base " << asciiBase);
                Rearm(programView);
                prepare();
                platform::FailAllocation(n, false);
                const int result = PaintTextView(view, 1);
                platform::FailAllocation(0, false);
                EXPECT_EQ(reports, 1);
                EXPECT_EQ(result, 0);
                if (programView) {
                    EXPECT_EQ(appState.view, nullptr);
                    view = nullptr;
                } else {
                    EXPECT_EQ(PaintTextView(view, 1), 0);
                }
            }
        }
    }
}

TEST_F(MemoryTest, AFontEntryThatCannotBeMadeFallsBackToAnExistingFont) {
    HFONT original = static_cast<HFONT>(SelectStyleFont(view, 0x04));
    HFONT large = view->fonts->font;
    platform::FailAllocation(1, false);
    HFONT displaced = SelectStyleFont(view, 0x01);
    platform::FailAllocation(0, false);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(displaced, large);
    EXPECT_EQ(view->fonts->key, 0x04); // no entry was added
    EXPECT_EQ(view->widths, view->fonts->widths);
    EXPECT_EQ(SelectObject(dc, original), large);

    // With no font at all the system font is selected.
    ReleaseViewFonts(view);
    platform::FailAllocation(1, false);
    displaced = SelectStyleFont(view, 0x01);
    platform::FailAllocation(0, false);
    EXPECT_EQ(displaced, original);
    EXPECT_EQ(SelectObject(dc, original), GetStockObject(SYSTEM_FONT));
}

} // namespace
