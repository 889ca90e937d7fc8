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
    DBusMessageIter levels[3];
    DBusMessageIter* outer = &at;
    for (int i = 0; i < variants; ++i) {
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
    for (int i = variants - 1; i >= 0; --i) {
        dbus_message_iter_close_container(i == 0 ? &at : &levels[i - 1], &levels[i]);
    }
}

// The stand-in's answer to one call.
DBusMessage* Reply(DBusMessage* call, const Portal& portal) {
    const bool readOne =
        dbus_message_is_method_call(call, "org.freedesktop.portal.Settings", "ReadOne");
    const bool read = dbus_message_is_method_call(call, "org.freedesktop.portal.Settings", "Read");
    if (!(readOne || read) || (readOne && portal.answer == Answer::OnlyRead)) {
        return dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
    }
    if (!AskedForTheColourScheme(call)) {
        return dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS, "not the colour scheme");
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    AppendValue(reply, portal, readOne ? 1 : 2);
    return reply;
}

} // namespace

PrivateBus::PrivateBus() {
    char folder[] = "/tmp/lumavel-portal-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return;
    }
    folder_ = folder;
    const std::string config = folder_ + "/bus.conf";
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
        execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--nofork",
               "--print-address", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[512] = {};
    const ssize_t n = read(out[0], line, sizeof line - 1);
    close(out[0]);
    if (n > 0) {
        address_.assign(line, static_cast<std::size_t>(n));
        address_.erase(address_.find_last_not_of("\n") + 1);
    }
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::system(("rm -rf " + folder_).c_str());
    }
}

StandInPortal::StandInPortal(const std::string& address, Portal portal) : portal_(portal) {
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_connection_open_private(address.c_str(), &error);
    if (bus_ != nullptr && dbus_bus_register(bus_, &error) &&
        dbus_bus_request_name(bus_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        serving_ = std::thread([this] { Serve(); });
    }
    dbus_error_free(&error);
}

StandInPortal::~StandInPortal() {
    stop_ = true;
    if (serving_.joinable()) {
        serving_.join();
    }
    if (bus_ != nullptr) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
    }
}

void StandInPortal::Serve() {
    while (!stop_ && dbus_connection_read_write(bus_, 20)) {
        while (DBusMessage* call = dbus_connection_pop_message(bus_)) {
            if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                portal_.answer != Answer::Never) {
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
