// The handheld's shell: the task bar across the top of the screen, the
// full-screen calls that hide it, the input panel button and the Start
// icon, and the common controls' initialisation.
#pragma once

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Full-screen mode.
#define SHFS_SHOWTASKBAR 0x0001u
#define SHFS_HIDETASKBAR 0x0002u
#define SHFS_SHOWSIPBUTTON 0x0004u
#define SHFS_HIDESIPBUTTON 0x0008u
#define SHFS_SHOWSTARTICON 0x0010u
#define SHFS_HIDESTARTICON 0x0020u

// Shows or hides the task bar, the input panel button and the Start icon as
// the flags ask (a hide and a show of the same thing: the show wins).
// FALSE for a window that does not exist; nothing changes then.
BOOL SHFullScreen(HWND window, DWORD state);

// ---------------------------------------------------------------------------
// Common controls: built into the window system; nothing to load.
void InitCommonControls();

// ---------------------------------------------------------------------------
// Set-up by the host and by tests; not calls the reader makes.
namespace platform {

// The class of the task bar window; its title is empty.
constexpr const WCHAR* TaskBarClassName = u"HHTaskBar";
// The class of the command bars and menu bars below (for the hosts, which
// keep them across their parent when the screen changes size).
constexpr const WCHAR* BarClassName = u"LumavelBar";

// Creates the task bar (once; later calls return the same window): a window
// of class "HHTaskBar" with an empty title, across the top of the screen,
// the task bar height of the device profile, above every other window and
// never active. It shows the Start icon, the active window's title, and the
// input panel button at its right end.
HWND CreateTaskBar();
HWND TaskBar(); // none before CreateTaskBar or after the task bar was destroyed

struct ShellState {
    bool taskBarVisible;
    bool sipButtonVisible;
    bool startIconVisible;
};
ShellState GetShellState();

// Tests: forgets the task bar and shows everything again.
void ResetShell();

} // namespace platform

// ---------------------------------------------------------------------------
// Command bar and menu bar: a bar of buttons, the first of them opening the
// pop-ups of a menu. The command bar lies across the top of its parent's
// client area; the shell menu bar across the bottom of the screen. Both
// are windows destroyed with DestroyWindow (or with their parent), which
// releases the menu, bitmap and texts they hold.

// Bar messages (wParam and lParam as for the calls below that send them).
#define TB_ADDBITMAP 0x0413u     // wParam images, lParam TBADDBITMAP*; returns the first index
#define TB_GETBUTTON 0x0417u     // wParam index, lParam TBBUTTON*
#define TB_BUTTONCOUNT 0x0418u   // returns the number of buttons
#define TB_GETITEMRECT 0x041Du   // wParam index, lParam RECT* (bar client coordinates)
#define TB_SETBITMAPSIZE 0x0420u // lParam MAKELONG(width, height) of the next bitmap's images
#define TB_ADDBUTTONSW 0x0444u   // wParam count, lParam TBBUTTON*
#define TB_SETTOOLTIPS 0x0451u   // wParam count, lParam LPWSTR*: one text per button, none allowed

#define TBSTATE_CHECKED 0x01u
#define TBSTATE_PRESSED 0x02u
#define TBSTATE_ENABLED 0x04u
#define TBSTATE_HIDDEN 0x08u
#define TBSTYLE_BUTTON 0x00u
#define TBSTYLE_SEP 0x01u
#define TBSTYLE_DROPDOWN 0x08u
#define TBSTYLE_AUTOSIZE 0x10u
#define I_IMAGENONE (-2)

struct TBBUTTON {
    int iBitmap; // image index, or I_IMAGENONE
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[sizeof(void*) - 2];
    DWORD_PTR dwData;
    INT_PTR iString; // a caption (LPCWSTR), or 0 for none
};
struct TBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID; // BITMAP resource id
};

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id); // none on failure
int CommandBar_Height(HWND bar);
// The menu's pop-ups become the bar's first buttons, inserted at position.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD menuId, WORD position);
HMENU CommandBar_GetMenu(HWND bar, WORD position); // the inserted menu (owned by the bar)
BOOL CommandBar_AddToolTips(HWND bar, UINT count, LPWSTR* tips); // TB_SETTOOLTIPS
// TB_SETBITMAPSIZE then TB_ADDBITMAP: images width x height side by side.
int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmapId, int images, int width,
                         int height);
BOOL CommandBar_AddButtons(HWND bar, UINT count, const TBBUTTON* buttons); // TB_ADDBUTTONSW
#define CMDBAR_HELP 0x0001u
#define CMDBAR_OK 0x0002u
// A close button at the bar's right end; a tap on it sends WM_CLOSE to the
// parent. CMDBAR_OK adds an OK button (WM_COMMAND IDOK) before it.
BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, UINT helpId);
BOOL CommandBar_Show(HWND bar, BOOL show);

// The shell menu bar.
#define SHCMBF_EMPTYBAR 0x0001u
#define SHCMBF_HIDDEN 0x0002u
#define SHCMBF_HIDESIPBUTTON 0x0004u
#define SHCMBF_COLORBK 0x0008u
#define SHCMBM_GETSUBMENU 0x0591u // lParam a button's command: its pop-up
#define SHCMBM_GETMENU 0x0592u    // the whole menu
struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId; // the SHMENUBAR RCDATA resource of hInstRes
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB; // out: the bar
    COLORREF clrBk;
};
// Reads the SHMENUBAR template (menu id, button count, then per button
// image, command, state, style, caption string id, 0, pop-up index) and
// creates the bar across the bottom of the screen, the menu bar height of
// the device. FALSE when the template or its menu is missing or malformed.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// ---------------------------------------------------------------------------
// Settings changes: the input panel's state kept for a window.
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};
// With no input panel nothing visible changes; returns 0.
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
