#!/usr/bin/env bash
# What `cmake --install` puts on the desktop: the program, the icon at every
# size of the icon theme (each PNG of its own size) and as a scalable
# picture, and a desktop entry in English and Hebrew.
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
echo "PASS"
