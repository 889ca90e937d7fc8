// A fresh run for every test: appState cleared, a new empty registry file,
// message boxes answered at once and recorded, no failing allocation, an
// empty message queue. Helpers read and write raw registry values so that
// tests can store any type and size and look at exactly what was written.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "settings/settings.h"
#include "state/state.h"

namespace settings_test {

// Gives each settings test its own registry file and a cleared appState, and takes the
// process-wide hooks out again afterwards. SetUp installs RecordMessageBox, which appends to one
// shared list and answers at once, so a test can count and read the boxes that were raised. Bytes
// and Words build raw value data, Store writes it under any type, and Stored returns type and
// bytes unconverted. A quit message left in the queue would mislead the next check, so QuitPosted
// empties the queue as it looks.
struct Shown {
    std::u16string text;
    std::u16string caption;
    UINT type;
};

// The static local of an inline function is one object for the whole program, so the recorder and
// the tests see the same list in whatever source file they are.
inline std::vector<Shown>& ShownMessages() {
    static std::vector<Shown> shown;
    return shown;
}

inline int RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    ShownMessages().push_back({text ? std::u16string(text) : std::u16string(),
                               caption ? std::u16string(caption) : std::u16string(), type});
    return IDOK;
}

struct StoredValue {
    DWORD type;
    std::vector<BYTE> bytes;
};

// Low byte first: u"12" becomes 31 00 32 00 and then 00 00, six bytes in all. Pass false to store
// a string without its end mark.
inline std::vector<BYTE> Bytes(std::u16string_view text, bool terminated = true) {
    std::vector<BYTE> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    if (terminated) {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

inline std::vector<BYTE> Words(std::initializer_list<WORD> words) {
    std::vector<BYTE> bytes;
    for (WORD w : words) {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    return bytes;
}

// Must return void, because ASSERT_EQ leaves by a plain return. A failed create therefore ends
// this helper but not the test that called it.
inline void Store(LPCWSTR keyPath, LPCWSTR name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void StoreDword(LPCWSTR keyPath, LPCWSTR name, DWORD value) {
    Store(keyPath, name, REG_DWORD,
          {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
           static_cast<BYTE>(value >> 24)});
}

inline std::optional<StoredValue> Stored(LPCWSTR keyPath, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first query only asks for the size; the second fills a buffer of that size. A missing
    // key, a missing value and a failed read all come back as nullopt.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return std::nullopt;
    }
    StoredValue value{type, std::vector<BYTE>(size)};
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, value.bytes.data(), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.bytes.resize(size);
    return value;
}

inline std::optional<DWORD> StoredDword(LPCWSTR name) {
    auto value = Stored(BookKey, name);
    if (!value || value->type != REG_DWORD || value->bytes.size() != 4) {
        return std::nullopt;
    }
    // The top byte is widened before its shift, since 0x80 << 24 does not fit a signed int.
    return static_cast<DWORD>(value->bytes[0] | value->bytes[1] << 8 | value->bytes[2] << 16 |
                              static_cast<DWORD>(value->bytes[3]) << 24);
}

// Removes every message; true when a quit message with code 0 was among them.
inline bool QuitPosted() {
    bool quit = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT && message.wParam == 0) {
            quit = true;
        }
    }
    return quit;
}

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        appState = AppState{};
        appState.instance = GetModuleHandleW(nullptr);
        SetExhaustionHook(SaveSettingsAndQuit); // as the program does at start
        platform::FailAllocation(0, false);
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char folder[] = "/tmp/lumavel-settings-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        ASSERT_TRUE(platform::UseRegistryFile((folder_ + "/registry.reg").c_str()));
        ShownMessages().clear();
        platform::SetMessageBoxResponder(&RecordMessageBox);
        // Drops messages left from before, so that an old quit is not counted for this test.
        QuitPosted();
    }

    void TearDown() override {
        platform::FailAllocation(0, false);
        platform::SetMessageBoxResponder(nullptr);
        SetExhaustionHook(nullptr);
        FreeBookmarks();
        QuitPosted();
        std::filesystem::remove_all(folder_);
    }

    std::string folder_;
};

} // namespace settings_test
