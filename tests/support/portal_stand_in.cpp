// The tests' own session bus and stand-in portal.
#include "tests/support/portal_stand_in.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace portal_test {
namespace {

// Runs a private dbus-daemon and plays the desktop portal on it from one thread. PrivateBus writes
// a configuration, forks the daemon and reads its address; StandInPortal claims the portal's name
// there and starts Serve only if it becomes the owner. Serve answers settings calls through Reply,
// and OpenFile through AnswerOpenFile, which just hands back a request path; SendResponseWhenDue
// sends the Response once Choose has given a path. The request path and the choice cross threads
// under mutex_, while the connection belongs to the serving thread from its start until the
// destructor has joined it.
bool AskedForTheColourScheme(DBusMessage* call) {
    const char* space = nullptr;
    const char* key = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool ok = dbus_message_get_args(call, &error, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING,
                                          &key, DBUS_TYPE_INVALID) &&
                    std::strcmp(space, "org.freedesktop.appearance") == 0 &&
                    std::strcmp(key, "color-scheme") == 0;
    dbus_error_free(&error);
    return ok;
}

// The value in as many variants as asked.
void AppendValue(DBusMessage* reply, const Portal& portal, int variants) {
    DBusMessageIter at;
    dbus_message_iter_init_append(reply, &at);
    // An open container's iterator must stay in place until it is closed, so each level has its
    // own. There is room for three variants; Reply asks for one or two.
    DBusMessageIter levels[3];
    DBusMessageIter* outer = &at;
    for (int i = 0; i < variants; ++i) {
        // The signature names what the variant holds: with two variants the outer one is "v" and
        // the inner one "u" or "s".
        const char* inner = i + 1 < variants ? "v" : portal.answer == Answer::AString ? "s" : "u";
        dbus_message_iter_open_container(outer, DBUS_TYPE_VARIANT, inner, &levels[i]);
        outer = &levels[i];
    }
    if (portal.answer == Answer::AString) {
        const char* dark = "dark";
        dbus_message_iter_append_basic(outer, DBUS_TYPE_STRING, &dark);
    } else {
        dbus_message_iter_append_basic(outer, DBUS_TYPE_UINT32, &portal.value);
    }
    // Containers close from the inside out, each into its parent: for two variants levels[1] into
    // levels[0], then levels[0] into the message.
    for (int i = variants - 1; i >= 0; --i) {
        dbus_message_iter_close_container(i == 0 ? &at : &levels[i - 1], &levels[i]);
    }
}

// The stand-in's answer to one call.
DBusMessage* Reply(DBusMessage* call, const Portal& portal) {
    const bool readOne =
        dbus_message_is_method_call(call, "org.freedesktop.portal.Settings", "ReadOne");
    const bool read = dbus_message_is_method_call(call, "org.freedesktop.portal.Settings", "Read");
    // OnlyRead plays a portal that lacks ReadOne: the caller gets UnknownMethod for it and has to
    // ask again with Read.
    if (!(readOne || read) || (readOne && portal.answer == Answer::OnlyRead)) {
        return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }
    if (!AskedForTheColourScheme(call)) {
        return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "not the colour scheme");
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    // ReadOne carries the value in one variant, while the older Read wraps it in a second one,
    // which callers have to unpack too.
    AppendValue(reply, portal, readOne ? 1 : 2);
    return reply;
}

// The handle_token of OpenFile's options, "t" without one.
std::string HandleToken(DBusMessage* call) {
    DBusMessageIter args;
    DBusMessageIter options;
    if (!dbus_message_iter_init(call, &args)) {
        return "t";
    }
    dbus_message_iter_next(&args); // parent
    dbus_message_iter_next(&args); // title
    if (dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return "t";
    }
    for (dbus_message_iter_recurse(&args, &options);
         dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&options)) {
        DBusMessageIter entry;
        DBusMessageIter value;
        const char* key = nullptr;
        dbus_message_iter_recurse(&options, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (std::strcmp(key, "handle_token") == 0 &&
            dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* token = nullptr;
            dbus_message_iter_get_basic(&value, &token);
            // token points into the message, which Serve releases after the call; returning a
            // std::string copies it out in time.
            return token;
        }
    }
    return "t";
}

} // namespace

// The Response signal: 0 with the file's URI, or 1 (cancelled) for no file.
DBusMessage* ResponseSignal(const std::string& requestPath, const std::string& file) {
    DBusMessage* signal =
        dbus_message_new_signal(requestPath.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args;
    DBusMessageIter results;
    dbus_message_iter_init_append(signal, &args);
    const dbus_uint32_t code = file.empty() ? 1 : 0;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    // The dictionary is written even when it stays empty, because Response has the signature
    // ua{sv} and a receiver would not match a lone number.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (!file.empty()) {
        const std::string uri = "file://" + file; // the tests' paths need no escapes
        const char* key = "uris";
        const char* text = uri.c_str();
        DBusMessageIter entry;
        DBusMessageIter variant;
        DBusMessageIter uris;
        // A dict entry takes no signature of its own; its types come from the "{sv}" of the array
        // around it.
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &text);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    return signal;
}

// Every early return leaves address_ empty, which is how a failed start shows to the caller.
PrivateBus::PrivateBus() {
    char folder[] = "/tmp/lumavel-portal-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return;
    }
    // Set before anything else can fail, so that the destructor removes the folder after a partial
    // start too.
    folder_ = folder;
    const std::string config = folder_ + "/bus.conf";
    // The temporary stream closes at the end of this statement, so the whole configuration is on
    // disk before the daemon is started.
    std::ofstream(config) << "<busconfig><type>session</type>"
                             "<listen>unix:dir="
                          << folder_
                          << "</listen><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                             "</policy></busconfig>\n";
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // --nofork keeps the daemon in this very process, so pid_ is the one that Stop must signal
        // and reap.
        execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--nofork",
               "--print-address", static_cast<char*>(nullptr));
        // _exit skips the exit handlers and buffered output copied from the test process, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    // Without this close the read below would hang when the daemon fails to start, since the pipe
    // would still have a writer.
    close(out[1]);
    char line[512] = {};
    // This blocks until the daemon prints its address or exits; on exit n is 0 and the address
    // stays empty.
    const ssize_t n = read(out[0], line, sizeof line - 1);
    close(out[0]);
    if (n > 0) {
        address_.assign(line, static_cast<std::size_t>(n));
        address_.erase(address_.find_last_not_of("\n") + 1);
    }
}

// On return the daemon is gone, not merely signalled. Clearing pid_ makes a second call, such as
// the destructor's after a test's own, do nothing.
void PrivateBus::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

PrivateBus::~PrivateBus() {
    Stop();
    if (!folder_.empty()) {
        std::system(("rm -rf " + folder_).c_str());
    }
}

StandInPortal::StandInPortal(const std::string& address, Portal portal) : portal_(portal) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other libdbus users in the process, such as the code
    // under test, and losing the bus does not end the process as it would with dbus_bus_get.
    bus_ = dbus_connection_open_private(address.c_str(), &error);
    // The bus accepts a name request only from a registered connection, hence the order. With
    // DO_NOT_QUEUE a name that is already taken fails at once, and Serving() stays false.
    if (bus_ != nullptr && dbus_bus_register(bus_, &error) &&
        dbus_bus_request_name(bus_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        serving_ = std::thread([this] { Serve(); });
    }
    dbus_error_free(&error);
}

StandInPortal::~StandInPortal() {
    // The order matters: raise the flag, join the thread, and only then close the connection,
    // since Serve uses bus_ without a lock.
    stop_ = true;
    if (serving_.joinable()) {
        serving_.join();
    }
    if (bus_ != nullptr) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

std::string StandInPortal::RequestPath() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requestPath_;
}

void StandInPortal::Choose(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    chosen_ = path;
}

void StandInPortal::AnswerOpenFile(DBusMessage* call) {
    // A request path holds the caller's unique name without the colon and with dots as
    // underscores: ":1.42" with the token "t" gives .../request/1_42/t.
    std::string sender = dbus_message_get_sender(call) + 1; // past the ':'
    for (char& c : sender) {
        c = c == '.' ? '_' : c;
    }
    const std::string path =
        "/org/freedesktop/portal/desktop/request/" + sender + "/" + HandleToken(call);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        requestPath_ = path;
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* handle = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    dbus_connection_send(bus_, reply, nullptr);
    dbus_connection_flush(bus_);
    dbus_message_unref(reply);
    // Counted last, so a test that sees the count rise also finds RequestPath() set and the reply
    // sent.
    ++filesAsked_;
}

void StandInPortal::SendResponseWhenDue() {
    std::string path;
    std::string file;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Either half may come first; nothing is sent until both the question and the choice are
        // there.
        if (requestPath_.empty() || !chosen_) {
            return;
        }
        path = requestPath_;
        file = *chosen_;
        // Both are used up together: one choice answers one request, and the next OpenFile waits
        // for a new Choose.
        requestPath_.clear();
        chosen_.reset();
    }
    // Sent outside the lock, so Choose and RequestPath do not wait for the bus.
    DBusMessage* signal = ResponseSignal(path, file);
    dbus_connection_send(bus_, signal, nullptr);
    dbus_connection_flush(bus_);
    dbus_message_unref(signal);
}

void StandInPortal::Serve() {
    // The 20 ms limit on waiting for traffic bounds how late a Choose or a stop is noticed. The
    // call turns false once the bus has gone, which ends the thread.
    while (!stop_ && dbus_connection_read_write(bus_, 20)) {
        // Runs before new calls are taken, so the Response to an OpenFile goes out in a later
        // round, after its reply.
        SendResponseWhenDue();
        while (DBusMessage* call = dbus_connection_pop_message(bus_)) {
            if (dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser",
                                            "OpenFile")) {
                AnswerOpenFile(call);
            } else if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                       portal_.answer != Answer::Never) {
                // With Answer::Never a settings call gets no reply and its caller runs into its
                // own time limit; OpenFile is still answered.
                DBusMessage* reply = Reply(call, portal_);
                dbus_connection_send(bus_, reply, nullptr);
                dbus_connection_flush(bus_);
                dbus_message_unref(reply);
            }
            dbus_message_unref(call);
        }
    }
}

} // namespace portal_test
