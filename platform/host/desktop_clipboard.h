// The desktop's clipboard for a host with a display: the X11 CLIPBOARD
// selection, on a connection of its own. The program's rich text is offered
// as text/rtf and text/richtext, its Unicode text as UTF8_STRING,
// text/plain;charset=utf-8 and text/plain (and TARGETS and TIMESTAMP, as
// every owner must); while another program holds the selection the
// platform's clipboard reads those targets from it, waiting at most a few
// seconds in all for one reading (every target tried), then taking the
// clipboard as holding nothing usable. The text chosen on the screen
// (SetPrimarySelection) is the PRIMARY selection, offered with the same
// text targets until it is given up or another program takes it.
// Requests are answered from the host's event loop, never waiting: the host
// watches the connection's descriptor and calls ServeDesktopClipboard when
// it is readable. Nothing outside platform/host includes this.
#pragma once

#include <cstddef>

namespace host {

// Opens the connection to $DISPLAY and hands the platform's clipboard to
// it; false (the clipboard stays in the process) without an X display.
bool StartDesktopClipboard();
// Gives up the selection and closes the connection.
void StopDesktopClipboard();
// The connection's descriptor, readable when something has arrived; -1
// without a connection.
int DesktopClipboardFd();
// Answers every request that has arrived, and returns at once.
void ServeDesktopClipboard();
// While the clipboard waits for another program, the host keeps the
// program alive: keepAlive is called at least every 50 ms and soon after
// wakeFd() (when not -1) is readable. It must return at once and run no
// message of the program: it shows the screen again as it was drawn and
// answers other copies; input waits for the end of the wait.
void SetDesktopClipboardWaiting(int (*wakeFd)(), void (*keepAlive)());

// Tests: data larger than this goes out in pieces (the INCR transfer of
// the X conventions); 0 goes back to what the display allows.
void SetDesktopClipboardPieceSize(std::size_t bytes);

} // namespace host
