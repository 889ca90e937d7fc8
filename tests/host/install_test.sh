#!/usr/bin/env bash
# What `cmake --install` puts on the desktop: the program, the icon at every
# size of the icon theme (each PNG of its own size) and as a scalable
# picture, a desktop entry in English and Hebrew that opens a book file
# (%f) of the book's own MIME type, and that type, found by its extension
# and by its magic once the MIME database is updated. With the window host
# (a build with SDL): its module, which the installed program finds and
# loads when it opens a display (here a display that is not there, so SDL
# itself says so), and a window library that cannot be loaded said in one
# line.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/lumavel-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[ -x "$prefix/bin/lumavel" ] || fail "no bin/lumavel"
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/lumavel.png"
  [ -f "$png" ] || fail "no icon of $size px"
  # The PNG header's width and height, big-endian, at bytes 16 to 23.
  read -r -a dims <<<"$(od -An -tu1 -j16 -N8 "$png")"
  width=$(( (dims[0] << 24) | (dims[1] << 16) | (dims[2] << 8) | dims[3] ))
  height=$(( (dims[4] << 24) | (dims[5] << 16) | (dims[6] << 8) | dims[7] ))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the $size px icon is ${width}x$height"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/lumavel.svg" || fail "no scalable icon"
entry="$prefix/share/applications/lumavel.desktop"
for key in Name Comment GenericName Name\\[he\\] Comment\\[he\\] GenericName\\[he\\]; do
  grep -q "^$key=." "$entry" || fail "the desktop entry has no $key"
done
grep -q '^Icon=lumavel$' "$entry" || fail "the desktop entry does not name the icon"
grep -q '^Exec=lumavel %f$' "$entry" || fail "the desktop entry does not take a file"
grep -q '^MimeType=application/x-lumavel-book;$' "$entry" || fail "the desktop entry has no MimeType"
types="$prefix/share/mime/packages/lumavel.xml"
[ -f "$types" ] || fail "no MIME type of the book file"
if command -v update-mime-database >/dev/null && [ -x /usr/bin/python3 ] &&
   /usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null; then
  update-mime-database "$prefix/share/mime" || fail "update-mime-database refused the type"
  printf '\x89LUMAVEL\x00\x01' >"$prefix/book.lumavel"
  cp "$prefix/book.lumavel" "$prefix/book.data"
  guess() { # FILE: the type the desktop's database gives it
    XDG_DATA_DIRS="$prefix/share" /usr/bin/python3 -c '
import sys
from gi.repository import Gio
data = open(sys.argv[1], "rb").read()
print(Gio.content_type_guess(sys.argv[1], data)[0])' "$1"
  }
  [ "$(guess "$prefix/book.lumavel")" = application/x-lumavel-book ] || fail "not known by its extension"
  [ "$(guess "$prefix/book.data")" = application/x-lumavel-book ] || fail "not known by its magic"
else
  echo "NOTE: update-mime-database or python3-gi missing; the type's lookup is not checked"
fi

if grep -q '^LUMAVEL_SDL:BOOL=ON' "$build/CMakeCache.txt"; then
  module=$(find "$prefix" -name lumavel-display.so)
  [ -n "$module" ] || fail "no display module installed"
  run=$(mktemp -d /tmp/lumavel-install-run-XXXXXX)
  trap 'rm -rf "$prefix" "$run"' EXIT
  # SDL's D-Bus connection keeps a block until exit; only that is excused.
  export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  # without_display: the installed program started where no display is.
  without_display() {
    (cd "$run" && env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER DISPLAY=:987654 \
      XDG_RUNTIME_DIR="$run" "$prefix/bin/lumavel" --registry "$run/r.reg" 2>"$run/errors")
  }
  without_display || fail "the installed program failed: $(cat "$run/errors")"
  grep -qx 'lumavel: no display (.*); writing the first page to lumavel-first-page.png' \
    "$run/errors" || fail "the installed module was not used: $(cat "$run/errors")"
  # The module needing a window library that is not there (its name edited).
  LC_ALL=C sed -i 's/libSDL2-2\.0\.so\.0/libSDL2-0.0.so.0/' "$module"
  without_display || fail "the program failed without its window library: $(cat "$run/errors")"
  [ "$(wc -l <"$run/errors")" = 1 ] || fail "more than one line: $(cat "$run/errors")"
  grep -q '^lumavel: the window library cannot be loaded (.*libSDL2-0.0.so.0.*); writing the first page' \
    "$run/errors" || fail "the missing window library is not said: $(cat "$run/errors")"
fi
echo "PASS"
