// The headless host running a small test program: a script drives it, its
// snaps show the result; option and script mistakes end with status 2; a
// second copy finds the first and hands over; --send closes it.
#include "platform/host/peers.h"
#include "tests/host/child.h"
#include "tests/host/run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testing_host::Program;
using testing_host::RunChild;
using testing_host::Temp;

// The stream is a temporary, so it is flushed and closed at the end of the statement and a child
// started afterwards reads the whole file. The folder must already exist, as the stream creates
// only the file.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The lines of output, in order, that start with one of the prefixes given.
std::vector<std::string> Lines(const std::string& output) {
    // Lines go in without their newline, and an empty line in the middle is kept: "a\n\nb" gives
    // "a", "" and "b". Callers compare the whole vector or index into it, so order and count both
    // matter.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        // On a last line without a newline, end is npos and end - at is a huge count, which substr
        // cuts down to what is left.
        lines.push_back(output.substr(at, end - at));
        // Stepping past the newline means that a final one adds no empty entry: for "a\n", at
        // becomes 2, the size, and the loop ends.
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

// Colours as Pixel returns them, with red in the high byte and blue in the low one. The program
// draws with RGB(), whose COLORREF has them the other way round, so its values can't be compared
// directly.
constexpr unsigned Red = 0xFF0000;
constexpr unsigned White = 0xFFFFFF;
constexpr unsigned TaskBarBlue = 0x000080;

// One script goes through taps, an accelerator, a key, typing and a message box. The printed
// messages show what reached the window procedure, the two pictures show what was painted, and the
// trace shows that a snap was recorded.
TEST(HeadlessHost, AScriptDrivesTheProgramAndItsSnapsShowTheResult) {
    Temp temp;
    // The slash binds tighter than the plus, so each path is a std::string before it is joined to
    // the literals around it. The script goes on while MessageBoxW waits inside command 1000,
    // which is how "key RETURN" can answer the box. The script has no close line: the window is
    // closed when it runs out.
    Write(temp / "script.txt", "# taps are in screen pixels, below the task bar\n"
                               "tap 20 60\n"
                               "key ctrl+D\n"
                               "\n"
                               "key RIGHT\n"
                               "type ab\n"
                               "snap " +
                                   temp / "a.png" +
                                   "\n"
                                   "command 1000\n"
                                   "key RETURN\n"
                                   "tap 200 100\n"
                                   "snap " +
                                   temp / "b.png" + "\n");
    // The registry file and the socket folder both lie in temp, so this run neither finds another
    // test's copy nor reads its settings.
    testing_host::RunResult run =
        RunChild(Program(),
                 {"--headless", "--script", temp / "script.txt", "--registry", temp / "r.reg",
                  "--trace", temp / "trace.jsonl"},
                 temp.Env());
    ASSERT_EQ(run.status, 0) << run.errors;
    // The window starts at screen row 26, so the tap at y 60 arrives as 60 - 26 = 34 and the one
    // at 100 as 74. Ctrl+D shows up as command 500 and not as a key, because the accelerator table
    // takes it before it is dispatched. Answer 6 is IDYES, the box's default button, chosen by
    // RETURN. The full list is compared, so an extra message fails too.
    std::vector<std::string> expected = {"device alloc=1 version=4.21",
                                         "ready 26 320",
                                         "down 20 34",
                                         "up 20 34",
                                         "command 500",
                                         "key 39",
                                         "char 0061",
                                         "char 0062",
                                         "command 1000",
                                         "answer 6",
                                         "down 200 74",
                                         "up 200 74",
                                         "close",
                                         "destroy",
                                         "exit 0"};
    EXPECT_EQ(Lines(run.output), expected) << run.errors;

    testing_host::Png a;
    ASSERT_TRUE(testing_host::ReadPng(temp / "a.png", &a));
    ASSERT_EQ(a.width, 240);
    ASSERT_EQ(a.height, 320);
    EXPECT_EQ(a.Pixel(1, 1), TaskBarBlue);                     // the task bar across the top
    // The square covers 3 pixels to the left of the tap and 2 to the right, since FillRect leaves
    // out the right and bottom edges: columns 17 to 22 here. Column 24 is therefore background.
    EXPECT_EQ(a.Pixel(20, 60), Red);                           // the tap, at its screen pixel
    EXPECT_EQ(a.Pixel(24, 60), White);                         // and no wider than drawn
    // Typed boxes are 4 wide and 6 apart from x 10, on window rows 10 to 17. They cover columns 10
    // to 13 and 16 to 19, and a third would cover 22 to 25, so column 23 shows that there are just
    // two.
    EXPECT_EQ(a.Pixel(11, 26 + 12), 0x000000u);                // the first typed character
    EXPECT_EQ(a.Pixel(17, 26 + 12), 0x000000u);                // the second
    EXPECT_EQ(a.Pixel(23, 26 + 12), White);                    // no third
    // RIGHT is key 39, and the band's red is the key times 5, here 195, with green 200. The band
    // fills the bottom 20 rows, 300 to 319. Ctrl+D and the typed letters leave lastKey alone, so
    // it is still 39.
    EXPECT_EQ(a.Pixel(120, 310), (39u * 5) << 16 | 200u << 8); // the last key's band
    // White here in the first picture is what makes red at the same pixel in the second one proof
    // of the later tap.
    EXPECT_EQ(a.Pixel(200, 100), White);

    testing_host::Png b;
    ASSERT_TRUE(testing_host::ReadPng(temp / "b.png", &b));
    EXPECT_EQ(b.Pixel(200, 100), Red); // the tap after the message box was answered

    std::ifstream trace(temp / "trace.jsonl");
    std::string text((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    // The path can be searched for as it stands: mkdtemp fills in only letters and digits, so
    // nothing in it needs escaping in JSON.
    EXPECT_NE(text.find("{\"ev\":\"snap\",\"file\":\"" + temp / "a.png" + "\"}"), std::string::npos)
        << text;
}

// Each case is a run of its own that must end with the given status and a single line on standard
// error. The last field tells mistakes caught before the program opens its window from a failure
// in the middle of a script.
TEST(HeadlessHost, MistakesEndWithOneLine) {
    Temp temp;
    Write(temp / "bad.txt", "tap 1 1\nkey NOSUCHKEY\n");
    Write(temp / "good.txt", "tap 1 30\n");
    // The line itself is well formed, and the missing folder comes to light only when the snap is
    // written. This is the one case where the program has already started.
    Write(temp / "snap.txt", "tap 1 30\nsnap " + temp / "missing/x.png" + "\n");
    std::filesystem::create_directory(temp.path / "folder.txt");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
        int status; // 2: a mistake in the options or the script; 1: the run failed
        // Whether "ready" was printed, which the program does once its window is open.
        bool starts;
    };
    const Case cases[] = {
        {{"--headless", "--script", temp / "bad.txt"}, "line 2", 2, false},
        {{"--headless", "--script", temp / "missing.txt"}, "missing.txt", 2, false},
        {{"--headless", "--script", temp / "folder.txt"},
         "folder.txt: it is a directory",
         2,
         false},
        // Without a line end: refused at the limit, not read whole.
        {{"--headless", "--script", "/dev/zero"}, "line 1 is longer than 4194304 bytes", 2, false},
        {{"--zoom", "9"}, "--zoom", 2, false},
        {{"--nonsense"}, "--nonsense", 2, false},
        {{"no-such-book-here"}, "unexpected argument 'no-such-book-here'", 2, false},
        {{"--headless"}, "--script", 2, false},
        {{"--headless", "--script", temp / "good.txt", "--trace", temp / "missing/t.jsonl"},
         "cannot write the trace " + temp / "missing/t.jsonl" + " (No such file or directory)",
         1,
         false},
        {{"--headless", "--script", temp / "snap.txt"},
         "script line 2: cannot write " + temp / "missing/x.png" + " (No such file or directory)",
         1,
         true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Added after the case's own arguments, so those are read first and stay as written in the
        // table. The cases run one after another, so they can share the file.
        args.insert(args.end(), {"--registry", temp / "r.reg"});
        testing_host::RunResult run = RunChild(Program(), args, temp.Env());
        EXPECT_EQ(run.status, c.status) << c.mentions;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << run.errors;
        // Counting newlines checks two things: the message ends its line, and no usage text or
        // second message follows it.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        // Both sides are bools, so a start that should not have happened fails just as a missing
        // one does.
        EXPECT_EQ(run.output.find("ready") != std::string::npos, c.starts) << c.mentions;
    }
    for (const char* asked : {"--help", "-h"}) {
        testing_host::RunResult help = RunChild(Program(), {asked}, temp.Env());
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.output.find("--fail-alloc"), std::string::npos) << asked;
    }
    testing_host::RunResult version = RunChild(Program(), {"--version"}, temp.Env());
    EXPECT_EQ(version.status, 0);
    // The version macro is a string literal that the compiler joins to its neighbours. The whole
    // output is compared, so the program itself must not have started and printed its device line.
    EXPECT_EQ(version.output, "host_test_program " LUMAVEL_VERSION "\n");
}

// The script's time moves only on wait lines, so the times printed are exact and don't depend on
// how fast the machine is.
TEST(HeadlessHost, TimersFireOnlyWhileTheScriptWaitsAndAlwaysAtTheSameTime) {
    Temp temp;
    // F6 starts the 100 ms timer at time 0 and the tap takes no time. Waiting 250 passes 100 and
    // 200 but not 300, so two ticks come. F7 ends the timer, and the wait of 500 after it must
    // bring none.
    Write(temp / "script.txt", "key F6\n"
                               "tap 5 40\n"
                               "wait 250\n"
                               "key F7\n"
                               "wait 500\n"
                               "press 20 60\n"
                               "wait 50\n"
                               "release 21 61\n");
    testing_host::RunResult run = RunChild(
        Program(), {"--headless", "--script", temp / "script.txt", "--registry", temp / "r.reg"},
        temp.Env());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> seen;
    for (const std::string& line : Lines(run.output)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. It leaves out the device, ready and closing lines, which other tests
        // check.
        if (line.rfind("timer", 0) == 0 || line.rfind("down", 0) == 0 || line.rfind("up", 0) == 0 ||
            line.rfind("key", 0) == 0)
            seen.push_back(line);
    }
    // Keys 117 and 118 are F6 and F7. Press and release are separate lines with their own points,
    // so the button goes down at 20 34 and comes up at 21 35.
    const std::vector<std::string> expected = {"key 117",        "down 5 14",      "up 5 14",
                                               "timer 1 at 100", "timer 1 at 200", "key 118",
                                               "down 20 34",     "up 21 35"};
    EXPECT_EQ(seen, expected) << run.output;
}

TEST(HeadlessHost, AScriptFromStandardInputRunsAsItArrives) {
    Temp temp;
    testing_host::Child child = testing_host::StartChild(
        Program(), {"--headless", "--script", "-", "--registry", temp / "r.reg"}, temp.Env(), true);
    std::string seen;
    // Nothing has been written to the child yet, so reaching "ready" shows that it starts without
    // waiting for a whole script.
    ASSERT_TRUE(testing_host::ReadUntil(child, "ready", 10000, &seen)) << seen;
    std::string line = "tap 5 40\n";
    // A short write would leave the child with half a line, so the count must match. The tap's
    // answer is awaited while the input is still open, which shows that a line runs as soon as it
    // arrives.
    ASSERT_EQ(write(child.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(testing_host::ReadUntil(child, "up 5 14", 10000, &seen)) << seen;
    std::string errors;
    EXPECT_EQ(testing_host::FinishChild(child, 10000, &seen, &errors), 0) << errors;
    EXPECT_NE(seen.find("destroy"), std::string::npos); // closed when the input ended
}

TEST(HeadlessHost, WithoutADisplayThePictureOfTheFirstScreenIsWritten) {
    Temp temp;
    std::vector<std::string> env = temp.Env();
    // These are added to the runtime folder from Env. Asking for x11 with an empty DISPLAY leaves
    // SDL no display to open. Neither --headless nor --script is given, so the fallback is the
    // program's own choice.
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
    testing_host::RunResult run =
        RunChild(Program(), {"--registry", temp / "r.reg"}, env, 20000, temp.path.string());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("lumavel-first-page.png"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    testing_host::Png picture;
    // The message names the picture without a folder, and it is looked for in temp, the folder
    // handed to RunChild as the last argument.
    ASSERT_TRUE(testing_host::ReadPng(temp / "lumavel-first-page.png", &picture));
    EXPECT_EQ(picture.Pixel(1, 1), TaskBarBlue);
    EXPECT_EQ(picture.Pixel(120, 200), White);
    EXPECT_NE(run.output.find("destroy"), std::string::npos); // closed as a person would
}

// With no display at all (no X11, no Wayland, no runtime directory to
// find one in), only our own line is said: no library adds its own.
TEST(HeadlessHost, WithNoDisplayAtAllOnlyOurLineIsSaid) {
    Temp temp;
    testing_host::RunResult run = RunChild(
        Program(), {"--registry", temp / "r.reg"},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=", "SDL_VIDEODRIVER="},
        20000, temp.path.string());
    EXPECT_EQ(run.status, 0) << run.errors;
    // The whole error output is compared here, where the test above only searches it, so one extra
    // word from a library would fail.
    EXPECT_EQ(run.errors, "lumavel: no display (no X11 or Wayland display); writing the first "
                          "page to lumavel-first-page.png\n");
    EXPECT_TRUE(std::filesystem::exists(temp / "lumavel-first-page.png"));
}

// Each option is seen from inside the program: the allocation and version in its device line, the
// screen in the window's bottom edge and the picture's size.
TEST(HeadlessHost, DeviceOptionsReachThePlatform) {
    Temp temp;
    Write(temp / "snap.txt", "snap " + temp / "wide.png" + "\n");
    testing_host::RunResult run =
        RunChild(Program(),
                 {"--headless", "--script", temp / "snap.txt", "--registry", temp / "r.reg",
                  "--screen", "320x240", "--platform-version", "3.0", "--fail-alloc", "1"},
                 temp.Env());
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> lines = Lines(run.output);
    // The next two checks index the vector, so the test must stop here if the program printed
    // less.
    ASSERT_GE(lines.size(), 2u);
    // The program's 16-byte LocalAlloc is the first allocation counted, so failing number 1 gives
    // alloc=0. The run further down starts at number 2 and lets it through.
    EXPECT_EQ(lines[0], "device alloc=0 version=3.0");
    EXPECT_EQ(lines[1], "ready 26 240");
    testing_host::Png wide;
    ASSERT_TRUE(testing_host::ReadPng(temp / "wide.png", &wide));
    EXPECT_EQ(wide.width, 320);
    EXPECT_EQ(wide.height, 240);
    // Column 319 is the last one of this screen, which a bar of the usual 240 pixels would not
    // reach.
    EXPECT_EQ(wide.Pixel(319, 1), TaskBarBlue); // the task bar spans the wider screen

    // The second allocation fails, not the first.
    testing_host::RunResult second = RunChild(
        Program(),
        {"--headless", "--script", "/dev/null", "--registry", temp / "r.reg", "--fail-alloc", "2+"},
        temp.Env());
    // The version is back at 4.21 although both runs share a registry file, so device options are
    // not kept from one run to the next.
    EXPECT_EQ(Lines(second.output)[0], "device alloc=1 version=4.21");
}

// A socket left behind by a copy that has ended.
void MakeStaleSocket(const std::string& path) {
    // Binding creates the socket's file, and closing the descriptor does not remove it. That
    // leaves a file nobody listens on. The path must be free, since bind fails on an existing one:
    // the second call in the test below works only because --send cleared the first leftover.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// The steps build on each other: nobody running, one copy started, a second handing over, a dialog
// in front, a command sent, the copy closed, and nobody again. The first copy's script is its open
// standard input, so it stays up until the test ends it.
TEST(OtherCopies, ASecondCopyHandsOverAndSendClosesTheFirst) {
    Temp temp;
    std::string registry = temp / "r.reg";
    std::vector<std::string> headless = {"--headless", "--registry", registry};
    std::filesystem::create_directory(temp.path / "lumavel");
    std::filesystem::permissions(temp.path / "lumavel", std::filesystem::perms::owner_all);
    // The group name is made from the registry's path, and the test must arrive at the same one as
    // the children, or its leftover socket would belong to another group. The weak form is needed
    // because the registry file does not exist yet.
    std::string group = host::PeerGroup(std::filesystem::weakly_canonical(registry).string());
    std::string stale = temp / ("lumavel/" + group + "-999999.sock");
    MakeStaleSocket(stale);

    // Nothing runs yet: --send says so with status 1 (and clears the leftover).
    std::vector<std::string> send = headless;
    send.insert(send.end(), {"--send", "1023"});
    EXPECT_EQ(RunChild(Program(), send, temp.Env()).status, 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    // Put back so that a normal start meets a leftover as well. It must be gone once the second
    // copy has handed over.
    MakeStaleSocket(stale);

    std::vector<std::string> first = headless;
    first.insert(first.end(), {"--script", "-"});
    testing_host::Child running = testing_host::StartChild(Program(), first, temp.Env(), true);
    std::string seen;
    // The second copy may start only after this, as before it there might be no window to find.
    ASSERT_TRUE(testing_host::ReadUntil(running, "ready", 10000, &seen)) << seen;

    // A second start finds the first, which is in front: it sends command 119
    // and gets the first copy's answer back.
    std::vector<std::string> second = headless;
    second.insert(second.end(), {"--script", "/dev/null"});
    testing_host::RunResult handOver = RunChild(Program(), second, temp.Env());
    EXPECT_EQ(handOver.status, 0) << handOver.errors;
    // The 55 is what the first copy's window procedure returns for command 119, so the answer has
    // crossed back between the processes. There is no "ready", because the second copy ends before
    // it makes a window.
    EXPECT_EQ(Lines(handOver.output),
              (std::vector<std::string>{"device alloc=1 version=4.21", "found", "handed-over 55"}))
        << handOver.errors;
    EXPECT_TRUE(testing_host::ReadUntil(running, "command 119", 10000, &seen)) << seen;
    EXPECT_FALSE(std::filesystem::exists(stale));

    // Another user's copies (another registry here) are a different group.
    std::vector<std::string> elsewhere = {"--headless", "--registry", temp / "other.reg",
                                          "--command", "7"};
    // The first copy is still running, yet status 1 comes back: the command looks only in the
    // group of its own registry.
    EXPECT_EQ(RunChild(Program(), elsewhere, temp.Env()).status, 1);

    // With one of its own dialogs in front, a second start changes nothing:
    // the foreground window's owner chain leads to the running main window.
    std::string box = "command 1000\n";
    ASSERT_EQ(write(running.input, box.data(), box.size()), static_cast<ssize_t>(box.size()));
    ASSERT_TRUE(testing_host::ReadUntil(running, "command 1000", 10000, &seen)) << seen;
    testing_host::RunResult behindDialog = RunChild(Program(), second, temp.Env());
    EXPECT_EQ(behindDialog.status, 0) << behindDialog.errors;
    // The front window is the message box and not the main one, so command 119 is not sent.
    // Climbing from the box through GetParent ends at the main window, so it is not brought
    // forward either.
    EXPECT_EQ(Lines(behindDialog.output),
              (std::vector<std::string>{"device alloc=1 version=4.21", "found"}));
    std::string escape = "key ESCAPE\n";
    ASSERT_EQ(write(running.input, escape.data(), escape.size()),
              static_cast<ssize_t>(escape.size()));
    // ESCAPE picks Cancel, and 2 is IDCANCEL. The box has to be gone before the later steps, which
    // need the main window to answer for itself.
    EXPECT_TRUE(testing_host::ReadUntil(running, "answer 2", 10000, &seen)) << seen;

    std::vector<std::string> command = headless;
    command.insert(command.end(), {"--command", "7"});
    // The same option as in the other group, now with status 0, since a copy of this registry is
    // there to take it.
    EXPECT_EQ(RunChild(Program(), command, temp.Env()).status, 0);
    EXPECT_TRUE(testing_host::ReadUntil(running, "command 7", 10000, &seen)) << seen;

    // The same arguments gave status 1 before the first copy started. The program destroys its
    // window on message 1023, so the copy ends by itself with status 0.
    EXPECT_EQ(RunChild(Program(), send, temp.Env()).status, 0);
    EXPECT_TRUE(testing_host::ReadUntil(running, "message 1023", 10000, &seen)) << seen;
    std::string errors;
    EXPECT_EQ(testing_host::FinishChild(running, 10000, &seen, &errors), 0) << errors;
    EXPECT_NE(seen.find("exit 0"), std::string::npos) << seen;

    // Gone: its socket went with it (the group's lock files stay), and
    // --send finds nobody.
    EXPECT_EQ(RunChild(Program(), send, temp.Env()).status, 1);
    for (const auto& entry : std::filesystem::directory_iterator(temp.path / "lumavel")) {
        const std::string extension = entry.path().extension();
        EXPECT_TRUE(extension == ".start" || extension == ".reader") << entry.path();
    }
}

// The first copy starts without --headless and falls back to it, and the sender names no host
// either. What they share is the registry path and the runtime folder, and that must be enough for
// them to meet.
TEST(OtherCopies, CopiesOfOneRegistryMeetWhateverTheirHost) {
    Temp temp;
    const std::string registry = temp / "r.reg";
    // No display: this copy falls back to headless for its script.
    std::vector<std::string> env = temp.Env();
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
    testing_host::Child running =
        testing_host::StartChild(Program(), {"--script", "-", "--registry", registry}, env, true);
    std::string seen;
    ASSERT_TRUE(testing_host::ReadUntil(running, "ready", 10000, &seen)) << seen;
    // A plain --send, as a person types it, reaches it.
    testing_host::RunResult send =
        RunChild(Program(), {"--registry", registry, "--send", "1023"}, temp.Env());
    EXPECT_EQ(send.status, 0) << send.errors;
    EXPECT_TRUE(testing_host::ReadUntil(running, "message 1023", 10000, &seen)) << seen;
    std::string errors;
    EXPECT_EQ(testing_host::FinishChild(running, 10000, &seen, &errors), 0) << errors;
}

// Four copies start without waiting for each other, so several may look for a running one before
// any has a window. Still, one must win and the others must find it.
TEST(OtherCopies, CopiesStartedAtOnceLeaveOneRunning) {
    Temp temp;
    const std::string registry = temp / "r.reg";
    constexpr int Copies = 4;
    std::vector<testing_host::Child> copies;
    for (int i = 0; i < Copies; ++i) {
        copies.push_back(testing_host::StartChild(
            Program(), {"--headless", "--script", "-", "--registry", registry}, temp.Env(), true));
    }
    int running = 0;
    int handedOver = 0;
    std::vector<std::string> seen(Copies);
    for (int i = 0; i < Copies; ++i) {
        // A copy that hands over ends; the one that runs says it is ready.
        running += testing_host::ReadUntil(copies[i], "ready", 10000, &seen[i]);
        // A copy prints "found" or "ready" but not both, since it returns after handing over. With
        // four copies the counts must be 1 and 3, and a copy that said neither would leave the sum
        // short.
        handedOver += seen[i].find("found") != std::string::npos;
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(handedOver, Copies - 1);
    // No copy is ended until all have been read. If the running one were closed earlier, a slow
    // copy could find nobody and become ready too.
    for (int i = 0; i < Copies; ++i) {
        std::string errors;
        EXPECT_EQ(testing_host::FinishChild(copies[i], 10000, &seen[i], &errors), 0) << errors;
    }
}

} // namespace
