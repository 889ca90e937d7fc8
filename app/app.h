// The reading application: the entry function and its life span, the main
// window procedure with its key, scroll-bar and command tables, and moving
// between articles. The frame is in frame/frame.h, AppState in state/state.h.
#pragma once

#include "frame/frame.h"
#include "platform/shell/shell.h"
#include "platform/types.h"
#include "platform/user/user.h"
#include "state/state.h"

// Entry and start-up.
int ReaderMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showState);
HWND CreateMainWindow(int showState);

// The main window.
LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int HandleCommand(HWND window, WPARAM wParam); // 0 handled, 1 not handled
void StepArticle(HWND window, int delta);
int GoToArticle(HWND window, int n); // 0 shown, 1 not loaded

// Books of your own (books.cpp). OpenStartBook runs before the settings
// are loaded: the book given on the command line, else the one open at the
// last exit, becomes the open book when it can be read and shown (a book
// that cannot be is said in one message, and the program's own opens).
void OpenStartBook(LPCWSTR argument);
// Opens the book at path (made absolute) in place of the one shown; false,
// with one message and nothing changed, when it cannot be.
bool OpenBookFromPath(HWND window, LPCWSTR path);
void OpenBuiltInBook(HWND window);
void OpenRecentBook(HWND window, int index); // 0 the newest
void AskForBook(HWND window);                // Open Book...
// The File menu from Open Book... on: it, the recent books, the program's
// own book; the open one checked.
void UpdateBooksMenu();
// WM_COPYDATA of a second start (OpenBookData and a NUL-ended UTF-16
// path, nothing else) and WM_DROPFILES: the book is opened.
constexpr ULONG_PTR OpenBookData = 0x4C4D4231;                // "LMB1"
bool OpenHandedBook(HWND window, const COPYDATASTRUCT* data); // TRUE: taken, opened soon
// The private message that opens the book handed over, posted by the above.
constexpr UINT OpenHandedBookMessage = WM_USER + 1;
void OpenHandedBookNow(HWND window);
void OpenDroppedBook(HWND window, HDROP drop);
// At the end of the run, after the message loop.
void ReleaseBook();

// The private message that closes the reader with its settings saved.
constexpr UINT CloseReaderMessage = 1023;
