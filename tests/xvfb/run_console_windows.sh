#!/usr/bin/env bash
# The unmodified program on its own Xvfb display against an emulated console
# behind a loopback socket, driven with real keys:
#   run_console_windows.sh BREVINT EMULATED_CONSOLE GRAB_WINDOW IMAGES screenshot|bridge [OUT_DIR [openbox|bare]]
# screenshot: Ctrl+S, a typed name, Return, with a file of that name and
#   ".png" there already: the program asks about replacing that file; No
#   leaves it as it was (and gives the dialog again, cancelled here); the
#   same again with Yes: a 324 x 244 PNG of the console's screen replaces it.
# bridge: a meter bridge stored as visible shows when the program starts, the
#   console receives the meter stream switched on, and the bridge shows lit
#   meters (its grab is kept in OUT_DIR when given).
# Either way the program is then quit from its File menu and must exit 0.
set -euo pipefail
brevint=$1
console=$2
grab_window=$3
images=$4
mode=$5
out_dir=${6:-}
window_manager=${7:-bare}

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
start_window_manager "$window_manager"
mkdir -p "$work/midi"
export BREVINT_MIDI_LOOPBACK="$work/midi"
# The emulated console's own ID tag as the settings name it.
tag=068-DC96-B597

if [ "$mode" = bridge ]; then
  printf '[meterbridge]\n%s\\visible=true\n%s\\posx=40\n%s\\posy=400\n' "$tag" "$tag" "$tag" >"$settings"
fi

"$console" --folder "$work/midi" --name "VR-2200 A" --project "Song 1" \
  --meter-rate 20 --log-received >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window

case "$mode" in
screenshot)
  dialog=
  find_dialog() {
    dialog=$(xdotool search --onlyvisible --name '^Screen shot: ' 2>/dev/null | head -1)
    [ -n "$dialog" ]
  }
  # Ctrl+S, the name typed, Return.
  save_as_shot() {
    # A key lost on the loaded machine shows no dialog: it is pressed again.
    for _ in 1 2 3; do
      press_on "$main_window" ctrl+s
      if wait_for find_dialog 100 2>/dev/null; then break; fi
    done
    find_dialog || fail "no screen shot dialog"
    timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    type_text "$work/shot" || fail "the screen shot dialog's name field never held $work/shot"
    return_while find_dialog || fail "the screen shot dialog took no Return"
    wait_for 'find_window "Replace File"' 100 || fail "no question about replacing shot.png"
  }
  # The key on the question, again only while it is there.
  answer_replace() {
    local question=$found _
    for _ in 1 2 3; do
      press_only_on "$question" "$1" || true
      if wait_for 'window_gone "Replace File"' 50 2>/dev/null; then return 0; fi
    done
    fail "the question about replacing shot.png took no $1"
  }
  printf 'the earlier picture\n' >"$work/shot.png"
  cp "$work/shot.png" "$work/earlier"

  save_as_shot
  answer_replace n
  # No: the dialog again, cancelled; the earlier file stays as it was.
  wait_for find_dialog 100 || fail "no dialog after No"
  for _ in 1 2 3; do
    find_dialog || break
    press_only_on "$dialog" Escape || true
    if wait_for '! find_dialog' 50 2>/dev/null; then break; fi
  done
  find_dialog && fail "the screen shot dialog took no Escape"
  cmp -s "$work/shot.png" "$work/earlier" || fail "shot.png changed after No"

  save_as_shot
  answer_replace y
  wait_for 'png_size_is "$work/shot.png" 324 244' 300 || fail "no 324 x 244 PNG at $work/shot.png"
  # The progress window ends on OK, as a user would answer it.
  acknowledge_progress() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Screen Shot$' 2>/dev/null); do
      press_only_on "$w" Return || true
    done
    ! xdotool search --onlyvisible --name '^Screen Shot$' >/dev/null 2>&1
  }
  wait_for acknowledge_progress 100 || fail "the progress window stayed"
  ;;
bridge)
  bridge=
  find_bridge() {
    local w
    for w in $(xdotool search --onlyvisible --name 'VR-2200' 2>/dev/null); do
      [ "$w" != "$main_window" ] && bridge=$w && return 0
    done
    return 1
  }
  wait_for find_bridge 300 || fail "the stored meter bridge did not show"
  wait_for 'grep -q "^received F0 4E 7F 21 01 19 01 09 F7$" "$work/console.log"' 200 ||
    fail "the console never received the meter stream switched on"
  wait_for '"$grab_window" "$work/bridge.png" "$bridge" "$images/MBMeterOn.png" "$images/MBMeterOff.png"' 200 ||
    fail "the bridge shows no lit meter"
  [ -n "$out_dir" ] && cp "$work/bridge.png" "$out_dir/meter_bridge.png"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

# The default settings ask no question.
quit_from_file_menu
grep -q '^version=150' "$settings" || fail "settings not stored"
