#!/usr/bin/env bash
# The computer-side browser of the unmodified program on its own Xvfb display
# against an emulated console behind a loopback socket, driven with real
# clicks and keys:
#   run_host_browser.sh BREVINT EMULATED_CONSOLE HOSTLIST_GEOMETRY restore|drag|silent|backup|favorites|memo|long_memo|rename GRAB_WINDOW MESSAGE_BOX_CHECK [openbox|bare]
# restore: a click on an archive in the shown folder and on Restore puts the
#   project on the console's card, every file byte for byte.
# drag: the same by dragging the archive onto the card list.
# backup: the console's project dragged onto a folder row becomes an archive
#   in that folder that tar lists.
# silent: the same against a console that falls silent at its ready: the
#   restore ends within its time-out, nothing reaches the card and the
#   archive on the computer is unchanged.
# favorites: a double click on a folder row shows it, Browse and "Add Current
#   folder" make it a favourite; quit from the File menu, both the folder and
#   the favourites are stored, and they are still there after a second run.
# memo: Ctrl+E on the archive opens its memo; while the editor is open another
#   program puts a newer archive in its place; a typed memo with characters
#   a mixer's memo can not hold is refused at OK with a box, the editor keeps
#   it and the archive is not written; the accented memo typed then goes into
#   that newer archive as 8-bit text, its files all stay, and nothing of the
#   old one returns.
# long_memo: the memo of an archive whose name is the longest a file name
#   holds (255 bytes), typed and taken with OK: the editor closes without a
#   box, the archive holds the memo and all its files, and the folder
#   nothing besides.
# rename: a click on the folder row, F2 and a typed accented name rename the
#   folder on disk; the same on the archive is refused by a box that says a
#   mixer can not hold the name, and the archive stays as it was.
# openbox: under that window manager; bare (the default): with none.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
mode=$4
grab=$5
box_check=$6
window_manager=${7:-bare}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager "$window_manager"
mkdir -p "$work/midi" "$work/archives/sub" "$work/restored" "$work/fav0"
export BREVINT_MIDI_LOOPBACK="$work/midi"
project=ORVANT_VR-2200/bank001/Song2
{
  printf '[hbrowser]\nlast=%s/archives/\nfav\\0=%s/fav0/\n' "$work" "$work"
  # No question before the restore: the clicks are the point here.
  printf '[window]\nbrconf=true\n'
} >"$settings"

# A project archive as a backup writes it: the files under the card's folders.
mkdir -p "$work/src/$project"
printf 'live take  ' >"$work/src/$project/memo.txt"
head -c 5000 /dev/urandom >"$work/src/$project/song.dat"
tar -cf "$work/archives/Song2.opi" -C "$work/src" "$project/memo.txt" "$project/song.dat"
cp "$work/archives/Song2.opi" "$work/Song2.before"
# The longest archive name: 251 characters and ".opi".
long_archive=$(printf 'Long%.0s' $(seq 62))Lon.opi
[ "$mode" = long_memo ] && mv "$work/archives/Song2.opi" "$work/archives/$long_archive"

faults=()
[ "$mode" = silent ] && faults=(--silent-at R:1)
"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" --restored "$work/restored" "${faults[@]}" \
  >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

start_program() {
  "$brevint" >>"$work/brevint.log" 2>&1 &
  program_pid=$!
  wait_for_main_window
}
# "KIND NAME x y" lines of the browser's rows and buttons in the main window.
layout() {
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  "$geometry" "$WIDTH" "$HEIGHT" "Song 1" >"$work/layout" 2>>"$work/brevint.log" || fail "no layout"
}
point_of() { grep -F "$1 " "$work/layout" | head -1 | awk '{print $(NF-1), $NF}'; }
click_at() {
  local point
  point=$(point_of "$1")
  [ -n "$point" ] || fail "no $1 in the layout"
  # shellcheck disable=SC2086
  timeout 5 xdotool mousemove --window "$main_window" $point click ${2:-} 1
}
stored() { grep -qxF "$1" "$settings"; }
# A menu is a window of its own, without a name.
visible_windows() { xdotool search --onlyvisible --classname '.' 2>/dev/null | wc -l; }

start_program
layout
# Presses on FROM, moves in steps to TO and lets go there.
drag_to() {
  local from to
  from=($(point_of "$1"))
  to=($(point_of "$2"))
  timeout 5 xdotool mousemove --window "$main_window" "${from[0]}" "${from[1]}" mousedown 1
  local step
  for step in 1 2 3 4 5 6 7 8 9 10; do
    timeout 5 xdotool mousemove --window "$main_window" \
      $((from[0] + (to[0] - from[0]) * step / 10)) $((from[1] + (to[1] - from[1]) * step / 10)) sleep 0.05
  done
  timeout 5 xdotool mouseup 1
}

case "$mode" in
restore | silent | drag)
  # A click or drag lost on the loaded machine starts nothing: it is made
  # again while no progress window shows.
  for _ in 1 2 3; do
    if [ "$mode" = drag ]; then
      drag_to "row Song2.opi" "list CFListView"
    else
      click_at "row Song2.opi"
      click_at "button Restore"
    fi
    if wait_for 'find_window "Restore Project"' 100 2>/dev/null; then break; fi
  done
  wait_for 'find_window "Restore Project"' 300 || fail "no restore progress window"
  progress=$found
  # A silent console is given up after half a second without a reply.
  wait_for 'acknowledge_window "$progress" "Restore Project"' 600 || fail "the restore did not end"
  quit_from_file_menu
  kill -TERM "$console_pid"
  wait "$console_pid" || true
  console_pid=
  cmp "$work/archives/Song2.opi" "$work/Song2.before" || fail "the archive on the computer changed"
  if [ "$mode" = silent ]; then
    [ ! -e "$work/restored/Song2.tar" ] || fail "a silent console got the project"
  else
    [ -s "$work/restored/Song2.tar" ] || fail "the console holds no restored Song2"
    for file in memo.txt song.dat; do
      tar -xOf "$work/restored/Song2.tar" "$project/$file" | cmp - "$work/src/$project/$file" ||
        fail "$file differs on the console"
    done
  fi
  ;;
backup)
  # The card's project list may still be on its way when the window shows:
  # a drag that found no row is made again. The press selects the row (a
  # click on a selected row would start its rename).
  for _ in 1 2 3 4 5 6; do
    drag_to "cardrow Song 1" "row sub"
    if wait_for 'find_window "Backup Project"' 30 2>/dev/null; then break; fi
  done
  find_window "Backup Project" || fail "no backup progress window"
  progress=$found
  wait_for 'acknowledge_window "$progress" "Backup Project"' 600 || fail "the backup did not complete"
  quit_from_file_menu
  tar -tvf "$work/archives/sub/Song 1.opi" >"$work/listing" || fail "no archive tar can list in the folder row's folder"
  [ -s "$work/listing" ] || fail "an empty archive"
  ;;
favorites)
  # The list shows the folder's rows once the double click was taken: the
  # archive's row, which the pointer does not touch, looks otherwise. A
  # double click that did not show the folder is made again (one that did
  # would open a row of the folder).
  # shellcheck disable=SC2046
  shown_look() { look_along "$main_window" $(point_of "row Song2.opi"); }
  # The list may still be filling when the window shows: its look settles first.
  wait_for 'look=$(shown_look) && sleep 0.3 && [ "$(shown_look)" = "$look" ]' 100 || fail "the list did not settle"
  folder_shown() { [ "$(shown_look)" != "$look" ]; }
  timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
  for _ in 1 2 3; do
    click_at "row sub" "--repeat 2 --delay 100"
    if wait_for folder_shown 50 2>/dev/null; then break; fi
  done
  folder_shown || fail "the double click did not show the folder"
  # A click that opened no menu is made again; one more on an open menu
  # would close it.
  windows_before=$(visible_windows)
  menu_open() { [ "$(visible_windows)" -gt "$windows_before" ]; }
  for _ in 1 2 3; do
    click_at "button Browse"
    if wait_for menu_open 50 2>/dev/null; then break; fi
  done
  menu_open || fail "the browser menu did not open"
  # The last entries of the menu: "Add Current folder", "Remove All Favorites".
  # The open menu has the keyboard; once Return was taken it closes.
  press_keys Up Up Return
  wait_for '! menu_open' 50 || fail "the browser menu stayed open"
  quit_from_file_menu
  stored "last=$work/archives/sub/" || fail "the shown folder was not stored"
  stored "fav\\0=$work/fav0/" || fail "the stored favourite was lost"
  stored "fav\\1=$work/archives/sub/" || fail "the added favourite was not stored"
  start_program
  quit_from_file_menu
  stored "last=$work/archives/sub/" || fail "the folder did not survive a restart"
  stored "fav\\0=$work/fav0/" || fail "the favourite did not survive a restart"
  stored "fav\\1=$work/archives/sub/" || fail "the added favourite did not survive a restart"
  ;;
memo)
  mkdir -p "$work/newer/$project"
  printf 'their memo' >"$work/newer/$project/memo.txt"
  printf 'take two' >"$work/newer/$project/take2.dat"
  tar -cf "$work/newer.opi" -C "$work/newer" "$project/memo.txt" "$project/take2.dat"
  open_memo_editor "row Song2.opi"
  cp "$work/newer.opi" "$work/newer.before"
  mv "$work/newer.opi" "$work/archives/Song2.opi"
  type_text "Prix 5 € – ok" || fail "the memo editor never held the typed memo"
  press_on "$editor" ctrl+Return
  wait_for 'find_window "Edit Memo"' 100 || fail "no box refused the memo"
  box=$found
  cmp -s "$work/archives/Song2.opi" "$work/newer.before" || fail "the refused memo was written"
  for _ in 1 2 3; do
    press_on "$box" Return
    if wait_for 'window_gone "Edit Memo"' 50 2>/dev/null; then break; fi
  done
  window_gone "Edit Memo" || fail "the box stayed"
  find_window "Edit Project Memo" && [ "$found" = "$editor" ] || fail "the editor closed with the refused memo"
  timeout 5 xdotool windowfocus --sync "$editor" 2>/dev/null || true
  editor_holds "Prix 5 € – ok" || fail "the editor did not keep the refused memo: \"$copied\""
  type_text "studio mix, été" || fail "the memo editor never held the accented memo"
  press_on "$editor" ctrl+Return
  wait_for 'window_gone "Edit Project Memo"' 50 || fail "the editor stayed"
  quit_from_file_menu
  [ "$(tar -xOf "$work/archives/Song2.opi" "$project/memo.txt")" = "$(printf 'studio mix, \351t\351')" ] ||
    fail "the archive's memo: $(tar -xOf "$work/archives/Song2.opi" "$project/memo.txt" | od -c)"
  tar -xOf "$work/archives/Song2.opi" "$project/take2.dat" | cmp - "$work/newer/$project/take2.dat" ||
    fail "the newer archive's file was lost"
  ! tar -tf "$work/archives/Song2.opi" | grep -q song.dat || fail "the old archive's file came back"
  ;;
long_memo)
  # The row is wider than the list: it is clicked near its name's start.
  open_memo_editor "rowstart $long_archive"
  type_text "studio mix" || fail "the memo editor never held the typed memo"
  press_on "$editor" ctrl+Return
  wait_for 'window_gone "Edit Project Memo" || find_window "Edit Memo"' 100 || fail "the editor stayed, without a box"
  ! find_window "Edit Memo" || fail "a box said the memo was not written"
  quit_from_file_menu
  archive="$work/archives/$long_archive"
  [ "$(tar -xOf "$archive" "$project/memo.txt")" = "studio mix" ] ||
    fail "the archive's memo: $(tar -xOf "$archive" "$project/memo.txt" | od -c)"
  tar -xOf "$archive" "$project/song.dat" | cmp - "$work/src/$project/song.dat" || fail "the archive's file was lost"
  [ "$(ls -A "$work/archives")" = "$(printf '%s\nsub' "$long_archive")" ] ||
    fail "the folder holds: $(ls -A "$work/archives")"
  ;;
rename)
  # shellcheck disable=SC2046
  row_look() { look_along "$main_window" $(point_of "row $1"); }
  row_selected() { row_look "$1" 2>/dev/null | grep -q '^selected '; }
  # Selects the row with a click, made again while it does not show as
  # selected (a click on the selected row would start its rename), then opens
  # its editor with F2, pressed again while the row looks as it did.
  edit_row() {
    timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    # shellcheck disable=SC2046
    click_until "$main_window" $(point_of "row $1") "row_selected \"$1\"" 50 || fail "row $1 was not selected"
    editing=$1
    local look
    look=$(row_look "$editing") || fail "no grab of the main window"
    for _ in 1 2 3; do
      press_on "$main_window" F2
      if wait_for '[ "$(row_look "$editing")" != "$look" ]' 30 2>/dev/null; then return 0; fi
    done
    fail "F2 opened no editor on row $1"
  }
  wait_for 'look=$(row_look sub) && sleep 0.3 && [ "$(row_look sub)" = "$look" ]' 100 || fail "the list did not settle"

  edit_row sub
  # A letter lost on the loaded machine would make the program's answer say
  # nothing: the name is read back, and typed again, before it is committed.
  type_text "Données été" || fail "the editor never held the folder's name"
  press_keys Return
  wait_for '[ -d "$work/archives/Données été" ]' 50 || fail "the folder was not renamed"
  [ ! -e "$work/archives/sub" ] || fail "the old folder stayed"

  # The list is filled anew with the renamed folder: its rows lie where the
  # same window lays them out now.
  layout
  edit_row Song2.opi
  type_text "Chanson d'été" || fail "the editor never held the archive's name"
  press_keys Return
  wait_for 'find_window Rename' 50 || fail "no box refused the archive's name"
  box=$found
  refusal=$'"Chanson d\'été" can not be used as a project name.\nA mixer can not hold "é" in a project name: the project could not be restored under this name.'
  # The box may still be drawing when it is found.
  wait_for '"$box_check" "$box" "$work/box.png" "$refusal" 2>"$work/check.log"' 50 ||
    fail "the box does not say why: $(cat "$work/check.log")"
  wait_for 'acknowledge_window "$box" Rename' 50 || fail "the box stayed"
  quit_from_file_menu
  cmp "$work/archives/Song2.opi" "$work/Song2.before" || fail "the archive changed"
  [ "$(ls "$work/archives")" = "$(printf 'Données été\nSong2.opi')" ] || fail "the folder holds: $(ls "$work/archives")"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
