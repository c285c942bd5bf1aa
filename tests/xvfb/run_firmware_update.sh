#!/usr/bin/env bash
# The unmodified program on its own Xvfb display updates an emulated console
# behind a loopback socket, driven with real keys and clicks:
#   run_firmware_update.sh BREVINT EMULATED_CONSOLE FIRMWARE_FILE GRAB_WINDOW [OUT_DIR]
# "&Preferences..." from the Window menu shows the preferences window, which
# is grabbed and closed; "&Firmware Update..." shows the firmware window, its
# "Open" dialog takes a typed OFI file, More Info opens (grabbed) and
# "Update" runs the transfer. The completion box's Return ends the program
# with 0 and the console's flash holds the file's main program. The grabs are
# kept in OUT_DIR when given.
set -euo pipefail
brevint=$1
console=$2
firmware_file=$3
grab_window=$4
out_dir=${5:-}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"

"$firmware_file" "$work/update.ofi" 1.60 || fail "no firmware file"
"$console" --folder "$work/midi" --name "VR-2200 A" --mixer-name "Studio A" --version 1.50 \
  >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!

wait_for 'find_window "ORVANT Deskhand"' 300 || fail "no main window"
main_window=$found
visible_count() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
# Opens the Window menu and, once its popup shows, presses the entry's key.
choose_from_window_menu() {
  local before
  before=$(visible_count)
  press_on "$main_window" alt+w
  wait_for '[ "$(visible_count)" -gt "$before" ]' 100 || fail "the Window menu did not open"
  press_keys "$1"
}
grab() { "$grab_window" "$work/$1.png" "$2" && png_size_is "$work/$1.png" "$3" "$4"; }

choose_from_window_menu p
wait_for 'find_window "BVT: Preferences"' 200 || fail "no preferences window"
preferences=$found
# Its size is its layout's: the grab must be the whole window.
eval "$(xdotool getwindowgeometry --shell "$preferences")"
wait_for 'grab preferences "$preferences" "$WIDTH" "$HEIGHT"' 100 || fail "no grab of the preferences window"
# "Close" is its default button.
press_on "$preferences" Return
wait_for 'window_gone "BVT: Preferences"' 100 || fail "the preferences window did not close"

choose_from_window_menu f
wait_for 'find_window "BVT: Firmware Updater"' 200 || fail "no firmware window"
firmware=$found
# Windows of the program other than the main and firmware windows: the open
# dialog, its name field's completion list, a warning, the progress window.
others_shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    [ "$w" = "$main_window" ] || [ "$w" = "$firmware" ] || return 0
  done
  return 1
}
# Whether the firmware window is $1 x $2.
size_is() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$firmware" 2>/dev/null)" && [ "$WIDTH x $HEIGHT" = "$1 x $2" ]
}
# Window coordinates: "Open" at (485, 160), the arrow button at (10, 230),
# "Update" at (380, 246), which moves down to (380, 466) once More Info is
# open. The open dialog starts in its file name field.
dialog=
find_dialog() {
  dialog=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Open$' 2>/dev/null | head -1)
  [ -n "$dialog" ]
}
click_until "$firmware" 532 176 find_dialog 100 || fail "no open dialog"
# The dialog that stays: Qt may map and drop a first window for it.
timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
wait_for find_dialog 50 || fail "the open dialog went"
timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
type_text "$work/update.ofi" || fail "the open dialog's name field never held $work/update.ofi"
# Once the dialog has gone, a Return would press the firmware window's
# default button, "Open".
return_while find_dialog || fail "the open dialog did not close"
# The completion list outlives the dialog's window for a moment and takes the
# next click (it closes on it): the click waits until no other window shows.
wait_for 'find_window Warning || ! others_shown' 100 || fail "a window of the program stayed after the open dialog"
find_window Warning && fail "the file was refused"

# A click that comes late and meets the next one is put right by the third.
click_until "$firmware" 16 236 'size_is 600 510' 100 || fail "More Info did not open to 600 x 510"
find_window Warning && fail "the file was refused"
wait_for 'grab firmware "$firmware" 600 510' 100 || fail "no grab of the firmware window at 600 x 510"
# The update shows a window of its own (progress, completion box).
update_shown() { others_shown || ! kill -0 "$program_pid" 2>/dev/null; }
click_until "$firmware" 427 482 update_shown 100 || true

# The completion box: its Return saves the settings and ends the program.
press_return_on_completion() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Firmware Update Completed$' 2>/dev/null); do
    press_only_on "$w" Return || true
  done
  ! kill -0 "$program_pid" 2>/dev/null
}
wait_for press_return_on_completion 900 || fail "the update did not complete"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "brevint exited with $status"

kill "$console_pid"
wait "$console_pid" || true
console_pid=
grep -q '^flashed main program 1.60, ' "$work/console.log" || fail "the console's flash was not updated"
if [ -n "$out_dir" ]; then
  cp "$work/preferences.png" "$out_dir/preferences_window.png"
  cp "$work/firmware.png" "$out_dir/firmware_window.png"
fi
