// Other copies: the socket directory checks, the peer check, the requests
// accepted from outside, and a real exchange over a socket, stale ones too.
#include "platform/host/peers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Checks how running copies of the program find and message each other, from single rules up to
// real connections. The first tests put tables of values to the rules for user ids, directories,
// requests and packets. The later ones open this process's socket in a temporary directory, ask
// from a second thread and serve on the test's own. Requests end in FakeWindows, which gives fixed
// answers and records what reached it in globals that the tests read afterwards. PeerServeFd and
// ClosePeerSocket take no handle, so the open socket belongs to the whole process and a test that
// opens it closes it at its end.
TEST(PeerCheck, OnlyOurOwnUserIdIsServed) {
    EXPECT_TRUE(host::PeerAllowed(1000, 1000));
    EXPECT_FALSE(host::PeerAllowed(1001, 1000));
    EXPECT_FALSE(host::PeerAllowed(0, 1000)); // not even root's copies
    // Running as root ourselves does not let others in either: the two ids have to be equal.
    EXPECT_FALSE(host::PeerAllowed(1000, 0));
}

// The runtime directory already belongs to one user, so a plain name is enough there. /tmp is
// shared, so the user id becomes part of the name. A relative path is treated like a missing one;
// it would lead to a different place for each working directory.
TEST(SocketDirectory, PathFromTheRuntimeDirectoryOrTmp) {
    EXPECT_EQ(host::SocketDirectoryPath("/run/user/1000", 1000), "/run/user/1000/lumavel");
    EXPECT_EQ(host::SocketDirectoryPath(nullptr, 1000), "/tmp/lumavel-1000");
    EXPECT_EQ(host::SocketDirectoryPath("", 7), "/tmp/lumavel-7");
    EXPECT_EQ(host::SocketDirectoryPath("relative", 7), "/tmp/lumavel-7");
}

TEST(SocketDirectory, OnlyAPrivateDirectoryOfOursIsUsed) {
    struct Case {
        bool directory, link;
        unsigned mode, owner;
        bool good;
    };
    // The mode has to be exactly 0700: 0755, 0770 and 0701 let others in, and 0500 keeps the owner
    // from creating a socket. The owner is compared with the 1000 passed last, and root's
    // directory is refused like any other user's. A link is refused even when everything else
    // about it is right.
    const Case cases[] = {
        {true, false, 0700, 1000, true},   {true, false, 0755, 1000, false},
        {true, false, 0770, 1000, false},  {true, false, 0701, 1000, false},
        {true, false, 0700, 1001, false},  {true, false, 0700, 0, false},
        {false, false, 0700, 1000, false}, {true, true, 0700, 1000, false},
        {true, false, 0500, 1000, false},
    };
    for (const Case& c : cases) {
        // The check returns the reason for a refusal, so empty text means the directory is good.
        EXPECT_EQ(host::CheckSocketDirectory(c.directory, c.link, c.mode, c.owner, 1000).empty(),
                  c.good)
            << std::oct << c.mode << " owner " << std::dec << c.owner;
    }
}

// A directory of the test's own. The destructor removes it with all it holds, also when an ASSERT
// ends the test early.
struct TempDirectory {
    std::filesystem::path path;
    TempDirectory() {
        // mkdtemp writes the letters it picked over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/lumavel-peers-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDirectory() { std::filesystem::remove_all(path); }
};

TEST(SocketDirectory, CreatedPrivateAndWiderOnesRefused) {
    TempDirectory temp;
    std::string dir = (temp.path / "lumavel").string();
    std::string error;
    ASSERT_TRUE(host::PrepareSocketDirectory(dir, &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(host::PrepareSocketDirectory(dir, &error)) << error; // again: fine
    chmod(dir.c_str(), 0755);
    // An existing directory that is too wide is refused, and the error names the mode it needs.
    EXPECT_FALSE(host::PrepareSocketDirectory(dir, &error));
    EXPECT_NE(error.find("0700"), std::string::npos) << error;
    std::string link = (temp.path / "link").string();
    // Back to 0700, so that the link is the only thing left to refuse.
    chmod(dir.c_str(), 0700);
    ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
    EXPECT_FALSE(host::PrepareSocketDirectory(link, &error));
}

TEST(PeerRequests, OnlyCommandsAndTheCloseMessageMaySend) {
    struct Case {
        std::uint32_t message;
        std::uint64_t wParam;
        std::int64_t lParam;
        bool allowed;
    };
    // WM_COMMAND (0x0111) passes with a wParam from 1 to 0xFFFF and an lParam of 0. 0x10077 has
    // 119 in its low word but something in the high word too, so it is refused. 1023 passes only
    // with both parameters 0. WM_CLOSE (0x0010), WM_DESTROY (0x0002) and 1024, the number next to
    // the allowed one, are refused whatever they carry.
    const Case cases[] = {
        {0x0111, 119, 0, true}, {0x0111, 1, 0, true},        {0x0111, 0xFFFF, 0, true},
        {0x0111, 0, 0, false},  {0x0111, 0x10077, 0, false}, {0x0111, 119, 5, false},
        {1023, 0, 0, true},     {1023, 1, 0, false},         {1023, 0, 1, false},
        {0x0010, 0, 0, false},  {0x0002, 0, 0, false},       {1024, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Send and Deliver both end in a message being run, so the same rule has to hold for both.
        for (host::PeerRequestKind kind :
             {host::PeerRequestKind::Send, host::PeerRequestKind::Deliver}) {
            host::PeerRequest r = host::MakePeerRequest(kind);
            r.message = c.message;
            r.wParam = c.wParam;
            r.lParam = c.lParam;
            EXPECT_EQ(host::PeerRequestAllowed(r), c.allowed) << c.message << " " << c.wParam;
        }
    }
    // Each request from here on starts as a good one and has a single thing spoiled, so the
    // refusal can come from nothing else.
    host::PeerRequest unknown = host::MakePeerRequest(host::PeerRequestKind::Find);
    unknown.kind = 9;
    EXPECT_FALSE(host::PeerRequestAllowed(unknown));
    host::PeerRequest badMagic = host::MakePeerRequest(host::PeerRequestKind::Find);
    badMagic.magic = 0;
    EXPECT_FALSE(host::PeerRequestAllowed(badMagic));
    host::PeerRequest unended = host::MakePeerRequest(host::PeerRequestKind::Find);
    // A title filled to its last unit has no ending zero, and reading it as a string would run
    // past the array.
    for (char16_t& unit : unended.title) {
        unit = u'x';
    }
    EXPECT_FALSE(host::PeerRequestAllowed(unended));
    host::PeerRequest tooLong = host::MakePeerRequest(host::PeerRequestKind::Find);
    // A name this long is refused, not cut: a shortened name could match a different window.
    std::u16string longName(host::PeerNameUnits, u'a');
    EXPECT_FALSE(host::SetPeerNames(&tooLong, longName.c_str(), nullptr));
}

// Data travels only as a whole PeerPacket of SendData, only for WM_COPYDATA,
// and never more than PeerDataBytes; a SendData in a plain request's size, or
// any other request in a packet's, is refused whole.
TEST(PeerRequests, DataTravelsOnlyWithCopyDataInAWholePacket) {
    struct Case {
        const char* label;
        host::PeerRequestKind kind;
        std::uint32_t message;
        std::int64_t lParam;
        std::uint32_t dataSize;
        std::size_t received;
        bool allowed;
    };
    const std::size_t packet = sizeof(host::PeerPacket);
    const std::size_t plain = sizeof(host::PeerRequest);
    // The size received decides first: a byte less than a packet is too little for SendData, and a
    // whole packet is too much for Send. Within a packet, dataSize may go up to PeerDataBytes and
    // no further. An lParam is refused because a pointer from another process means nothing in
    // this one.
    const Case cases[] = {
        {"a path", host::PeerRequestKind::SendData, 0x004A, 0, 40, packet, true},
        {"no data", host::PeerRequestKind::SendData, 0x004A, 0, 0, packet, true},
        {"all of it", host::PeerRequestKind::SendData, 0x004A, 0, host::PeerDataBytes, packet,
         true},
        {"more than fits", host::PeerRequestKind::SendData, 0x004A, 0, host::PeerDataBytes + 1,
         packet, false},
        {"cut to a request", host::PeerRequestKind::SendData, 0x004A, 0, 40, plain, false},
        {"cut short", host::PeerRequestKind::SendData, 0x004A, 0, 40, packet - 1, false},
        {"another message", host::PeerRequestKind::SendData, 0x0111, 0, 40, packet, false},
        {"a pointer", host::PeerRequestKind::SendData, 0x004A, 8, 40, packet, false},
        {"a command with data", host::PeerRequestKind::Send, 0x0111, 0, 0, packet, false},
        {"a command", host::PeerRequestKind::Send, 0x0111, 0, 0, plain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host::PeerPacket p{};
        p.request = host::MakePeerRequest(c.kind);
        p.request.message = c.message;
        // A command needs a number within its range to be allowed, here 119. With data, wParam is
        // a tag that is passed through, and it may be larger than 0xFFFF.
        p.request.wParam = c.kind == host::PeerRequestKind::Send ? 119 : 0x4C4D4231;
        p.request.lParam = c.lParam;
        p.dataSize = c.dataSize;
        // The received size is passed separately, since the structure in memory is whole however
        // little arrived.
        EXPECT_EQ(host::PeerPacketAllowed(p, c.received), c.allowed);
    }
}

// A fake window system: one window, id 42, class "Lumavel".
std::uint64_t sentMessage;
// Written by both send and sendData, so it holds the wParam or tag of whichever came last.
std::uint64_t sentWParam;
std::uint64_t foregroundAsked;
std::vector<std::uint64_t> sentLog; // the wParam of a command, else the message
std::vector<std::uint8_t> sentData;
// The functions capture nothing and record through the globals above. These keep their values from
// one test to the next, so a test that expects nothing to arrive has to clear them first.
host::LocalWindows FakeWindows() {
    host::LocalWindows local{};
    // A null class or title matches anything, and 0 stands for no window found.
    local.find = [](const char16_t* cls, const char16_t* title) -> std::uint64_t {
        bool classMatches = cls == nullptr || std::u16string(cls) == u"Lumavel";
        bool titleMatches = title == nullptr || std::u16string(title) == u"Lumavel";
        return classMatches && titleMatches ? 42 : 0;
    };
    local.foreground = []() -> std::uint64_t { return 42; };
    local.mainWindow = []() -> std::uint64_t { return 42; };
    local.parent = [](std::uint64_t) -> std::uint64_t { return 0; };
    // 77 is an answer chosen to be recognised: a test that sees it in the reply knows that the
    // result travelled the whole way back.
    local.send = [](std::uint64_t window, std::uint32_t message, std::uint64_t wParam) {
        sentMessage = message;
        sentWParam = wParam;
        sentLog.push_back(message == 0x0111 ? wParam : message);
        return static_cast<std::int64_t>(window == 42 ? 77 : 0);
    };
    local.setForeground = [](std::uint64_t window) -> std::int64_t {
        foregroundAsked = window;
        return 1;
    };
    local.accepts = [](std::uint64_t window, std::uint32_t) { return window == 42; };
    local.sendData = [](std::uint64_t window, std::uint64_t tag, const std::uint8_t* data,
                        std::uint32_t size) -> std::int64_t {
        // The bytes are copied, so the tests can look at them after the serving call has returned.
        sentData.assign(data, data + size);
        sentWParam = tag;
        return window == 42 ? 1 : 0;
    };
    return local;
}

// Serves on this thread while another thread asks, as a second copy would.
host::PeerReply AskWhileServing(const std::string& socket, const host::PeerRequest& request,
                                host::ExchangeResult* result) {
    // The client thread writes reply and *result, and they are read only after the join, which
    // makes a lock unnecessary. done is atomic because the loop below reads it while the thread
    // still runs.
    host::PeerReply reply{};
    std::atomic<bool> done = false;
    std::thread client([&] {
        *result = host::ExchangeWithPeer(socket, request, &reply, 2000);
        done = true;
    });
    host::LocalWindows local = FakeWindows();
    // At most 200 waits of 10 ms, about the 2000 ms the client allows itself. If the turns run out
    // first, the client still ends at its own limit, so the join does not hang.
    for (int turn = 0; turn < 200 && !done; ++turn) {
        pollfd entry{host::PeerServeFd(), POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            host::ServePeerRequests(local);
        }
    }
    client.join();
    return reply;
}

TEST(PeerExchange, FindThenSendTheCloseMessage) {
    TempDirectory temp;
    std::string error;
    ASSERT_TRUE(host::OpenPeerSocket(temp.path.string(), "group", &error)) << error;
    // Our own socket is not a peer; a second copy would see it.
    EXPECT_TRUE(host::ListPeerSockets(temp.path.string(), "group").empty());
    // The name is the group, a hyphen and the process id; this is how copies of one group are
    // listed and told apart.
    std::string socket = temp.path.string() + "/group-" + std::to_string(getpid()) + ".sock";
    ASSERT_TRUE(std::filesystem::exists(socket));

    host::PeerRequest find = host::MakePeerRequest(host::PeerRequestKind::Find);
    ASSERT_TRUE(host::SetPeerNames(&find, u"Lumavel", u"Lumavel"));
    // Starts as Failed, so that Answered can only have come from the exchange.
    host::ExchangeResult result = host::ExchangeResult::Failed;
    host::PeerReply found = AskWhileServing(socket, find, &result);
    ASSERT_EQ(result, host::ExchangeResult::Answered);
    EXPECT_EQ(found.window, 42u);

    host::ExchangeResult mainResult = host::ExchangeResult::Failed;
    EXPECT_EQ(AskWhileServing(socket, host::MakePeerRequest(host::PeerRequestKind::MainWindow),
                              &mainResult)
                  .window,
              42u);
    EXPECT_EQ(mainResult, host::ExchangeResult::Answered);

    // The null title leaves only the class to match. No window is still an answer, with 0 in it.
    ASSERT_TRUE(host::SetPeerNames(&find, u"Other", nullptr));
    EXPECT_EQ(AskWhileServing(socket, find, &result).window, 0u);

    host::PeerRequest send = host::MakePeerRequest(host::PeerRequestKind::Send);
    send.window = 42;
    send.message = 1023;
    host::PeerReply sent = AskWhileServing(socket, send, &result);
    ASSERT_EQ(result, host::ExchangeResult::Answered);
    EXPECT_EQ(sent.result, 77);
    EXPECT_EQ(sentMessage, 1023u);

    // A message not allowed from outside is never delivered.
    sentMessage = 0;
    send.message = 0x0010; // WM_CLOSE
    AskWhileServing(socket, send, &result);
    // The asker learns that it was not served, and sentMessage, cleared before, shows that the
    // window saw nothing.
    EXPECT_NE(result, host::ExchangeResult::Answered);
    EXPECT_EQ(sentMessage, 0u);

    host::PeerRequest front = host::MakePeerRequest(host::PeerRequestKind::SetForeground);
    front.window = 42;
    host::PeerReply raised = AskWhileServing(socket, front, &result);
    ASSERT_EQ(result, host::ExchangeResult::Answered);
    EXPECT_EQ(raised.result, 1);
    EXPECT_EQ(foregroundAsked, 42u);

    // Data comes whole, with its tag, from a packet over the socket.
    host::PeerPacket data{};
    data.request = host::MakePeerRequest(host::PeerRequestKind::SendData);
    data.request.window = 42;
    data.request.message = 0x004A;
    data.request.wParam = 0x4C4D4231;
    // Four characters and the ending zero, which travels as part of the data.
    data.dataSize = 5;
    std::memcpy(data.data, "/a/b", 5);
    host::PeerReply dataReply{};
    std::atomic<bool> done = false;
    // AskWhileServing takes a plain request, so the same loop is written out here for a packet.
    std::thread client([&] {
        result = host::ExchangeWithPeer(socket, data, &dataReply, 2000);
        done = true;
    });
    host::LocalWindows local = FakeWindows();
    for (int turn = 0; turn < 200 && !done; ++turn) {
        pollfd entry{host::PeerServeFd(), POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            host::ServePeerRequests(local);
        }
    }
    client.join();
    ASSERT_EQ(result, host::ExchangeResult::Answered);
    EXPECT_EQ(dataReply.result, 1);
    EXPECT_EQ(sentWParam, 0x4C4D4231u);
    EXPECT_EQ(sentData, (std::vector<std::uint8_t>{'/', 'a', '/', 'b', 0}));

    host::ClosePeerSocket();
    // Closing also takes the file away, so other copies do not find a socket that nobody serves.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// Serves with the given service for a while (about timeMs), answering
// whatever comes; returns when done is set or the time is up.
void ServeFor(host::PeerService service, int timeMs, const std::atomic<bool>& done) {
    host::LocalWindows local = FakeWindows();
    // Each turn waits at most 10 ms, so 300 ms makes 30 turns. A turn ends early when something
    // arrives, which can make the whole time shorter.
    for (int turn = 0; turn < timeMs / 10 && !done; ++turn) {
        pollfd entry{host::PeerServeFd(), POLLIN, 0};
        poll(&entry, 1, 10);
        // Called whatever poll returned: requests taken in earlier and held need their turn even
        // when nothing new has come.
        host::ServePeerRequests(local, service);
    }
}

// While the program cannot run a message, another copy's questions are
// answered at once; a Send waits unanswered and a Deliver's message waits
// undelivered, until the program serves fully again; a held Send whose
// peer gave up is dropped without running.
TEST(PeerExchange, ABusyProgramAnswersQuestionsAndHoldsWhatWouldRunAMessage) {
    TempDirectory temp;
    std::string error;
    ASSERT_TRUE(host::OpenPeerSocket(temp.path.string(), "group", &error)) << error;
    const std::string socket = temp.path.string() + "/group-" + std::to_string(getpid()) + ".sock";
    // Earlier tests have written to this log, and its exact content is compared below.
    sentLog.clear();

    host::PeerRequest close = host::MakePeerRequest(host::PeerRequestKind::Send);
    close.window = 42;
    close.message = 1023;
    host::PeerReply closed{};
    std::atomic<bool> closeAnswered = false;
    std::thread closer([&] {
        // 5000 ms outlasts the three serving phases together, 300 + 2000 + 2000 ms, so this peer
        // is still waiting when its Send is run at last.
        host::ExchangeWithPeer(socket, close, &closed, 5000);
        closeAnswered = true;
    });
    // A Send from a peer that gives up after 100 ms.
    host::PeerRequest command = close;
    command.message = 0x0111;
    command.wParam = 119;
    std::thread impatient([&] {
        host::PeerReply ignored{};
        host::ExchangeWithPeer(socket, command, &ignored, 100);
    });
    std::atomic<bool> never = false;
    // never stays false, so this phase runs its full turns, well past the 100 ms after which the
    // impatient peer gives up.
    ServeFor(host::PeerService::AnswersOnly, 300, never);
    impatient.join();
    EXPECT_FALSE(closeAnswered);
    // The Send whose peer has gone still counts here; it is dropped only once the program serves
    // fully.
    EXPECT_EQ(host::HeldPeerCount(), 2u);

    host::PeerRequest deliver = host::MakePeerRequest(host::PeerRequestKind::Deliver);
    deliver.window = 42;
    deliver.message = 0x0111;
    deliver.wParam = 122;
    host::PeerReply taken{};
    std::atomic<bool> deliverAnswered = false;
    std::thread deliverer([&] {
        host::ExchangeWithPeer(socket, deliver, &taken, 2000);
        deliverAnswered = true;
    });
    host::PeerRequest find = host::MakePeerRequest(host::PeerRequestKind::Find);
    ASSERT_TRUE(host::SetPeerNames(&find, u"Lumavel", u"Lumavel"));
    host::PeerReply found{};
    std::atomic<bool> findAnswered = false;
    std::thread finder([&] {
        host::ExchangeWithPeer(socket, find, &found, 2000);
        findAnswered = true;
    });
    std::atomic<bool> both = false;
    // ServeFor watches a single flag, so this thread joins the two answers into one. It ends even
    // if nothing is answered, because both exchanges return after 2000 ms at the latest and then
    // set their flags.
    std::thread watch([&] {
        while (!(deliverAnswered && findAnswered)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        both = true;
    });
    ServeFor(host::PeerService::AnswersOnly, 2000, both);
    watch.join();
    deliverer.join();
    finder.join();
    EXPECT_EQ(found.window, 42u);
    // The answer to a Deliver says only that the message was taken, not that it has run; the log
    // is still empty at this point.
    EXPECT_EQ(taken.result, host::PeerTaken);
    EXPECT_TRUE(sentLog.empty()) << "nothing ran while busy";
    EXPECT_FALSE(closeAnswered);

    // Served fully: the close and the delivery run in the order they came
    // and the closer has its answer; the impatient Send is gone unrun.
    ServeFor(host::PeerService::Full, 2000, closeAnswered);
    closer.join();
    EXPECT_EQ(closed.result, 77);
    // 119, the command of the impatient peer, is missing. The log needs no lock, since messages
    // are run by ServePeerRequests on this thread.
    EXPECT_EQ(sentLog, (std::vector<std::uint64_t>{1023, 122}));
    EXPECT_EQ(host::HeldPeerCount(), 0u);
    host::ClosePeerSocket();
}

// A client connection of the test's own, connected and silent.
int ConnectIdle(const std::string& socketPath) {
    // SOCK_SEQPACKET keeps message borders, so one send arrives as one whole request.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // The connect succeeds as soon as the connection is queued, without waiting for the server to
    // accept it. That lets a test connect and serve on one thread.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(PeerExchange, SilentPeersNeverHoldUpTheOthers) {
    TempDirectory temp;
    std::string error;
    ASSERT_TRUE(host::OpenPeerSocket(temp.path.string(), "group", &error)) << error;
    std::string socket = temp.path.string() + "/group-" + std::to_string(getpid()) + ".sock";
    host::LocalWindows local = FakeWindows();
    // 64 peers connect and say nothing, each taken as it comes.
    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(ConnectIdle(socket));
        ASSERT_GE(idle.back(), 0);
        // Serving after each connect keeps the queue empty. Were it to fill up, the next blocking
        // connect would wait for a server that runs on this same thread.
        host::ServePeerRequests(local);
    }
    EXPECT_EQ(host::WaitingPeerCount(), 64u);

    // A copy that asks now is answered at once, the silent ones still held.
    host::ExchangeResult result = host::ExchangeResult::Failed;
    host::PeerReply found =
        AskWhileServing(socket, host::MakePeerRequest(host::PeerRequestKind::MainWindow), &result);
    EXPECT_EQ(result, host::ExchangeResult::Answered);
    EXPECT_EQ(found.window, 42u);
    // The copy that asked is no longer counted: its connection ended with the answer.
    EXPECT_EQ(host::WaitingPeerCount(), 64u);

    // One of them asks at last: it is served; one that hangs up is let go.
    host::PeerRequest request = host::MakePeerRequest(host::PeerRequestKind::Foreground);
    ASSERT_EQ(send(idle[10], &request, sizeof request, MSG_NOSIGNAL),
              static_cast<ssize_t>(sizeof request));
    close(idle[20]);
    // Marks the descriptor as closed, so the loop at the end does not close a number that may
    // belong to something else by then.
    idle[20] = -1;
    host::PeerReply reply{};
    // The magic is 0 until a reply has been received, so it serves as the sign that one came.
    for (int turn = 0; turn < 200 && reply.magic == 0; ++turn) {
        pollfd entry{host::PeerServeFd(), POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            host::ServePeerRequests(local);
        }
        // Must not wait: the server runs on this thread, and a blocking recv would keep it from
        // ever answering.
        recv(idle[10], &reply, sizeof reply, MSG_DONTWAIT);
    }
    EXPECT_EQ(reply.magic, host::PeerMagic);
    EXPECT_EQ(reply.window, 42u);
    // 64 less the one that was answered and the one that hung up.
    EXPECT_EQ(host::WaitingPeerCount(), 62u);
    pollfd entry{host::PeerServeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&entry, 1, 0), 0); // nothing left to serve: no busy wake-ups
    for (int fd : idle) {
        if (fd >= 0) {
            close(fd);
        }
    }
    host::ClosePeerSocket();
}

// A copy that takes no connections (stopped), its queue of them full: an
// exchange with it gives up within its time, never waiting in connect.
TEST(PeerExchange, ACopyThatTakesNoConnectionsNeverHoldsAnAskerForLong) {
    TempDirectory temp;
    const std::string path = temp.path.string() + "/group-1.sock";
    // A bare socket that listens but never accepts plays the stopped copy.
    const int server = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so that connect fails once the queue is full instead of waiting for room.
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break; // the queue is full
        }
        queued.push_back(fd);
    }
    // Shared between the test and the thread, because the thread may outlive the test when it has
    // to be detached. For the same reason it captures its own copy of the path.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread asker([path, done] {
        host::PeerReply reply{};
        host::ExchangeWithPeer(path, host::MakePeerRequest(host::PeerRequestKind::MainWindow),
                               &reply, 300);
        *done = true;
    });
    // Up to 5 s for an exchange limited to 300 ms, which leaves a slow machine plenty of room.
    for (int i = 0; i < 500 && !*done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(*done) << "the asker still waits after 5 s";
    if (*done) {
        asker.join();
    } else {
        // Joining a thread that is stuck in connect would hang the whole test run.
        asker.detach();
    }
    for (int fd : queued) {
        close(fd);
    }
    close(server);
}

TEST(PeerExchange, AStaleSocketIsRemoved) {
    TempDirectory temp;
    // A socket whose process has gone: bound, then closed without unlinking.
    std::string stale = temp.path.string() + "/group-999999.sock";
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    // The listing still shows it: a socket file outlives the process that bound it, and only an
    // attempt to connect tells that nobody is there.
    ASSERT_EQ(host::ListPeerSockets(temp.path.string(), "group").size(), 1u);
    host::PeerReply reply{};
    EXPECT_EQ(host::ExchangeWithPeer(
                  stale, host::MakePeerRequest(host::PeerRequestKind::Foreground), &reply, 500),
              host::ExchangeResult::Stale);
    // The exchange that found it stale has removed the file, so the next listing is clean.
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(host::ListPeerSockets(temp.path.string(), "group").empty());
}

// As root, a child process that becomes another user tries our socket: the
// server closes its connection unanswered, and that user's own client
// refuses to talk to a server that is not its user.
TEST(PeerExchange, AnotherUserIsRefusedOnBothSides) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user; the check itself is "
                        "PeerCheck.OnlyOurOwnUserIdIsServed";
    }
    TempDirectory temp;
    chmod(temp.path.c_str(), 0755); // reachable by the other user for this test only
    std::string error;
    ASSERT_TRUE(host::OpenPeerSocket(temp.path.string(), "group", &error)) << error;
    std::string socketPath = temp.path.string() + "/group-" + std::to_string(getpid()) + ".sock";
    // Connecting needs write permission on the socket file. With file permissions out of the way,
    // only the check of the user id is left to refuse.
    chmod(socketPath.c_str(), 0777);
    sentMessage = 0;
    // The child leaves through _exit on every path. A normal return would run the rest of the
    // tests a second time and remove the directory that the parent still uses.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Each exit status names the step that failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(10);
        }
        // Our own client refuses a server of another user before sending.
        host::PeerRequest send = host::MakePeerRequest(host::PeerRequestKind::Send);
        send.window = 42;
        send.message = 1023;
        host::PeerReply reply{};
        if (host::ExchangeWithPeer(socketPath, send, &reply, 1000) !=
            host::ExchangeResult::Failed) {
            _exit(11);
        }
        // A client that skips that check gets no answer from the server.
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            _exit(12);
        }
        // The server may already have closed the connection: then the
        // request cannot even be sent, which is a refusal too.
        bool sent =
            ::send(fd, &send, sizeof send, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof send);
        pollfd entry{fd, POLLIN, 0};
        // A closed connection also wakes poll, but recv then returns 0 or fails, which counts as
        // no answer.
        bool answered = sent && poll(&entry, 1, 3000) > 0 && recv(fd, &reply, sizeof reply, 0) > 0;
        _exit(answered ? 13 : 0);
    }
    host::LocalWindows local = FakeWindows();
    int status = 0;
    // waitpid with WNOHANG gives 0 while the child runs, so the parent can go on serving in
    // between. The child needs up to 1000 ms for its exchange and 3000 ms for its wait, and 500
    // turns of 10 ms cover both.
    for (int turn = 0; turn < 500 && waitpid(child, &status, WNOHANG) == 0; ++turn) {
        pollfd entry{host::PeerServeFd(), POLLIN, 0};
        if (poll(&entry, 1, 10) > 0) {
            host::ServePeerRequests(local);
        }
    }
    host::ClosePeerSocket();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A delivery would have happened in this process, so its own copy of the variable is the one
    // to check.
    EXPECT_EQ(sentMessage, 0u); // nothing was delivered
}

// The group begins the name of the socket, so copies with different registry files do not list
// each other, while those sharing one do.
TEST(PeerGroups, OnlyTheRegistryFileSeparatesCopies) {
    EXPECT_EQ(host::PeerGroup("/a.reg"), host::PeerGroup("/a.reg"));
    EXPECT_NE(host::PeerGroup("/a.reg"), host::PeerGroup("/b.reg"));
}

} // namespace
