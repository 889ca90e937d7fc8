// Another program holding the desktop's clipboard (CLIPBOARD) the way a
// broken or hostile one would, for tests of the reader's waiting:
//   clipboard_owner trickle   offers text/rtf and text/richtext and answers
//                             each request with a transfer in pieces (INCR)
//                             that sends 64 bytes every 2.5 s and never ends
//   clipboard_owner silent    takes the clipboard and never answers
// It serves until it is killed or loses the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto PieceEvery = std::chrono::milliseconds(2500);
constexpr int PieceBytes = 64;

// A transfer in pieces to one requestor: the next piece goes once it has
// deleted the last one and the time has come.
struct Trickle {
    Window requestor;
    Atom property;
    Atom type;
    bool deleted;
    Clock::time_point next;
};

struct Owner {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    Atom incr = 0;
    Atom rtf = 0;
    Atom richtext = 0;
    bool silent = false;
    std::vector<Trickle> trickles;
};

void Notify(Owner& o, const XSelectionRequestEvent& request, Atom property) {
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(o.display, request.requestor, False, NoEventMask, &reply);
}

void OnRequest(Owner& o, const XSelectionRequestEvent& request) {
    if (o.silent) {
        return;
    }
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == o.targets) {
        const Atom offered[] = {o.targets, o.rtf, o.richtext};
        XChangeProperty(o.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 3);
        Notify(o, request, property);
        return;
    }
    if (request.target != o.rtf && request.target != o.richtext) {
        Notify(o, request, None);
        return;
    }
    XSelectInput(o.display, request.requestor, PropertyChangeMask);
    const long size = 1 << 20;
    XChangeProperty(o.display, request.requestor, property, o.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    o.trickles.push_back({request.requestor, property, request.target, false, Clock::now()});
    Notify(o, request, property);
}

void OnPropertyDeleted(Owner& o, const XPropertyEvent& event) {
    for (Trickle& t : o.trickles) {
        if (t.requestor == event.window && t.property == event.atom && !t.deleted) {
            t.deleted = true;
            t.next = Clock::now() + PieceEvery;
        }
    }
}

void SendDuePieces(Owner& o) {
    static const std::string piece(PieceBytes, 'x');
    for (Trickle& t : o.trickles) {
        if (t.deleted && Clock::now() >= t.next) {
            XChangeProperty(o.display, t.requestor, t.property, t.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(piece.data()), PieceBytes);
            t.deleted = false;
        }
    }
    XFlush(o.display);
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // a requestor that went away
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "trickle") != 0 && std::strcmp(argv[1], "silent"))) {
        std::fprintf(stderr, "usage: clipboard_owner trickle|silent\n");
        return 2;
    }
    Owner o;
    o.silent = std::strcmp(argv[1], "silent") == 0;
    o.display = XOpenDisplay(nullptr);
    if (o.display == nullptr) {
        std::fprintf(stderr, "clipboard_owner: no display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    o.window = XCreateSimpleWindow(o.display, DefaultRootWindow(o.display), 0, 0, 1, 1, 0, 0, 0);
    o.clipboard = XInternAtom(o.display, "CLIPBOARD", False);
    o.targets = XInternAtom(o.display, "TARGETS", False);
    o.incr = XInternAtom(o.display, "INCR", False);
    o.rtf = XInternAtom(o.display, "text/rtf", False);
    o.richtext = XInternAtom(o.display, "text/richtext", False);
    XSetSelectionOwner(o.display, o.clipboard, o.window, CurrentTime);
    XSync(o.display, False);
    for (;;) {
        while (XPending(o.display) > 0) {
            XEvent event;
            XNextEvent(o.display, &event);
            if (event.type == SelectionRequest) {
                OnRequest(o, event.xselectionrequest);
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                OnPropertyDeleted(o, event.xproperty);
            } else if (event.type == SelectionClear) {
                return 0;
            }
        }
        SendDuePieces(o);
        pollfd entry = {ConnectionNumber(o.display), POLLIN, 0};
        poll(&entry, 1, 50);
    }
}
