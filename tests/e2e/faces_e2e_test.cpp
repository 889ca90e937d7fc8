// Faces in the whole reader, headless: a face whose file is cut short after
// fontconfig listed it gives way to fontconfig's next choice, which draws
// the book, and the Choose Font sample says that face cannot be drawn.
//
// The face is a copy of David CLM named "Dav1d CLM" (its name table and
// CFF names edited in place), in a font folder of the test's own that a
// configuration of its own adds to the system's (FONTCONFIG_FILE, with a
// cache folder of its own so that nothing of the system's is written).
#include "tests/e2e/reader_run.h"
#include "tests/e2e/snap_pixels.h"

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::ReadFile;

constexpr const char* Family = "David CLM";
constexpr const char* Renamed = "Dav1d CLM"; // as long as the name it replaces

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The file fontconfig matches for a family (the system's configuration).
std::string SystemFile(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcFini(); // nothing of fontconfig's is kept
    return path;
}

// Every occurrence of from in text replaced by to (of the same length).
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to);
}

std::string Utf16BigEndian(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

// The grey pixels of the reading area: anti-aliased glyph edges, which
// neither a blank page nor the solid boxes of the test face have.
int GreyPixelsOfTheText(const std::string& snap) {
    int width = 0;
    const std::vector<std::uint32_t> pixels = e2e::ReadPng(snap, &width);
    int grey = 0;
    for (std::size_t i = 0; width > 0 && i < pixels.size(); ++i) {
        const int y = static_cast<int>(i) / width;
        const std::uint32_t p = pixels[i];
        const unsigned r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (y >= 60 && y < 280 && r == g && g == b && r > 0x20 && r < 0xE0)
            ++grey;
    }
    return grey;
}

class CutShortFace : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string original = SystemFile(Family);
        ASSERT_FALSE(original.empty()) << "no " << Family << " here (scripts/dev.sh installs it)";
        std::string bytes = ReadFile(original);
        ReplaceAll(bytes, Family, Renamed);
        ReplaceAll(bytes, Utf16BigEndian(Family), Utf16BigEndian(Renamed));
        fonts = reader.Path("fonts");
        std::filesystem::create_directories(fonts);
        face = fonts + "/Dav1dCLM-Medium.otf";
        WriteFile(face, bytes);
        WriteFile(reader.Path("fonts.conf"),
                  "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                  "  <cachedir>" +
                      reader.Path("cache") +
                      "</cachedir>\n"
                      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                      "  <dir>" +
                      fonts + "</dir>\n</fontconfig>\n");
        setenv("FONTCONFIG_FILE", reader.Path("fonts.conf").c_str(), 1);
        reader.WriteRegistry("Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                             "\"FontName\"=\"" +
                             std::string(Renamed) + "\"\n");
    }
    void TearDown() override { unsetenv("FONTCONFIG_FILE"); }

    // Cuts the face's file to a part of its length, in place: fontconfig's
    // cache of the folder still lists it.
    void CutShort() {
        const std::string bytes = ReadFile(face);
        WriteFile(face, bytes.substr(0, bytes.size() * 6 / 10));
    }

    ReaderFolder reader;
    std::string fonts;
    std::string face;
};

TEST_F(CutShortFace, FontconfigsNextChoiceDrawsTheBook) {
    ReaderRun whole = reader.Run("snap " + reader.Path("whole.png") + "\n");
    ASSERT_EQ(whole.exitCode, 0) << whole.errors;
    ASSERT_GT(GreyPixelsOfTheText(reader.Path("whole.png")), 500) << "the renamed face draws";
    EXPECT_NE(ReadFile(reader.Path("registry.reg")).find(face), std::string::npos)
        << "the face is kept";

    CutShort();
    ReaderRun cut = reader.Run("snap " + reader.Path("cut.png") + "\n");
    EXPECT_EQ(cut.exitCode, 0) << cut.errors;
    EXPECT_NE(cut.errors.find("cannot use the font file " + face), std::string::npos) << cut.errors;
    EXPECT_GT(GreyPixelsOfTheText(reader.Path("cut.png")), 500)
        << "the book is drawn in real glyphs, not blank and not the test face's boxes";
    EXPECT_EQ(cut.trace.find("\"s\":\"\""), std::string::npos);
}

// What the sample (drawn by the dialog) said last: its words for a face
// that cannot be drawn, or "letters" when it drew the alphabet after them
// (a line of it ends with alef, U+05D0: UTF-8 D7 90).
std::string SampleText(const std::string& trace) {
    constexpr const char* Words = "This face cannot be drawn";
    const std::size_t words = trace.rfind(std::string("\"s\":\"") + Words + "\"");
    const std::size_t letters = trace.rfind("\xD7\x90\",\"x\":");
    if (words == std::string::npos && letters == std::string::npos) {
        return "";
    }
    return letters == std::string::npos || (words != std::string::npos && words > letters)
               ? Words
               : "letters";
}

int Field(const std::string& line, const char* name) {
    const std::string key = std::string("\"") + name + "\":";
    const std::size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

// A tap on the row of the family list that shows the name, as the dialog
// drew it last.
std::string TapOn(const std::string& trace, const std::string& name) {
    const std::size_t at = trace.rfind("\"ev\":\"text\",\"s\":\"" + name + "\"");
    if (at == std::string::npos)
        return "";
    const std::string line = trace.substr(at, trace.find('\n', at) - at);
    return "tap " + std::to_string(Field(line, "x") + 4) + " " +
           std::to_string(Field(line, "y") + Field(line, "h") / 2) + "\n";
}

TEST_F(CutShortFace, TheSampleSaysTheFaceCannotBeDrawn) {
    constexpr const char* ChooseFont = "command 40006\n";
    ReaderRun look = reader.Run(std::string(ChooseFont) + "key ESCAPE\n");
    ASSERT_EQ(look.exitCode, 0) << look.errors;
    const std::string renamedRow = TapOn(look.trace, Renamed);
    const std::string originalRow = TapOn(look.trace, Family);
    ASSERT_FALSE(renamedRow.empty()) << "the dialog lists " << Renamed;
    ASSERT_FALSE(originalRow.empty()) << "the dialog lists " << Family;

    ReaderRun whole = reader.Run(ChooseFont + renamedRow + "key ESCAPE\n");
    EXPECT_EQ(SampleText(whole.trace).find("cannot be drawn"), std::string::npos)
        << "a face that draws shows its letters: " << SampleText(whole.trace);

    CutShort();
    ReaderRun cut = reader.Run(ChooseFont + renamedRow + "key ESCAPE\n");
    EXPECT_EQ(cut.exitCode, 0) << cut.errors;
    EXPECT_EQ(SampleText(cut.trace), "This face cannot be drawn");
    // Another face chosen after it shows its letters again.
    ReaderRun after = reader.Run(ChooseFont + renamedRow + originalRow + "key ESCAPE\n");
    EXPECT_NE(SampleText(after.trace), "This face cannot be drawn");
    EXPECT_NE(SampleText(after.trace), "");
}

} // namespace
