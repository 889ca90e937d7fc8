// The window system's view of other running copies: the hooks that ask
// them over their sockets, and the answers this copy gives them.
#include "platform/host/host_internal.h"
#include "platform/host/peers.h"
#include "platform/user/user.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int AskTimeoutMs = 2000;
constexpr int SendTimeoutMs = 20000; // a command may open a modal dialog there
constexpr int StartWaitMs = 10000;   // a copy that starts longer than this is stuck
constexpr int StartPollMs = 5;
// How long a second start tries to reach the running copy, all told (its
// start included): one that does not answer by then is not reachable.
constexpr auto ReachTime = std::chrono::milliseconds(StartWaitMs);
constexpr auto ReachPoll = std::chrono::milliseconds(20);
// --command's exit status when the running copy did not take the command
// (a dialog is open there); 1 is for no copy answering at all.
constexpr int RefusedStatus = 3;

struct RemoteWindow {
    std::string socket;
    std::uint64_t id; // the other copy's number for it
};

std::string directory;
bool directoryReady = false;
std::string group;
bool peersOpen = false;
std::vector<RemoteWindow> remoteWindows; // our id n is remoteWindows[n - 1]
bool (*hostHasFocus)() = nullptr;
void (*hostRaise)() = nullptr;
int startLock = -1;
int readerLock = -1;       // held for the whole life of the group's reader
std::string registryShown; // the registry file, as given, for messages
CopyRole role = CopyRole::Reader;
Clock::time_point reachBy; // a second start's deadline

std::uint64_t Remember(const std::string& socket, std::uint64_t id) {
    if (id == 0) {
        return 0;
    }
    for (std::size_t i = 0; i < remoteWindows.size(); ++i) {
        if (remoteWindows[i].socket == socket && remoteWindows[i].id == id) {
            return i + 1;
        }
    }
    remoteWindows.push_back({socket, id});
    return remoteWindows.size();
}

const RemoteWindow* Recall(std::uint64_t ours) {
    return ours >= 1 && ours <= remoteWindows.size() ? &remoteWindows[ours - 1] : nullptr;
}

// Asks each other copy in turn until one answers with a window.
std::uint64_t AskEach(const PeerRequest& request) {
    for (const std::string& socket : ListPeerSockets(directory, group)) {
        PeerReply reply{};
        if (ExchangeWithPeer(socket, request, &reply, AskTimeoutMs) == ExchangeResult::Answered &&
            reply.window != 0) {
            return Remember(socket, reply.window);
        }
    }
    return 0;
}

bool AskOne(std::uint64_t window, PeerRequest request, int timeoutMs, PeerReply* reply) {
    const RemoteWindow* remote = Recall(window);
    if (remote == nullptr) {
        return false;
    }
    request.window = remote->id;
    return ExchangeWithPeer(remote->socket, request, reply, timeoutMs) == ExchangeResult::Answered;
}

// Says that the running copy cannot be reached and ends this start, which
// has made no window and written nothing.
[[noreturn]] void EndUnreachable() {
    SayUnreachable();
    std::exit(UnreachableStatus);
}

// Hooks: this copy asking the others. A second start keeps asking until its
// deadline: it must find the running copy, or end without a window.
std::uint64_t FindRemote(LPCWSTR className, LPCWSTR title) {
    PeerRequest request = MakePeerRequest(PeerRequestKind::Find);
    if (!SetPeerNames(&request, className, title)) {
        return 0;
    }
    for (;;) {
        const std::uint64_t found = AskEach(request);
        if (found != 0 || role != CopyRole::Second) {
            return found;
        }
        if (Clock::now() >= reachBy) {
            EndUnreachable();
        }
        std::this_thread::sleep_for(ReachPoll);
    }
}

std::uint64_t RemoteForeground() {
    return AskEach(MakePeerRequest(PeerRequestKind::Foreground));
}

std::uint64_t RemoteParent(std::uint64_t window) {
    PeerReply reply{};
    if (!AskOne(window, MakePeerRequest(PeerRequestKind::Parent), AskTimeoutMs, &reply)) {
        return 0;
    }
    return Remember(Recall(window)->socket, reply.window);
}

// WM_COPYDATA: its bytes go in the packet, after the request.
bool SendRemoteData(std::uint64_t window, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data == nullptr || data->cbData > PeerDataBytes) {
        return false;
    }
    const RemoteWindow* remote = Recall(window);
    if (remote == nullptr) {
        return false;
    }
    static PeerPacket packet{}; // 4 KiB, kept off the stack
    packet = PeerPacket{};
    packet.request = MakePeerRequest(PeerRequestKind::SendData);
    packet.request.window = remote->id;
    packet.request.message = WM_COPYDATA;
    packet.request.wParam = data->dwData;
    packet.dataSize = data->cbData;
    if (data->cbData != 0) {
        std::memcpy(packet.data, data->lpData, data->cbData);
    }
    (void)wParam; // the sending window means nothing to another copy
    PeerReply reply{};
    if (ExchangeWithPeer(remote->socket, packet, &reply, SendTimeoutMs) !=
        ExchangeResult::Answered) {
        return false;
    }
    *result = static_cast<LRESULT>(reply.result);
    return true;
}

bool SendRemote(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COPYDATA) {
        return SendRemoteData(window, wParam, lParam, result);
    }
    PeerRequest request = MakePeerRequest(PeerRequestKind::Send);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    PeerReply reply{};
    if (!PeerRequestAllowed(request) || !AskOne(window, request, SendTimeoutMs, &reply)) {
        return false;
    }
    *result = static_cast<LRESULT>(reply.result);
    return true;
}

// A command posted: answered as soon as the other copy has taken it, before
// it runs there (it may open a dialog that stays open).
bool PostRemote(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam) {
    PeerRequest request = MakePeerRequest(PeerRequestKind::Deliver);
    request.message = message;
    request.wParam = wParam;
    request.lParam = lParam;
    PeerReply reply{};
    return PeerRequestAllowed(request) && AskOne(window, request, AskTimeoutMs, &reply) &&
           reply.result == PeerTaken;
}

bool SetRemoteForeground(std::uint64_t window) {
    PeerReply reply{};
    return AskOne(window, MakePeerRequest(PeerRequestKind::SetForeground), AskTimeoutMs, &reply) &&
           reply.result != 0;
}

// Answers: the others asking this copy. Only top-level windows are found,
// and only live windows of ours are acted on.
std::uint64_t FindHere(const char16_t* className, const char16_t* title) {
    return platform::LocalWindowId(platform::FindLocalWindow(className, title));
}

std::uint64_t ForegroundHere() {
    if (hostHasFocus != nullptr && !hostHasFocus()) {
        return 0; // another program is in front of our display window
    }
    return platform::LocalWindowId(platform::LocalForegroundWindow());
}

std::uint64_t ParentHere(std::uint64_t window) {
    HWND local = platform::LocalWindowFromId(window);
    return local == nullptr ? 0 : platform::LocalWindowId(GetParent(local));
}

std::int64_t SendHere(std::uint64_t window, std::uint32_t message, std::uint64_t wParam) {
    LRESULT result = 0;
    platform::SendFromOtherCopy(platform::LocalWindowFromId(window), message,
                                static_cast<WPARAM>(wParam), &result);
    return result;
}

std::int64_t SendDataHere(std::uint64_t window, std::uint64_t tag, const std::uint8_t* data,
                          std::uint32_t size) {
    LRESULT result = 0;
    platform::SendDataFromOtherCopy(platform::LocalWindowFromId(window),
                                    static_cast<ULONG_PTR>(tag), data, size, &result);
    return result;
}

bool AcceptsHere(std::uint64_t window, std::uint32_t message) {
    return platform::AcceptsFromOtherCopy(platform::LocalWindowFromId(window), message);
}

std::int64_t SetForegroundHere(std::uint64_t window) {
    HWND local = platform::LocalWindowFromId(window);
    if (local == nullptr || !SetForegroundWindow(local)) {
        return 0;
    }
    if (hostRaise != nullptr) {
        hostRaise();
    }
    return 1;
}

std::uint64_t MainWindowHere() {
    return platform::LocalWindowId(MainWindowForHost());
}

constexpr LocalWindows Answers{FindHere,          ForegroundHere, ParentHere,  SendHere,
                               SetForegroundHere, MainWindowHere, AcceptsHere, SendDataHere};

std::string RegistryKey(const std::string& registryPath) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(registryPath, error);
    return error ? registryPath : path.string();
}

bool PrepareDirectory() {
    directory = SocketDirectoryPath(std::getenv("XDG_RUNTIME_DIR"), getuid());
    std::string error;
    directoryReady = PrepareSocketDirectory(directory, &error);
    if (!directoryReady) {
        std::fprintf(stderr, "lumavel: %s; other copies will not be seen\n", error.c_str());
    }
    return directoryReady;
}

// Copies of one group start one at a time: a copy holds the group's start
// lock from before its program runs until it first waits for input (its
// window is up and answering then), so that a second copy started at the
// same moment finds the first instead of running beside it. A copy that
// holds it too long is not waited for.
void TakeStartLock() {
    const std::string path = directory + "/" + group + ".start";
    startLock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (int waited = 0; startLock >= 0 && flock(startLock, LOCK_EX | LOCK_NB) != 0;
         waited += StartPollMs) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= StartWaitMs) {
            close(startLock);
            startLock = -1;
            return;
        }
        usleep(StartPollMs * 1000);
    }
}

void ReleaseStartLock() {
    if (startLock >= 0) {
        close(startLock);
        startLock = -1;
    }
}

// The reader's lock of the group, taken without waiting: true when this
// copy now holds it (for its whole life), false while another copy does.
bool TakeReaderLock() {
    if (readerLock >= 0) {
        return true;
    }
    const std::string path = directory + "/" + group + ".reader";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return true; // no lock can be had: the copy runs as it would alone
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            close(fd);
            return false;
        }
    }
    readerLock = fd;
    return true;
}

// Whether the running copy answers, asked until the deadline.
bool RunningCopyAnswers(Clock::time_point deadline) {
    PeerRequest request = MakePeerRequest(PeerRequestKind::MainWindow);
    for (const std::string& socket : ListPeerSockets(directory, group)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        PeerReply reply{};
        if (left > 0 &&
            ExchangeWithPeer(socket, request, &reply,
                             static_cast<int>(std::min<long>(left, AskTimeoutMs))) ==
                ExchangeResult::Answered &&
            reply.window != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

CopyRole ClaimRegistry(const std::string& registryPath) {
    registryShown = registryPath;
    group = PeerGroup(RegistryKey(registryPath));
    role = CopyRole::Reader;
    if (!PrepareDirectory()) {
        return role; // other copies cannot be seen: this one runs alone
    }
    reachBy = Clock::now() + ReachTime;
    TakeStartLock(); // a copy that is starting now is up once we have it
    for (;;) {
        if (TakeReaderLock()) {
            return role; // the start lock is kept until the window is up
        }
        ReleaseStartLock();
        if (RunningCopyAnswers(reachBy)) {
            role = CopyRole::Second;
            return role;
        }
        if (Clock::now() >= reachBy) {
            role = CopyRole::Unreachable;
            return role;
        }
        std::this_thread::sleep_for(ReachPoll);
    }
}

void SayUnreachable() {
    std::fprintf(stderr,
                 "lumavel: another copy is running on the registry %s but does not answer; not "
                 "starting a second one\n",
                 registryShown.c_str());
}

void StartPeers() {
    if (!directoryReady) {
        return; // no directory for the sockets (said at the claim)
    }
    platform::RemoteWindowHooks hooks{FindRemote,   SendRemote,          RemoteForeground,
                                      RemoteParent, SetRemoteForeground, PostRemote};
    if (role == CopyRole::Second) {
        // It only hands over to the running copy: nobody asks it anything.
        peersOpen = true;
        platform::SetRemoteWindowHooks(hooks);
        return;
    }
    std::string error;
    if (!OpenPeerSocket(directory, group, &error)) {
        std::fprintf(stderr, "lumavel: %s; other copies will not see this one\n", error.c_str());
    }
    peersOpen = true;
    platform::SetRemoteWindowHooks(hooks);
}

void StopPeers() {
    ReleaseStartLock();
    if (peersOpen) {
        platform::ClearRemoteWindowHooks();
        ClosePeerSocket();
        peersOpen = false;
    }
    // The last thing the reader does: from here on another copy may read.
    if (readerLock >= 0) {
        close(readerLock);
        readerLock = -1;
    }
}

int PeerWakeFd() {
    return PeerServeFd();
}

void ServePeers() {
    ReleaseStartLock(); // waiting for input: this copy is up
    // While a program-modal box is up nothing may run a message of the
    // program: what would is held until the box has closed.
    ServePeerRequests(Answers,
                      platform::ProgramModalBoxUp() ? PeerService::AnswersOnly : PeerService::Full);
}

void ServePeersWhileWaiting() {
    ServePeerRequests(Answers, PeerService::AnswersOnly);
}

void SetHostFront(bool (*hasFocus)(), void (*raise)()) {
    hostHasFocus = hasFocus;
    hostRaise = raise;
}

// A command is answered as soon as the running copy has taken it, so that
// one that opens a dialog there does not keep us waiting until the dialog
// closes; the close message is answered once it has been handled (the
// settings are saved then).
int SendToRunningCopy(const HostOptions& options, const std::string& registryPath) {
    group = PeerGroup(RegistryKey(registryPath));
    if (!PrepareDirectory()) {
        return 1;
    }
    TakeStartLock(); // a copy that is starting now is up once we have it
    ReleaseStartLock();
    std::uint64_t window = AskEach(MakePeerRequest(PeerRequestKind::MainWindow));
    bool command = options.send == SendKind::Command;
    PeerRequest request =
        MakePeerRequest(command ? PeerRequestKind::Deliver : PeerRequestKind::Send);
    request.message = command ? WM_COMMAND : options.sendValue;
    request.wParam = command ? options.sendValue : 0;
    PeerReply reply{};
    if (window == 0 || !PeerRequestAllowed(request) ||
        !AskOne(window, request, command ? AskTimeoutMs : SendTimeoutMs, &reply)) {
        std::fprintf(stderr, "lumavel: no running copy answered\n");
        return 1;
    }
    if (command && reply.result != PeerTaken) {
        std::fprintf(stderr,
                     "lumavel: the running copy did not take command %u: a dialog is open there\n",
                     options.sendValue);
        return RefusedStatus;
    }
    return 0;
}

} // namespace host
