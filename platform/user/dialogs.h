// Dialogs from templates and the controls they hold: static text and
// pictures, buttons, edit boxes and list boxes. Part of the window system's
// door (platform/user/user.h includes it); include that instead.
//
// Dialog units become pixels with the device's dialog base units (6 x 13 by
// default, whatever font the template names): x * 6 / 4 and y * 13 / 8,
// dropping the fraction. A dialog is a pop-up of its own class whose client
// area has the template's size; its controls are its children, in template
// order from the top of the z-order (which is also the Tab order). The
// template's font: "System" is the system's face, any other name that face;
// the point size 8 is a cell of the base unit's height, other sizes scale
// with it.
#pragma once

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Messages of dialogs and controls.
#define WM_NEXTDLGCTL 0x0028u // wParam the control (lParam 1) or 0 next, 1 previous
#define WM_DRAWITEM 0x002Bu   // lParam a DRAWITEMSTRUCT, to an owner-drawn control's parent
#define WM_SETFONT 0x0030u    // wParam the font (the sender keeps it), lParam redraw
#define WM_GETFONT 0x0031u
#define WM_GETDLGCODE 0x0087u // what keys a control wants for itself (DLGC_*)
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u

#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u // Enter and Escape too
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u // an edit box: Tab into it selects its text
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// ---------------------------------------------------------------------------
// Dialogs.
#define DS_ABSALIGN 0x0001u // x and y on the screen, not in the owner's client area
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u              // centred in the work area (below the task bar)
#define WS_EX_CAPTIONOKBTN 0x80000000u // an OK button in the caption: WM_COMMAND IDOK

#define DM_GETDEFID 0x0400u // returns MAKELONG(id, DC_HASDEFID)
#define DM_SETDEFID 0x0401u
#define DC_HASDEFID 0x534Bu

// Extra bytes of a dialog window: what a dialog procedure hands back for a
// message it handled (DWLP_MSGRESULT), and a value of its own (DWLP_USER).
#define DWLP_MSGRESULT 0
#define DWLP_USER static_cast<int>(sizeof(LONG_PTR))

// DLGTEMPLATE is the documented packed header of a DIALOG resource; the
// menu, class and title follow it, then with DS_SETFONT the point size and
// face, then each item on a DWORD boundary: DLGITEMTEMPLATE, the class (an
// ordinal 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, or a name),
// the title (a text, or 0xFFFF and an ordinal: a static's bitmap) and the
// size of the creation data that follows.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is 18 bytes");
static_assert(sizeof(DLGITEMTEMPLATE) == 18, "DLGITEMTEMPLATE is 18 bytes");
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog procedure answers TRUE for a message it handled (with its
// result in DWLP_MSGRESULT) and FALSE for the default handling, which:
// - WM_INITDIALOG (wParam the first control with WS_TABSTOP, lParam the
//   parameter) returning TRUE puts the focus on wParam's control, an edit
//   box with its text selected; FALSE leaves the focus where the procedure
//   put it.
// - Enter is WM_COMMAND with the default button's id (a focused push
//   button's own, else the BS_DEFPUSHBUTTON's, else IDOK); Escape and a
//   close request WM_COMMAND IDCANCEL; the caption's OK button WM_COMMAND
//   IDOK; Tab and Shift+Tab move the focus along the WS_TABSTOP controls,
//   the arrows within a group (WS_GROUP starts one) to controls that do not
//   want them. Nothing ends the dialog but EndDialog.
// - Activation gives the focus back to the control that had it.
// - The background is white.
//
// Runs the dialog modally: the owner's top-level window is disabled, the
// dialog made (WM_SETFONT, the controls, WM_INITDIALOG), shown, and its
// messages handled on a nested loop of the one queue until EndDialog; the
// owner is then enabled again and the dialog destroyed. Returns what
// EndDialog was given; 0 when the loop ended otherwise (the quit message,
// the dialog destroyed with its owner); -1 when the dialog cannot be made
// (no template, a control class that does not exist, a control refusing
// its creation).
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner,
                                DLGPROC procedure, LPARAM parameter);
// Dialog resource name of instance (FindResourceW).
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
// A dialog that is not modal: made and, with WS_VISIBLE, shown; none when it
// cannot be made. DestroyWindow ends it.
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND owner,
                                DLGPROC procedure, LPARAM parameter);
// Ends a modal dialog once the message being handled returns; FALSE for a
// window that is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles message when it is for dialog or one of its controls (the
// dialog's keys, then translating and dispatching the rest) and returns
// TRUE; FALSE for a message of another window.
BOOL IsDialogMessageW(HWND dialog, MSG* message);

// MAKELONG(horizontal, vertical): the device's dialog base units.
LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND dialog, RECT* rectangle); // dialog units to pixels
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);

// ---------------------------------------------------------------------------
// Static controls ("STATIC"): text, or a bitmap. A static control lets taps
// through to the window beneath (its dialog gets WM_LBUTTONDOWN in its own
// client coordinates) unless it has SS_NOTIFY.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du // drawn by the parent (WM_DRAWITEM, ODT_STATIC)
#define SS_BITMAP 0x000Eu    // the title's ordinal names the bitmap; sized to it
#define SS_TYPEMASK 0x001Fu
#define SS_NOPREFIX 0x0080u // "&" is shown, not taken as a mnemonic
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define STM_SETIMAGE 0x0172u // wParam IMAGE_BITMAP, lParam the bitmap (kept by the caller)
#define STM_GETIMAGE 0x0173u
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define STN_CLICKED 0

// ---------------------------------------------------------------------------
// Buttons ("BUTTON"): push buttons, check boxes, radio buttons and
// owner-drawn buttons. A press and a release inside, or Space, is
// WM_COMMAND BN_CLICKED to the parent.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u // checking one clears the others of its group
#define BS_OWNERDRAW 0x000Bu       // drawn by the parent (WM_DRAWITEM)
#define BS_TYPEMASK 0x000Fu
#define BS_LEFTTEXT 0x0020u
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BN_CLICKED 0
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#define ODT_LISTBOX 2
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
// WM_DRAWITEM's record: the DC draws on the control, rcItem its client area.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD_PTR itemData;
};

// BM_SETCHECK on a button of the dialog.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks button check and clears the others with ids first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---------------------------------------------------------------------------
// Edit boxes ("EDIT"): one line, or several (ES_MULTILINE: wrapped at the
// width unless ES_AUTOHSCROLL, broken at CR LF). The text is drawn in
// logical order, left to right, one glyph per unit, aligned as the style
// says. A single-line box without ES_AUTOHSCROLL takes no more text than
// fits its width. The caret blinks while the box has the focus.
//
// Typing (WM_CHAR) inserts at the caret, replacing the selection, as one
// step that EM_UNDO takes back (a run of typing is one step). As text is
// never reordered, typing keeps to right-to-left order by itself: after a
// right-to-left letter (Hebrew, U+0590..U+05FF and U+FB1D..U+FB4F) the
// caret goes in front of it (to its left), so the next letter lands to
// the left of the last, as the on-screen keys put them. A space or other
// neutral character typed in front of right-to-left text (the first
// letter after the caret, past spaces and punctuation, is right to left)
// does the same; a combining point goes after the letter typed last, with
// the letter's other points. Backspace there deletes that letter (the one
// right of the caret) and Delete the one left of it. EM_REPLACESEL is
// never reordered: it leaves the caret after what it put in.
//
// A box with WS_EX_RTLREADING is a right-to-left field: its text runs right
// to left from its first character, whatever it is (a "?" typed first
// stays rightmost, the last unit of the text); only letters and digits of
// left-to-right scripts keep their order, in runs of their own, and
// anything else typed at the end of such a run goes left of the run.
// Backspace takes the character typed last.
//
// The limit (EM_LIMITTEXT) never splits a character of two units (a
// surrogate pair): typed, it is taken whole or not at all, and text put in
// is cut before it. The caret is one pixel wide and stands clear of the
// ink of the letter typed last, a blank column between them, and of the
// other letter beside it when the gap leaves room.
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0u // wParam, lParam: DWORD* start and end (optional); MAKELONG(start, end)
#define EM_SETSEL 0x00B1u // start, end; start -1 drops the selection; end -1 is the end
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u // wParam TRUE: can be undone; lParam the text
#define EM_LIMITTEXT 0x00C5u  // wParam the most units, 0 for the largest
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u // undo, and again redo
#define EM_LINEFROMCHAR 0x00C9u
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETLIMITTEXT 0x00D5u
#define EM_POSFROMCHAR 0x00D6u // wParam the unit; MAKELONG(x, y) of its left top
#define EM_CHARFROMPOS 0x00D7u // lParam MAKELPARAM(x, y); MAKELONG(unit, line)

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---------------------------------------------------------------------------
// List boxes ("LISTBOX"): one column of texts, one of them selected; a tap
// selects, Up, Down, Page Up, Page Down, Home and End move the selection,
// the scroll bar (WS_VSCROLL) scrolls. With LBS_NOTIFY a change by the user
// is WM_COMMAND LBN_SELCHANGE to the parent.
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u // kept in order of the texts, without case
#define LBS_NOREDRAW 0x0004u
#define LBS_HASSTRINGS 0x0040u
#define LBS_NOINTEGRALHEIGHT 0x0100u // otherwise the height is whole rows
#define LBS_DISABLENOSCROLL 0x1000u

#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETCURSEL 0x0186u // wParam the row, -1 for none
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u // wParam the row, lParam a buffer large enough
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu // wParam the row before the search (-1: all), lParam a prefix
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
