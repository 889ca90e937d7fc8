// The registry file in the whole program: one that is read-only is left
// unchanged while the reader runs and ends as usual, saying once that its
// settings are not saved; one with a line that cannot be read is used
// without that line, and the original is kept aside.
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using e2e::ReaderFolder;
using e2e::ReaderRun;

const std::string Head = "Windows Registry Editor Version 5.00\n\n"
                         "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
                         "\"FontName\"=\"David CLM\"\n";

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RegistryE2E, AReadOnlyFileIsLeftUnchangedAndSaidOnce) {
    ReaderFolder folder;
    const std::string text = Head + "\"Lesson\"=dword:00000002\n";
    folder.WriteRegistry(text);
    ASSERT_EQ(chmod(folder.Path("registry.reg").c_str(), 0444), 0);
    // Next Article, then time for the delayed write to be due (it is not
    // tried), then the end's save.
    const ReaderRun run = folder.Run("key RIGHT\nwait 3000\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_NE(run.errors.find("read-only"), std::string::npos) << run.errors;
    EXPECT_EQ(e2e::ReadFile(folder.Path("registry.reg")), text);
    struct stat st {};
    ASSERT_EQ(stat(folder.Path("registry.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(RegistryE2E, ALineThatCannotBeReadIsLeftOutAndTheRestIsUsed) {
    ReaderFolder folder;
    const std::string text = Head + "\"Flags\"=dword:not a number\n\"Lesson\"=dword:00000003\n";
    folder.WriteRegistry(text);
    const ReaderRun run = folder.Run("");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    EXPECT_NE(run.errors.find("left out line 5"), std::string::npos) << run.errors;
    const std::size_t at = run.errors.find(folder.Path("registry.reg") + ".broken-");
    ASSERT_NE(at, std::string::npos) << run.errors;
    EXPECT_EQ(e2e::ReadFile(run.errors.substr(at, run.errors.find_first_of(" \n", at) - at)), text);
    // The good lines were used (the reader opened article 3 and saved it),
    // and the save left the bad line out.
    std::uint32_t lesson = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"Lesson", &lesson));
    EXPECT_EQ(lesson, 3u);
    EXPECT_TRUE(folder.HasValue(e2e::BookKey, u"FontName"));
    EXPECT_EQ(e2e::ReadFile(folder.Path("registry.reg")).find("not a number"), std::string::npos);
}

} // namespace
