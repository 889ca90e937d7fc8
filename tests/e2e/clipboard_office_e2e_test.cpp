// What a person pasting the copied article into a word processor sees:
// LibreOffice headless reads the rich text the program placed (from the
// trace, and from the desktop's clipboard through xclip) and gives back the
// book's own text, paragraph by paragraph, in reading order with its
// points, every paragraph right to left. The book's source and the text
// read back are compared canonically decomposed (the book lets a letter's
// marks come in any order).
#include "tests/e2e/clipboard_e2e.h"
#include "tests/support/desktop.h"
#include "tests/support/office.h"

#include <gtest/gtest.h>

namespace {

using clipe2e::BookArticle;

std::vector<std::u32string> ExpectedParagraphs(int article) {
    std::vector<std::u32string> paragraphs;
    for (const clipe2e::BookRecord& record : BookArticle(article)) {
        std::u32string line =
            record.rule ? std::u32string(static_cast<std::size_t>(record.dashes), U'-')
                        : clipe2e::Decomposed(record.text) +
                              std::u32string(static_cast<std::size_t>(record.indent), U' ');
        if (!line.empty()) {
            paragraphs.push_back(line);
        }
    }
    return paragraphs;
}

// Reads the rich text back (into readBack) and compares it with the
// article's source.
void ExpectReadsBackAsArticle(const std::string& rtf, int article, office::ReadBack* readBack) {
    office::ReadBack& back = *readBack;
    ASSERT_TRUE(office::ReadRichText(rtf, &back)) << back.error;
    const std::vector<std::string> read = office::Paragraphs(back.text);
    const std::vector<std::u32string> expected = ExpectedParagraphs(article);
    ASSERT_EQ(read.size(), expected.size()) << "article " << article << ":\n" << back.text;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(clipe2e::Decomposed(clipe2e::FromUtf8(read[i])) == expected[i])
            << "article " << article << " paragraph " << i << "\nread:     " << read[i]
            << "\nexpected: " << clipe2e::Utf8(expected[i]);
    }
    int all = 0;
    int rightToLeft = 0;
    office::CountParagraphs(back.html, &all, &rightToLeft);
    EXPECT_GE(all, static_cast<int>(expected.size()));
    EXPECT_EQ(rightToLeft, all) << "article " << article;
}

class OfficeE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!office::Available() || !clipe2e::UnicodeDataInstalled()) {
            GTEST_SKIP() << "LibreOffice or the Unicode data file is missing (scripts/dev.sh "
                            "installs libreoffice-writer-nogui and unicode-data)";
        }
    }
};

TEST_F(OfficeE2E, EveryArticleReadsBackAsTheBook) {
    e2e::ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    e2e::ReaderRun run =
        folder.Run("command 40007\ncommand 109\ncommand 40007\ncommand 109\ncommand 40007\n"
                   "command 109\ncommand 40007\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<clipe2e::Placed> placed = clipe2e::PlacedData(run.trace);
    ASSERT_EQ(placed.size(), 8u); // the rich text, then the Unicode text, of each article
    for (int n = 1; n <= 4; ++n) {
        const clipe2e::Placed& rich = placed[static_cast<std::size_t>(2 * n - 2)];
        const clipe2e::Placed& text = placed[static_cast<std::size_t>(2 * n - 1)];
        ASSERT_EQ(text.format, "CF_UNICODETEXT");
        office::ReadBack back;
        ExpectReadsBackAsArticle(rich.bytes, n, &back);
        EXPECT_TRUE(clipe2e::DesktopText(text.bytes) == back.text)
            << "article " << n << ": the Unicode text is what the word processor reads back";
    }
}

bool IsRichText(const std::string& data) {
    return data.compare(0, 6, "{\\rtf1") == 0;
}

TEST_F(OfficeE2E, RichTextAndTextPastedFromTheDesktopReadBackAsTheBook) {
    if (!desktop::Installed({"Xvfb", "xclip"})) {
        GTEST_SKIP() << "no Xvfb with xclip (scripts/dev.sh installs them)";
    }
    desktop::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    e2e::ReaderFolder folder;
    folder.WriteRegistry(clipe2e::Registry(""));
    std::string pasted;
    std::string text;
    {
        clipe2e::DesktopReader reader(folder);
        reader.Send("command 109\ncommand 109\ncommand 40007\n"); // article 3
        ASSERT_TRUE(clipe2e::PasteWhen("text/rtf", IsRichText, &pasted));
        EXPECT_TRUE(clipe2e::Paste("UTF8_STRING", &text));
        EXPECT_EQ(reader.Finish(30), 0);
    }
    office::ReadBack back;
    ExpectReadsBackAsArticle(pasted, 3, &back);
    EXPECT_TRUE(text == back.text) << "UTF8_STRING is what the word processor reads back:\n"
                                   << text << "\n---\n"
                                   << back.text;
}

} // namespace
