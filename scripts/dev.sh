#!/usr/bin/env bash
# The two ways into the project:
#   scripts/dev.sh run    installs what is missing, builds and opens the reader
#   scripts/dev.sh test   installs what is missing, builds with the sanitizers
#                         and runs every test
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # the build
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libpng-dev libx11-dev
  libxxhash-dev libdbus-1-dev
  # faces and data the tests read: Hebrew faces (Culmus, DejaVu), a face
  # without Hebrew (Nimbus Sans), the Unicode character database
  fontconfig culmus fonts-dejavu-core fonts-urw-base35 unicode-data
  # the real-display tests: Xvfb, xdotool, xwd, convert and compare, xclip
  # (xev and xprop from x11-utils); a session bus of the tests' own for the
  # desktop portal's stand-ins (the file chooser's in Python, with Debian's
  # dbus and gi packages)
  xvfb xdotool xclip x11-apps x11-utils imagemagick dbus-daemon python3-dbus
  # the pictures' scripts, which a test runs again
  python3
  # fuzzing (clang's libFuzzer) and the benchmarks (callgrind, /usr/bin/time,
  # strace for the registry benchmark's fsync count)
  clang libclang-rt-14-dev valgrind time strace
  libreoffice-writer-nogui
  # a GTK program pasting what the reader copied (tests/support/gtk_paste.py)
  python3-gi gir1.2-gtk-3.0
)

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Parallel jobs: every core, or LUMAVEL_JOBS on a machine shared with others.
jobs() { echo "${LUMAVEL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

case "${1:-}" in
  run)
    shift
    install_missing
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMAVEL_TESTS=OFF -DLUMAVEL_BENCH=OFF >/dev/null
    cmake --build build -j"$(jobs)"
    exec build/lumavel "$@"
    ;;
  test)
    install_missing
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLUMAVEL_SANITIZE=ON >/dev/null
    cmake --build build-test -j"$(jobs)"
    ctest --test-dir build-test --output-on-failure -j"$(jobs)"
    ;;
  *)
    echo "usage: scripts/dev.sh run [reader options] | test" >&2
    exit 2
    ;;
esac
