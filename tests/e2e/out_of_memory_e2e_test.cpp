// Running out of memory anywhere in the session of each dialog: every heap
// allocation of the session is made to fail in turn, once and from then on.
// Each run ends with exit code 0 and no sanitizer report; the message is
// shown at most once, never as another message, and when it was shown the
// program ended there: nothing drawn, opened or asked after it was answered;
// a run without it showed an article. The settings were saved
// once: written when the load had finished, never written again after the
// release (a second save would store an empty bookmark list), and as the
// person left them (no setting changed for a while by the failing step).
#include "platform/kernel/kernel.h"
#include "tests/e2e/reader_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::BookKey;
using e2e::ReaderFolder;
using e2e::ReaderRun;
using e2e::RunningReader;

// A plain book of two articles, opened by the open_book session.
constexpr const char* PlainBook =
    "# \xD7\x90\xD6\xB8\xD7\x91\n"
    "\xD7\x91\xD6\xBC\xD7\x99\xD7\xAA \xD7\xA1\xD6\xB5\xD7\xA4\xD6\xB6\xD7\xA8.\n\n"
    "# \xD7\x92\xD6\xB7\xD7\x9D\n"
    "\xD7\x93\xD6\xB8\xD7\x91\xD6\xB8\xD7\xA8.\n";
constexpr const char* BookName = "book.txt";
constexpr const char* BookHere = "BOOK"; // in a script: the book's path

// The key of the plain book's place.
std::u16string BookPlaceKey() {
    BYTE print[FingerprintBytes];
    FingerprintBytesOf(PlainBook, std::strlen(PlainBook), print);
    std::u16string key = u"Software\\LumavelHost\\Books\\";
    static const char hex[] = "0123456789abcdef";
    for (BYTE b : print) {
        key += static_cast<char16_t>(hex[b >> 4]);
        key += static_cast<char16_t>(hex[b & 0xF]);
    }
    return key;
}

// A chosen face and two bookmarks (articles 2 and 3); the plain book's
// place: its article 2 and a bookmark of its article 1.
std::string StoredRegistry() {
    std::string bookKey;
    for (char16_t unit : BookPlaceKey()) {
        bookKey += static_cast<char>(unit);
    }
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"
           "\"FontName\"=\"David CLM\"\n"
           "\"Bookmarks\"=hex:02,00,03,00,00,00\n\n"
           "[HKEY_CURRENT_USER\\" +
           bookKey +
           "]\n"
           "\"Lesson\"=dword:00000002\n"
           "\"Bookmarks\"=hex:01,00,00,00\n";
}
const std::vector<BYTE> StoredBookmarks = {2, 0, 3, 0, 0, 0};
const std::vector<BYTE> StoredBookBookmarks = {1, 0, 0, 0};

constexpr const char* Message =
    "\"text\":\"There is not enough memory, aborting\",\"buttons\":\"ok\",\"icon\":\"hand\"}";
constexpr const char* Answered = "\"text\":\"There is not enough memory, aborting\","
                                 "\"buttons\":\"ok\",\"icon\":\"hand\",\"answer\":\"ok\"}";
// The window's title once an article is shown.
constexpr const char* ArticleTitled = "{\"ev\":\"desktop-title\",\"s\":\"Lumavel \xE2\x80\x94 ";
// The flags no session changes: the default's, Reverse off.
constexpr std::uint32_t StoredFlags = 0xD1140040;

// One dialog's session and a bound on the allocations it asks for (the
// sweep covers 1 to the bound; a test below checks the session stays under).
struct Session {
    const char* name;
    const char* script;
    int bound;
};

const Session Sessions[] = {
    // The start and two pages turned.
    {"start", "key NEXT\nkey NEXT\n", 48},
    // A word that is found, Search Again, then one that is not ("Not Found!").
    {"search",
     "command 116\ntype \xD7\xA0\xD7\xA2\xD7\xA9\xD7\x94\nkey RETURN\ncommand 117\n"
     "command 116\ntype \xD7\xA5\xD7\xA5\xD7\xA5\nkey RETURN\nkey ESCAPE\n",
     80},
    // The Bookmarks section closed and the dialog closed; then an article
    // chosen in it.
    {"choose_section", "command 119\ntap 225 34\nclose\ncommand 119\ntap 190 50\n", 144},
    {"copy_append", "command 40007\ncommand 40009\n", 112},
    // Another face chosen and the book laid out in it.
    {"choose_font", "command 40006\nkey DOWN\nkey RETURN\n", 96},
    {"about", "command 40004\nclose\ncommand 129\n", 48},
    // A book of your own opened from Open Book..., then Choose Section.
    {"open_book", "command 133\ntype BOOK\nkey RETURN\ncommand 119\nclose\n", 80},
};

// The session's script, the book's path in place of BookHere.
std::string ScriptIn(const ReaderFolder& folder, const Session& session) {
    std::string script = session.script;
    const auto at = script.find(BookHere);
    if (at != std::string::npos) {
        script.replace(at, std::strlen(BookHere), folder.Path(BookName));
    }
    return script;
}

// The first event of the trace after the message was answered, the count
// of allocations aside: none, since the program ends there.
std::string FirstEventAfterTheMessage(const std::string& trace) {
    const auto answered = trace.find(Answered);
    std::size_t line = answered == std::string::npos ? answered : trace.find('\n', answered);
    while (line != std::string::npos && line + 1 < trace.size()) {
        const std::size_t end = trace.find('\n', line + 1);
        const std::string text = trace.substr(line + 1, end - line - 1);
        if (text.rfind("{\"ev\":\"heap\"", 0) != 0) {
            return text;
        }
        line = end;
    }
    return "";
}

// The allocations a run asked for, from its trace; -1 when not said.
int AllocationsOf(const std::string& trace) {
    const std::string needle = "{\"ev\":\"heap\",\"allocations\":";
    const auto at = trace.rfind(needle);
    return at == std::string::npos ? -1 : std::stoi(trace.substr(at + needle.size()));
}

bool SanitizerSpoke(const std::string& errors) {
    return errors.find("Sanitizer") != std::string::npos ||
           errors.find("runtime error") != std::string::npos;
}

void CheckRun(const Session& session, int n, bool fromThenOn) {
    const std::string fail = std::to_string(n) + (fromThenOn ? "+" : "");
    SCOPED_TRACE(std::string(session.name) + " --fail-alloc " + fail);
    ReaderFolder folder;
    folder.WriteRegistry(StoredRegistry());
    folder.WriteText(BookName, PlainBook);
    const ReaderRun run = folder.Run(ScriptIn(folder, session), {"--fail-alloc", fail});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_FALSE(SanitizerSpoke(run.errors)) << run.errors;
    const int shown = e2e::Occurrences(run.trace, Message);
    ASSERT_LE(shown, 1);
    EXPECT_EQ(FirstEventAfterTheMessage(run.trace), "");
    // A failure is never said as something else, and a run that did not end
    // for it showed the book (a failure that goes unsaid leaves none blank).
    EXPECT_EQ(e2e::Occurrences(run.trace, "Resource not found"), 0);
    if (shown == 0) {
        EXPECT_NE(run.trace.find(ArticleTitled), std::string::npos) << "no article shown";
    }
    std::vector<BYTE> bookmarks;
    ASSERT_TRUE(folder.ReadBytes(BookKey, u"Bookmarks", &bookmarks));
    EXPECT_EQ(bookmarks, StoredBookmarks);
    // The book's place is left as stored whenever the switch to it ended
    // midway (a session that opens it does not move in it).
    std::uint32_t lesson = 0;
    EXPECT_TRUE(folder.ReadNumber(BookPlaceKey().c_str(), u"Lesson", &lesson));
    EXPECT_EQ(lesson, 2u);
    ASSERT_TRUE(folder.ReadBytes(BookPlaceKey().c_str(), u"Bookmarks", &bookmarks));
    EXPECT_EQ(bookmarks, StoredBookBookmarks);
    std::uint32_t flags = StoredFlags;
    if (folder.ReadNumber(BookKey, u"Flags", &flags)) {
        EXPECT_EQ(flags, StoredFlags) << "a setting changed for a while was saved";
    }
    // Once the book was drawn the settings had been loaded: the save wrote
    // them ("Flags" is written at every save).
    const auto drawn = run.trace.find("\"ev\":\"text\"");
    if (shown == 1 && drawn < run.trace.find(Message)) {
        EXPECT_TRUE(folder.HasValue(BookKey, u"Flags"));
    }
}

struct Slice {
    int session;
    int first; // the allocations first .. first + SliceLength - 1
};

constexpr int SliceLength = 16;

class DialogOutOfMemory : public testing::TestWithParam<Slice> {};

TEST_P(DialogOutOfMemory, EndsTheReaderCleanlyWithItsSettingsSavedOnce) {
    const Session& session = Sessions[GetParam().session];
    for (int n = GetParam().first; n < GetParam().first + SliceLength; ++n) {
        CheckRun(session, n, false);
        CheckRun(session, n, true);
        if (HasFatalFailure()) {
            return;
        }
    }
}

std::vector<Slice> Slices() {
    std::vector<Slice> all;
    for (int s = 0; s < static_cast<int>(std::size(Sessions)); ++s) {
        for (int first = 1; first <= Sessions[s].bound; first += SliceLength) {
            all.push_back({s, first});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryAllocation, DialogOutOfMemory, testing::ValuesIn(Slices()),
                         [](const testing::TestParamInfo<Slice>& info) {
                             return std::string(Sessions[info.param.session].name) + "_from_" +
                                    std::to_string(info.param.first);
                         });

// The sweep reaches the last allocation of every session.
TEST(DialogOutOfMemorySweep, CoversEveryAllocationOfEachSession) {
    for (const Session& session : Sessions) {
        SCOPED_TRACE(session.name);
        ReaderFolder folder;
        folder.WriteRegistry(StoredRegistry());
        folder.WriteText(BookName, PlainBook);
        const ReaderRun run = folder.Run(ScriptIn(folder, session));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const int asked = AllocationsOf(run.trace);
        EXPECT_GT(asked, 0);
        EXPECT_LT(asked, session.bound);
    }
}

// Another copy's requests while the message is up wait for it: a command
// is refused (nothing may run now), and the close message is held until
// the message has been answered; the reader then ends on its own, with its
// settings saved once, and the sender is told it is done.
TEST(OutOfMemoryMessage, RequestsOfAnotherCopyWaitForIt) {
    ReaderFolder folder;
    folder.WriteRegistry(StoredRegistry());
    // The 41st allocation falls in the layout of the Choose Section tree.
    RunningReader reader(folder, {"--fail-alloc", "41"});
    reader.Send("command 119\n");
    ASSERT_TRUE(e2e::TraceShows(folder, Message));
    std::string errors;
    EXPECT_EQ(e2e::SendToReader(folder, "--command", "122", &errors), 3) << errors;

    std::atomic<int> closeStatus = -2;
    std::thread closer([&] {
        std::string closeErrors;
        closeStatus = e2e::SendToReader(folder, "--send", "1023", &closeErrors);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(closeStatus, -2) << "the close ran under the message";
    reader.Send("close\n"); // the person answers the message
    closer.join();
    EXPECT_EQ(closeStatus, 0);
    EXPECT_EQ(reader.Finish(30), 0);
    const std::string trace = e2e::ReadFile(folder.Path("trace.jsonl"));
    EXPECT_EQ(e2e::Occurrences(trace, Message), 1);
    std::vector<BYTE> bookmarks;
    ASSERT_TRUE(folder.ReadBytes(BookKey, u"Bookmarks", &bookmarks));
    EXPECT_EQ(bookmarks, StoredBookmarks);
    EXPECT_TRUE(folder.HasValue(BookKey, u"Flags"));
}

} // namespace
