#!/usr/bin/env bash
# The card project list of the unmodified program on its own Xvfb display,
# against an emulated console behind a loopback socket, driven with the real
# mouse and keys:
#   run_card_list.sh BREVINT EMULATED_CONSOLE CARDLIST_GEOMETRY
# The console holds "Alpha", "Beta" (with a file and a memo) and "Gamma". A
# click on Beta and F2 with a typed name renames it on the console; a double
# click on it then writes its archive, which GNU tar lists; a click on Alpha, Delete and OK
# deletes it; a click on Gamma, Ctrl+E, a typed memo and OK store the memo
# on the card. The program is then quit from its File menu; the console's
# report of its card and its count of bad frames are checked.
set -euo pipefail
brevint=$1
console=$2
geometry=$3

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi" "$work/empty" "$work/backups"
export BREVINT_MIDI_LOOPBACK="$work/midi"
printf '[window]\nbrconf=true\nhideprog=true\nsplash=false\n[hbrowser]\nlast=%s/\n' "$work/backups" >"$settings"

"$console" --folder "$work/midi" --name "VR-2200 A" --project Alpha --project Beta --project-file song.prj=1000 \
  --memo "Old memo" --project Gamma \
  --report "$work/card.txt" --log-received >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window
# The window shows once the card has been read: its list is filled.
wait_for 'grep -q "^received F0 4E 7F 21 00 05 " "$work/console.log"' 300 || fail "the card was never read"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main_window")"
# The same window laid out by the same code, on a display of its own in
# this run; its rows: the root, then Alpha, Beta and Gamma.
BREVINT_MIDI_LOOPBACK="$work/empty" "$geometry" "$WIDTH" "$HEIGHT" 3 >"$work/rows" || fail "no row geometry"
if [ -n "${CARDLIST_DEBUG:-}" ]; then cat "$work/rows" >&2; echo "$WIDTH $HEIGHT" >&2; fi
row() { sed -n "$(($1 + 1))p" "$work/rows"; }

click_row() {
  local xy
  xy=$(row "$1")
  timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
  # shellcheck disable=SC2086
  timeout 5 xdotool mousemove --window "$main_window" $xy click 1
}

# Rename: the first click selects Beta, F2 opens its editor.
click_row 2
sleep 0.3
press_on "$main_window" F2
sleep 0.3
if [ -n "${CARDLIST_DEBUG:-}" ]; then "$CARDLIST_DEBUG" "$work/after_f2.png" "$main_window"; cp "$work/after_f2.png" /tmp/after_f2.png; fi
timeout 5 xdotool key --clearmodifiers ctrl+a
timeout 10 xdotool type --delay 20 "Bravo"
timeout 5 xdotool key --clearmodifiers Return
# 0x15 with "Beta" and "Bravo", then the card is read again.
wait_for 'grep -q "^received F0 4E 7F 21 00 15 00 00 42 65 74 61 00 42 72 61 76 6F 00 " "$work/console.log"' 100 ||
  fail "no rename of Beta to Bravo"
wait_for '[ "$(grep -c "^received F0 4E 7F 21 00 05 " "$work/console.log")" -ge 2 ]' 100 ||
  fail "the card was not read again after the rename"
sleep 0.5

# Backup: a double click on the renamed row writes its archive into the
# browser's folder, with the console's files at their sizes.
double_click_row() {
  local xy
  xy=$(row "$1")
  timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
  # shellcheck disable=SC2086
  timeout 5 xdotool mousemove --window "$main_window" $xy click --repeat 2 --delay 80 1
}
double_click_row 2
wait_for '[ -s "$work/backups/Bravo.opi" ]' 150 || fail "no archive of Bravo"
wait_for 'grep -q "^received F0 4E 7F 21 00 14 00 " "$work/console.log"' 150 || fail "the backup did not end"
listing=$(tar -tvf "$work/backups/Bravo.opi") || fail "GNU tar cannot read the archive"
echo "$listing" | grep -Eq ' 1000 .*/bank001/Bravo/song\.prj$' || fail "archive listing: $listing"
echo "$listing" | grep -Eq ' 8 .*/bank001/Bravo/memo\.txt$' || fail "archive listing: $listing"
sleep 0.5

# Delete: Alpha, then OK in the question (Cancel is its default).
click_row 1
sleep 0.3
press_on "$main_window" Delete
wait_for 'find_window "Delete project"' 100 || fail "no delete question"
question=$found
# Shift+Tab moves from Cancel to OK; space presses the button with the focus.
press_on "$question" shift+Tab
timeout 5 xdotool key --clearmodifiers space
wait_for 'grep -q "^received F0 4E 7F 21 00 16 00 00 41 6C 70 68 61 00 " "$work/console.log"' 100 ||
  fail "no delete of Alpha"

# Memo: Gamma, now the second project row, has none; Ctrl+E opens the
# editor empty, the typed memo goes onto the card with OK.
wait_for '[ "$(grep -c "^received F0 4E 7F 21 00 05 " "$work/console.log")" -ge 3 ]' 100 ||
  fail "the card was not read again after the delete"
sleep 0.5
click_row 2
sleep 0.3
press_on "$main_window" ctrl+e
wait_for 'find_window "Edit Project Memo"' 100 || fail "no memo editor"
editor=$found
timeout 5 xdotool windowfocus --sync "$editor" 2>/dev/null || true
timeout 10 xdotool type --delay 20 "Mix on Friday"
# Back from the text to the buttons: Cancel, then OK; space presses it.
timeout 5 xdotool key --clearmodifiers shift+Tab shift+Tab space
wait_for 'grep -q "^received F0 4E 7F 21 00 55 " "$work/console.log"' 100 || fail "the memo was not sent"
wait_for 'window_gone "Edit Project Memo"' 50 || fail "the editor stayed"
sleep 0.5

quit_from_file_menu

kill "$console_pid"
wait "$console_pid" || true
console_pid=
grep -q ' 0 bad frames$' "$work/console.log" || fail "the console logged bad frames"
expected=$(printf 'Bravo\nGamma\nuploaded /ORVANT_VR-2200/bank001/Gamma/memo.txt: Mix on Friday')
[ "$(cat "$work/card.txt")" = "$expected" ] || fail "the card holds: $(cat "$work/card.txt")"
