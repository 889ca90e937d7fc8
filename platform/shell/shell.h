// The handheld's shell: the task bar across the top of the screen, the
// full-screen calls that hide it, the input panel button and the Start
// icon, and the common controls' initialisation.
#pragma once

#include "platform/types.h"

#include <string>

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
// The input panel (the soft keyboard). The device draws none: its state is
// kept, shown by the task bar's button, and each change of the button or
// the panel goes to the trace as {"ev":"input-panel","button":B,"up":U}.
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
// The panel a window would like: up, or down (forced or not). FALSE for a
// window that does not exist.
BOOL SHSipPreference(HWND window, SIPSTATE state);
#define SIPF_OFF 0x00000000u
#define SIPF_ON 0x00000001u
BOOL SipShowIM(DWORD flags); // switches the panel on (up) or off (down)

// ---------------------------------------------------------------------------
// Dialog set-up for the handheld.
#define SHIDIM_FLAGS 0x0001u
#define SHIDIF_DONEBUTTON 0x0001u          // an OK button in the caption (WS_EX_CAPTIONOKBTN)
#define SHIDIF_SIZEDLG 0x0002u             // the work area, less the input panel when it is up
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004u   // the work area whatever the input panel does
#define SHIDIF_SIPDOWN 0x0008u             // the input panel goes down
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010u // no room kept for a menu bar at the bottom
#define SHIDIF_EMPTYMENU 0x0020u
#define SHIDIF_WANTSCROLLBAR 0x0040u
struct SHINITDLGINFO {
    DWORD dwMask; // SHIDIM_FLAGS
    HWND hDlg;
    DWORD dwFlags;
};
// Sets the dialog up as the flags say: the input panel first, then the
// size: below the task bar to the bottom of the screen (less the menu
// bar's height unless SHIDIF_FULLSCREENNOMENUBAR), across the screen,
// without repainting. Goes to the trace as {"ev":"shinitdialog",
// "caption":...,"flags":N}. FALSE for a missing record or dialog.
BOOL SHInitDialog(SHINITDLGINFO* info);

// ---------------------------------------------------------------------------
// The desktop window: calls of this platform's own, for a program whose
// screen may be a window on a desktop, where the window manager's title bar
// plays the task bar's part. The handheld shows nothing of them.

// TRUE when the screen is a window on a desktop: the shell then keeps the
// task bar hidden (its full-screen state, so that dialogs that fill the
// screen keep their own caption) and the work area is the whole screen.
BOOL IsDesktopWindow();
// The title the window manager shows for the program's window, in place of
// the main window's own text; none or "" gives that text back. Neither the
// main window's text nor the task bar changes. Each change goes to the trace
// as {"ev":"desktop-title","s":...}. At most DesktopTitleUnits units are
// kept (a longer title is cut).
constexpr int DesktopTitleUnits = 255;
BOOL SetDesktopTitle(LPCWSTR title);

// ---------------------------------------------------------------------------
// Common controls: built into the window system; nothing to load.
void InitCommonControls();

// ---------------------------------------------------------------------------
// The desktop's colour preference: whether the person using the desktop
// asked for dark or light colours. The host with a display reads it once at
// start (the desktop portal's org.freedesktop.appearance color-scheme); the
// headless device, and a desktop without a portal, state none. It never
// changes during a run: a program reads it when it needs a default.
#define SHCOLORSCHEME_NONE 0u  // no preference stated
#define SHCOLORSCHEME_DARK 1u  // light text on a dark ground preferred
#define SHCOLORSCHEME_LIGHT 2u // dark text on a light ground preferred
DWORD SHGetColorScheme();

// ---------------------------------------------------------------------------
// Special folders: CSIDL_PERSONAL, the user's own documents, is the home
// folder ($HOME) on Linux. Writes the folder's absolute path, zero-ended,
// into path (room for MAX_PATH units) and returns TRUE; FALSE, with path
// "", for another folder or when there is none (HOME unset, not absolute,
// or longer than MAX_PATH - 1 units). create is not used: the folder
// exists or there is none.
#define CSIDL_PERSONAL 0x0005
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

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
// input panel button at its right end. On a desktop (the device profile's
// desktop) it is made hidden and SHFullScreen keeps it so.
HWND CreateTaskBar();
HWND TaskBar(); // none before CreateTaskBar or after the task bar was destroyed

// The title SetDesktopTitle gave, zero-ended; "" when none. It lasts until
// the next SetDesktopTitle.
const WCHAR* DesktopTitle();

struct ShellState {
    bool taskBarVisible;
    bool sipButtonVisible;
    bool startIconVisible;
    bool inputPanelUp; // the input panel (soft keyboard) is up
};
ShellState GetShellState();

// Tests: forgets the task bar and the desktop title and shows everything
// again.
void ResetShell();

// What SHGetColorScheme says for the rest of the run (the host, before the
// program starts; tests). Values other than the three known are none.
void SetColorScheme(DWORD scheme);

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

// ---------------------------------------------------------------------------
// Opening a URL in the desktop's browser. Only the verb "open" (or none,
// which means it) on an http or https address is taken; anything else is
// refused (FALSE, hInstApp SE_ERR_NOASSOC); a browser that cannot be
// started gives FALSE and SE_ERR_FNF. The browser is the first command
// that can be started of $BROWSER's entries (separated by ":"), in order,
// and then xdg-open. An entry is split into words at spaces and tabs, "%s"
// in a word is replaced by the address and "%%" by "%"; without "%s" the
// address is the last argument. It is started without a shell and without
// waiting for it; it is not the program's child once started, so it never
// lingers as one. Each address taken goes into the trace as
// {"ev":"open-url","url":...} (a refused one with "refused":true). Until
// the host allows it (a host with a display does), nothing is started: the
// trace is all there is, which is what headless runs and tests see.
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFO {
    DWORD cbSize; // sizeof(SHELLEXECUTEINFO)
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // out: above 32 when done, otherwise why it failed
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// ---------------------------------------------------------------------------
// Files dropped on a window that accepts them: WM_DROPFILES, wParam the
// drop, whose files DragQueryFileW gives; DragFinish releases it. Each
// drop goes into the trace as {"ev":"drop","files":[...]}.
#define WM_DROPFILES 0x0233u
struct HDROP__;
using HDROP = HDROP__*;
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise the file's path into
// buffer (at most capacity - 1 units and a terminator) and its length;
// with no buffer, the length it needs without the terminator. 0 for none.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT capacity);
void DragFinish(HDROP drop);

// ---------------------------------------------------------------------------
// The desktop's file chooser. GetOpenFileNameW asks it for one file to open
// and puts its path into lpstrFile (nMaxFile units); FALSE when it was
// cancelled (CommDlgExtendedError 0) or when there is no chooser, as on
// the headless device (CDERR_DIALOGFAILURE): the caller then asks in a
// dialog of its own. Each question goes into the trace as
// {"ev":"file-chooser","title":...,"file":... or null}.
#define OFN_FILEMUSTEXIST 0x00001000u
#define CDERR_DIALOGFAILURE 0xFFFFu
struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // pairs of NUL-ended texts, a description and patterns; then a NUL
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
};
BOOL GetOpenFileNameW(OPENFILENAMEW* chooser);
DWORD CommDlgExtendedError();

namespace platform {
// The host's drops: the files (UTF-8 paths) go to the window that accepts
// them, as a person dropping them there; false when none takes them now
// (no window accepts files, or a modal window is up over it).
bool DropFiles(const char* const* paths, int count);
// The host's file chooser: a title, the filter's patterns (";"-separated,
// UTF-8) and the room for the path; 1 chosen (path filled, UTF-8), 0
// cancelled, -1 no chooser. None: there is no chooser.
using FileChooser = int (*)(const char* title, const char* patterns, std::string* path);
void SetFileChooser(FileChooser chooser);

// Hosts with a display let ShellExecuteEx start the browser.
void AllowStartingBrowser(bool allowed);
} // namespace platform
