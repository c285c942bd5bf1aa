#!/usr/bin/env bash
# The unmodified program started under the openbox window manager with a
# firmware file on its command line that the firmware window warns about:
#   run_startup_warning.sh BREVINT EMULATED_CONSOLE FIRMWARE_FILE mismatch|fifo
# mismatch: two consoles, a VR-2200 first and a VR-4400 second, and an image
#   for the VR-4400 ("This file does not match the target mixer.");
# fifo: one console, and a FIFO named like an image, which no program ever
#   writes to ("Invalid OFI file."; the program must not wait on it).
# The warning is raised while the firmware window is hidden, before the main
# window comes up: it must show above the main window in the window manager's
# stacking order, not covered by it. The warning takes Return, and the
# program is quit from its File menu and must end with 0.
set -euo pipefail
brevint=$1
console=$2
firmware_file=$3
mode=$4

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager openbox

mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"

# The second console of the mismatch run, ended before the session's cleanup.
second_console_pid=
end_second_console() {
  if [ -n "$second_console_pid" ] && kill "$second_console_pid" 2>/dev/null; then
    wait_for '! kill -0 "$second_console_pid" 2>/dev/null' 50 2>/dev/null || kill -KILL "$second_console_pid" 2>/dev/null || true
  fi
}
trap 'end_second_console; cleanup' EXIT

image="$work/image.ofi"
"$console" --folder "$work/midi" --name "VR-2200 A" >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100 || fail "no first console"
case "$mode" in
mismatch)
  "$firmware_file" "$image" 1.60 vr4400 || fail "no firmware file"
  "$console" --folder "$work/midi" --name "VR-4400 B" --model vr4400 --mixer-name "Studio B" \
    >"$work/console_b.log" 2>&1 &
  second_console_pid=$!
  wait_for '[ -S "$work/midi/VR-4400 B" ]' 100 || fail "no second console"
  ;;
fifo) mkfifo "$image" ;;
*) fail "unknown mode $mode" ;;
esac

"$brevint" "$image" >"$work/brevint.log" 2>&1 &
program_pid=$!

wait_for_main_window
wait_for 'find_window Warning' 300 || fail "no warning"
warning=$found

# Whether window $1 is above window $2 in the window manager's stacking
# order (bottom to top), both managed.
stacked_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null) || return 1
  "$python" - "$1" "$2" "$order" <<'PY'
import re, sys
ids = [int(x, 16) for x in re.findall(r'0x[0-9a-fA-F]+', sys.argv[3])]
upper, lower = int(sys.argv[1]), int(sys.argv[2])
sys.exit(0 if upper in ids and lower in ids and ids.index(upper) > ids.index(lower) else 1)
PY
}
wait_for 'stacked_above "$warning" "$main_window"' 100 ||
  fail "the warning is covered by the main window: $(xprop -root _NET_CLIENT_LIST_STACKING)"

for _ in 1 2 3; do
  acknowledge_window "$warning" Warning && break
  wait_for 'window_gone Warning' 30 2>/dev/null && break
done
window_gone Warning || fail "the warning did not take Return"
quit_from_file_menu
