#!/usr/bin/env bash
# The unmodified program on its own Xvfb display against an emulated console
# behind a loopback socket that plays (transport status 0x02) and sends the
# full-frame time code of 01:02:03:04 twice a second:
#   run_timecode_window.sh BREVINT EMULATED_CONSOLE CHECK NORMAL.png BIG.png
# Once the main window shows, Ctrl+T must show "Timecode/Transport" with
# 01:02:03:04 and Play lit; moved aside and clicked on its display, it must
# show the same in big mode, also once resized to 700 x 300. CHECK compares
# each with the window drawn at that state and leaves the screenshots. Quit
# from the File menu, the program ends with 0 and stores the window; started
# again, it shows it where it was, in big mode at the stored size.
set -euo pipefail
brevint=$1
console=$2
check=$3
normal_png=$4
big_png=$5

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" \
  --transport-status 2 --timecode 01:02:03:04 >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

main_window=
window=
start_program() {
  "$brevint" >>"$work/brevint.log" 2>&1 &
  program_pid=$!
  main_window=$(xdotool search --sync --onlyvisible --name '^ORVANT Deskhand$' | head -n 1)
}

find_timecode_window() {
  window=$(xdotool search --onlyvisible --name '^Timecode/Transport$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# Whether the window shows the time and Play lit in the mode ($1); its
# screenshot goes to $2.
shown() { "$check" "$window" "$2" "$1" 01:02:03:04 2 2>"$work/check.log"; }
# Waits until it does.
expect_shown() {
  wait_for "shown '$1' '$2'" 200 || fail "not shown in $1 mode: $(cat "$work/check.log")"
}

# The open menu: the program's one visible window besides the two known.
menu=
find_menu() {
  menu=$(xdotool search --onlyvisible --classname brevint | grep -vx -e "$main_window" -e "$window" | head -n 1)
  [ -n "$menu" ]
}

program_gone() { ! kill -0 "$program_pid" 2>/dev/null; }

# Quits as a user does, through File > Quit (the menu's last item; the
# default settings ask no question), and expects 0 from the program.
# A click lost on the loaded machine leaves the menu closed or the program
# running: the menu is opened and Quit clicked again.
quit_program() {
  local HEIGHT
  for _ in 1 2 3; do
    find_menu || click_until "$main_window" 15 10 find_menu 100 || fail "no File menu"
    eval "$(xdotool getwindowgeometry --shell "$menu" | grep '^HEIGHT=')"
    timeout 5 xdotool mousemove --window "$menu" 30 $((HEIGHT - 10)) click 1
    if wait_for program_gone 100 2>/dev/null; then break; fi
  done
  program_gone || fail "the program did not quit from its menu"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "brevint exited with $status"
}

start_program
# A key lost on the loaded machine shows no window: it is pressed again.
for _ in 1 2 3; do
  press_on "$main_window" ctrl+t
  if wait_for find_timecode_window 100 2>/dev/null; then break; fi
done
find_timecode_window || fail "Ctrl+T showed no timecode window"
expect_shown normal "$normal_png"

# Aside, off the main window and with room to grow; a left click on the
# display, made again while the window is not in big mode.
xdotool windowmove --sync "$window" 570 600
click_until "$window" 20 15 'shown big "$work/first-big.png"' 50 || true
expect_shown big "$work/first-big.png"
# Resized as a user drags its corner.
xdotool windowsize --sync "$window" 700 300
expect_shown big "$big_png"
quit_program

for stored in 'restore\\tc=true' tcbigmode=true tcposx=570 tcposy=600 tcbigwidth=700 tcbigheight=300; do
  grep -qx "$stored" "$settings" || fail "not stored: $stored"
done

start_program
wait_for find_timecode_window 300 || fail "the timecode window did not come back"
expect_shown big "$work/restored.png"
geometry=$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')
[ "$geometry" = "X=570 Y=600 WIDTH=700 HEIGHT=300 " ] || fail "restored at $geometry"
quit_program
