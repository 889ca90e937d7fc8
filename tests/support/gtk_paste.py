#!/usr/bin/python3
# Pastes as a GTK program does: asks the desktop for the text of a selection
# (CLIPBOARD, or PRIMARY with "primary") through GTK's own text request, and
# writes it to standard output as UTF-8. Exits 1 when there is no text.
import os
import sys

# No accessibility bus: looking for one may stall a program started without
# a desktop session.
os.environ.setdefault("NO_AT_BRIDGE", "1")

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

selection = Gdk.SELECTION_PRIMARY if sys.argv[1:] == ["primary"] else Gdk.SELECTION_CLIPBOARD
text = Gtk.Clipboard.get(selection).wait_for_text()
if text is None:
    print("gtk_paste.py: no text on the selection", file=sys.stderr)
    sys.exit(1)
sys.stdout.buffer.write(text.encode("utf-8"))
