/*
 * Checks that a file is replaced whole or not at all, on real files in a folder made for each
 * test. The tests write through WriteFileAtomically, then look at the content, the mode and the
 * list of names in the folder, where a forgotten temporary file would show. They also cover
 * symlinks, targets that are not regular files, failures with their errno, and the removal of what
 * interrupted writes left behind.
 */
#include "platform/kernel/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives an empty string for a file that cannot be opened, so it cannot tell a missing file from an
// empty one.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Follows symlinks, so for a link it gives the mode of the target. A failed stat gives ~0u, which
// no masked mode can equal.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~0u;
}

struct AtomicFileTest : ::testing::Test {
    std::string folder;
    void SetUp() override {
        // mkdtemp writes the name it chose over the X's, so this has to be an array that can be
        // changed, not a pointer to a literal.
        char pattern[] = "/tmp/lumavel-atomic-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order; sorting lets the tests compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AtomicFileTest, ANewFileGetsItsModeLessTheUmaskAndAReplacedOneKeepsItsOwn) {
    const std::string file = folder + "/f";
    // Fixed at 022 so that the expected modes do not depend on who runs the test: it takes the
    // write bits of group and others, and 0600 has none to lose. The umask belongs to the whole
    // process, so it is put back below.
    const mode_t before = umask(022);
    ASSERT_TRUE(platform::WriteFileAtomically(file, "one"));
    EXPECT_EQ(ModeOf(file), 0644u);
    ASSERT_TRUE(platform::WriteFileAtomically(folder + "/private", "x", 0600));
    EXPECT_EQ(ModeOf(folder + "/private"), 0600u);
    umask(before);

    // Differs from the 0644 a new file got above, so a replacement that did not carry the mode
    // over would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(platform::WriteFileAtomically(file, std::string(100000, 'z')));
    EXPECT_EQ(ReadText(file), std::string(100000, 'z'));
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"f", "private"})); // no temporary file left
}

TEST_F(AtomicFileTest, ASymlinkIsFollowedAndStaysALink) {
    const std::string target = folder + "/real.reg";
    const std::string link = folder + "/link.reg";
    const std::string chain = folder + "/chain.reg";
    ASSERT_TRUE(platform::WriteFileAtomically(target, "old"));
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_EQ(symlink("real.reg", link.c_str()), 0); // relative, as people make them
    // Makes a chain of two: an absolute link to a relative one. The relative step has to be
    // resolved from the folder of the link, not from the working directory.
    ASSERT_EQ(symlink(link.c_str(), chain.c_str()), 0);

    ASSERT_TRUE(platform::WriteFileAtomically(chain, "new"));
    // lstat looks at the link itself. Renaming a temporary file over the link's own name would
    // have left a regular file here.
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(chain.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ModeOf(target), 0604u);

    // A link to a file not made yet makes it where the link points.
    const std::string dangling = folder + "/dangling.reg";
    ASSERT_EQ(symlink("later.reg", dangling.c_str()), 0);
    ASSERT_TRUE(platform::WriteFileAtomically(dangling, "made"));
    EXPECT_EQ(ReadText(folder + "/later.reg"), "made");
    std::string resolved;
    ASSERT_TRUE(platform::FinalTarget(chain, &resolved));
    EXPECT_EQ(resolved, target);

    const std::string loop = folder + "/loop";
    // A link to itself never reaches a file, so following it has to end with an error.
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    EXPECT_FALSE(platform::WriteFileAtomically(loop, "x"));
    EXPECT_EQ(errno, ELOOP);
}

TEST_F(AtomicFileTest, WhatIsNotARegularFileIsRefusedUntouched) {
    const std::string fifo = folder + "/fifo";
    const std::string directory = folder + "/dir";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    // An unchanged inode and mode show that nothing was renamed over the path. The FIFO has no
    // reader, so simply opening it for writing would block the test.
    for (const std::string& path : {fifo, directory, std::string("/dev/null")}) {
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        EXPECT_FALSE(platform::WriteFileAtomically(path, "x")) << path;
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << path;
        EXPECT_EQ(after.st_mode, before.st_mode) << path;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"dir", "fifo"}));
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string file = folder + "/f";
    ASSERT_TRUE(platform::WriteFileAtomically(file, "kept"));
    // Root may write to the folder whatever its mode, so the refusal can only be seen as another
    // user.
    if (geteuid() != 0) {
        // Without write permission on the folder no new name can be made in it, though the old
        // file itself stays writable: a write in place would succeed and lose "kept".
        ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
        EXPECT_FALSE(platform::WriteFileAtomically(file, "lost"));
        EXPECT_EQ(errno, EACCES);
        // Needed again for TearDown to delete the file.
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    }
    EXPECT_FALSE(platform::WriteFileAtomically(folder + "/missing/f", "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ReadText(file), "kept");
    EXPECT_EQ(Names(), (std::vector<std::string>{"f"}));
}

TEST_F(AtomicFileTest, LeftoversOfKilledWritesAreRemovedAndNothingElse) {
    const std::string file = folder + "/registry.reg";
    ASSERT_TRUE(platform::WriteFileAtomically(file, "text"));
    const char* leftovers[] = {"registry.reg.tmp-AbC123", "registry.reg.tmp-zzzzzz"};
    // Each misses the pattern in one way: five or eight characters after "tmp-" instead of six, a
    // dot among the six, another file's name, or another kind of suffix.
    const char* others[] = {
        "registry.reg.tmp-short", "registry.reg.tmp-toolong1",           "registry.reg.tmp-ab.d12",
        "other.reg.tmp-AbC123",   "registry.reg.broken-20240101-000000", "registry.reg.lock"};
    for (const char* name : leftovers) {
        std::ofstream(folder + "/" + name) << "half";
    }
    for (const char* name : others) {
        std::ofstream(folder + "/" + name) << "keep";
    }
    // The name fits, with six characters after "tmp-", so only its being a directory saves it.
    ASSERT_EQ(mkdir((folder + "/registry.reg.tmp-dir123").c_str(), 0700), 0);
    EXPECT_EQ(platform::RemoveAtomicLeftovers(file), 2);
    std::vector<std::string> expected(std::begin(others), std::end(others));
    expected.push_back("registry.reg");
    expected.push_back("registry.reg.tmp-dir123"); // only files are removed
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

} // namespace
