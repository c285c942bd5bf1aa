#!/usr/bin/env bash
# The unmodified program on its own Xvfb display, against an emulated console
# behind a loopback socket, met as a user meets it:
#   run_user_session.sh BREVINT EMULATED_CONSOLE FIRMWARE_FILE HOSTLIST_GEOMETRY PROGRESS_CHECK MODE
# warnings: started with a firmware file for the console's model on its
#   command line, the program raises no warning. From the Window menu the
#   firmware window opens; a file without ".ofi" typed into its Open dialog
#   gives "Not a OFI file.", a FIFO named like an image (which no program
#   writes to) "Invalid OFI file." at once, and a file for another model gives
#   "This file does not match the target mixer."; each box closes on Return while the
#   firmware window stays open, and Escape then closes that window.
# backup: Backup All of an 8 MB project from its button; the progress window
#   says "Backup Project completed." soon after the archive takes its name.
# cancel: the same backup, cancelled with Escape in its middle; the job ends
#   (the console is told, the session ends) soon after, leaving no archive.
# The two figures are printed; their bounds are generous (the fault they
# catch was tens of seconds) so that a loaded machine passes.
# Either way the program is then quit from its File menu and ends with 0.
set -euo pipefail
brevint=$1
console=$2
firmware_file=$3
geometry=$4
progress_check=$5
mode=$6

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi" "$work/empty" "$work/backups"
export BREVINT_MIDI_LOOPBACK="$work/midi"
printf '[window]\nbrconf=true\nhideprog=false\nsplash=false\n[hbrowser]\nlast=%s/backups/\n' "$work" >"$settings"

projects=(--project Alpha --project-file song.prj=1000)
arguments=()
case "$mode" in
warnings)
  "$firmware_file" "$work/fits.ofi" 1.60 vr2200 || fail "no firmware file"
  "$firmware_file" "$work/other.ofi" 1.60 vr4400 || fail "no firmware file"
  : >"$work/notes.txt"
  mkfifo "$work/pipe.ofi"
  arguments=("$work/fits.ofi")
  ;;
backup | cancel)
  projects=(--project Big --project-file take.wav=8388608 --project-file song.prj=1000)
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
"$console" --folder "$work/midi" --name "VR-2200 A" --version 1.50 "${projects[@]}" --log-received \
  >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" "${arguments[@]}" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window

now() { date +%s.%N; }
elapsed_ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
visible_count() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }

if [ "$mode" = warnings ]; then
  # The command line's file fits the console: nothing is said about it.
  sleep_until_settled() { [ "$(visible_count)" -ge 1 ]; }
  wait_for sleep_until_settled 50 || true
  find_window Warning && fail "a warning at start for a file that fits the console"
  before=$(visible_count)
  press_on "$main_window" alt+w
  wait_for '[ "$(visible_count)" -gt "$before" ]' 100 || fail "the Window menu did not open"
  press_keys f
  wait_for 'find_window "BVT: Firmware Updater"' 200 || fail "no firmware window"
  firmware=$found
  dialog=
  find_dialog() {
    dialog=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Open$' 2>/dev/null | head -1)
    [ -n "$dialog" ]
  }
  # By its title: Qt may map and drop a first window for it.
  dialog_gone() { ! find_dialog; }
  # A typed path may open the name field's completion list, which takes the
  # first Return: Return is pressed until the dialog is gone.
  accepted() { dialog_gone || find_window Warning; }
  # Never a Return more once the dialog has gone: it would answer the warning.
  accept_dialog() {
    accepted && return 0
    press_keys Return || true
    wait_for accepted 50 2>/dev/null
  }
  # Opens the dialog, types the file's path into its name field and accepts it.
  open_by_dialog() {
    # "Open" at (532, 176) of the window.
    click_until "$firmware" 532 176 find_dialog 100 || fail "no open dialog for $1"
    # The dialog that stays: found once more after it has been focused.
    timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    wait_for find_dialog 50 || fail "the open dialog went for $1"
    timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    # The dialog starts at the file already open, selected in its list:
    # Alt+N goes to the name field, whose text is then replaced.
    press_keys --delay 100 alt+n
    # The dialog is in the folder of the file already open: the name alone
    # is fewer keys to lose on a loaded machine.
    type_text "$1" || fail "the open dialog's name field never held $1"
    for _ in 1 2 3; do accept_dialog && break; done
    accepted || fail "the open dialog did not take $1"
  }
  for file in notes.txt pipe.ofi other.ofi; do
    # A key lost on the loaded machine leaves the list's selection, the file
    # already open, which fits and raises nothing: the file is then opened again.
    for _ in 1 2 3; do
      open_by_dialog "$file"
      if wait_for 'find_window Warning' 100; then break; fi
      echo "no warning after opening $file: opened again"
    done
    find_window Warning || fail "no warning for $file"
    warning=$found
    wait_for 'acknowledge_window "$warning" Warning' 50 || fail "the warning for $file took no Return"
    find_window "BVT: Firmware Updater" || fail "the firmware window closed with the warning for $file"
  done
  # A key lost on the loaded machine leaves the window open: it is pressed again.
  for _ in 1 2 3; do
    press_on "$firmware" Escape
    if wait_for 'window_gone "BVT: Firmware Updater"' 100 2>/dev/null; then break; fi
  done
  window_gone "BVT: Firmware Updater" || fail "Escape did not close the firmware window"
  quit_from_file_menu
  exit 0
fi

start_backup_all "$geometry"
# The pointer is moved off the windows first: resting on the progress
# window, it would bring up the tip with the whole text over the text checked.
shows() {
  timeout 5 xdotool mousemove 1279 1023 >/dev/null 2>&1 || true
  "$progress_check" "$progress" "$work/progress.png" "$1" 2>"$work/check.log"
}
received() { grep -q "^received F0 4E 7F 21 00 $1" "$work/console.log"; }

case "$mode" in
backup)
  wait_for '[ -f "$work/backups/Big.opi" ]' 1800 || fail "no archive"
  renamed=$(now)
  wait_for 'shows "Backup Project completed."' 300 || fail "the backup did not complete: $(cat "$work/check.log")"
  lag=$(elapsed_ms "$renamed" "$(now)")
  echo "the progress window said the backup completed ${lag} ms after the archive's rename"
  [ "$lag" -le 10000 ] || fail "the progress window fell ${lag} ms behind the backup"
  ;;
cancel)
  # Some of the take's data has arrived: the backup is in its middle.
  wait_for '[ "$(grep -c "^received F0 4E 7F 21 00 53 " "$work/console.log")" -gt 2000 ]' 1800 ||
    fail "the backup did not get under way"
  cancelled=$(now)
  press_on "$progress" Escape
  wait_for 'received "53 .. 00 .. 05 41 62 6F 72 74 "' 300 || fail "the console was not told of the abort"
  lag=$(elapsed_ms "$cancelled" "$(now)")
  echo "the backup ended ${lag} ms after its Cancel"
  [ "$lag" -le 10000 ] || fail "the cancel took ${lag} ms to act"
  ;;
esac
wait_for 'received "14 00 "' 300 || fail "the transfer session did not end"
if [ "$mode" = cancel ]; then
  leftovers=$(LC_ALL=C ls -A "$work/backups" | tr '\n' '|')
  [ -z "$leftovers" ] || fail "a cancelled backup left: $leftovers"
fi
wait_for 'acknowledge_window "$progress" "Backup Project"' 100 || fail "the progress window stayed"
quit_from_file_menu
