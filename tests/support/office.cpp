// LibreOffice headless, run without a shell, with a time limit.
#include "tests/support/office.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Writes rich text to a temporary folder, has LibreOffice convert it to plain text and to HTML,
// and reads both results back. ReadRichText leads: it finds soffice, calls Convert once for each
// format and removes the folder whether or not that worked. Convert counts as successful only if
// the program exits with 0 and leaves a file that is not empty. Paragraphs and CountParagraphs
// then work on the returned strings alone and start no program.
extern char** environ;

namespace office {
namespace {

// Converting starts a whole office suite: on a busy machine that takes a
// while, but never this long.
constexpr int ConversionSeconds = 240;

// A missing file gives an empty string, which Convert relies on to notice that no output was
// written.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the full path because posix_spawn does not search PATH itself.
std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs argv with standard input and output on /dev/null; its exit code, or
// -1 when it had to be stopped.
int Run(const std::vector<std::string>& argv) {
    // The pointers refer to argv's own strings, which must outlive the spawn; the null ends the
    // list.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start, a death by signal and a time-out all give -1, so a caller can tell them from
    // an exit code but not from one another.
    if (spawned != 0) {
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(ConversionSeconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // The wait after SIGKILL collects the child, so no zombie is left.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool Convert(const std::string& soffice, const std::string& folder, const char* filter,
             const std::string& output, std::string* result, std::string* error) {
    // A profile inside the folder keeps this run apart from other LibreOffice instances, which
    // would otherwise share one. Each element reaches soffice as one argument, so the blank and
    // parentheses in the text filter need no quoting. The output takes its base name from
    // document.rtf.
    const int code = Run({soffice, "--headless", "--norestore",
                          "-env:UserInstallation=file://" + folder + "/profile", "--convert-to",
                          filter, "--outdir", folder + "/out", folder + "/document.rtf"});
    *result = Slurp(folder + "/out/" + output);
    // An exit code of 0 does not prove that a file was written, so the contents decide too. A
    // document that converts to empty text is therefore reported as a failure.
    if (code != 0 || result->empty()) {
        *error = std::string("soffice --convert-to ") + filter + " gave nothing (exit " +
                 std::to_string(code) + ")";
        return false;
    }
    return true;
}

} // namespace

bool Available() {
    return !FindProgram("soffice").empty();
}

bool ReadRichText(const std::string& rtf, ReadBack* back) {
    const std::string soffice = FindProgram("soffice");
    if (soffice.empty()) {
        back->error = "soffice is not installed";
        return false;
    }
    // mkdtemp fills in the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/lumavel-office-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        back->error = "no temporary folder";
        return false;
    }
    const std::string folder = made;
    {
        // The inner block closes the stream, so the whole document is in the file before soffice
        // opens it.
        std::ofstream out(folder + "/document.rtf", std::ios::binary);
        out << rtf;
    }
    // The HTML step is skipped when the text step fails, so the error keeps the first reason.
    bool ok = Convert(soffice, folder, "txt:Text (encoded):UTF8", "document.txt", &back->text,
                      &back->error) &&
              Convert(soffice, folder, "html", "document.html", &back->html, &back->error);
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    // The mark is taken off so that the first paragraph compares equal to plain UTF-8. A text
    // shorter than three bytes just compares unequal.
    if (back->text.compare(0, byteOrderMark.size(), byteOrderMark) == 0) {
        back->text.erase(0, byteOrderMark.size());
    }
    std::string remove = "rm -rf '" + folder + "'";
    // A folder that cannot be removed makes the result false and replaces an earlier error, though
    // text and html keep what was read.
    if (std::system(remove.c_str()) != 0) {
        ok = false;
        back->error = "could not remove " + folder;
    }
    return ok;
}

std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> paragraphs;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Handles CR LF line ends: "a\r\n\r\nb" gives "a" and "b", because the line between is
        // empty once its CR is gone.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            paragraphs.push_back(line);
        }
    }
    return paragraphs;
}

void CountParagraphs(const std::string& html, int* all, int* rightToLeft) {
    *all = 0;
    *rightToLeft = 0;
    // Closing tags do not match, as "</p" has a slash after the bracket. For <p
    // dir="rtl">a</p><p>b</p> the counts are 2 and 1.
    for (std::size_t at = html.find("<p"); at != std::string::npos; at = html.find("<p", at + 2)) {
        const char next = at + 2 < html.size() ? html[at + 2] : '\0';
        if (next != ' ' && next != '>') {
            continue; // <pre>, <param> and the like
        }
        const std::size_t end = html.find('>', at);
        // Cut at the tag's own '>' so that a dir attribute on an element inside the paragraph is
        // not counted. Without a '>' the rest of the text is taken.
        const std::string tag = html.substr(at, end - at);
        ++*all;
        if (tag.find("dir=\"rtl\"") != std::string::npos) {
            ++*rightToLeft;
        }
    }
}

} // namespace office
