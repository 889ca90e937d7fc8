// The X11 CLIPBOARD selection as the platform's clipboard: owning it for
// the program's data, answering other programs' requests, and reading the
// data of the program that owns it, as the X conventions (ICCCM) describe.
#include "platform/host/desktop_clipboard.h"
#include "platform/user/user.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// How long another program may take to answer one step of a request.
constexpr auto AnswerTime = std::chrono::seconds(3);
// How long a transfer in pieces to another program may take altogether
// before it is dropped.
constexpr auto TransferTime = std::chrono::seconds(30);
// How long reading another program's data may take altogether, every
// target tried and every piece received: past it the clipboard counts as
// holding nothing usable.
constexpr auto FetchTime = std::chrono::seconds(3);
// An owner that let a reading run out of time is not asked again for this
// long, unless another window (or this program) takes the clipboard
// meanwhile: long enough for the readings of one command.
constexpr auto SlowOwnerRest = std::chrono::seconds(10);
// While waiting, the host keeps the program alive at least this often.
constexpr int KeepAliveEveryMs = 50;
// Properties our window receives other programs' data in: one that a
// request was given up on may still be written to by its owner, so the
// next request uses another (up to this many; then the last again).
constexpr int ReceivingProperties = 8;
// More than this from another program is taken as no data at all.
constexpr std::size_t LargestFetch = std::size_t{64} << 20;

struct Atoms {
    Atom clipboard;
    Atom targets;
    Atom timestamp;
    Atom incr;
    Atom utf8String;
    Atom textPlainUtf8;
    Atom textPlain; // offered as UTF-8 too, as the desktop's programs read it
    Atom textRtf;
    Atom textRichtext;
    Atom clock; // changed to learn the server's time
};

// The answer a request waits for: a SelectionNotify for this target and
// property (and, unless the owner says no time, this time), then the
// pieces written to the property.
struct Awaited {
    Atom target;
    Atom property;
    Time time;
};

// A transfer in pieces to another program: the next piece goes when it has
// deleted the last one.
struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    // A copy, so the transfer can go on after Publish replaces the clipboard's text or a
    // SelectionClear empties it.
    std::string data;
    // Bytes already written to the property; stays at or below data.size(), and equals it once
    // just the empty end piece is due.
    std::size_t sent;
    Clock::time_point started;
};

struct Desktop {
    Display* display = nullptr;
    Window window = 0;
    Atoms atoms{};
    bool owner = false;
    Time ownedSince = CurrentTime;
    bool hasRichText = false;
    bool hasText = false;
    std::string richText;
    std::string text; // UTF-8
    // The primary selection: the text chosen on the screen, UTF-8.
    bool primaryOwner = false;
    Time primarySince = CurrentTime;
    std::string primaryText;
    std::vector<Transfer> transfers;
    std::size_t pieceSize = 0; // tests only
    XErrorHandler previousErrors = nullptr;
    std::vector<Atom> receiving; // interned as needed; the last one is in use
    Awaited awaited{};
    Window slowOwner = 0; // the owner a reading last ran out of time on
    Clock::time_point slowSince{};
    int (*wakeFd)() = nullptr; // the host's, while waiting
    void (*keepAlive)() = nullptr;
};
Desktop desktop;

// Errors on our connection come from requestors that went away meanwhile;
// they must not end the program. Others go to the handler before ours.
int OnXError(Display* display, XErrorEvent* error) {
    // The handler is process-wide, so errors of other connections, such as SDL's, arrive here too
    // and are told apart by their display.
    if (display == desktop.display) {
        return 0;
    }
    return desktop.previousErrors ? desktop.previousErrors(display, error) : 0;
}

Atom Intern(const char* name) {
    return XInternAtom(desktop.display, name, False);
}

// The largest number of bytes put into a property at once; SendData goes over to a transfer in
// pieces above it. Xlib gives the limit in units of four bytes, and using that number as bytes
// leaves ample room for the request's header: 65535 units allow 262140 bytes, but a piece is at
// most 65535.
std::size_t PieceSize() {
    if (desktop.pieceSize != 0) {
        return desktop.pieceSize;
    }
    long units = XExtendedMaxRequestSize(desktop.display);
    // Zero means the server lacks the extension for big requests, so the ordinary limit holds.
    if (units == 0) {
        units = XMaxRequestSize(desktop.display);
    }
    return static_cast<std::size_t>(units); // a quarter of the largest request, in bytes
}

// ---------------------------------------------------------------------------
// Waiting, with a deadline, for one event; the others are handled as usual.

void Dispatch(const XEvent& event);

// Sleeps until our connection or the host's descriptor has something, at
// most timeMs, then lets the host keep the program alive (its screen shown,
// other copies answered): the program never freezes while it waits.
void SleepKeepingAlive(long timeMs) {
    const int wake = desktop.wakeFd != nullptr ? desktop.wakeFd() : -1;
    pollfd entries[2] = {{ConnectionNumber(desktop.display), POLLIN, 0}, {wake, POLLIN, 0}};
    poll(entries, 2, static_cast<int>(std::min<long>(timeMs, KeepAliveEveryMs)));
    if (desktop.keepAlive != nullptr) {
        desktop.keepAlive();
    }
}

bool WaitFor(bool (*wanted)(const XEvent&), Clock::time_point deadline, XEvent* found) {
    for (;;) {
        while (XPending(desktop.display) > 0) {
            XEvent event;
            XNextEvent(desktop.display, &event);
            if (wanted(event)) {
                *found = event;
                return true;
            }
            Dispatch(event);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        SleepKeepingAlive(left);
    }
}

bool IsClockTick(const XEvent& event) {
    return event.type == PropertyNotify && event.xproperty.window == desktop.window &&
           event.xproperty.atom == desktop.atoms.clock;
}

// The server's time now, from a property change of our own window (the
// conventions ask for a real time when taking a selection or asking for
// one); CurrentTime when the server has not said by the deadline.
Time ServerTimeBy(Clock::time_point deadline) {
    XChangeProperty(desktop.display, desktop.window, desktop.atoms.clock, XA_INTEGER, 8,
                    PropModeAppend, nullptr, 0);
    XFlush(desktop.display);
    XEvent event;
    if (WaitFor(IsClockTick, deadline, &event)) {
        return event.xproperty.time;
    }
    return CurrentTime;
}

Time ServerTime() {
    return ServerTimeBy(Clock::now() + AnswerTime);
}

// ---------------------------------------------------------------------------
// Serving other programs.

void Reply(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply = {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(desktop.display, request.requestor, False, NoEventMask, &reply);
}

// Small data goes into the property at once. Larger data is only announced with the INCR type; the
// pieces follow from OnPropertyDeleted as the requestor deletes the property.
void SendData(const XSelectionRequestEvent& request, Atom property, const std::string& data) {
    if (data.size() <= PieceSize()) {
        XChangeProperty(desktop.display, request.requestor, property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
        return;
    }
    // Selected before the announcement is written, or a quick requestor could delete the property
    // before we listen, and the transfer would never start.
    XSelectInput(desktop.display, request.requestor, PropertyChangeMask);
    // Xlib takes format 32 data as an array of long, also where a long has 64 bits; an int here
    // would be read past its end.
    const long size = static_cast<long>(data.size());
    XChangeProperty(desktop.display, request.requestor, property, desktop.atoms.incr, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    desktop.transfers.push_back(
        {request.requestor, property, request.target, data, 0, Clock::now()});
}

void SendTargets(const XSelectionRequestEvent& request, Atom property, bool richText, bool text) {
    const Atoms& a = desktop.atoms;
    std::vector<Atom> targets = {a.targets, a.timestamp};
    if (richText) {
        targets.insert(targets.end(), {a.textRtf, a.textRichtext});
    }
    if (text) {
        targets.insert(targets.end(), {a.utf8String, a.textPlainUtf8, a.textPlain});
    }
    XChangeProperty(desktop.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()),
                    static_cast<int>(targets.size()));
}

bool IsTextTarget(Atom target) {
    const Atoms& a = desktop.atoms;
    return target == a.utf8String || target == a.textPlainUtf8 || target == a.textPlain;
}

void SendTimestamp(const XSelectionRequestEvent& request, Atom property, Time since) {
    const long value = static_cast<long>(since);
    XChangeProperty(desktop.display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// Whether a request asks for the selection as it was before we took it.
bool AsksForEarlier(const XSelectionRequestEvent& request, Time since) {
    return request.time != CurrentTime && request.time < since;
}

// The primary selection holds text only.
Atom AnswerPrimary(const XSelectionRequestEvent& request, Atom property) {
    if (!desktop.primaryOwner || AsksForEarlier(request, desktop.primarySince)) {
        return None;
    }
    if (request.target == desktop.atoms.targets) {
        SendTargets(request, property, false, true);
    } else if (request.target == desktop.atoms.timestamp) {
        SendTimestamp(request, property, desktop.primarySince);
    } else if (IsTextTarget(request.target)) {
        SendData(request, property, desktop.primaryText);
    } else {
        return None;
    }
    return property;
}

// The property the answer went into, or None when there is nothing to give.
Atom Answer(const XSelectionRequestEvent& request) {
    const Atoms& a = desktop.atoms;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == XA_PRIMARY) {
        return AnswerPrimary(request, property);
    }
    if (request.selection != a.clipboard || !desktop.owner ||
        AsksForEarlier(request, desktop.ownedSince)) {
        return None;
    }
    if (request.target == a.targets) {
        SendTargets(request, property, desktop.hasRichText, desktop.hasText);
    } else if (request.target == a.timestamp) {
        SendTimestamp(request, property, desktop.ownedSince);
    } else if (desktop.hasRichText &&
               (request.target == a.textRtf || request.target == a.textRichtext)) {
        SendData(request, property, desktop.richText);
    } else if (desktop.hasText && IsTextTarget(request.target)) {
        SendData(request, property, desktop.text);
    } else {
        return None;
    }
    return property;
}

void OnSelectionRequest(const XSelectionRequestEvent& request) {
    // Answer runs first, as the argument, so the data or the INCR announcement is in the property
    // before the requestor hears of it.
    Reply(request, Answer(request));
}

// The requestor deleted the last piece: the next one, or an empty piece
// that ends the transfer.
void OnPropertyDeleted(const XPropertyEvent& event) {
    for (auto t = desktop.transfers.begin(); t != desktop.transfers.end(); ++t) {
        if (t->requestor != event.window || t->property != event.atom) {
            continue;
        }
        // With pieces of 4 bytes, 11 bytes go out as 4, 4, 3 and then 0. The zero piece is written
        // too, since an empty property is what tells the requestor that the data is complete.
        const std::size_t piece = std::min(PieceSize(), t->data.size() - t->sent);
        XChangeProperty(desktop.display, t->requestor, t->property, t->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t->data.data() + t->sent),
                        static_cast<int>(piece));
        t->sent += piece;
        if (piece == 0) {
            XSelectInput(desktop.display, t->requestor, NoEventMask);
            // The erase invalidates the iterator; the return below leaves the loop before it is
            // used again.
            desktop.transfers.erase(t);
        }
        return;
    }
}

// Frees the data of requestors that went away or stopped reading. The age counts from the start of
// the transfer, not from its last piece.
void DropStaleTransfers() {
    const auto now = Clock::now();
    std::erase_if(desktop.transfers,
                  [now](const Transfer& t) { return now - t.started > TransferTime; });
}

void Dispatch(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        OnSelectionRequest(event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == desktop.atoms.clipboard) {
            desktop.owner = false;
            desktop.richText.clear();
            desktop.text.clear();
            desktop.hasRichText = desktop.hasText = false;
        } else if (event.xselectionclear.selection == XA_PRIMARY) {
            desktop.primaryOwner = false;
            desktop.primaryText.clear();
        }
        break;
    case PropertyNotify:
        if (event.xproperty.state == PropertyDelete) {
            OnPropertyDeleted(event.xproperty);
        }
        break;
    default:
        break;
    }
}

// Handles what is queued without waiting, then sends the answers. Functions that wait for a server
// reply call it at their end: Xlib may have read events into its queue meanwhile, and a poll on
// the socket would not report those.
void Drain() {
    while (XPending(desktop.display) > 0) {
        XEvent event;
        XNextEvent(desktop.display, &event);
        Dispatch(event);
    }
    XFlush(desktop.display);
}

// ---------------------------------------------------------------------------
// The platform's side.

void Publish(const std::string* richText, const std::string* text) {
    desktop.slowOwner = 0; // the clipboard changes hands
    desktop.hasRichText = richText != nullptr;
    desktop.richText = richText ? *richText : std::string();
    desktop.hasText = text != nullptr;
    desktop.text = text ? *text : std::string();
    const Time now = ServerTime();
    XSetSelectionOwner(desktop.display, desktop.atoms.clipboard, desktop.window, now);
    desktop.owner = XGetSelectionOwner(desktop.display, desktop.atoms.clipboard) == desktop.window;
    desktop.ownedSince = now;
    Drain();
}

// Takes the primary selection for the text, or gives it up.
void PublishPrimary(const std::string* text) {
    if (!text) {
        if (desktop.primaryOwner &&
            XGetSelectionOwner(desktop.display, XA_PRIMARY) == desktop.window) {
            XSetSelectionOwner(desktop.display, XA_PRIMARY, None, desktop.primarySince);
        }
        desktop.primaryOwner = false;
        desktop.primaryText.clear();
        Drain();
        return;
    }
    desktop.primaryText = *text;
    const Time now = ServerTime();
    XSetSelectionOwner(desktop.display, XA_PRIMARY, desktop.window, now);
    desktop.primaryOwner = XGetSelectionOwner(desktop.display, XA_PRIMARY) == desktop.window;
    desktop.primarySince = now;
    Drain();
}

bool HeldElsewhere() {
    // With no owner the server answers None, which differs from our window as well, so the result
    // is true then too.
    const bool elsewhere =
        XGetSelectionOwner(desktop.display, desktop.atoms.clipboard) != desktop.window;
    Drain();
    return elsewhere;
}

// The answer to the request we wait for; a late answer to a request given
// up on (another target, property or time) is not it.
bool IsOurNotify(const XEvent& event) {
    const XSelectionEvent& e = event.xselection;
    const Awaited& a = desktop.awaited;
    return event.type == SelectionNotify && e.requestor == desktop.window &&
           e.selection == desktop.atoms.clipboard && e.target == a.target &&
           (e.property == a.property || e.property == None) &&
           (e.time == a.time || e.time == CurrentTime || a.time == CurrentTime);
}

bool IsNewPiece(const XEvent& event) {
    return event.type == PropertyNotify && event.xproperty.window == desktop.window &&
           event.xproperty.atom == desktop.awaited.property &&
           event.xproperty.state == PropertyNewValue;
}

// The property the next request receives its data in.
Atom ReceivingProperty() {
    if (desktop.receiving.empty()) {
        desktop.receiving.push_back(Intern("LUMAVEL_CLIPBOARD"));
    }
    return desktop.receiving.back();
}

// A request was given up on: its owner may still write to its property.
void LeaveReceivingProperty() {
    const std::size_t next = desktop.receiving.size() + 1;
    if (next <= ReceivingProperties) {
        desktop.receiving.push_back(Intern(("LUMAVEL_CLIPBOARD_" + std::to_string(next)).c_str()));
    }
}

// Takes the received property (and deletes it); false when it is not
// 8-bit data of a size we take.
bool TakeProperty(Atom* type, std::string* bytes) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const long longest = static_cast<long>(LargestFetch / 4);
    if (XGetWindowProperty(desktop.display, desktop.window, desktop.awaited.property, 0, longest,
                           True, AnyPropertyType, &actualType, &format, &items, &after,
                           &data) != Success) {
        return false;
    }
    const bool taken = after == 0 && (actualType == desktop.atoms.incr || format == 8);
    if (taken && actualType != desktop.atoms.incr) {
        bytes->assign(reinterpret_cast<const char*>(data), items);
    }
    *type = actualType;
    XFree(data);
    return taken;
}

enum class Received { Data, Nothing, GivenUp };

// The rest of a transfer in pieces: each piece arrives as a new value of the
// property, the empty piece ends it.
Received ReceivePieces(Clock::time_point deadline, std::string* bytes) {
    bytes->clear();
    for (;;) {
        XEvent event;
        if (!WaitFor(IsNewPiece, deadline, &event)) {
            return Received::GivenUp;
        }
        Atom type = None;
        std::string piece;
        if (!TakeProperty(&type, &piece) || type == desktop.atoms.incr) {
            return Received::GivenUp;
        }
        if (piece.empty()) {
            return Received::Data;
        }
        if (bytes->size() + piece.size() > LargestFetch) {
            return Received::GivenUp;
        }
        *bytes += piece;
    }
}

// One target asked for and received, by the deadline.
Received Convert(Atom target, Time time, Clock::time_point deadline, std::string* bytes) {
    desktop.awaited = {target, ReceivingProperty(), time};
    XDeleteProperty(desktop.display, desktop.window, desktop.awaited.property);
    XConvertSelection(desktop.display, desktop.atoms.clipboard, target, desktop.awaited.property,
                      desktop.window, time);
    XFlush(desktop.display);
    XEvent event;
    if (!WaitFor(IsOurNotify, deadline, &event)) {
        return Received::GivenUp;
    }
    Atom type = None;
    if (event.xselection.property == None || !TakeProperty(&type, bytes)) {
        return Received::Nothing;
    }
    return type != desktop.atoms.incr ? Received::Data : ReceivePieces(deadline, bytes);
}

// Another program's data in the format, each of its targets tried in turn,
// all within one deadline. An owner that let a reading run out of time is
// not waited for again for a while (one command may read several formats:
// together they wait no longer than one reading).
bool Fetch(platform::DesktopFormat format, std::string* bytes) {
    const auto now = Clock::now();
    const Window owner = XGetSelectionOwner(desktop.display, desktop.atoms.clipboard);
    if (owner == desktop.slowOwner && now - desktop.slowSince < SlowOwnerRest) {
        return false;
    }
    const auto deadline = now + FetchTime;
    const Atoms& a = desktop.atoms;
    const Atom richText[] = {a.textRtf, a.textRichtext};
    const Atom text[] = {a.utf8String, a.textPlainUtf8};
    const Atom* targets = format == platform::DesktopFormat::RichText ? richText : text;
    const Time time = ServerTimeBy(deadline);
    Received got = Received::Nothing;
    for (int i = 0; i < 2 && got == Received::Nothing; ++i) {
        got = Convert(targets[i], time, deadline, bytes);
    }
    if (got == Received::GivenUp) {
        LeaveReceivingProperty();
        desktop.slowOwner = owner;
        desktop.slowSince = Clock::now();
        bytes->clear();
    }
    Drain();
    return got == Received::Data;
}

const platform::DesktopClipboard Hooks = {Publish, HeldElsewhere, Fetch, PublishPrimary};

} // namespace

bool StartDesktopClipboard() {
    if (desktop.display) {
        return true;
    }
    desktop.display = XOpenDisplay(nullptr);
    if (!desktop.display) {
        return false;
    }
    desktop.previousErrors = XSetErrorHandler(OnXError);
    const Window root = DefaultRootWindow(desktop.display);
    desktop.window = XCreateSimpleWindow(desktop.display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(desktop.display, desktop.window, PropertyChangeMask);
    desktop.atoms = {Intern("CLIPBOARD"),     Intern("TARGETS"),
                     Intern("TIMESTAMP"),     Intern("INCR"),
                     Intern("UTF8_STRING"),   Intern("text/plain;charset=utf-8"),
                     Intern("text/plain"),    Intern("text/rtf"),
                     Intern("text/richtext"), Intern("LUMAVEL_CLOCK")};
    XFlush(desktop.display);
    platform::SetDesktopClipboard(&Hooks);
    return true;
}

void StopDesktopClipboard() {
    if (!desktop.display) {
        return;
    }
    // The hooks go first, so that the platform does not call into a closed connection. Our error
    // handler stays until after XCloseDisplay, which can still report errors, and the reset comes
    // last because it clears previousErrors.
    platform::SetDesktopClipboard(nullptr);
    XDestroyWindow(desktop.display, desktop.window);
    XCloseDisplay(desktop.display);
    XSetErrorHandler(desktop.previousErrors);
    desktop = Desktop{};
}

// For the host's poll; -1 without a connection, an entry that poll ignores.
int DesktopClipboardFd() {
    return desktop.display ? ConnectionNumber(desktop.display) : -1;
}

void ServeDesktopClipboard() {
    if (!desktop.display) {
        return;
    }
    // Before Drain, so that a late deletion does not continue a transfer past its time. No timer
    // does this: stale transfers stay until the clipboard is served again.
    DropStaleTransfers();
    Drain();
}

void SetDesktopClipboardWaiting(int (*wakeFd)(), void (*keepAlive)()) {
    desktop.wakeFd = wakeFd;
    desktop.keepAlive = keepAlive;
}

// Zero brings back the server's limit, and so does StopDesktopClipboard. A small size makes short
// data go in pieces.
void SetDesktopClipboardPieceSize(std::size_t bytes) {
    desktop.pieceSize = bytes;
}

} // namespace host
