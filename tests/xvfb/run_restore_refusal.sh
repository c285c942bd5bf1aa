#!/usr/bin/env bash
# A restore of four archives selected in the computer-side browser of the
# unmodified program, on its own Xvfb display, against an emulated console
# behind a loopback socket:
#   run_restore_refusal.sh BREVINT EMULATED_CONSOLE HOSTLIST_GEOMETRY GRAB_WINDOW MESSAGE_BOX_CHECK [openbox|bare] [short|long]
# Alpha and Charlie are sound archives as GNU tar writes them; Bravo is GNU
# tar's pax format, Delta holds a symbolic link. The four rows are selected
# with a click and a shift+click and restored with the Restore button: one
# box names Bravo and Delta with what is refused in each and says that the
# other two were not sent either (the helper compares the box's text with
# its own drawing of it). Nothing reaches the console: its report at its end
# holds only the project it started with, and no restore was asked of it.
# openbox: under that window manager; bare (the default): with none.
# long: Bravo's archive has the longest name a file takes (251 characters
# and ".opi"), wider than any box: the box shows it whole, broken over
# lines, with the cause after it; short (the default): named Bravo.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
grab=$4
box_check=$5
window_manager=${6:-bare}
names=${7:-short}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager "$window_manager"
mkdir -p "$work/midi" "$work/empty" "$work/archives" "$work/restored" "$work/src"
export BREVINT_MIDI_LOOPBACK="$work/midi"
{
  printf '[hbrowser]\nlast=%s/archives/\n' "$work"
  # No question before a restore: a sound selection would go at once.
  printf '[window]\nbrconf=true\nsplash=false\n'
} >"$settings"

# Each archive holds its project's folder on the card, with a memo and a file.
make_archive() { # NAME FORMAT [EXTRA COMMAND]
  local folder="ORVANT_VR-2200/bank001/$1"
  mkdir -p "$work/src/$folder"
  printf 'take %s' "$1" >"$work/src/$folder/memo.txt"
  head -c 3000 /dev/urandom >"$work/src/$folder/song.dat"
  [ -z "${3:-}" ] || (cd "$work/src/$folder" && eval "$3")
  tar --format="$2" -cf "$work/archives/$1.opi" -C "$work/src" "$folder"
}
case "$names" in
short) bravo=Bravo ;;
long) bravo=Bravo$(printf 'o%.0s' $(seq 242))Tail ;;
*)
  echo "unknown names $names" >&2
  exit 2
  ;;
esac
make_archive Alpha ustar
make_archive "$bravo" pax
make_archive Charlie ustar
make_archive Delta ustar 'ln -s song.dat link.dat'
(cd "$work/archives" && sha256sum ./*.opi) >"$work/archives.sum"

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" --report "$work/card.txt" \
  --restored "$work/restored" --log-received >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window
# A restore is taken once the card has been read.
wait_for 'grep -q "^received F0 4E 7F 21 00 05 " "$work/console.log"' 300 || fail "the card was never read"
eval "$(xdotool getwindowgeometry --shell "$main_window")"
BREVINT_MIDI_LOOPBACK="$work/empty" "$geometry" "$WIDTH" "$HEIGHT" >"$work/layout" 2>>"$work/brevint.log" ||
  fail "no layout"
point_of() {
  local point
  point=$(grep -F "$1 " "$work/layout" | head -1 | awk '{print $(NF-1), $NF}')
  [ -n "$point" ] || fail "no $1 in the layout"
  # The long name widens the list's name column past the window: a row's
  # middle is out of sight, so its rows are clicked and looked at a little
  # after the start of their names.
  if [ "$names" = long ] && [ "${1#row }" != "$1" ]; then
    local start
    start=$(grep -F "rowstart ${1#row } " "$work/layout" | head -1 | awk '{print $(NF-1)}')
    [ -n "$start" ] || fail "no start of $1 in the layout"
    point="$((start + 100)) ${point#* }"
  fi
  echo "$point"
}
# shellcheck disable=SC2046
row_selected() { look_along "$main_window" $(point_of "row $1") 2>/dev/null | grep -q '^selected '; }
all_selected() { row_selected Alpha.opi && row_selected "$bravo.opi" && row_selected Charlie.opi && row_selected Delta.opi; }

# The list may still be filling when the window shows: its look settles first.
# shellcheck disable=SC2046
row_look() { look_along "$main_window" $(point_of "row Alpha.opi"); }
wait_for 'look=$(row_look) && sleep 0.3 && [ "$(row_look)" = "$look" ]' 100 || fail "the list did not settle"

# A click lost on the loaded machine is made again, and so is the
# shift+click, until the four rows show as selected. The shift key goes
# down and up in one xdotool call, through XTEST as every key here.
timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
for _ in 1 2 3; do
  # shellcheck disable=SC2046
  click_until "$main_window" $(point_of "row Alpha.opi") "row_selected Alpha.opi" 50 || fail "Alpha was not selected"
  # shellcheck disable=SC2046
  timeout 5 xdotool mousemove --window "$main_window" $(point_of "row Delta.opi") keydown shift click 1 keyup shift
  no_key_held "after the shift+click"
  if wait_for all_selected 50 2>/dev/null; then break; fi
done
all_selected || fail "the four rows were not selected"

# The Restore button does nothing while the card is still being read: it is
# pressed again while no box shows.
# shellcheck disable=SC2046
click_until "$main_window" $(point_of "button Restore") 'find_window "Restore project"' 50 ||
  fail "no box refused the restore"
box=$found
refusal='illegal OPI header'$'\n''"'"$bravo.opi"'": a pax extended header.'$'\n''"Delta.opi": a symbolic link.'$'\n''Nothing was restored: the 2 other archives were not sent either.'
# The box may still be drawing when it is found.
wait_for '"$box_check" "$box" "$work/box.png" "$refusal" 2>"$work/check.log"' 50 ||
  fail "the box does not name both archives and why: $(cat "$work/check.log")"
wait_for 'acknowledge_window "$box" "Restore project"' 50 || fail "the box stayed"

# A restore that started anyway has asked the console by now: it starts in
# the same call that showed the box, once the box is closed.
quit_from_file_menu
kill -TERM "$console_pid"
wait "$console_pid" || true
console_pid=
! grep -q "^received F0 4E 7F 21 00 14 " "$work/console.log" || fail "a transfer mode was sent to the console"
! grep -q "^received F0 4E 7F 21 00 12 " "$work/console.log" || fail "a restore was asked of the console"
[ "$(cat "$work/card.txt")" = "Song 1" ] || fail "the card holds: $(cat "$work/card.txt")"
[ -z "$(ls -A "$work/restored")" ] || fail "the console got: $(ls -A "$work/restored")"
(cd "$work/archives" && sha256sum -c --quiet "$work/archives.sum") || fail "an archive on the computer changed"
