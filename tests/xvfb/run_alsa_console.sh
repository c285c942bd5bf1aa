#!/usr/bin/env bash
# The unmodified program on its own Xvfb display on its real ALSA driver,
# with the stand-in rawmidi cards preloaded in front of alsa-lib: the
# emulated console's socket is card 0 (hw:0,0,0).
#   run_alsa_console.sh BREVINT EMULATED_CONSOLE HOSTLIST_GEOMETRY PROGRESS_CHECK FAKE_RAWMIDI_LIBRARY
# The console is found and Backup All from its button brings its project
# into the browser's folder byte for byte; then the console vanishes and the
# program shows "Brevint lost communication with mixer.", whose Return ends
# it with 0.
set -euo pipefail
brevint=$1
console=$2
geometry=$3
progress_check=$4
fake_rawmidi=$5

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1280x1024
mkdir -p "$work/midi" "$work/empty" "$work/backups"
printf '[window]\nbrconf=true\nhideprog=false\nsplash=false\n[hbrowser]\nlast=%s/backups/\n' "$work" >"$settings"

"$console" --folder "$work/midi" --name "VR-2200 A" --project Alpha --project-file song.prj=1000 \
  --project-file take.wav=20000 --log-received >"$work/console.log" 2>&1 &
console_pid=$!
wait_for '[ -S "$work/midi/VR-2200 A" ]' 100

# No loopback folder: the program takes its default, the ALSA driver.
env -u BREVINT_MIDI_LOOPBACK FAKE_RAWMIDI_SOCKETS="$work/midi" LD_PRELOAD="$fake_rawmidi" \
  "$brevint" >"$work/brevint.log" 2>&1 &
program_pid=$!
wait_for_main_window
# The console answers only a host that found it on its port.
wait_for 'grep -q "^received F0 " "$work/console.log"' 300 || fail "the console heard nothing"
start_backup_all "$geometry"
# The pointer is moved off the windows first: resting on the progress
# window, it would bring up the tip with the whole text over the text checked.
shows() {
  timeout 5 xdotool mousemove 1279 1023 >/dev/null 2>&1 || true
  "$progress_check" "$progress" "$work/progress.png" "$1" 2>"$work/check.log"
}
wait_for 'shows "Backup Project completed."' 600 || fail "the backup did not complete: $(cat "$work/check.log")"
wait_for 'acknowledge_window "$progress" "Backup Project"' 100 || fail "the progress window stayed"

# The console's files: byte i of each is i * 7 + 3.
"$python" - "$work/backups/Alpha.opi" <<'PY' || fail "the archive is not the console's project: $(tar -tvf "$work/backups/Alpha.opi" 2>&1)"
import sys, tarfile
with tarfile.open(sys.argv[1]) as archive:
    members = {m.name.split('/')[-1]: m for m in archive.getmembers() if m.isfile()}
    for name, size in (('song.prj', 1000), ('take.wav', 20000)):
        data = archive.extractfile(members[name]).read()
        assert data == bytes((i * 7 + 3) & 0xFF for i in range(size)), name
PY

# A key left held would repeat onto the box that shows next.
no_key_held "before the console is killed"
kill "$console_pid"
wait "$console_pid" || true
console_pid=
quit_from_lost_console_box
