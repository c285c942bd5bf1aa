# Sourced by the Xvfb runs: wait_for, and start_xvfb WIDTHxHEIGHT, which
# starts a display of its own in $work, exports DISPLAY, the xcb platform and
# a home, settings and runtime folder under $work, and sets $xvfb_pid.

# Waits, at most $2 tenths of a second, until the command $1 succeeds.
wait_for() {
  for _ in $(seq "$2"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  return 1
}

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for '[ -s "$work/display" ]' 100
  export DISPLAY=":$(cat "$work/display")"
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$work/home" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
}
