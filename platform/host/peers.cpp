// The per-user socket directory and the requests between copies. Sockets
// are SOCK_SEQPACKET, so that a request and its reply are single packets of
// a fixed size; anything else is dropped.
#include "platform/host/peers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace host {
namespace {

constexpr std::uint32_t WmCommand = 0x0111;

int listenFd = -1;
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

void ServeConnection(int fd, const LocalWindows& local) {
    PeerRequest request{};
    if (!PeerIsUs(fd) || !WaitReadable(fd, 1000)) {
        return;
    }
    ssize_t got = recv(fd, &request, sizeof request, MSG_TRUNC | MSG_DONTWAIT);
    if (got != static_cast<ssize_t>(sizeof request) || !PeerRequestAllowed(request)) {
        return;
    }
    PeerReply reply = AnswerPeerRequest(request, local);
    send(fd, &reply, sizeof reply, MSG_NOSIGNAL);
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

std::string PeerGroup(bool headless, const std::string& registryPath) {
    // FNV-1a of the host kind and the registry path.
    std::uint64_t hash = 14695981039346656037ull;
    std::string key = (headless ? "headless:" : "display:") + registryPath;
    for (unsigned char c : key) {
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
        if (request.message == WmCommand) {
            return request.wParam >= 1 && request.wParam <= 0xFFFF && request.lParam == 0;
        }
        return request.message == 1023 && request.wParam == 0 && request.lParam == 0;
    }
    return false;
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
    }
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
        listen(fd, 8) != 0) {
        *error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    listenFd = fd;
    ownSocketPath = path;
    return true;
}

int PeerListenFd() {
    return listenFd;
}

void ServePeerRequests(const LocalWindows& local) {
    for (int served = 0; listenFd >= 0 && served < 16; ++served) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // The answer may run a modal loop that serves further connections.
        ServeConnection(fd, local);
        close(fd);
    }
}

void ClosePeerSocket() {
    if (listenFd >= 0) {
        close(listenFd);
        unlink(ownSocketPath.c_str());
    }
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

ExchangeResult ExchangeWithPeer(const std::string& socketPath, const PeerRequest& request,
                                PeerReply* reply, int timeoutMs) {
    sockaddr_un address{};
    if (!FillAddress(socketPath, &address)) {
        return ExchangeResult::Failed;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return ExchangeResult::Failed;
    }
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
    if (PeerIsUs(fd) &&
        send(fd, &request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request)) {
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
