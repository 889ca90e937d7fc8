// Drawing: device contexts over the device screen or memory bitmaps, stock
// and created objects (brushes, pens, fonts, bitmaps), rectangles, bitmap
// copies and text. Text is drawn in logical order, left to right, one glyph
// per UTF-16 unit, never reordered; measuring and drawing always agree to
// the pixel. A letter drawn with its points in one cell (one DrawTextW per
// unit, the points over the letter's rectangle) is shaped as the face shapes
// that pair: its substitutions and mark positions, placed from the letter's
// own pen in its cell; where the face does nothing with the pair, each unit
// is drawn as its own call draws it.
#pragma once

#include "platform/types.h"

#include <string>

// ---------------------------------------------------------------------------
// Device contexts and objects.

HDC CreateCompatibleDC(HDC dc); // none: compatible with the screen
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object); // returns the object displaced
BOOL DeleteObject(HGDIOBJ object);            // stock objects are never deleted

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
HGDIOBJ GetStockObject(int index);
// System colours: the background of selected text and the text on it.
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
COLORREF GetSysColor(int index); // 0 for a colour the system does not have
// A brush of a system colour, kept by the system (DeleteObject leaves it);
// none for a colour the system does not have.
HBRUSH GetSysColorBrush(int index);

HBRUSH CreateSolidBrush(COLORREF colour);
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5
HPEN CreatePen(int style, int width, COLORREF colour); // width 0 is one pixel

int FillRect(HDC dc, const RECT* rectangle, HBRUSH brush);
// Outline with the pen, inside with the brush; right and bottom edges excluded.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The ellipse in the rectangle: outline with the pen (its width inside the
// rectangle), inside with the brush; drawn at the surface's own pixels with
// soft edges, so it is whole and round at every scale.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);

// The focus mark of a control: a dotted outline just inside the rectangle,
// in the text colour (drawn, not inverted: drawing it again changes nothing).
BOOL DrawFocusRect(HDC dc, const RECT* rectangle);

COLORREF SetTextColor(HDC dc, COLORREF colour); // returns the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
#define TRANSPARENT 1
#define OPAQUE 2
int SetBkMode(HDC dc, int mode); // returns the previous mode
int GetBkMode(HDC dc);

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
int GetDeviceCaps(HDC dc, int index);

// ---------------------------------------------------------------------------
// Bitmaps.

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name); // BITMAP resource, 1, 4 or 24 bits
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// A monochrome source takes the destination's text colour for its 0 (black)
// bits and background colour for its 1 (white) bits. A colour source copied
// into a monochrome bitmap gives 1 bits where it has the source DC's
// background colour and 0 bits elsewhere. Also SRCAND, SRCPAINT, SRCINVERT,
// NOTSRCCOPY, PATCOPY (the selected brush), BLACKNESS and WHITENESS.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
            int sourceY, DWORD rasterOperation);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
int GetObjectW(HGDIOBJ object, int bytes, LPVOID buffer);

// ---------------------------------------------------------------------------
// Fonts and text.

#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define HEBREW_CHARSET 177

// lfPitchAndFamily: the kind of face (its high nibble).
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10  // serif
#define FF_SWISS 0x20  // sans-serif
#define FF_MODERN 0x30 // monospace

struct LOGFONTW {
    LONG lfHeight; // > 0 cell height, < 0 character height, 0 the default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means a variable pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// The face name that selects the built-in test face: fixed metrics, solid
// boxes for glyphs, no font file. Only tests use it (font_test_face.cpp).
// With h the cell height (lfHeight when > 0, |lfHeight| + 2 when < 0, 12 when
// 0): tmAscent h * 3 / 4, tmDescent the rest, tmInternalLeading 2; advances
// h / 2 for letters and other spacing characters, h for 'M' and 'W', h / 3
// for space, 0 for Hebrew points (the combining marks of U+0591..U+05C7),
// U+0300..U+036F and controls below U+0020; bold has the same advances;
// tmAveCharWidth h / 2, tmMaxCharWidth h, tmCharSet 177. A spacing glyph's
// ink is a box one pixel inside its cell left and right, from the cell top to
// the baseline; a zero-width mark's ink is 2 x 2 just below the baseline,
// columns pen - 1 and pen. At h = 12: ascent 9, letters 6, 'M' 12, space 4.
#define LUMAVEL_TEST_FACE u"Lumavel Test Face"

// Real faces come from fontconfig by family name (font_freetype.cpp), or
// from the file kept for that name (platform::KeepFacesInRegistry).
// lfHeight > 0: cell height in pixels; < 0: em height; 0: a 16-pixel cell.
// lfWeight >= 600 is bold, synthesised where the family has no bold face.
// An empty name gives the best Hebrew face (Culmus first); with lfCharSet
// HEBREW_CHARSET it gives instead the face fontconfig ranks first for
// Hebrew text of the kind lfPitchAndFamily names (FF_SWISS sans-serif,
// FF_MODERN monospace, any other serif) among the faces that draw every
// Hebrew letter and point (U+05B0..U+05BC, U+05C1, U+05C2, U+05D0..U+05EA),
// the best Hebrew face when none does. An unknown name gives fontconfig's
// stand-in if it has the Hebrew letters, else the best Hebrew face. A font
// is never none for a valid LOGFONTW: without any usable face the test face
// is used.
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// The family name of the face the selected font draws with: the name asked
// for (in the face's own spelling) when that family draws, else the family
// of the face that stands in for it (a name fontconfig does not have), with
// its style too when the face chosen cannot be drawn (its file cut short).
// With name none, the units needed, the zero counted; else the units
// copied (at most count - 1), the zero not counted. 0 without a font.
int GetTextFaceW(HDC dc, int count, LPWSTR name);
// The glyph of each unit in the selected font's face: its index, or with
// GGI_MARK_NONEXISTING_GLYPHS 0xFFFF where the face has none (else 0, the
// face's missing-glyph box). The test face has a glyph for every unit but
// the controls below U+0020. Returns count, or GDI_ERROR without a font.
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001u
#define GDI_ERROR 0xFFFFFFFFu
DWORD GetGlyphIndicesW(HDC dc, LPCWSTR text, int count, WORD* indices, DWORD flags);
// fit (optional): how many units fit within maxExtent; extents (optional):
// the width of the first 1, 2, ... units. size: the width of all count units.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents,
                           SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// Each unit's advance split by its ink: abcA from the pen to the ink's left
// edge, abcB the ink's width, abcC the rest of the advance (A + B + C is the
// advance; a unit without ink has B 0 and A its advance). For the units
// first to last of the selected font; FALSE without a font.
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};
BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths);

#define DT_TOP 0x0000u
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_BOTTOM 0x0008u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_EXPANDTABS 0x0040u
#define DT_NOCLIP 0x0100u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u
// count -1: the text is NUL-ended. Returns the height of the text drawn
// (with DT_VCENTER or DT_BOTTOM: from the rectangle's top to the bottom of
// the text). Centring places the text at left + (room - width) / 2, the
// division rounding down (an odd remainder leaves the extra pixel right or
// below). With DT_CENTER a text of one zero-advance unit (a lone point) is
// centred by its ink box, whatever the face does with the mark's outline
// (a point drawn over a letter's cell right after it is shaped with the
// letter instead, as said at the top).
// Without DT_NOPREFIX, "&x" underlines x and "&&" shows "&". Without
// DT_SINGLELINE lines end at CR/LF, and with DT_WORDBREAK also where the
// next word would pass the right edge. Opaque mode fills each line's text
// cell with the background colour.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rectangle, UINT format);

// (x, y) is the top-left of the text's cell. ETO_OPAQUE fills the rectangle
// with the background colour; ETO_CLIPPED clips to it; dx (optional) gives
// each unit's advance. Opaque mode also fills the text's cell.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rectangle, LPCWSTR text,
                 UINT count, const int* dx);

// One call per family; returning 0 stops the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                              LPARAM data);
#define TRUETYPE_FONTTYPE 0x0004u
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW callback, LPARAM data);

// ---------------------------------------------------------------------------
// The device screen, for the window system and the hosts.
namespace platform {

// Window pixels per logical pixel, in quarters: 4 (1x) to 16 (4x) in steps
// of a quarter.
constexpr int UnitScale = 4;
constexpr int LargestScale = 16;
inline bool ValidScale(int quarters) {
    return quarters >= UnitScale && quarters <= LargestScale;
}

struct DeviceProfile {
    int screenWidth = 240; // logical pixels
    int screenHeight = 320;
    int quarters = UnitScale; // the screen's pixels per logical pixel
    int dpi = 96;
    int taskBarHeight = 26;
    int menuBarHeight = 26;
    int scrollBarWidth = 13;
    int edge = 2;
    int dialogBaseX = 6;
    int dialogBaseY = 13;
    // The pointer: a second press within doubleClickTime milliseconds and
    // doubleClickSize pixels (a square around the first) is a double
    // click; a move of more than dragSize pixels from a press is a drag.
    int doubleClickTime = 500;
    int doubleClickSize = 4;
    int dragSize = 4;
    // The screen is a window on a desktop, whose window manager's title bar
    // plays the task bar's part: the shell keeps the task bar hidden and the
    // work area is the whole screen.
    bool desktop = false;
};
const DeviceProfile& Device();
void SetDeviceScreen(int width, int height); // logical pixels
// The screen's scale (quarters, ValidScale); the screen surface is made
// again, white. Window surfaces follow through the window system.
void SetDeviceScale(int quarters);
void SetDeviceDesktop(bool desktop);
// The top of the work area: under the task bar, or the top of the screen on
// a desktop.
int WorkAreaTop(const DeviceProfile& device);

// A 24-bit pixel surface (0x00RRGGBB per pixel, rows top to bottom) of a
// logical size at a scale: its pixels are the logical size times
// quarters / 4, each edge rounded on its own. Every drawing call into it is
// in logical pixels and lands on its pixels; text is drawn at the scaled
// size. The creator owns it and destroys it after every DC drawing into it
// is deleted. New surfaces are white.
struct Surface;
Surface* CreateSurface(int width, int height, int quarters = UnitScale);
void DestroySurface(Surface* surface); // the screen surface is never destroyed
// A new logical size, the scale kept; contents become white.
void ResizeSurface(Surface* surface, int width, int height);
// A new scale, the logical size kept; contents become white.
void RescaleSurface(Surface* surface, int quarters);
int SurfaceWidth(const Surface* surface); // pixels
int SurfaceHeight(const Surface* surface);
int SurfaceLogicalWidth(const Surface* surface);
int SurfaceLogicalHeight(const Surface* surface);
int SurfaceScale(const Surface* surface); // quarters
std::uint32_t* SurfacePixels(Surface* surface);
const std::uint32_t* SurfacePixels(const Surface* surface);
// A logical rectangle of the surface as its pixels (each edge rounded on
// its own).
RECT SurfacePixelRect(const Surface* surface, const RECT& logical);
// A surface's pixels with their size and scale at once, for the window
// system's own fills (pixels none for none).
struct SurfaceView {
    std::uint32_t* pixels;
    int width; // pixels
    int height;
    int quarters;
};
SurfaceView ViewSurface(Surface* surface);
// Copies part (none: all; pixels) of source to pixel (x, y) of destination,
// clipped to both.
void CopySurface(Surface* destination, int x, int y, const Surface* source, const RECT* part);
// Where a window's surface lies on the screen (logical): text drawn into a
// surface that is on the screen goes to the trace with screen coordinates,
// and the surface's pixels lie on the screen's pixel grid. True when that
// grid moved under the surface (at a scale of quarters only): its pixels
// were made again, white, and its window must be painted again. The screen
// surface itself is always on the screen at (0, 0).
bool PlaceSurfaceOnScreen(Surface* surface, int x, int y, bool onScreen);

// A device context drawing into the surface, clipped to clip (logical, in
// surface coordinates; none: the whole surface) with its logical (0, 0) at
// (originX, originY) of the surface. Deleted with DeleteDC. The window
// system makes a window's DC with the client area's origin and clip, and
// moves it with PlaceSurfaceDC when the window moves, resizes or gets a new
// surface (the DC keeps its objects and colours).
HDC CreateSurfaceDC(Surface* surface, int originX, int originY, const RECT* clip);
bool PlaceSurfaceDC(HDC dc, Surface* surface, int originX, int originY, const RECT* clip);
Surface* DCSurface(HDC dc); // where the DC draws (a memory DC: its bitmap's pixels)

// The device screen everything is composed on (white at start), at the
// device's scale.
Surface* ScreenSurface();
// The surface's pixels as a PNG. False on failure; when the file cannot be
// made, errno says why (the caller says so).
bool WritePng(const Surface* surface, const char* path);

// Draws an image of 0xAARRGGBB pixels into the logical rectangle at (x, y)
// of width x height, resampled with filtering where its pixels are not the
// rectangle's; alpha 0 leaves the surface as it was, 255 covers it.
BOOL DrawImagePixels(HDC dc, int x, int y, int width, int height, const std::uint32_t* pixels,
                     int imageWidth, int imageHeight);

// Tests: the stock system font and fonts with an empty face name use the
// built-in test face instead of the best Hebrew face.
void UseTestFaceByDefault(bool on);

// The host: keep each face file fontconfig chooses in the registry
// (HKEY_CURRENT_USER\Software\LumavelHost\Faces) and open a kept one
// directly at the next start, without starting fontconfig. Off unless
// asked, so that a program that uses no registry never touches one.
void KeepFacesInRegistry(bool on);
// Whether fontconfig has started in this process (tests and benchmarks).
bool FontLibraryStarted();
// Tests: the file and face index a font draws with; false for the test face.
bool FontFaceFile(HFONT font, std::string* path, int* index);

// The --trace stream: one JSON object a line. Text drawn on the screen is
// traced by the drawing calls themselves: {"ev":"text","s":...,"x":...,
// "y":...,"w":...,"h":...,"fg":"#RRGGBB","bg":"#RRGGBB","opaque":true}, with
// the rectangle given to DrawTextW (ExtTextOutW: its rectangle, or else the
// text's cell) in screen coordinates.
bool OpenTrace(const char* path); // truncates the file; false (errno set) when it cannot
void CloseTrace();
bool TraceEnabled();
void TraceLine(const char* json); // a whole JSON object, without the newline
// Appends text (UTF-16) as a JSON string, quotes included, for other
// modules' trace lines.
void AppendJsonString(std::string& out, const WCHAR* text, int count);

} // namespace platform
