#!/usr/bin/env bash
# The card project list of the unmodified program on its own Xvfb display,
# against an emulated console behind a loopback socket, driven with the real
# mouse and keys:
#   run_card_list.sh BREVINT EMULATED_CONSOLE CARDLIST_GEOMETRY GRAB_WINDOW [openbox|bare]
# openbox: under a real window manager, which gives the X focus to the
# windows as they show and go; bare (the default): with no window manager.
# The console holds "Alpha", "Beta" (with a file and a memo) and "Gamma". A
# click on Beta and F2 with a typed accented name leaves it as it was, F2
# with a plain name renames it on the console; a double
# click on it then writes its archive, which GNU tar lists; a click on Alpha, Delete and OK
# deletes it; a click on Gamma and Ctrl+E open its memo: a typed memo with
# characters a mixer's memo can not hold is refused at OK with a box over the
# editor, which keeps the text, and nothing is sent; an accented one and OK
# store the memo on the card, as 8-bit text. The program is then quit from its File menu; the console's
# report of its card and its count of bad frames are checked.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
grab=$4
mode=${5:-bare}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager "$mode"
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
eval "$(xdotool getwindowgeometry --shell "$main_window")"
# The same window laid out by the same code, on a display of its own in
# this run; its rows: the root, then Alpha, Beta and Gamma.
BREVINT_MIDI_LOOPBACK="$work/empty" "$geometry" "$WIDTH" "$HEIGHT" 3 >"$work/rows" || fail "no row geometry"
if [ -n "${CARDLIST_DEBUG:-}" ]; then cat "$work/rows" >&2; echo "$WIDTH $HEIGHT" >&2; fi
row() { sed -n "$(($1 + 1))p" "$work/rows"; }

# What the main window shows along row N (see look_along).
# shellcheck disable=SC2046
row_look() { look_along "$main_window" $(row "$1"); }
row_selected() { row_look "$1" 2>/dev/null | grep -q '^selected '; }

# Keys go to a window once it has the focus; with no window manager the run
# gives it.
window_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focus_on() {
  wait_for "timeout 5 xdotool windowfocus --sync $1 2>/dev/null; window_focused $1" 50
}

# Selects project row N with a click, made again while the row does not show
# as selected (a click on the selected row would start its rename).
select_row() {
  focus_on "$main_window" || fail "the main window never took the focus"
  # shellcheck disable=SC2046
  click_until "$main_window" $(row "$1") "row_selected $1" 50 || fail "row $1 was not selected"
}
# The list is filled anew after each read of the card, which leaves no row
# selected: a row selected before that would be lost.
wait_for_list_filled_anew() {
  wait_for "! row_selected $1" 100 || fail "the list was not filled anew after $2"
}

# Rename: F2 opens the editor over the selected row N (pressed again while
# the row looks as it did); its text is all selected and TEXT replaces it.
#   rename_row N TEXT
rename_row() {
  local look
  look=$(row_look "$1") || fail "no grab of the main window"
  for _ in 1 2 3; do
    press_on "$main_window" F2
    if wait_for '[ "$(row_look '"$1"')" != "$look" ]' 30 2>/dev/null; then break; fi
  done
  [ "$(row_look "$1")" != "$look" ] || fail "F2 opened no editor on row $1"
  if [ -n "${CARDLIST_DEBUG:-}" ]; then "$grab" "$work/after_f2.png" "$main_window"; cp "$work/after_f2.png" /tmp/after_f2.png; fi
  type_text "$2" || fail "the editor on row $1 never held \"$2\""
  press_keys Return
}

# A name the link cannot carry as typed is refused: Beta keeps its name and
# nothing is sent (the rename that follows is the first the console gets).
select_row 2
beta_look=$(row_look 2) || fail "no grab of the main window"
rename_row 2 "Démo été 2026"
wait_for '[ "$(row_look 2)" = "$beta_look" ]' 100 || fail "Beta did not get its name back"

# Beta, still selected, renamed to Bravo: 0x15 with "Beta" and "Bravo",
# then the card is read again.
rename_row 2 "Bravo"
wait_for 'grep -q "^received F0 4E 7F 21 00 15 00 00 42 65 74 61 00 42 72 61 76 6F 00 " "$work/console.log"' 100 ||
  fail "no rename of Beta to Bravo"
[ "$(grep -c "^received F0 4E 7F 21 00 15 " "$work/console.log")" -eq 1 ] || fail "more renames were sent than Bravo"
wait_for '[ "$(grep -c "^received F0 4E 7F 21 00 05 " "$work/console.log")" -ge 2 ]' 100 ||
  fail "the card was not read again after the rename"
wait_for_list_filled_anew 2 "the rename"

# Backup: a double click on the renamed row writes its archive into the
# browser's folder, with the console's files at their sizes.
focus_on "$main_window" || fail "the main window never took the focus"
# shellcheck disable=SC2046
timeout 5 xdotool mousemove --window "$main_window" $(row 2) click --repeat 2 --delay 80 1
wait_for '[ -s "$work/backups/Bravo.opi" ]' 150 || fail "no archive of Bravo"
wait_for 'grep -q "^received F0 4E 7F 21 00 14 00 " "$work/console.log"' 150 || fail "the backup did not end"
listing=$(tar -tvf "$work/backups/Bravo.opi") || fail "GNU tar cannot read the archive"
echo "$listing" | grep -Eq ' 1000 .*/bank001/Bravo/song\.prj$' || fail "archive listing: $listing"
echo "$listing" | grep -Eq ' 8 .*/bank001/Bravo/memo\.txt$' || fail "archive listing: $listing"
# The progress window closes by itself once the backup is complete; the keys
# that follow are for the main window.
wait_for 'window_gone "Backup Project"' 100 || fail "the backup's progress window stayed"

# Presses KEY on project row N until the window titled TITLE shows; a key
# that found no selected row (the list filled anew under it) did nothing, and
# the row is selected again first.
press_on_row_until() {
  local n
  for n in 1 2 3; do
    row_selected "$1" || select_row "$1"
    press_on "$main_window" "$2"
    if wait_for "find_window \"$3\"" 50 2>/dev/null; then return 0; fi
  done
  fail "no window \"$3\" from $2 on row $1"
}

# Delete: Alpha, then OK in the question (Cancel is its default).
gamma_look=$(row_look 3) || fail "no grab of the main window"
press_on_row_until 1 Delete "Delete project"
question=$found
focus_on "$question" || fail "the delete question never took the focus"
# Shift+Tab moves from Cancel to OK; space presses the button with the focus.
press_on "$question" shift+Tab space
wait_for 'grep -q "^received F0 4E 7F 21 00 16 00 00 41 6C 70 68 61 00 " "$work/console.log"' 100 ||
  fail "no delete of Alpha"

# Memo: Gamma, now the second project row, has none; Ctrl+E opens the
# editor empty, the typed memo goes onto the card with OK.
wait_for '[ "$(grep -c "^received F0 4E 7F 21 00 05 " "$work/console.log")" -ge 3 ]' 100 ||
  fail "the card was not read again after the delete"
# Gamma moves up a row: the third row shows what it did no more.
wait_for 'window_gone "Delete project" && [ "$(row_look 3)" != "$gamma_look" ]' 100 ||
  fail "the list did not change after the delete"
press_on_row_until 2 ctrl+e "Edit Project Memo"
editor=$found
focus_on "$editor" || fail "the memo editor never took the focus"
memo_windows() { xdotool search --onlyvisible --name '^Edit Project Memo$' 2>/dev/null; }
# A euro sign and a dash: OK shows a box of the same title over the editor,
# and nothing goes to the console.
type_text "Prix 5 € – ok" || fail "the memo editor never held the typed memo"
# Back from the text to the buttons: Cancel, then OK; space presses it.
press_keys shift+Tab shift+Tab space
wait_for '[ "$(memo_windows | wc -l)" -eq 2 ]' 100 || fail "no box refused the memo"
box=$(memo_windows | grep -vx "$editor" | head -1)
! grep -q "^received F0 4E 7F 21 00 13 " "$work/console.log" || fail "the refused memo was sent"
for _ in 1 2 3; do
  press_on "$box" Return
  if wait_for '[ "$(memo_windows | wc -l)" -eq 1 ]' 50 2>/dev/null; then break; fi
done
[ "$(memo_windows)" = "$editor" ] || fail "the editor did not stay alone after the box"
focus_on "$editor" || fail "the memo editor never took the focus back"
editor_holds "Prix 5 € – ok" || fail "the editor did not keep the refused memo: \"$copied\""
# Accents a mixer's memo holds: the card gets them as typed.
type_text "Données été" || fail "the memo editor never held the accented memo"
press_keys shift+Tab shift+Tab space
wait_for 'grep -q "^received F0 4E 7F 21 00 55 " "$work/console.log"' 100 || fail "the memo was not sent"
wait_for 'window_gone "Edit Project Memo"' 50 || fail "the editor stayed"
quit_from_file_menu

kill "$console_pid"
wait "$console_pid" || true
console_pid=
grep -q ' 0 bad frames$' "$work/console.log" || fail "the console logged bad frames"
expected=$(printf 'Bravo\nGamma\nuploaded /ORVANT_VR-2200/bank001/Gamma/memo.txt: Donn\351es \351t\351')
[ "$(cat "$work/card.txt")" = "$expected" ] || fail "the card holds: $(cat "$work/card.txt")"
