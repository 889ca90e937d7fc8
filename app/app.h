// The reading application: the entry function and its life span, the main
// window procedure with its key, scroll-bar and command tables, and moving
// between articles. The frame is in frame/frame.h, AppState in state/state.h.
#pragma once

#include "frame/frame.h"
#include "platform/types.h"
#include "state/state.h"

// Entry and start-up.
int ReaderMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showState);
HWND CreateMainWindow(int showState);

// The main window.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int HandleCommand(HWND window, WPARAM wParam); // 0 handled, 1 not handled
void StepArticle(HWND window, int delta);
int GoToArticle(HWND window, int n); // 0 shown, 1 not loaded

// The private message that closes the reader with its settings saved.
constexpr UINT CloseReaderMessage = 1023;
