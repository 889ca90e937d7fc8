// The desktop portal's appearance setting over D-Bus.
#include "platform/host/portal.h"

#include "platform/shell/shell.h"

#include <dbus/dbus.h>

#include <cstdlib>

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

} // namespace host
