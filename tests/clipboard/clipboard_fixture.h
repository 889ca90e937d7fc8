// Articles written as records, the program state the export reads, and the
// clipboard read back. In the content code the ASCII letters a..z are the
// Hebrew letters alef..shin (codes 97..122), "{" is tav (123), codes 21..31
// the points (21 sheva, 25 hiriq, 28 patah, 29 qamats, 31 holam) and codes
// 65..88 the letters with dagesh or dots ("E" is bet with dagesh).
#pragma once

#include "clipboard/clipboard.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cliptest {

struct Record {
    BYTE style;
    BYTE indent;
    std::string text;
};

constexpr BYTE Rtl = StyleRtl | AlignRight;
constexpr BYTE Rule = 0x07;

// The article's bytes, its end byte and one spare byte, as the content
// loader hands them out.
inline std::vector<BYTE> ArticleBytes(const std::vector<Record>& records) {
    std::vector<BYTE> bytes;
    for (const Record& r : records) {
        bytes.push_back(r.style);
        bytes.push_back(r.indent);
        bytes.insert(bytes.end(), r.text.begin(), r.text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

struct Shown {
    std::u16string text;
    bool hasCaption;
    UINT type;
};

inline std::vector<Shown>& ShownMessages() {
    static std::vector<Shown> shown;
    return shown;
}

inline int RecordMessage(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    ShownMessages().push_back({text ? text : u"", caption != nullptr, type});
    return IDOK;
}

inline UINT RichTextFormat() {
    return RegisterClipboardFormatW(u"Rich Text Format");
}

// The clipboard's data of a format up to its zero (as bytes); empty when
// there is none. present tells the two apart.
inline std::string ClipboardData(UINT format, bool* present = nullptr) {
    std::string bytes;
    EXPECT_TRUE(OpenClipboard(nullptr));
    const auto* data = static_cast<const char*>(GetClipboardData(format));
    if (present) {
        *present = data != nullptr;
    }
    if (data && format == CF_UNICODETEXT) {
        const auto* units = reinterpret_cast<const char16_t*>(data);
        std::size_t n = 0;
        while (units[n] != 0) {
            ++n;
        }
        bytes.assign(data, n * 2);
    } else if (data) {
        bytes.assign(data);
    }
    CloseClipboard();
    return bytes;
}

inline std::u16string Units(const std::string& bytes) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// Places data of a format on the clipboard as another program would.
inline void PlaceOnClipboard(UINT format, const void* data, std::size_t size) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    void* block = LocalAlloc(LMEM_FIXED, size);
    std::memcpy(block, data, size);
    SetClipboardData(format, block);
    CloseClipboard();
}

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        appState = {};
        appState.font.asciiBase = UnicodeAsciiBase;
        platform::ResetClipboard();
        ShownMessages().clear();
        platform::SetMessageBoxResponder(RecordMessage);
    }
    void TearDown() override {
        platform::FailAllocation(0, false);
        platform::SetMessageBoxResponder(nullptr);
        platform::ResetClipboard();
        LocalFree(appState.conversion.units);
        appState = {};
    }

    // ArticleToText of an article with the flags as they are; empty when it
    // did not fit.
    std::u16string PlainText(const std::vector<Record>& records) {
        std::vector<BYTE> article = ArticleBytes(records);
        const int capacity = ArticleTextCapacity(article.data());
        std::vector<WCHAR> out(static_cast<std::size_t>(capacity));
        const int result = ArticleToText(article.data(), out.data(), capacity);
        return result == TextFitted ? std::u16string(out.data()) : std::u16string();
    }

    // Copy or Append of an article through a view holding it, of the
    // selection given (none: the whole article).
    void Copy(const std::vector<Record>& records, bool append, ReadingRange selection = {},
              PointsMode points = PointsMode::Keep) {
        std::vector<BYTE> article = ArticleBytes(records);
        TextView view = {};
        view.text = article.data();
        view.selection = selection;
        CopyArticle(&view, append, points);
    }
};

} // namespace cliptest
