// Small test windows on the headless screen: a class whose procedure logs
// every message it gets, and a fixture that starts each test from an empty
// window system.
#pragma once

#include "platform/user/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace usertest {

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message reaching a window of the test class, in order.
std::vector<Logged>& Log();
// Optional handler run before the default procedure; returning true means
// the message was handled and its result is in *result.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
Handler& CurrentHandler();

constexpr LPCWSTR TestClass = u"TestWindow";
LRESULT TestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The messages of the log (optionally of one window), in order, without the
// ones in skip.
std::vector<UINT> Messages(HWND window = nullptr, std::vector<UINT> skip = {});
std::vector<Logged> Of(UINT message, HWND window = nullptr);

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    HWND Create(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex = 0,
                LPCWSTR title = u"Test");
    // Dispatches everything pending; returns how many messages it dispatched.
    int Pump();
};

std::uint32_t PixelAt(int x, int y); // of the screen

} // namespace usertest
