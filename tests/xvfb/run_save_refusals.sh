#!/usr/bin/env bash
# Saves that the unmodified program refuses before anything moves, on its own
# Xvfb display against an emulated console behind a loopback socket, driven
# with real clicks and keys:
#   run_save_refusals.sh BREVINT EMULATED_CONSOLE HOSTLIST_GEOMETRY readonly_memo|folder_backup MESSAGE_BOX_CHECK PROGRESS_CHECK [openbox|bare]
# readonly_memo: Ctrl+E on an archive the user made read-only (0444) opens
#   its memo; the memo typed is refused at OK with a box whose second line
#   says the archive is read-only; the editor keeps the memo typed, and is
#   then cancelled. The archive is the same byte for byte and still 0444.
# folder_backup: Backup All with a folder where the project's archive would
#   go: with no question about it, the progress window says that a
#   folder of that name is in the way. The console was asked for no listing
#   and no file of the project, the transfer session ended, and the folder
#   is kept with what it holds.
# Either way the program is then quit from its File menu and ends with 0.
# openbox: under that window manager; bare (the default): with none.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
mode=$4
box_check=$5
progress_check=$6
window_manager=${7:-bare}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager "$window_manager"
mkdir -p "$work/midi" "$work/empty" "$work/archives"
export BREVINT_MIDI_LOOPBACK="$work/midi"
# No question where none is needed, and the progress window kept at its end:
# its last text is the point here.
printf '[window]\nbrconf=true\nhideprog=false\nsplash=false\n[hbrowser]\nlast=%s/archives/\n' "$work" >"$settings"

project=ORVANT_VR-2200/bank001/Song2
case "$mode" in
readonly_memo)
  mkdir -p "$work/src/$project"
  printf 'live take' >"$work/src/$project/memo.txt"
  head -c 5000 /dev/urandom >"$work/src/$project/song.dat"
  tar -cf "$work/archives/Song2.opi" -C "$work/src" "$project/memo.txt" "$project/song.dat"
  chmod 0444 "$work/archives/Song2.opi"
  cp "$work/archives/Song2.opi" "$work/Song2.before"
  ;;
folder_backup)
  mkdir -p "$work/archives/Song 1.opi"
  printf 'kept' >"$work/archives/Song 1.opi/inside.txt"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" --project-file song.prj=1000 \
  --log-received >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window
# "KIND NAME x y" lines of the browser's rows and buttons in the main window.
eval "$(xdotool getwindowgeometry --shell "$main_window")"
BREVINT_MIDI_LOOPBACK="$work/empty" "$geometry" "$WIDTH" "$HEIGHT" "Song 1" >"$work/layout" 2>>"$work/brevint.log" ||
  fail "no layout"
point_of() { grep -F "$1 " "$work/layout" | head -1 | awk '{print $(NF-1), $NF}'; }
click_at() {
  local point
  point=$(point_of "$1")
  [ -n "$point" ] || fail "no $1 in the layout"
  # shellcheck disable=SC2086
  timeout 5 xdotool mousemove --window "$main_window" $point click 1
}
received() { grep -q "^received F0 4E 7F 21 00 $1" "$work/console.log"; }
# Window titles are matched without regard to case: the question ("Backup
# project") and the progress window ("Backup Project") are told apart by
# the progress window's fixed size.
is_progress_window() {
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" && [ "$WIDTH" = 300 ] && [ "$HEIGHT" = 140 ]
}

case "$mode" in
readonly_memo)
  open_memo_editor "row Song2.opi"
  type_text "studio mix" || fail "the memo editor never held the typed memo"
  press_on "$editor" ctrl+Return
  wait_for 'find_window "Edit Memo"' 100 || fail "no box refused the memo"
  box=$found
  refusal=$'There was an error when writing the memo to the OPI file.\n"Song2.opi" is read-only.'
  # The box may still be drawing when it is found.
  wait_for '"$box_check" "$box" "$work/box.png" "$refusal" 2>"$work/check.log"' 50 ||
    fail "the box does not say why: $(cat "$work/check.log")"
  cmp -s "$work/archives/Song2.opi" "$work/Song2.before" || fail "the refused memo was written"
  for _ in 1 2 3; do
    press_only_on "$box" Return || true
    if wait_for 'window_gone "Edit Memo"' 50 2>/dev/null; then break; fi
  done
  window_gone "Edit Memo" || fail "the box stayed"
  find_window "Edit Project Memo" && [ "$found" = "$editor" ] || fail "the editor closed with the refused memo"
  timeout 5 xdotool windowfocus --sync "$editor" 2>/dev/null || true
  editor_holds "studio mix" || fail "the editor did not keep the refused memo: \"$copied\""
  for _ in 1 2 3; do
    press_only_on "$editor" Escape || true
    if wait_for 'window_gone "Edit Project Memo"' 50 2>/dev/null; then break; fi
  done
  window_gone "Edit Project Memo" || fail "the editor did not close on Escape"
  quit_from_file_menu
  cmp "$work/archives/Song2.opi" "$work/Song2.before" || fail "the read-only archive changed"
  [ "$(stat -c %a "$work/archives/Song2.opi")" = 444 ] ||
    fail "the archive's mode became $(stat -c %a "$work/archives/Song2.opi")"
  [ "$(ls -A "$work/archives")" = Song2.opi ] || fail "the folder holds: $(ls -A "$work/archives")"
  ;;
folder_backup)
  # The card's project list may still be on its way when the window shows,
  # and Backup All over an empty list does nothing: the click is made again
  # while no progress window shows. No question comes first: confirmations
  # are off, and a folder is not offered to be erased as an archive would be.
  progress_shown() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Backup Project$' 2>/dev/null); do
      if is_progress_window "$w"; then progress=$w; return 0; fi
    done
    return 1
  }
  for _ in 1 2 3 4 5 6; do
    timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    click_at "button Backup All"
    if wait_for progress_shown 50 2>/dev/null; then break; fi
  done
  progress_shown || fail "no backup progress window"
  # The name is matched in any case: the question is the one of another size.
  for w in $(xdotool search --onlyvisible --name '^Backup project$' 2>/dev/null); do
    is_progress_window "$w" || fail "the folder in the way was offered to be overwritten"
  done
  refusal=$'Can not write data into file!\nA folder named "Song 1.opi" is in the way.'
  # The pointer off the windows: resting on the progress window, it would
  # bring up the tip with the whole text over the text checked.
  timeout 5 xdotool mousemove 1279 1023 >/dev/null 2>&1 || true
  wait_for '"$progress_check" "$progress" "$work/progress.png" "$refusal" 2>"$work/check.log"' 300 ||
    fail "the progress window does not say why: $(cat "$work/check.log")"
  # Transfer mode 0: the session is over.
  wait_for 'received "14 00 "' 100 || fail "the transfer session did not end"
  ! received "10 " || fail "the console was asked for the project's listing"
  ! received "11 " || fail "the console was asked for a file of the project"
  wait_for 'acknowledge_window "$progress" "Backup Project"' 100 || fail "the progress window stayed"
  quit_from_file_menu
  [ -d "$work/archives/Song 1.opi" ] || fail "the folder in the way is gone"
  [ "$(cat "$work/archives/Song 1.opi/inside.txt")" = kept ] || fail "the folder in the way lost what it held"
  [ "$(ls -A "$work/archives")" = "Song 1.opi" ] || fail "the folder holds: $(ls -A "$work/archives")"
  [ "$(ls -A "$work/archives/Song 1.opi")" = inside.txt ] ||
    fail "the folder in the way holds: $(ls -A "$work/archives/Song 1.opi")"
  ;;
esac
