// The resources of test.rc, compiled by rc at build time, compared byte for
// byte with the documented layouts; and rc's errors on broken scripts.
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ByteList = std::vector<BYTE>;

// Builds expected bytes: little-endian words and double words, UTF-16 texts
// with their terminator.
struct Expect {
    ByteList bytes;
    // Keeps only the low 16 bits, low byte first: W(0x0102) appends 02 01. Each helper returns the
    // object itself, so an expected layout reads as one chain in file order.
    Expect& W(unsigned v) {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
        return *this;
    }
    // Low word first, so D(0x80C000C0) appends C0 00 C0 80.
    Expect& D(unsigned v) { return W(v & 0xFFFF).W(v >> 16); }
    // An empty text still appends its terminator, the same two bytes as W(0). Texts stored with a
    // length instead, as in string blocks, have to be spelled out with W.
    Expect& S(const std::u16string& s) {
        for (char16_t c : s) {
            W(c);
        }
        return W(0);
    }
    Expect& B(std::initializer_list<int> list) {
        for (int b : list) {
            bytes.push_back(static_cast<BYTE>(b));
        }
        return *this;
    }
    // Pads relative to the start of bytes, so the list must begin where the resource begins.
    // Nothing is added when the size is already a multiple of four.
    Expect& Align() {
        while (bytes.size() % 4) {
            bytes.push_back(0);
        }
        return *this;
    }
};

// A missing resource records a failure and gives an empty list. EXPECT is used because ASSERT
// returns without a value and so cannot stand in a function that returns one.
ByteList Resource(unsigned type, unsigned id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    EXPECT_NE(found, nullptr) << "type " << type << " id " << id;
    if (!found) {
        return {};
    }
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    return ByteList(data, data + SizeofResource(nullptr, found));
}

// A popup has no id word: its text follows the flags at once, while the other items have flags,
// id, text. The 0x80 bit closes one level, so it is set twice, on E&xit for the popup and on Q for
// the top level.
TEST(CompiledResources, MenuIsANormalMenuTemplate) {
    // clang-format off
    const ByteList expected = Expect()
        .W(0).W(0)                     // version, header size
        .W(0x10).S(u"&File")           // MF_POPUP
        .W(0x08).W(100).S(u"&Go\bF3")  // MF_CHECKED
        .W(0).W(0).S(u"")              // separator
        .W(0x81).W(101).S(u"E&xit")    // MF_GRAYED | MF_END
        .W(0x80).W(103).S(u"Q")        // MF_END of the top level
        .bytes;
    // clang-format on
    EXPECT_EQ(Resource(4, 102), expected);
}

// The 0x40 bit in the first style says that a point size and a face name follow the caption. The
// plain dialog's style lacks it, so its template stops after the caption.
TEST(CompiledResources, DialogIsADlgTemplateWithDwordAlignedItems) {
    Expect e;
    e.D(0x80C000C0).D(0).W(5).W(10).W(20).W(100).W(50); // style, ex, count, x, y, cx, cy
    e.W(0).W(0).S(u"Ab").W(8).S(u"T");                  // menu, class, caption, font
    // The header is 34 bytes long, so Align adds two and the first item starts at 36. Of the two
    // 0xFFFF words the first is the control's id; the second says that the class is a number, here
    // 0x82 for a static control.
    e.Align().D(0x50020000).D(0).W(1).W(2).W(3).W(4).W(0xFFFF).W(0xFFFF).W(0x82);
    e.S(u"\u05E9").W(0);
    e.Align().D(0x50000001).D(0).W(5).W(6).W(7).W(8).W(1).W(0xFFFF).W(0x80).S(u"OK").W(0);
    e.Align().D(0x50810080).D(0).W(1).W(1).W(2).W(2).W(200).W(0xFFFF).W(0x81).S(u"").W(0);
    // This class is given by name, so the text stands where the other items have 0xFFFF and a
    // number.
    e.Align().D(0x50800000).D(0x200).W(0).W(0).W(9).W(9).W(201).S(u"Tree").S(u"").W(0);
    e.Align().D(0x50000003).D(0).W(3).W(3).W(0).W(0).W(202).W(0xFFFF).W(0x82);
    // The title can be a number too: 0xFFFF, then resource id 5, in place of a text. The last zero
    // is the size of the creation data, which closes every item.
    e.W(0xFFFF).W(5).W(0);
    EXPECT_EQ(Resource(5, 103), e.bytes);

    // No STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU; no caption, no font.
    const ByteList plain =
        Expect().D(0x80880000).D(0).W(0).W(0).W(0).W(10).W(10).W(0).W(0).W(0).bytes;
    EXPECT_EQ(Resource(5, 104), plain);
}

// String n is in block n / 16 + 1 at place n % 16, so 302 and 303 are places 14 and 15 of block
// 19. Each place holds a length and that many characters without a terminator; an unused one is a
// zero length.
TEST(CompiledResources, StringsGoInBlocksOfSixteen) {
    Expect block2; // ids 16..31
    block2.W(0).W(2).W(u'\t').W(u'a');
    for (int i = 2; i < 16; ++i) {
        block2.W(0);
    }
    EXPECT_EQ(Resource(6, 2), block2.bytes);

    Expect block19; // ids 288..303
    for (int i = 0; i < 14; ++i) {
        block19.W(0);
    }
    block19.W(2).W(u'G').W(u'o').W(4).W(u'F').W(u'i').W(u'l').W(u'e');
    EXPECT_EQ(Resource(6, 19), block19.bytes);
    // Block 18 would hold ids 272 to 287. None of them is defined, so the block is left out rather
    // than written as sixteen zero lengths.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(18), RT_STRING), nullptr);
}

// An entry is flags, key, command id and a zero word of padding. The flags add up: 0x0D is 0x01 +
// 0x04 + 0x08, and 0x91 is 0x01 + 0x10 with 0x80 to mark the last entry.
TEST(CompiledResources, AcceleratorsAreEightByteEntries) {
    // clang-format off
    const ByteList expected = Expect()
        .W(0x00).W(3).W(10).W(0)      // "^C": ASCII control-C
        .W(0x0D).W(0x41).W(11).W(0)   // VIRTKEY | SHIFT | CONTROL
        .W(0x91).W(0x72).W(12).W(0)   // VIRTKEY | ALT, last
        .bytes;
    // clang-format on
    EXPECT_EQ(Resource(9, 5), expected);
}

TEST(CompiledResources, RcdataFromFilesAndInline) {
    EXPECT_EQ(Resource(10, 1001), (ByteList{0, 1, 2, 0xFF, 0x80}));
    EXPECT_EQ(Resource(10, 1002), (ByteList{1, 0, 3, 2, 0, 0, 'a', 'b', 'c', 0}));
    // An empty resource is still found, with size 0; a null handle would mean that it is missing.
    HRSRC empty = FindResourceW(nullptr, MAKEINTRESOURCEW(1003), RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which is why callers check the size before skipping a header.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(CompiledResources, BitmapLosesItsFileHeaderIconsAreSplit) {
    const std::string bmp = ReadText(std::string(RC_TEST_DIR) + "/data/tiny.bmp");
    ASSERT_GT(bmp.size(), 14u);
    EXPECT_EQ(Resource(2, 201), ByteList(bmp.begin() + 14, bmp.end()));
    EXPECT_EQ(Resource(2, 201)[0], 40); // starts with the BITMAPINFOHEADER
    // The finer drawing beside it, tiny@2x.bmp, becomes the same id of the
    // 2x type; there is no tiny@3x.bmp, so no 3x.
    const std::string twice = ReadText(std::string(RC_TEST_DIR) + "/data/tiny@2x.bmp");
    ASSERT_GT(twice.size(), 14u);
    EXPECT_EQ(Resource(0x7F02, 201), ByteList(twice.begin() + 14, twice.end()));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(201), RT_BITMAP_3X), nullptr);

    EXPECT_EQ(Resource(3, 1), (ByteList{1, 2, 3, 4, 5, 6, 7, 8}));
    // The image sizes, 8 and 12 bytes, and the ids 1 and 2 must agree with the entries of the
    // group below, which is how a group finds its images.
    EXPECT_EQ(Resource(3, 2), (ByteList{20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
    // clang-format off
    const ByteList group = Expect()
        .W(0).W(1).W(2)                               // GRPICONDIR
        .B({16, 16, 0, 0}).W(1).W(4).D(8).W(1)        // GRPICONDIRENTRY, RT_ICON 1
        .B({32, 32, 0, 0}).W(1).W(8).D(12).W(2)       // RT_ICON 2
        .bytes;
    // clang-format on
    EXPECT_EQ(Resource(14, 7), group);
}

// ---------------------------------------------------------------------------
// rc on broken scripts.

struct RcRun {
    // The exit code, or -1 when the command did not end by exiting.
    int status;
    std::string errors;
};

// The errors go through a file in the same folder, which is read and then removed so that FilesIn
// does not list it. DIR is passed without quotes, so the folder's path must have no blanks.
RcRun RunRc(const std::string& folder, const std::string& script, const std::string& output) {
    const std::string errors = folder + "/errors.txt";
    const std::string command = std::string(RC_PROGRAM) + " -D DIR=" + folder + " '" + script +
                                "' '" + output + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    RcRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errors)};
    std::remove(errors.c_str());
    return run;
}

// Sorted, because readdir promises no order and the callers compare whole lists. Names starting
// with a dot are skipped, "." and ".." among them.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RcErrors, ReportFileAndLineAndLeaveNoOutput) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // Lines count from 1 and are those of the script, even when the fault is in a bitmap it names.
    // ${DIR} is defined by RunRc and ${NOPE} is not. In the UTF-8 case "(" follows 0xC3, which
    // needs a continuation byte.
    const Case cases[] = {
        {"1 RCDATA {\n  1, 2\n  3 BOGUS\n}\n", 3, "unknown name BOGUS"},
        {"\n\n101 MENU\nBEGIN\n  MENUITEM \"x\" 5\nEND\n", 5, "expected ','"},
        {"STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", 3, "not closed"},
        {"// the file is missing\n201 BITMAP \"nothing.bmp\"\n", 2, "cannot read"},
        {"\n201 BITMAP \"${DIR}/good.bmp\"\n", 2, "good@3x.bmp\" is not a BMP file"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", 2, "defined twice"},
        {"1 RCDATA \"${NOPE}/x.bin\"\n", 1, "unknown variable ${NOPE}"},
        {"5 ACCELERATORS\nBEGIN\n \"ab\", 1\nEND\n", 3, "one character"},
        {"103 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", 1, 2, 3 4, 5\nEND\n", 3, "expected ','"},
        {"7 DIALOGEX 0, 0, 1, 1\n", 1, "not supported"},
        {"103 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"v ${NOPE}\", 1, 2, 3, 4, 5\nEND\n", 3,
         "unknown variable ${NOPE}"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\xC3(\"\nEND\n", 3, "not UTF-8"},
        {"STRINGTABLE\nBEGIN\n 1 \"\\xD800\"\nEND\n", 3, "surrogate"},
    };
    // mkdtemp writes the real name over the X's, so this must be a writable array, and it is
    // copied to folder only after the call.
    char pattern[] = "/tmp/lumavel-rc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string script = folder + "/bad.rc";
    const std::string output = folder + "/out.cpp";
    // good.bmp is a bitmap, but the 3x drawing beside it is not.
    const std::string tiny = ReadText(std::string(RC_TEST_DIR) + "/data/tiny.bmp");
    // The unnamed stream closes at the end of the statement, so the file is complete before rc
    // reads it.
    std::ofstream(folder + "/good.bmp") << tiny;
    std::ofstream(folder + "/good@3x.bmp") << "BM but not a bitmap";
    const std::vector<std::string> inputs = {"bad.rc", "good.bmp", "good@3x.bmp"};
    for (const Case& c : cases) {
        std::ofstream(script) << c.script;
        // An output is put there before each run, so the folder check below shows that a failing
        // rc removes an old one as well as writing none.
        std::ofstream(output) << "// from an earlier run\n";
        const RcRun run = RunRc(folder, script, output);
        EXPECT_EQ(run.status, 1) << c.script;
        const std::string where = script + ":" + std::to_string(c.line) + ": ";
        // rfind from position 0 can match only at the start, so the message has to begin with the
        // script's path and line.
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        // One newline means one message: rc stops at the first error.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(FilesIn(folder), inputs) << c.script;
    }
    // A good script writes its output, and only that.
    std::ofstream(script) << "1 RCDATA { 1 }\n";
    const RcRun run = RunRc(folder, script, output);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(FilesIn(folder),
              (std::vector<std::string>{"bad.rc", "good.bmp", "good@3x.bmp", "out.cpp"}));
    EXPECT_NE(ReadText(output).find("platform::RegisterResources"), std::string::npos);
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The build runs rc again when a finer drawing changes: the depfile names
// the 2x file beside the bitmap, and no 3x file that is not there.
TEST(RcDepfile, NamesTheFinerDrawingsThatAreThere) {
    char pattern[] = "/tmp/lumavel-rc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string tiny = ReadText(std::string(RC_TEST_DIR) + "/data/tiny.bmp");
    std::ofstream(folder + "/pic.bmp") << tiny;
    std::ofstream(folder + "/pic@2x.bmp")
        << ReadText(std::string(RC_TEST_DIR) + "/data/tiny@2x.bmp");
    std::ofstream(folder + "/art.rc") << "9 BITMAP \"pic.bmp\"\n";
    // The script names pic.bmp without a folder and rc runs from the test's own directory, so the
    // bitmap has to be looked up beside the script.
    const std::string command = std::string(RC_PROGRAM) + " --depfile '" + folder + "/out.d' '" +
                                folder + "/art.rc' '" + folder + "/out.cpp'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string deps = ReadText(folder + "/out.d");
    EXPECT_NE(deps.find(folder + "/pic.bmp"), std::string::npos) << deps;
    EXPECT_NE(deps.find(folder + "/pic@2x.bmp"), std::string::npos) << deps;
    // The folder name cannot contain "@", so a match could come only from a file name.
    EXPECT_EQ(deps.find("@3x"), std::string::npos) << deps;
    // Both drawings are in the output, as resources of types 2 and 0x7F02.
    const std::string source = ReadText(folder + "/out.cpp");
    // Each row starts with type and id. The 1x picture is numbered first and its finer drawing
    // follows under the same id, 9.
    EXPECT_NE(source.find("{2, 9, 1033, resource0,"), std::string::npos) << source;
    EXPECT_NE(source.find("{32514, 9, 1033, resource1,"), std::string::npos) << source;
    std::system(("rm -rf '" + folder + "'").c_str());
}

} // namespace
