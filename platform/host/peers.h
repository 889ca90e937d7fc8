// Other running copies of the program of the same user: a per-user socket
// directory (mode 0700, owned by us) holding one Unix socket per running
// copy, a fixed-size request and reply, and the checks every connection
// passes (the peer's user id, on both sides, and the request's form).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// $XDG_RUNTIME_DIR/lumavel when that is an absolute path, else /tmp/lumavel-UID.
std::string SocketDirectoryPath(const char* runtimeDirectory, unsigned uid);

// Empty when a directory with these properties (from lstat) may hold our
// sockets: a real directory, owned by uid, with no access for anyone else.
std::string CheckSocketDirectory(bool isDirectory, bool isSymbolicLink, unsigned mode,
                                 unsigned owner, unsigned uid);

// Creates the directory (mode 0700) when missing and checks it; false with
// a one-line message when it cannot be used.
bool PrepareSocketDirectory(const std::string& path, std::string* error);

// A connection is served, and a reply believed, only from our own user id.
bool PeerAllowed(unsigned peerUid, unsigned ourUid);

// Copies that may see each other form a group: those of the same registry
// file, whatever their host (so that separate test runs never meet).
std::string PeerGroup(const std::string& registryPath);

enum class PeerRequestKind : std::uint32_t {
    Find = 1,          // className, title (either may be absent) -> window
    Foreground = 2,    // -> window
    Parent = 3,        // window -> window
    Send = 4,          // window, message, wParam -> result, once the message is handled
    SetForeground = 5, // window -> result
    MainWindow = 6,    // -> the program's main window (for --send and --command)
    // window, message, wParam -> PeerTaken or PeerRefused; answered as soon
    // as the message is taken, before it is handled (for --command, whose
    // command may open a dialog that stays open)
    Deliver = 7,
    // window, WM_COPYDATA, wParam the data's tag, and data (a PeerPacket)
    // -> result, once the message is handled
    SendData = 8,
};

// The result of a Deliver request.
constexpr std::int64_t PeerTaken = 1;
constexpr std::int64_t PeerRefused = 0; // not now: the window is disabled (a dialog is up)

constexpr std::uint32_t PeerMagic = 0x4C4D5631; // "LMV1"
constexpr int PeerNameUnits = 64;
constexpr std::uint32_t PeerHasClass = 1;
constexpr std::uint32_t PeerHasTitle = 2;

struct PeerRequest {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint64_t window;
    std::uint32_t message;
    std::uint32_t names; // PeerHasClass | PeerHasTitle
    std::uint64_t wParam;
    std::int64_t lParam;
    char16_t className[PeerNameUnits]; // NUL-ended
    char16_t title[PeerNameUnits];     // NUL-ended
};
static_assert(sizeof(PeerRequest) == 296, "PeerRequest is 296 bytes");

// A request with data: WM_COPYDATA's bytes travel after the request, in the
// same packet, at most PeerDataBytes of them. Only SendData is sent so;
// every other request is a PeerRequest alone.
constexpr std::uint32_t PeerDataBytes = 4096;
struct PeerPacket {
    PeerRequest request;
    std::uint32_t dataSize;
    std::uint8_t data[PeerDataBytes];
};
static_assert(sizeof(PeerPacket) == 4400, "PeerPacket is 4400 bytes");

struct PeerReply {
    std::uint32_t magic;
    std::uint32_t ok;
    std::uint64_t window;
    std::int64_t result;
};
static_assert(sizeof(PeerReply) == 24, "PeerReply is 24 bytes");

// Only these requests are accepted from outside: a known kind, NUL-ended
// names, for Send and Deliver only WM_COMMAND with a command id (lParam 0)
// or message 1023 (both parameters 0), and for SendData only WM_COPYDATA
// (lParam 0).
bool PeerRequestAllowed(const PeerRequest& request);
// A packet as it came: a PeerRequest alone of any kind but SendData, or a
// whole PeerPacket of SendData with at most PeerDataBytes; and allowed.
bool PeerPacketAllowed(const PeerPacket& packet, std::size_t received);

// The answers of this process's window system, for serving requests.
struct LocalWindows {
    std::uint64_t (*find)(const char16_t* className, const char16_t* title);
    std::uint64_t (*foreground)();
    std::uint64_t (*parent)(std::uint64_t window);
    // Delivers the message and returns its result; 0, and nothing
    // delivered, when the window does not take it now.
    std::int64_t (*send)(std::uint64_t window, std::uint32_t message, std::uint64_t wParam);
    std::int64_t (*setForeground)(std::uint64_t window);
    std::uint64_t (*mainWindow)();
    // Whether the window takes the message now (what send would deliver).
    bool (*accepts)(std::uint64_t window, std::uint32_t message);
    // Delivers WM_COPYDATA with the tag and the data; as send.
    std::int64_t (*sendData)(std::uint64_t window, std::uint64_t tag, const std::uint8_t* data,
                             std::uint32_t size);
};

// The reply to an allowed request (ok 0 for one that is not allowed). For
// Deliver it only says whether the message is taken: the server delivers
// it after the reply has gone (ServePeerRequests).
PeerReply AnswerPeerRequest(const PeerRequest& request, const LocalWindows& local);
// The same for a packet: SendData delivers its data, the rest as above.
PeerReply AnswerPeerPacket(const PeerPacket& packet, const LocalWindows& local);

// This copy's socket: directory/GROUP-PID.sock, listening, non-blocking.
bool OpenPeerSocket(const std::string& directory, const std::string& group, std::string* error);
int PeerListenFd(); // -1 when no socket is open
// Readable when there is something to serve: a new connection, or a
// request (or an end) on a connection that waits; -1 when no socket is open.
int PeerServeFd();
// How much of a request may be done now. Full: everything. AnswersOnly:
// the program cannot run a message now (a program-modal box is up, or the
// host waits for another program): questions (Find, Foreground, Parent,
// MainWindow) are answered, a Deliver is answered and its message delivered
// later, and a Send or SetForeground is held, unanswered, until a Full
// service (its peer still waiting for the answer).
enum class PeerService { Full, AnswersOnly };

// Serves, without ever waiting, every request that has come: connections
// are taken as they come, and one whose request has not come yet waits
// aside (at most 128 of them, each at most 5 s) while the program goes on.
// A connection from another user id, or with a request not allowed, is
// closed unanswered. A Full service first does what was held, dropping a
// held request whose peer has hung up meanwhile.
void ServePeerRequests(const LocalWindows& local, PeerService service = PeerService::Full);
std::size_t HeldPeerCount();    // requests and deliveries held for a Full service
std::size_t WaitingPeerCount(); // connections whose request has not come
// Removes the socket file. A held request is answered first as done
// (result 0): the program is ending, its settings saved.
void ClosePeerSocket();

// The sockets of the other copies of the group, in name order.
std::vector<std::string> ListPeerSockets(const std::string& directory, const std::string& group);

enum class ExchangeResult { Answered, Stale, Failed };
// One request to one copy; a socket nobody listens on is removed (Stale).
ExchangeResult ExchangeWithPeer(const std::string& socketPath, const PeerRequest& request,
                                PeerReply* reply, int timeoutMs);
// The same with a packet of SendData (its whole size travels).
ExchangeResult ExchangeWithPeer(const std::string& socketPath, const PeerPacket& packet,
                                PeerReply* reply, int timeoutMs);

// A request of a kind, and its names (absent when none); false when a name
// is too long to travel (no window of another copy can then match).
PeerRequest MakePeerRequest(PeerRequestKind kind);
bool SetPeerNames(PeerRequest* request, const char16_t* className, const char16_t* title);

} // namespace host
