#!/usr/bin/env python3
"""A stand-in desktop portal for tests, on the session bus it is started on.

It serves org.freedesktop.portal.FileChooser's OpenFile as the portal does:
it answers at once with the request's object path, then sends that
request's Response signal with the file named by $FAKE_PORTAL_FILE (as a
file:// URI), or response 1 (cancelled) when $FAKE_PORTAL_FILE is empty. Each
question is written to $FAKE_PORTAL_LOG, one line: the title and the globs.
It writes "ready" on standard output once it has its name.
"""
import os
import sys
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class FileChooser(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        token = str(options.get("handle_token", "t"))
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        globs = []
        for _name, patterns in options.get("filters", []):
            globs += [str(p) for _kind, p in patterns]
        with open(os.environ.get("FAKE_PORTAL_LOG", "/dev/null"), "a") as log:
            log.write("%s %s\n" % (title, ";".join(globs)))
        request = Request(self.bus, path)
        chosen = os.environ.get("FAKE_PORTAL_FILE", "")

        def answer():
            if chosen:
                uri = "file://" + urllib.parse.quote(chosen)
                request.Response(dbus.UInt32(0), {"uris": dbus.Array([uri], signature="s")})
            else:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            return False

        GLib.timeout_add(200, answer)
        return dbus.ObjectPath(path)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    chooser = FileChooser(bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, chooser


if __name__ == "__main__":
    sys.exit(main())
