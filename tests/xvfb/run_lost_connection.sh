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
xdotool search --sync --onlyvisible --name '^ORVANT Deskhand$' >/dev/null

kill "$console_pid"
wait "$console_pid" || true
console_pid=
# The box may be mapped, re-mapped or gone between a search and a key
# press: press Return on whatever "Brevint" window shows until the program
# has ended by itself, within a bound. A quit question would keep it waiting
# (its default is No).
box_seen=0
press_return_on_box() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Brevint$' 2>/dev/null); do
    box_seen=1
    timeout 5 xdotool windowfocus --sync "$w" key --window "$w" Return 2>/dev/null || true
  done
  ! kill -0 "$program_pid" 2>/dev/null
}
wait_for press_return_on_box 300
[ "$box_seen" = 1 ]
status=0
wait "$program_pid" || status=$?
program_pid=
if [ "$status" -ne 0 ]; then
  echo "brevint exited with $status" >&2
  cat "$work/brevint.log" >&2
  exit 1
fi
grep -q '^savesize=' "$settings"
grep -q '^version=150' "$settings"
