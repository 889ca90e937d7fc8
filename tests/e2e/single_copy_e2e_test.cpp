// One reader per registry file, always: copies started at the same moment
// make one reader (the others hand over to it and never draw), and a
// second start that cannot reach a frozen first copy ends with one line
// and touches nothing, while --command and --send keep their exit codes.
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using e2e::ReaderFolder;
using e2e::RunningReader;

constexpr int Racers = 64;
constexpr const char* Drawn = "\"ev\":\"text\"";
constexpr const char* ChooseSection = "\"ev\":\"shinitdialog\",\"caption\":\"Choose Section\"";
constexpr int NoAnswerStatus = 1;

bool HasDrawn(const std::string& trace) {
    return trace.find(Drawn) != std::string::npos;
}

// Every racer still running, waited for until at most `left` run (or the
// time is up); the exit codes of those that ended go to ended.
std::vector<std::size_t> WaitUntilAtMost(std::vector<std::unique_ptr<RunningReader>>& racers,
                                         std::vector<int>& ended, std::size_t left) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    std::vector<std::size_t> running;
    do {
        running.clear();
        for (std::size_t i = 0; i < racers.size(); ++i) {
            if (ended[i] == -2) {
                ended[i] = racers[i]->Ended();
            }
            if (ended[i] == -2) {
                running.push_back(i);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (running.size() > left && Clock::now() < until);
    return running;
}

// Copies started together on one registry: one becomes its reader and
// draws; every other one hands over to it and ends with code 0 without
// drawing anything. (The first hand-over opens the Choose Section dialog
// in the reader; the reader's script closes it.)
TEST(SingleCopy, CopiesStartedTogetherMakeOneReader) {
    ReaderFolder folder;
    std::vector<std::unique_ptr<RunningReader>> racers;
    for (int i = 0; i < Racers; ++i) {
        racers.push_back(
            std::make_unique<RunningReader>(folder, std::vector<std::string>{},
                                            folder.Path(("trace-" + std::to_string(i)).c_str())));
    }
    std::vector<int> ended(Racers, -2);
    // The reader, and perhaps the start whose hand-over opened the dialog.
    std::vector<std::size_t> running = WaitUntilAtMost(racers, ended, 2);
    std::vector<std::size_t> readers;
    for (std::size_t i : running) {
        if (HasDrawn(e2e::ReadFile(folder.Path(("trace-" + std::to_string(i)).c_str())))) {
            readers.push_back(i);
        }
    }
    ASSERT_EQ(readers.size(), 1u) << running.size() << " still running";
    const std::size_t reader = readers[0];
    const std::string readerTrace = folder.Path(("trace-" + std::to_string(reader)).c_str());
    for (int i = 0; i < 500 && e2e::ReadFile(readerTrace).find(ChooseSection) == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(e2e::ReadFile(readerTrace).find(ChooseSection), std::string::npos)
        << "no hand-over reached the reader";
    racers[reader]->Send("close\n"); // the dialog the first hand-over opened
    running = WaitUntilAtMost(racers, ended, 1);
    ASSERT_EQ(running, std::vector<std::size_t>{reader});
    for (int i = 0; i < Racers; ++i) {
        if (static_cast<std::size_t>(i) == reader) {
            continue;
        }
        SCOPED_TRACE("start " + std::to_string(i));
        EXPECT_EQ(ended[static_cast<std::size_t>(i)], 0);
        EXPECT_FALSE(HasDrawn(e2e::ReadFile(folder.Path(("trace-" + std::to_string(i)).c_str()))))
            << "a second reader drew its screen";
    }
    EXPECT_EQ(racers[reader]->Finish(30), 0);
}

// A plain second start while the reader is in front: the reader opens its
// Choose Section dialog, and the second start ends once the reader has
// taken the request, while that dialog is still open there (it does not
// wait for the dialog, which stays until the person closes it).
TEST(SingleCopy, ASecondStartEndsWhileTheDialogItOpenedStaysOpen) {
    // Well below the time a sent command may take there (a dialog's life).
    constexpr int Seconds = 10;
    ReaderFolder folder;
    RunningReader first(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, Drawn));
    folder.WriteText("second.txt", "key NEXT\n"); // what a second reader would do
    std::string errors;
    const int second =
        e2e::RunProgram({e2e::ReaderProgram(), "--headless", "--script", folder.Path("second.txt"),
                         "--registry", folder.Path("registry.reg")},
                        folder.Path("run"), Seconds, &errors);
    EXPECT_EQ(second, 0) << "-1: still waiting after " << Seconds << " s; " << errors;
    ASSERT_TRUE(e2e::TraceShows(folder, ChooseSection));
    const std::string trace = e2e::ReadFile(folder.Path("trace.jsonl"));
    EXPECT_EQ(trace.find("\"caption\":\"Choose Section\",\"result\""), std::string::npos)
        << "the dialog had closed before the second start ended";
    first.Send("key ESCAPE\nkey DOWN\n");
    EXPECT_EQ(first.Finish(30), 0);
    std::uint32_t row = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"LastPosition", &row));
    EXPECT_EQ(row, 1u) << "the reader does not go on after the dialog";
}

// A first copy that is frozen (stopped) holds its registry: plain second
// starts (several at once) wait a bounded time and end with one line each,
// drawing nothing and writing nothing; --command and --send say that no
// copy answered. Once the first copy goes on, it is still the reader.
TEST(SingleCopy, ASecondStartNeverRunsBesideAFrozenFirstCopy) {
    constexpr int Seconds = 8;
    ReaderFolder folder;
    RunningReader first(folder);
    ASSERT_TRUE(e2e::TraceShows(folder, Drawn));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // its start is over
    const std::string registry = e2e::ReadFile(folder.Path("registry.reg"));
    folder.WriteText("second.txt", "key NEXT\n"); // what a second reader would do
    ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);

    std::vector<int> second(Seconds, -2);
    std::vector<std::string> secondErrors(Seconds);
    int command = -2;
    std::string commandErrors;
    int send = -2;
    std::string sendErrors;
    {
        std::vector<std::jthread> starts;
        for (int i = 0; i < Seconds; ++i) {
            starts.emplace_back([&, i] {
                const std::string trace = folder.Path(("second-" + std::to_string(i)).c_str());
                second[static_cast<std::size_t>(i)] = e2e::RunProgram(
                    {e2e::ReaderProgram(), "--headless", "--script", folder.Path("second.txt"),
                     "--registry", folder.Path("registry.reg"), "--trace", trace},
                    folder.Path("run"), 60, &secondErrors[static_cast<std::size_t>(i)]);
            });
        }
        starts.emplace_back(
            [&] { command = e2e::SendToReader(folder, "--command", "122", &commandErrors); });
        starts.emplace_back(
            [&] { send = e2e::SendToReader(folder, "--send", "1023", &sendErrors); });
    }
    kill(first.Pid(), SIGCONT);

    for (int i = 0; i < Seconds; ++i) {
        SCOPED_TRACE("second start " + std::to_string(i));
        const std::string& errors = secondErrors[static_cast<std::size_t>(i)];
        EXPECT_EQ(second[static_cast<std::size_t>(i)], NoAnswerStatus) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("does not answer"), std::string::npos) << errors;
        EXPECT_FALSE(HasDrawn(e2e::ReadFile(folder.Path(("second-" + std::to_string(i)).c_str()))));
    }
    EXPECT_EQ(e2e::ReadFile(folder.Path("registry.reg")), registry);
    EXPECT_EQ(command, NoAnswerStatus) << commandErrors;
    EXPECT_EQ(send, NoAnswerStatus) << sendErrors;

    std::string errors;
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "109", &errors), 0) << errors;
    EXPECT_EQ(first.Finish(30), 0);
    std::uint32_t lesson = 0;
    ASSERT_TRUE(folder.ReadNumber(e2e::BookKey, u"Lesson", &lesson));
    EXPECT_EQ(lesson, 2u) << "the first copy's command was not run by it";
}

} // namespace
