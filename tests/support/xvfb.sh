# Shared by the scripts that run a program in a real X display: a work
# folder, an Xvfb of its own, and at exit the clean-up of both and of the
# program whose pid is in $app. Set xvfb_prefix (the work folder's name)
# before sourcing it, then call start_xvfb.
work=$(mktemp -d "/tmp/${xvfb_prefix:-lumavel-xvfb}-XXXXXX")
xvfb=""
app=""
xvfb_cleanup() {
  [ -n "$app" ] && { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; } || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

# Starts Xvfb on a free display (it writes the number to fd 3) and points
# DISPLAY and XDG_RUNTIME_DIR at it; fails when it did not start.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 800x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(cat "$work/display")"
  export XDG_RUNTIME_DIR="$work"
}
