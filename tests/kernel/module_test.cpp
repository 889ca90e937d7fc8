/*
 * Checks what the platform reports about itself: the version, which tests can set, and the path of
 * the running program, compared with what /proc/self/exe resolves to. Both calls are also given a
 * size they must turn down.
 */
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

TEST(Version, SizeIsCheckedAndTheSetVersionIsReported) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = 148; // the size of the narrow record
    EXPECT_EQ(GetVersionExW(&info), FALSE);
    EXPECT_EQ(GetVersionExW(nullptr), FALSE);

    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_EQ(GetVersionExW(&info), TRUE);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 21u);

    // The version is shared by the whole process, so the last line puts back the 4.21 checked
    // above.
    platform::SetPlatformVersion(5, 2);
    ASSERT_EQ(GetVersionExW(&info), TRUE);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 2u);
    platform::SetPlatformVersion(4, 21);
}

TEST(ModuleFileName, NamesTheRunningTestProgram) {
    char real[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
    const std::string expected = real;
    EXPECT_NE(expected.find("kernel_tests"), std::string::npos);

    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH);
    ASSERT_EQ(length, expected.size());
    // Widens byte by byte, so the length and the text match only for a path in ASCII.
    EXPECT_EQ(std::u16string(path), std::u16string(expected.begin(), expected.end()));
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), length);

    // Too small a buffer gives no path at all rather than a cut one.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    // The buffer starts full of 'x', so the zero in its first place must have been written by the
    // call.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 0u);
    EXPECT_EQ(small[0], 0);
}

} // namespace
