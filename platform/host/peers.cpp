// The per-user socket directory and the requests between copies. Sockets
// are SOCK_SEQPACKET, so that a request and its reply are single packets of
// a fixed size; anything else is dropped. Serving never waits for a peer:
// a connection whose request has not come yet is kept aside (watched with
// the listening socket through one epoll descriptor) and served when it
// comes, or dropped after a while.
#include "platform/host/peers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {
namespace {

constexpr std::uint32_t WmCommand = 0x0111;
constexpr std::uint32_t WmCopyData = 0x004A;
// Connections waiting for their request: at most this many, each at most
// this long (a peer that connects and sends nothing is only a file
// descriptor held for a while, never a wait).
constexpr std::size_t MaxWaitingPeers = 128;
// Connections not yet taken that the socket queues (copies started at the
// same moment); more wait in connect, each no longer than it may.
constexpr int PendingConnections = 128;
constexpr auto PeerPatience = std::chrono::seconds(5);

struct WaitingPeer {
    int fd;
    std::chrono::steady_clock::time_point since;
};

// A request held until the program can run its message: a Send or
// SetForeground with its connection (answered when done), or the message
// of a Deliver already answered (fd -1).
struct HeldRequest {
    int fd;
    PeerPacket packet;
};

int listenFd = -1;
int watchFd = -1; // epoll: the listening socket and the waiting connections
std::vector<WaitingPeer> waiting;
std::vector<HeldRequest> held;
std::string ownSocketPath;

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The user id at the other end of a connected socket; false when unknown.
bool PeerUid(int fd, unsigned* uid) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    *uid = credentials.uid;
    return true;
}

bool PeerIsUs(int fd) {
    unsigned uid = 0;
    return PeerUid(fd, &uid) && PeerAllowed(uid, getuid());
}

bool NameEnded(const char16_t* name) {
    return std::find(name, name + PeerNameUnits, u'\0') != name + PeerNameUnits;
}

// Waits until fd is readable, at most timeoutMs; false on time-out.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        int n = poll(&entry, 1, timeoutMs);
        if (n >= 0 || errno != EINTR) {
            return n > 0;
        }
    }
}

void Drop(std::size_t index) {
    close(waiting[index].fd); // leaves the epoll set with it
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(index));
}

// Takes every connection that waits on the listening socket, without
// waiting; one of another user id is closed at once.
void AcceptWaitingConnections() {
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
                Drop(0); // the oldest makes room; its peer may ask again
                continue;
            }
            return;
        }
        if (!PeerIsUs(fd)) {
            close(fd);
            continue;
        }
        if (waiting.size() >= MaxWaitingPeers) {
            Drop(0);
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (epoll_ctl(watchFd, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        waiting.push_back({fd, std::chrono::steady_clock::now()});
    }
}

enum class Received { Request, Nothing, Gone };

// What a waiting connection has sent, without waiting: a whole request, or
// nothing yet; Gone for anything else (the peer closed, a packet of another
// size, a request not allowed).
Received ReceiveRequest(int fd, PeerPacket* packet) {
    const ssize_t got = recv(fd, packet, sizeof *packet, MSG_TRUNC | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return Received::Nothing;
    }
    if (got < 0 || !PeerPacketAllowed(*packet, static_cast<std::size_t>(got))) {
        return Received::Gone;
    }
    if (static_cast<std::size_t>(got) == sizeof packet->request) {
        packet->dataSize = 0;
    }
    return Received::Request;
}

// The first waiting connection with a whole request, taken out of the
// list (its fd then belongs to the caller); -1 when none. Connections that
// are gone or waited too long are dropped on the way.
int TakeReadyConnection(PeerPacket* request) {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < waiting.size();) {
        switch (ReceiveRequest(waiting[i].fd, request)) {
        case Received::Request: {
            const int fd = waiting[i].fd;
            epoll_ctl(watchFd, EPOLL_CTL_DEL, fd, nullptr);
            waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            return fd;
        }
        case Received::Gone:
            Drop(i);
            break;
        case Received::Nothing:
            if (now - waiting[i].since > PeerPatience) {
                Drop(i);
            } else {
                ++i;
            }
            break;
        }
    }
    return -1;
}

bool Acts(const PeerRequest& request) {
    const auto kind = static_cast<PeerRequestKind>(request.kind);
    return kind == PeerRequestKind::Send || kind == PeerRequestKind::SetForeground ||
           kind == PeerRequestKind::SendData;
}

bool IsTakenDelivery(const PeerRequest& request, const PeerReply& reply) {
    return static_cast<PeerRequestKind>(request.kind) == PeerRequestKind::Deliver &&
           reply.result == PeerTaken;
}

// Whether the peer of a held connection has hung up (it gave up waiting).
bool HungUp(int fd) {
    pollfd entry{fd, POLLRDHUP, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Hold(int fd, const PeerPacket& packet) {
    if (held.size() >= MaxWaitingPeers) {
        if (held.front().fd >= 0) {
            close(held.front().fd);
        }
        held.erase(held.begin());
    }
    held.push_back({fd, packet});
}

void Reply(int fd, const PeerReply& reply) {
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

// Does what was held, in the order it came. The list is taken first: what
// is done may run a modal loop that serves further connections.
void DoHeldRequests(const LocalWindows& local) {
    std::vector<HeldRequest> due;
    due.swap(held);
    for (const HeldRequest& h : due) {
        const PeerRequest& request = h.packet.request;
        if (h.fd < 0) {
            local.send(request.window, request.message, request.wParam);
        } else if (HungUp(h.fd)) {
            close(h.fd);
        } else {
            Reply(h.fd, AnswerPeerPacket(h.packet, local));
        }
    }
}

} // namespace

std::string SocketDirectoryPath(const char* runtimeDirectory, unsigned uid) {
    if (runtimeDirectory != nullptr && runtimeDirectory[0] == '/') {
        return std::string(runtimeDirectory) + "/lumavel";
    }
    return "/tmp/lumavel-" + std::to_string(uid);
}

std::string CheckSocketDirectory(bool isDirectory, bool isSymbolicLink, unsigned mode,
                                 unsigned owner, unsigned uid) {
    if (isSymbolicLink || !isDirectory) {
        return "is not a directory";
    }
    if (owner != uid) {
        return "belongs to another user";
    }
    if ((mode & 077) != 0) {
        return "is open to other users (mode must be 0700)";
    }
    if ((mode & 0700) != 0700) {
        return "is not usable by us (mode must be 0700)";
    }
    return std::string();
}

bool PrepareSocketDirectory(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        *error = "cannot examine " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string problem = CheckSocketDirectory(S_ISDIR(info.st_mode), S_ISLNK(info.st_mode),
                                               info.st_mode & 07777, info.st_uid, getuid());
    if (!problem.empty()) {
        *error = "refusing socket directory " + path + ": it " + problem;
        return false;
    }
    return true;
}

bool PeerAllowed(unsigned peerUid, unsigned ourUid) {
    return peerUid == ourUid;
}

std::string PeerGroup(const std::string& registryPath) {
    // FNV-1a of the registry path.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : registryPath) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool PeerRequestAllowed(const PeerRequest& request) {
    if (request.magic != PeerMagic || !NameEnded(request.className) || !NameEnded(request.title)) {
        return false;
    }
    switch (static_cast<PeerRequestKind>(request.kind)) {
    case PeerRequestKind::Find:
    case PeerRequestKind::Foreground:
    case PeerRequestKind::Parent:
    case PeerRequestKind::SetForeground:
    case PeerRequestKind::MainWindow:
        return true;
    case PeerRequestKind::Send:
    case PeerRequestKind::Deliver:
        if (request.message == WmCommand) {
            return request.wParam >= 1 && request.wParam <= 0xFFFF && request.lParam == 0;
        }
        return request.message == 1023 && request.wParam == 0 && request.lParam == 0;
    case PeerRequestKind::SendData:
        return request.message == WmCopyData && request.lParam == 0;
    }
    return false;
}

bool PeerPacketAllowed(const PeerPacket& packet, std::size_t received) {
    const bool data =
        static_cast<PeerRequestKind>(packet.request.kind) == PeerRequestKind::SendData;
    const bool whole = data ? received == sizeof packet && packet.dataSize <= PeerDataBytes
                            : received == sizeof packet.request;
    return whole && PeerRequestAllowed(packet.request);
}

PeerReply AnswerPeerRequest(const PeerRequest& request, const LocalWindows& local) {
    PeerReply reply{PeerMagic, 0, 0, 0};
    if (!PeerRequestAllowed(request)) {
        return reply;
    }
    reply.ok = 1;
    switch (static_cast<PeerRequestKind>(request.kind)) {
    case PeerRequestKind::Find:
        reply.window = local.find((request.names & PeerHasClass) ? request.className : nullptr,
                                  (request.names & PeerHasTitle) ? request.title : nullptr);
        break;
    case PeerRequestKind::Foreground:
        reply.window = local.foreground();
        break;
    case PeerRequestKind::Parent:
        reply.window = local.parent(request.window);
        break;
    case PeerRequestKind::Send:
        reply.result = local.send(request.window, request.message, request.wParam);
        break;
    case PeerRequestKind::SetForeground:
        reply.result = local.setForeground(request.window);
        break;
    case PeerRequestKind::MainWindow:
        reply.window = local.mainWindow();
        break;
    case PeerRequestKind::Deliver:
        reply.result = local.accepts != nullptr && local.accepts(request.window, request.message)
                           ? PeerTaken
                           : PeerRefused;
        break;
    case PeerRequestKind::SendData:
        reply.ok = 0; // its data comes with a packet: AnswerPeerPacket
        break;
    }
    return reply;
}

PeerReply AnswerPeerPacket(const PeerPacket& packet, const LocalWindows& local) {
    const PeerRequest& request = packet.request;
    if (static_cast<PeerRequestKind>(request.kind) != PeerRequestKind::SendData) {
        return AnswerPeerRequest(request, local);
    }
    PeerReply reply{PeerMagic, 0, 0, 0};
    if (!PeerRequestAllowed(request) || packet.dataSize > PeerDataBytes ||
        local.sendData == nullptr) {
        return reply;
    }
    reply.ok = 1;
    reply.result = local.sendData(request.window, request.wParam, packet.data, packet.dataSize);
    return reply;
}

bool OpenPeerSocket(const std::string& directory, const std::string& group, std::string* error) {
    ClosePeerSocket();
    std::string path = directory + "/" + group + "-" + std::to_string(getpid()) + ".sock";
    sockaddr_un address{};
    if (!FillAddress(path, &address)) {
        *error = "socket path too long: " + path;
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot create a socket: ") + std::strerror(errno);
        return false;
    }
    unlink(path.c_str()); // a leftover of an earlier process with our id
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, PendingConnections) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    const int watch = epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (watch < 0 || epoll_ctl(watch, EPOLL_CTL_ADD, fd, &event) != 0) {
        *error = std::string("cannot watch the socket: ") + std::strerror(errno);
        if (watch >= 0) {
            close(watch);
        }
        close(fd);
        unlink(path.c_str());
        return false;
    }
    listenFd = fd;
    watchFd = watch;
    ownSocketPath = path;
    return true;
}

int PeerListenFd() {
    return listenFd;
}

int PeerServeFd() {
    return watchFd;
}

void ServePeerRequests(const LocalWindows& local, PeerService service) {
    if (listenFd < 0) {
        return;
    }
    if (service == PeerService::Full) {
        DoHeldRequests(local);
        if (listenFd < 0) {
            return; // the socket was closed meanwhile
        }
    }
    AcceptWaitingConnections();
    // One packet at a time, kept off the stack: a data packet is 4 KiB.
    static PeerPacket packet{};
    // The answer may run a modal loop that serves further connections: the
    // one served has left the list first.
    for (int fd; (fd = TakeReadyConnection(&packet)) >= 0;) {
        const PeerRequest& request = packet.request;
        if (service == PeerService::AnswersOnly && Acts(request)) {
            Hold(fd, packet);
            continue;
        }
        const PeerPacket served = packet; // the modal loop may take another
        const PeerReply reply = AnswerPeerPacket(served, local);
        Reply(fd, reply);
        // A message taken is delivered once its sender has its answer.
        if (IsTakenDelivery(served.request, reply)) {
            if (service == PeerService::AnswersOnly) {
                Hold(-1, served);
            } else {
                local.send(served.request.window, served.request.message, served.request.wParam);
            }
        }
        if (listenFd < 0) {
            return; // the socket was closed while answering
        }
    }
}

std::size_t WaitingPeerCount() {
    return waiting.size();
}

std::size_t HeldPeerCount() {
    return held.size();
}

void ClosePeerSocket() {
    for (const HeldRequest& h : held) {
        if (h.fd >= 0) {
            Reply(h.fd, PeerReply{PeerMagic, 1, 0, 0});
        }
    }
    held.clear();
    while (!waiting.empty()) {
        Drop(waiting.size() - 1);
    }
    if (watchFd >= 0) {
        close(watchFd);
    }
    if (listenFd >= 0) {
        close(listenFd);
        unlink(ownSocketPath.c_str());
    }
    watchFd = -1;
    listenFd = -1;
    ownSocketPath.clear();
}

std::vector<std::string> ListPeerSockets(const std::string& directory, const std::string& group) {
    std::vector<std::string> sockets;
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) {
        return sockets;
    }
    std::string prefix = group + "-";
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        std::string path = directory + "/" + name;
        if (name.starts_with(prefix) && name.ends_with(".sock") && path != ownSocketPath) {
            sockets.push_back(path);
        }
    }
    closedir(folder);
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

namespace {

// One request (of size bytes) to one copy, and its reply.
ExchangeResult Exchange(const std::string& socketPath, const void* request, std::size_t size,
                        PeerReply* reply, int timeoutMs) {
    sockaddr_un address{};
    if (!FillAddress(socketPath, &address)) {
        return ExchangeResult::Failed;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ExchangeResult::Failed;
    }
    // A copy that does not take connections (stopped, with its queue of
    // them full) makes connect wait: never longer than the answer may.
    const timeval patience{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int reason = errno;
        close(fd);
        if (reason == ECONNREFUSED) {
            unlink(socketPath.c_str()); // the copy that made it has ended
            return ExchangeResult::Stale;
        }
        return ExchangeResult::Failed;
    }
    ExchangeResult result = ExchangeResult::Failed;
    if (PeerIsUs(fd) && send(fd, request, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size)) {
        PeerReply answer{};
        if (WaitReadable(fd, timeoutMs) &&
            recv(fd, &answer, sizeof answer, MSG_TRUNC | MSG_DONTWAIT) ==
                static_cast<ssize_t>(sizeof answer) &&
            answer.magic == PeerMagic && answer.ok == 1) {
            *reply = answer;
            result = ExchangeResult::Answered;
        }
    }
    close(fd);
    return result;
}

} // namespace

ExchangeResult ExchangeWithPeer(const std::string& socketPath, const PeerRequest& request,
                                PeerReply* reply, int timeoutMs) {
    return Exchange(socketPath, &request, sizeof request, reply, timeoutMs);
}

ExchangeResult ExchangeWithPeer(const std::string& socketPath, const PeerPacket& packet,
                                PeerReply* reply, int timeoutMs) {
    return Exchange(socketPath, &packet, sizeof packet, reply, timeoutMs);
}

PeerRequest MakePeerRequest(PeerRequestKind kind) {
    PeerRequest request{};
    request.magic = PeerMagic;
    request.kind = static_cast<std::uint32_t>(kind);
    return request;
}

bool SetPeerNames(PeerRequest* request, const char16_t* className, const char16_t* title) {
    auto copy = [](const char16_t* from, char16_t* to) {
        int n = 0;
        for (; from[n] != u'\0'; ++n) {
            if (n == PeerNameUnits - 1) {
                return false;
            }
            to[n] = from[n];
        }
        to[n] = u'\0';
        return true;
    };
    request->names = 0;
    if (className != nullptr) {
        if (!copy(className, request->className)) {
            return false;
        }
        request->names |= PeerHasClass;
    }
    if (title != nullptr) {
        if (!copy(title, request->title)) {
            return false;
        }
        request->names |= PeerHasTitle;
    }
    return true;
}

} // namespace host
