// The desktop portal over D-Bus: the appearance setting, and the
// FileChooser. The FileChooser's OpenFile returns a request object at once;
// the answer comes later as that object's Response signal (a code, and the
// chosen URIs). The signal is listened for before the call, on the path the
// request will have, so that it cannot be missed.
#include "platform/host/portal.h"

#include "platform/shell/shell.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>

namespace host {
namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* AppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* ColorSchemeKey = "color-scheme";
constexpr dbus_uint32_t PrefersDark = 1;
constexpr dbus_uint32_t PrefersLight = 2;
// Read wraps the value in one more variant than ReadOne; a value nested
// deeper than this is no answer.
constexpr int DeepestVariant = 3;

// The session's bus, registered; none without one.
DBusConnection* OpenSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || address[0] == 0) {
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (bus != nullptr && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    if (bus != nullptr) {
        dbus_connection_set_exit_on_disconnect(bus, FALSE);
    }
    return bus;
}

// The reply to Settings.method(namespace, key); none on an error or time-out.
// unknownMethod says whether the portal lacks the method.
DBusMessage* CallSettings(DBusConnection* bus, const char* method, int waitMs,
                          bool* unknownMethod) {
    *unknownMethod = false;
    DBusMessage* call =
        dbus_message_new_method_call(PortalName, PortalPath, SettingsInterface, method);
    if (call == nullptr) {
        return nullptr;
    }
    const char* space = AppearanceNamespace;
    const char* key = ColorSchemeKey;
    DBusMessage* reply = nullptr;
    if (dbus_message_append_args(call, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key,
                                 DBUS_TYPE_INVALID)) {
        DBusError error;
        dbus_error_init(&error);
        reply = dbus_connection_send_with_reply_and_block(bus, call, waitMs, &error);
        *unknownMethod = dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_METHOD);
        dbus_error_free(&error);
    }
    dbus_message_unref(call);
    return reply;
}

// The unsigned value the reply carries inside its variants.
bool ReplyValue(DBusMessage* reply, dbus_uint32_t* value) {
    DBusMessageIter at;
    if (!dbus_message_iter_init(reply, &at)) {
        return false;
    }
    for (int depth = 0; depth < DeepestVariant; ++depth) {
        if (dbus_message_iter_get_arg_type(&at) != DBUS_TYPE_VARIANT) {
            break;
        }
        DBusMessageIter inside;
        dbus_message_iter_recurse(&at, &inside);
        at = inside;
    }
    if (dbus_message_iter_get_arg_type(&at) != DBUS_TYPE_UINT32) {
        return false;
    }
    dbus_message_iter_get_basic(&at, value);
    return true;
}

DWORD SchemeOf(dbus_uint32_t value) {
    if (value == PrefersDark) {
        return SHCOLORSCHEME_DARK;
    }
    return value == PrefersLight ? SHCOLORSCHEME_LIGHT : SHCOLORSCHEME_NONE;
}

constexpr const char* FileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* Request = "org.freedesktop.portal.Request";
constexpr int CallTimeoutMs = 5000;
constexpr int KeepAliveEveryMs = 50;
constexpr unsigned ResponseChosen = 0;

// One connection to the session bus for one question, closed after.
struct Bus {
    DBusConnection* connection = nullptr;
    ~Bus() {
        if (connection != nullptr) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
};

// The path the portal gives the request of this sender and token.
std::string RequestPath(const char* uniqueName, const std::string& token) {
    std::string sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
    for (char& c : sender) {
        c = c == '.' ? '_' : c;
    }
    return std::string(PortalPath) + "/request/" + sender + "/" + token;
}

void AppendStringVariant(DBusMessageIter* dict, const char* key, const char* value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// "filters": one filter a(sa(us)) of the given glob patterns.
void AppendFilters(DBusMessageIter* dict, const char* patterns) {
    const char* key = "filters";
    const char* name = "Books";
    DBusMessageIter entry;
    DBusMessageIter variant;
    DBusMessageIter filters;
    DBusMessageIter filter;
    DBusMessageIter globs;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
    dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &globs);
    std::string all = patterns;
    for (std::size_t at = 0; at <= all.size();) {
        std::size_t end = all.find(';', at);
        end = end == std::string::npos ? all.size() : end;
        const std::string pattern = all.substr(at, end - at);
        if (!pattern.empty()) {
            DBusMessageIter glob;
            const dbus_uint32_t kind = 0; // a glob, not a MIME type
            const char* text = pattern.c_str();
            dbus_message_iter_open_container(&globs, DBUS_TYPE_STRUCT, nullptr, &glob);
            dbus_message_iter_append_basic(&glob, DBUS_TYPE_UINT32, &kind);
            dbus_message_iter_append_basic(&glob, DBUS_TYPE_STRING, &text);
            dbus_message_iter_close_container(&globs, &glob);
        }
        at = end + 1;
    }
    dbus_message_iter_close_container(&filter, &globs);
    dbus_message_iter_close_container(&filters, &filter);
    dbus_message_iter_close_container(&variant, &filters);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

DBusMessage* OpenFileCall(const char* title, const char* patterns, const std::string& token) {
    DBusMessage* call =
        dbus_message_new_method_call(PortalName, PortalPath, FileChooser, "OpenFile");
    if (call == nullptr) {
        return nullptr;
    }
    const char* parent = "";
    DBusMessageIter args;
    DBusMessageIter options;
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    AppendStringVariant(&options, "handle_token", token.c_str());
    AppendFilters(&options, patterns);
    dbus_message_iter_close_container(&args, &options);
    return call;
}

// The first URI of a Response's results ("uris": as); empty when none.
std::string FirstUri(DBusMessageIter* results) {
    for (; dbus_message_iter_get_arg_type(results) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(results)) {
        DBusMessageIter entry;
        DBusMessageIter variant;
        DBusMessageIter uris;
        const char* key = nullptr;
        dbus_message_iter_recurse(results, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
            continue;
        }
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        if (std::string(key) != "uris" ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) {
            continue;
        }
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) {
            continue;
        }
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
            const char* uri = nullptr;
            dbus_message_iter_get_basic(&uris, &uri);
            return uri;
        }
    }
    return std::string();
}

// The Response's answer: 1 a local file chosen, 0 anything else.
int ReadResponse(DBusMessage* response, std::string* path) {
    DBusMessageIter args;
    DBusMessageIter results;
    dbus_uint32_t code = 2;
    if (!dbus_message_iter_init(response, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32) {
        return 0;
    }
    dbus_message_iter_get_basic(&args, &code);
    if (code != ResponseChosen || !dbus_message_iter_next(&args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return 0;
    }
    dbus_message_iter_recurse(&args, &results);
    return LocalPathOfUri(FirstUri(&results), path) ? 1 : 0;
}

// The host's keep-alive while the desktop's dialog is up (none: the wait
// only sleeps).
struct Waiting {
    int (*wakeFd)() = nullptr;
    void (*keepAlive)() = nullptr;
};
Waiting waiting;

// Whether the message says the portal's name has left the bus (from the
// bus itself, with no new owner).
bool PortalLeft(DBusMessage* message) {
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") ||
        dbus_message_get_sender(message) == nullptr ||
        std::strcmp(dbus_message_get_sender(message), DBUS_SERVICE_DBUS) != 0) {
        return false;
    }
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read =
        dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                              DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    return read && std::strcmp(name, PortalName) == 0 && after[0] == 0;
}

// The request's Response, sent by the portal that took the call.
bool IsOurResponse(DBusMessage* message, const std::string& requestPath,
                   const std::string& portal) {
    const char* path = dbus_message_get_path(message);
    const char* sender = dbus_message_get_sender(message);
    return dbus_message_is_signal(message, Request, "Response") && path != nullptr &&
           requestPath == path && sender != nullptr && portal == sender;
}

// Sleeps until the bus or the host's descriptor has something, at most a
// slice, then lets the host keep the program alive (its screen shown, other
// copies answered).
void SleepKeepingAlive(DBusConnection* connection) {
    int busFd = -1;
    dbus_connection_get_socket(connection, &busFd);
    const int wake = waiting.wakeFd != nullptr ? waiting.wakeFd() : -1;
    pollfd entries[2] = {{busFd, POLLIN, 0}, {wake, POLLIN, 0}};
    poll(entries, 2, KeepAliveEveryMs);
    if (waiting.keepAlive != nullptr) {
        waiting.keepAlive();
    }
}

// Waits for the request's Response for as long as the person takes; -1
// when the portal leaves the bus or the connection drops first.
int AwaitResponse(DBusConnection* connection, const std::string& requestPath,
                  const std::string& portal, std::string* path) {
    for (;;) {
        dbus_connection_read_write(connection, 0); // what has come, without waiting
        while (DBusMessage* message = dbus_connection_pop_message(connection)) {
            const bool answer = IsOurResponse(message, requestPath, portal);
            const bool left = PortalLeft(message) ||
                              dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected");
            const int result = answer ? ReadResponse(message, path) : -1;
            dbus_message_unref(message);
            if (answer || left) {
                return result;
            }
        }
        if (!dbus_connection_get_is_connected(connection)) {
            return -1;
        }
        SleepKeepingAlive(connection);
    }
}

// Match rules: our request's Response from the portal (any sender while
// the portal is not known yet), and the portal's name leaving the bus.
std::string ResponseRule(const std::string& requestPath, const char* portal) {
    std::string rule = "type='signal',interface='" + std::string(Request) +
                       "',member='Response',path='" + requestPath + "'";
    return portal != nullptr ? rule + ",sender='" + portal + "'" : rule;
}
std::string PortalLeavesRule() {
    return "type='signal',sender='" + std::string(DBUS_SERVICE_DBUS) + "',interface='" +
           DBUS_INTERFACE_DBUS + "',member='NameOwnerChanged',arg0='" + PortalName + "'";
}

int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

} // namespace

DWORD ReadPortalColorScheme(int waitMs) {
    DBusConnection* bus = OpenSessionBus();
    if (bus == nullptr) {
        return SHCOLORSCHEME_NONE;
    }
    bool unknownMethod = false;
    DBusMessage* reply = CallSettings(bus, "ReadOne", waitMs, &unknownMethod);
    if (reply == nullptr && unknownMethod) {
        reply = CallSettings(bus, "Read", waitMs, &unknownMethod);
    }
    dbus_uint32_t value = 0;
    const bool answered = reply != nullptr && ReplyValue(reply, &value);
    if (reply != nullptr) {
        dbus_message_unref(reply);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return answered ? SchemeOf(value) : SHCOLORSCHEME_NONE;
}

bool LocalPathOfUri(const std::string& uri, std::string* path) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) {
        return false;
    }
    std::size_t at = scheme.size();
    if (uri.compare(at, 9, "localhost") == 0) {
        at += 9;
    }
    if (at >= uri.size() || uri[at] != '/') {
        return false; // a file on another host
    }
    std::string local;
    for (; at < uri.size(); ++at) {
        if (uri[at] != '%') {
            local += uri[at];
            continue;
        }
        const int high = at + 2 < uri.size() ? HexDigit(uri[at + 1]) : -1;
        const int low = high >= 0 ? HexDigit(uri[at + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) {
            return false;
        }
        local += static_cast<char>(high * 16 + low);
        at += 2;
    }
    *path = local;
    return true;
}

int AskPortalForFile(const char* title, const char* patterns, std::string* path) {
    Bus bus;
    bus.connection = OpenSessionBus();
    if (bus.connection == nullptr) {
        return -1;
    }
    DBusError error;
    dbus_error_init(&error);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string token = "lumavel" + std::to_string(static_cast<unsigned long long>(now));
    const std::string requestPath = RequestPath(dbus_bus_get_unique_name(bus.connection), token);
    // Listened for before the call, so that neither can be missed.
    dbus_bus_add_match(bus.connection, ResponseRule(requestPath, nullptr).c_str(), &error);
    if (!dbus_error_is_set(&error)) {
        dbus_bus_add_match(bus.connection, PortalLeavesRule().c_str(), &error);
    }
    DBusMessage* call = OpenFileCall(title, patterns, token);
    DBusMessage* reply = dbus_error_is_set(&error) || call == nullptr
                             ? nullptr
                             : dbus_connection_send_with_reply_and_block(bus.connection, call,
                                                                         CallTimeoutMs, &error);
    if (call != nullptr) {
        dbus_message_unref(call);
    }
    if (reply == nullptr) {
        dbus_error_free(&error); // no portal, or one that does not answer
        return -1;
    }
    const char* handle = nullptr;
    const bool answered =
        dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    // An older portal names the request itself: listen there too.
    const std::string waitOn = answered && handle != nullptr ? handle : requestPath;
    // Only the portal that took the call answers it: a Response of anyone
    // else on the bus is not taken.
    const char* sender = dbus_message_get_sender(reply);
    const std::string portal = sender != nullptr ? sender : "";
    dbus_message_unref(reply);
    dbus_error_free(&error);
    if (!answered || portal.empty()) {
        return -1;
    }
    if (waitOn != requestPath) {
        dbus_bus_add_match(bus.connection, ResponseRule(waitOn, portal.c_str()).c_str(), nullptr);
    }
    return AwaitResponse(bus.connection, waitOn, portal, path);
}

void SetPortalWaiting(int (*wakeFd)(), void (*keepAlive)()) {
    waiting.wakeFd = wakeFd;
    waiting.keepAlive = keepAlive;
}

} // namespace host
