#!/usr/bin/env bash
# The unmodified program started four times in a row on its own Xvfb display,
# against an emulated console behind a loopback socket:
#   run_window_places.sh BREVINT EMULATED_CONSOLE openbox|bare
# openbox: under a real window manager, which frames each window with a title
#   bar; bare: with no window manager, where a window has no frame.
# The main window, the timecode window and the console's meter bridge are
# stored as shown at a place each. Every start must show each window with its
# frame (title bar included) within 2 px of its stored place, title bar on the
# screen, and the main window at its stored size. The first start's windows
# are then moved as a user does (dragged by the title bar under the window
# manager): the places they are left at are the ones later starts show. Each
# start is quit from the File menu, must end with 0, and must have stored the
# places its windows were left at, to the pixel.
set -euo pipefail
brevint=$1
console=$2
mode=$3

. "$(dirname "$0")/xvfb_session.sh"
require_tool xwininfo x11-utils
require_tool xprop x11-utils
screen_width=1280
screen_height=1024
start_xvfb ${screen_width}x${screen_height}

start_window_manager "$mode"

mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"
# The emulated console's own ID tag as the settings name it.
tag=068-DC96-B597

# Where each window is stored, and so where its frame must show:
# "x y" by the window's key.
declare -A place=([main]="300 100" [timecode]="700 940" [bridge]="20 520")
cat >"$settings" <<EOF
[window]
posx=300
posy=100
width=1000
height=700
restore\\tc=true
tcposx=700
tcposy=940

[meterbridge]
$tag\\visible=true
$tag\\posx=20
$tag\\posy=520
EOF

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

# The X window of each of the program's windows, by key.
declare -A window
find_windows() {
  find_main_window || return 1
  window[main]=$main_window
  window[timecode]=$(xdotool search --onlyvisible --name '^Timecode/Transport$' 2>/dev/null | head -1)
  window[bridge]=
  local w
  for w in $(xdotool search --onlyvisible --name '^VR-2200' 2>/dev/null); do
    [ "$w" != "$main_window" ] && window[bridge]=$w
  done
  [ -n "${window[timecode]}" ] && [ -n "${window[bridge]}" ]
}

# The top-left corner of window $1's frame into $frame_x and $frame_y: its
# client area's place on the screen less the frame's left and top edges (none
# without a window manager); $title_height is the top edge. Fails while the
# window manager has not framed the window yet.
frame_x=
frame_y=
title_height=
frame_of() {
  local info extents left=0 top=0
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  if [ "$mode" = openbox ]; then
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
    [ -n "$extents" ] || return 1
    left=${extents%%,*}
    top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
  fi
  frame_x=$(($(echo "$info" | awk '/Absolute upper-left X/ {print $NF}') - left))
  frame_y=$(($(echo "$info" | awk '/Absolute upper-left Y/ {print $NF}') - top))
  title_height=$top
}

# Whether the $1 window's frame is within 2 px of the place $2,$3.
near() { local d=$(($1 - $2)); [ "${d#-}" -le 2 ]; }
frame_at() {
  frame_of "${window[$1]}" || return 1
  near "$frame_x" "$2" && near "$frame_y" "$3"
}

# Waits until the window shows at its place, title bar on the screen.
expect_at_place() {
  local key=$1 start=$2
  # shellcheck disable=SC2086
  if ! wait_for "frame_at $key ${place[$key]}" 100 2>/dev/null; then
    frame_of "${window[$key]}" || true
    fail "start $start: the $key window's frame is at $frame_x,$frame_y, not at ${place[$key]}"
  fi
  [ "$frame_x" -ge 0 ] && [ "$frame_y" -ge 0 ] && [ "$frame_x" -lt "$screen_width" ] &&
    [ "$((frame_y + title_height))" -lt "$screen_height" ] ||
    fail "start $start: the $key window's title bar is off the screen at $frame_x,$frame_y"
}

# Waits until the main window's client area has the stored size.
main_size=
main_size_of() {
  main_size=$(xwininfo -id "${window[main]}" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
}
main_size_is() { main_size_of && [ "$main_size" = "$1" ]; }
expect_main_size() {
  wait_for "main_size_is 1000x700" 100 2>/dev/null ||
    fail "start $1: the main window is ${main_size}, not at its stored size 1000x700"
}

# Moves the window's frame by "$2 $3" as a user does: dragged by the middle of
# its title bar under the window manager, moved directly without one.
move_by() {
  local key=$1 dx=$2 dy=$3 w=${window[$1]}
  frame_of "$w" || fail "the $key window has no frame"
  local to_x=$((frame_x + dx)) to_y=$((frame_y + dy))
  if [ "$mode" = openbox ]; then
    local WIDTH
    eval "$(xdotool getwindowgeometry --shell "$w" | grep '^WIDTH=')"
    local grab_x=$((frame_x + WIDTH / 2)) grab_y=$((frame_y + title_height / 2))
    # Raised first, as a click on it would, so that no other window covers
    # its title bar.
    timeout 5 xdotool windowactivate --sync "$w" 2>/dev/null || true
    timeout 5 xdotool mousemove --sync "$grab_x" "$grab_y" mousedown 1
    for step in 1 2 3 4; do
      timeout 5 xdotool mousemove --sync $((grab_x + dx * step / 4)) $((grab_y + dy * step / 4))
    done
    timeout 5 xdotool mouseup 1
  else
    timeout 5 xdotool windowmove --sync "$w" "$to_x" "$to_y"
  fi
  wait_for "frame_at $key $to_x $to_y" 100 2>/dev/null || {
    frame_of "$w" || true
    fail "the $key window did not move to $to_x,$to_y: its frame is at $frame_x,$frame_y"
  }
  # Where it was left, to the pixel.
  place[$key]="$frame_x $frame_y"
}

# The places the settings hold, one "KEY x y" line for each of main,
# timecode and bridge (read at once: an interpreter start is slow on a
# loaded machine).
stored_places() {
  "$python" - "$settings" "$tag" <<'PY'
import configparser, sys
ini = configparser.RawConfigParser(strict=False)
ini.optionxform = str
ini.read(sys.argv[1])
tag = sys.argv[2]
for key, (section, x, y) in (('main', ('window', 'posx', 'posy')), ('timecode', ('window', 'tcposx', 'tcposy')),
                             ('bridge', ('meterbridge', tag + '\\posx', tag + '\\posy'))):
    print(key, ini.get(section, x, fallback='none'), ini.get(section, y, fallback='none'))
PY
}

for start in 1 2 3 4; do
  "$brevint" >>"$work/brevint.log" 2>&1 &
  program_pid=$!
  wait_for find_windows 300 || fail "start $start: the main, timecode and meter bridge windows did not all show"
  for key in main timecode bridge; do expect_at_place "$key" "$start"; done
  expect_main_size "$start"
  if [ "$start" -eq 1 ]; then
    move_by main 40 30
    move_by timecode -60 -40
    move_by bridge 30 -40
  fi
  quit_from_file_menu
  stored=$(stored_places) || fail "start $start: the settings could not be read"
  for key in main timecode bridge; do
    at=$(awk -v key="$key" '$1 == key {print $2, $3}' <<<"$stored")
    [ "$at" = "${place[$key]}" ] ||
      fail "start $start: the $key window's place is stored as $at, it was left at ${place[$key]}"
  done
  grep -qx 'width=1000' "$settings" && grep -qx 'height=700' "$settings" ||
    fail "start $start: the main window's size is not stored as 1000x700"
done
