// The About box (dialog resource 103: the logo, the version, the maker's
// notice line and a link to the maker's home page) and the update check.
// Neither talks to the network: both hand an address to the shell, which
// opens it in the desktop's browser.
//
// The link font is made when the About box opens and deleted when it
// closes; the dialog procedure keeps it.
#pragma once

#include "platform/types.h"

struct DRAWITEMSTRUCT;

// Fixed settings of the program: the maker's home page, and its update
// service, to which the path, the product and the version are added.
extern const WCHAR HomePageAddress[];      // "https://orvanet.example/"
extern const WCHAR UpdateServiceAddress[]; // "https://update.orvanet.example"
extern const WCHAR ProductIdentifier[];    // "Orvanet/Lumavel": the maker and the book
constexpr int LinkButtonId = 1025;         // the About box's link to the home page
constexpr int UpdateUrlUnits = 200;        // the update address's room, its zero included

// The About box's dialog procedure (dialog resource 103, no parameter).
INT_PTR AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the link button an underlined, extra-bold font and sizes the button
// to its text; the font (the caller deletes it), or none when it cannot be
// made (the button then keeps the dialog's font and its size).
HFONT CreateLinkFont(HWND dialog);
// Draws the link's text in blue, half an edge in from the button's left.
void DrawLinkButton(HWND dialog, int controlId, const DRAWITEMSTRUCT* item);

void OpenHomePage(HWND window);
// Builds and opens the update page for this version.
void CheckForUpdates(HWND mainWindow);
// The update address for base and identifier into url (capacity units):
// base, "/cgi-bin/upgrade?p=arm/", the identifier escaped unit by unit (a
// space as "+", letters, digits, "." and "/" as they are, any other unit as
// "%" and its value in upper-case hexadecimal, two digits at least) and
// "&v=1.84a". An identifier too long for the room is cut at a whole escape;
// false (url empty) when not even the rest fits.
bool BuildUpdateUrl(const WCHAR* base, const WCHAR* identifier, WCHAR* url, int capacity);
// Asks the shell to open url; when no browser could be started a message
// box owned by window says so.
void OpenUrl(HWND window, const WCHAR* url);
