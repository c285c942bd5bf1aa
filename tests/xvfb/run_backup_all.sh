#!/usr/bin/env bash
# Backup All of the unmodified program on its own Xvfb display, against an
# emulated console behind a loopback socket, started with a real click:
#   run_backup_all.sh BREVINT EMULATED_CONSOLE HOSTLIST_GEOMETRY PROGRESS_CHECK all|silent|stopped|cut|cut_single|large
# all: the console holds four projects, one with a name of 200 characters
#   (its paths longer than a tar header holds); the browser's folder then
#   holds one archive per project and nothing else, each listed by GNU tar
#   with the project's files at their sizes under the project's name, and
#   the progress window says the backup completed.
# silent: the console falls silent in the middle of the second project's
#   data. The job ends on its data time-out with the communications error
#   in the progress window, telling the console so; the folder holds the
#   first project's archive and no trace of the second, not even a
#   temporary file.
# stopped: the second of three projects has a name of 237 characters and a
#   file named after it, whose card path no file request carries: the backup
#   stops there, and the progress window names that project and says the one
#   after it was not backed up; the folder holds the first project's archive
#   only.
# cut: the second of four projects has a name of 253 characters, too long
#   for its archive's name: Backup All stops there at once, and the
#   window, fixed in size, shows the whole text with the name shortened in
#   the middle: the failure, its cause, where it stopped and that the 2
#   projects after it were not backed up; its tip over the text shows the
#   whole text. The window's check and the tip's are shown to fail for a
#   wrong count, a wrong end of the name, a text without its tail and a
#   made-up cause (the tip's also for a wrong middle of the name).
# cut_single: the card holds one project, of a name of 255 characters; its
#   backup fails at once with the failure and its cause in view.
# large: one project of one 60 MB file, backed up while busy workers keep
#   half the cores loaded; the archive GNU tar extracts holds the file byte
#   for byte as the console made it. The run prints how long the backup took.
# Either way the program is then quit from its File menu and ends with 0.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
progress_check=$4
mode=$5

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi" "$work/empty" "$work/backups"
export BREVINT_MIDI_LOOPBACK="$work/midi"
# No question before the backup and the progress window kept at its end:
# its last text is the point here.
printf '[window]\nbrconf=true\nhideprog=false\nsplash=false\n[hbrowser]\nlast=%s/backups/\n' "$work" >"$settings"

long_name=$(printf 'Long%.0s' $(seq 50))
case "$mode" in
all)
  projects=(--project Alpha --project-file song.prj=1000 --project-file take.wav=3000
    --project "Beta Mix" --project-file song.prj=700
    --project Gamma --project-file song.prj=1500 --memo "Gamma memo"
    --project "$long_name" --project-file song.prj=800 --memo "Long memo")
  ;;
silent)
  # Alpha takes some ten data packets of 224 bytes, Beta's folder three
  # more; the 30th falls in the middle of Beta's take.
  projects=(--project Alpha --project-file song.prj=1000
    --project Beta --project-file take.wav=20000 --project-file song.prj=500
    --silent-at T:30)
  ;;
stopped)
  # Backup All takes the card list's order: by name.
  stopping_name=Bravo$(printf 'o%.0s' $(seq 232))
  projects=(--project Alpha --project-file song.prj=1000
    --project "$stopping_name" --project-file "$stopping_name.prj=700"
    --project Gamma --project-file song.prj=1500)
  ;;
cut)
  cut_name=Bravo$(printf 'o%.0s' $(seq 244))Tail
  projects=(--project Alpha --project-file song.prj=1000
    --project "$cut_name" --project-file song.prj=700
    --project Gamma --project-file song.prj=1500
    --project Delta --project-file song.prj=1200)
  ;;
cut_single)
  cut_name=Solo$(printf 'o%.0s' $(seq 247))Tail
  projects=(--project "$cut_name" --project-file song.prj=700)
  ;;
large)
  large_bytes=62914560
  projects=(--project Large --project-file take.wav=$large_bytes)
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
# Every system-exclusive message is logged but in the large run, whose
# hundreds of thousands of acknowledgements are not looked at.
log_received=(--log-received)
[ "$mode" = large ] && log_received=()
"$console" --folder "$work/midi" --name "VR-2200 A" "${projects[@]}" "${log_received[@]}" >"$work/console.log" 2>&1 &
console_pid=$!

# Busy workers on half the cores for the large run, each bounded in time
# and stopped when the run ends, however it ends.
busy_pids=()
stop_busy_workers() {
  local pid
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy_pids=()
}
trap 'stop_busy_workers; cleanup' EXIT
if [ "$mode" = large ]; then
  for _ in $(seq $(( ($(nproc) + 1) / 2 ))); do
    timeout 900 sh -c 'while :; do :; done' &
    busy_pids+=($!)
  done
fi
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

"$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window
start_backup_all "$geometry"
# The pointer off the windows: resting on the progress window, it would
# bring the tip over the text being checked.
timeout 5 xdotool mousemove 1279 1023 || true

shows() { "$progress_check" "$progress" "$work/progress.png" "$1" 2>"$work/check.log"; }
# The program's tip over the progress window's text, once the pointer rests
# on the text; its window into $tip. The pointer moves to another point of
# the text at each try, which brings the tip again should it have gone.
tip=
tip_x=30
hover_for_tip() {
  tip_x=$(( tip_x == 30 ? 31 : 30 ))
  timeout 5 xdotool mousemove --window "$progress" "$tip_x" 15 || return 1
  wait_for 'tip=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx -e "$main_window" -e "$progress" | head -1); [ -n "$tip" ]' 50 2>/dev/null
}
# The pointer off every window, and no tip left.
pointer_away() {
  timeout 5 xdotool mousemove 1279 1023 || true
  wait_for '[ -z "$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | grep -vx -e "$main_window" -e "$progress")" ]' 100 ||
    fail "the tip stayed"
}
tip_shows() { hover_for_tip && "$progress_check" --tip "$tip" "$work/tip.png" "$1" 2>"$work/check.log"; }
# The check fails for each of the wrong texts, as a difference (1), not as
# a misuse (2).
#   fails_for CHECK_COMMAND TEXT...
fails_for() {
  local check=$1 text status
  shift
  for text in "$@"; do
    status=0
    "$check" "$text" || status=$?
    echo "the check refused a wrong text ($status): $(head -1 "$work/check.log")" >&2
    [ "$status" = 1 ] || fail "the check gave $status for a wrong text: $text"
  done
}
# The archive's name is too long for a file name: the project's backup stops
# before anything is asked for.
too_long_text() {
  printf 'Can not write data into file!\n"%s.opi" is too long for a file name: %d bytes, at most 255.' "$1" $(( ${#1} + 4 ))
}
received() { grep -q "^received F0 4E 7F 21 00 $1" "$work/console.log"; }
case "$mode" in
all)
  wait_for 'shows "Backup Project completed."' 600 || fail "the backup did not complete: $(cat "$work/check.log")"
  ;;
stopped)
  stopped_text=$(printf 'Backup error: card path too long\nStopped at "%s": the project after it was not backed up.' "$stopping_name")
  wait_for 'shows "$stopped_text"' 600 || fail "the backup did not stop with its text: $(cat "$work/check.log")"
  ;;
cut)
  cause=$(too_long_text "$cut_name")
  stop_tail='": the 2 projects after it were not backed up.'
  cut_text="$cause"$'\n''Stopped at "'"$cut_name$stop_tail"
  wait_for 'shows "$cut_text"' 600 || fail "the backup did not stop with its whole text: $(cat "$work/check.log")"
  wrong_end=${cut_name%Tail}Tall
  wrong_middle=${cut_name/Bravoooooooooooooooooooooooooooooooooooooo/Bravoooooooooooooooooooooooooooooooooooooa}
  wrong_texts=("${cut_text/the 2 projects/the 3 projects}"
    "$cause"$'\n''Stopped at "'"$wrong_end$stop_tail"
    "$cause"$'\n''Stopped at "'"$cut_name"'"'
    "${cut_text/is too long for a file name/could not be made: the disk is full}")
  # The window's check first: the tip covers the text while it shows.
  window_check() { shows "$1"; }
  fails_for window_check "${wrong_texts[@]}"
  wait_for 'tip_shows "$cut_text"' 100 || fail "the tip did not show the whole text: $(cat "$work/check.log")"
  tip_check() { tip_shows "$1"; }
  fails_for tip_check "${wrong_texts[@]}" "$cause"$'\n''Stopped at "'"$wrong_middle$stop_tail"
  # The right texts still pass: the window did not change meanwhile.
  tip_shows "$cut_text" || fail "the tip's check no longer passes: $(cat "$work/check.log")"
  pointer_away
  shows "$cut_text" || fail "the window's check no longer passes: $(cat "$work/check.log")"
  ;;
cut_single)
  cut_text=$(too_long_text "$cut_name")
  wait_for 'shows "$cut_text"' 600 || fail "the backup did not fail with its whole text: $(cat "$work/check.log")"
  wait_for 'tip_shows "$cut_text"' 100 || fail "the tip did not show the whole text: $(cat "$work/check.log")"
  ;;
large)
  started=$(date +%s.%N)
  wait_for 'shows "Backup Project completed."' 6000 || fail "the backup did not complete: $(cat "$work/check.log")"
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "the 60 MB backup took %.1f s\n", b - a }'
  stop_busy_workers
  ;;
silent)
  # Four data time-outs of 100 ms ask for the packet again; the fifth ends the job.
  wait_for 'shows "Communications error.  Check connection with mixer."' 600 ||
    fail "the silent console did not end the backup: $(cat "$work/check.log")"
  # Status 8 "Timeout", then 11 "Abort", each with packet 0.
  wait_for 'received "53 .. 00 08 07 54 69 6D 65 6F 75 74 "' 50 || fail "the console was not told of the time-out"
  wait_for 'received "53 .. 00 0B 05 41 62 6F 72 74 "' 50 || fail "the console was not told of the abort"
  # Before the time-out, nothing but the four requests for the last packet
  # again (code 1): the job gave up at its fifth data time-out.
  resends=$(awk '/^received F0 4E 7F 21 00 53 / {
      if ($0 ~ / 00 08 07 54 69 6D 65 6F 75 74 /) { for (i = n - 3; i <= n; i++) print packets[i]; exit }
      packets[++n] = $9 " " $10
    }' "$work/console.log" | uniq -c)
  grep -Eqx ' *4 .. 01' <<<"$resends" || fail "not four resend requests before the time-out: $resends"
  ;;
esac
# Transfer mode 0: the session is over.
[ "$mode" = large ] || wait_for 'received "14 00 "' 100 || fail "the transfer session did not end"

# The window now only waits for its acknowledgement.
wait_for 'acknowledge_window "$progress" "Backup Project"' 100 || fail "the progress window stayed"

quit_from_file_menu

# Whether GNU tar lists, in the archive, a member of that size whose name
# ends in that path (members may be named from the card's root or not).
lists() {
  local archive=$1 size=$2 path listed
  path=$(printf '%s' "$3" | sed 's/[][\\.*^$()+?{}|]/\\&/g')
  # Listed whole first: grep -q stopping early would break tar's pipe.
  listed=$(tar -tvf "$work/backups/$archive" 2>/dev/null) || return 1
  grep -Eq " $size [0-9-]+ [0-9:]+ (.*/)?$path\$" <<<"$listed"
}
listing() { tar -tvf "$work/backups/$1" 2>&1 || true; }
folder=$(LC_ALL=C ls -A "$work/backups" | tr '\n' '|')
case "$mode" in
all)
  [ "$folder" = "Alpha.opi|Beta Mix.opi|Gamma.opi|$long_name.opi|" ] || fail "the backup folder holds: $folder"
  for member in "Alpha.opi 1000 Alpha/song.prj" "Alpha.opi 3000 Alpha/take.wav" \
    "Beta Mix.opi 700 Beta Mix/song.prj" "Gamma.opi 1500 Gamma/song.prj" "Gamma.opi 10 Gamma/memo.txt" \
    "$long_name.opi 800 bank001/$long_name/song.prj" "$long_name.opi 9 bank001/$long_name/memo.txt"; do
    archive=${member%% [0-9]*}
    rest=${member#"$archive" }
    lists "$archive" "${rest%% *}" "${rest#* }" || fail "no ${rest#* } of ${rest%% *} bytes in $archive: $(listing "$archive")"
  done
  ;;
silent | stopped | cut)
  [ "$folder" = "Alpha.opi|" ] || fail "the backup folder holds: $folder"
  lists Alpha.opi 1000 Alpha/song.prj || fail "Alpha's archive: $(listing Alpha.opi)"
  ;;
cut_single)
  [ -z "$folder" ] || fail "the backup folder holds: $folder"
  ;;
large)
  [ "$folder" = "Large.opi|" ] || fail "the backup folder holds: $folder"
  lists Large.opi "$large_bytes" Large/take.wav || fail "Large's archive: $(listing Large.opi)"
  mkdir "$work/extracted"
  tar -xf "$work/backups/Large.opi" -C "$work/extracted" || fail "GNU tar did not extract Large.opi"
  take=$(find "$work/extracted" -type f -path '*/Large/take.wav')
  [ -n "$take" ] || fail "no take.wav extracted: $(listing Large.opi)"
  # The console's file of that size: byte i is i * 7 + 3.
  "$python" - "$take" "$large_bytes" <<'PY' || fail "the extracted take.wav is not the console's file"
import sys
pattern = bytes((i * 7 + 3) & 0xFF for i in range(256))
size = int(sys.argv[2])
expected = (pattern * (size // 256 + 1))[:size]
sys.exit(0 if open(sys.argv[1], 'rb').read() == expected else 1)
PY
  ;;
esac
