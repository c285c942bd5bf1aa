#!/usr/bin/env bash
# The unmodified program on its own Xvfb display against an emulated console
# behind a loopback socket:
#   run_lost_connection.sh BREVINT EMULATED_CONSOLE
# Once the main window shows, the console vanishes (its program ends and the
# socket closes). The program must show "Brevint lost communication with
# mixer." with "&Quit" alone; Return on it ends the program with 0, without a
# quit question, and the settings are stored.
set -euo pipefail
brevint=$1
console=$2

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window

# A key left held would repeat onto the box that shows next.
no_key_held "before the console is killed"
kill "$console_pid"
wait "$console_pid" || true
console_pid=
quit_from_lost_console_box
grep -q '^savesize=' "$settings" || fail "no window size stored"
grep -q '^version=150' "$settings" || fail "no version stored"
