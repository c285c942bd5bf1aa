# Sourced by the Xvfb runs. It makes $work, a folder of the run's own that
# goes at exit with the program ($program_pid), console ($console_pid),
# clipboard server ($clip_pid) and display ($xvfb_pid) still running then,
# and offers wait_for, fail, png_size_is, press_keys, press_on,
# press_only_on, no_key_held, type_text, editor_holds, click_until,
# return_while, find_window, look_along, quit_from_file_menu,
# quit_from_lost_console_box, and start_xvfb WIDTHxHEIGHT, which starts a
# display of its own in $work, exports DISPLAY, the xcb platform and a home,
# settings and runtime folder under $work, and sets $xvfb_pid.

# A run whose tool is missing fails here, naming the Debian package that
# brings it (scripts/install-deps installs them all).
require_tool() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "$1 is not installed: install the Debian package $2 (scripts/install-deps does)" >&2
  exit 1
}
require_tool Xvfb xvfb
require_tool xdotool xdotool
require_tool python3 python3
# The interpreter itself, found once: a launcher in front of it (a version
# manager's shim) costs seconds a start on a loaded machine.
python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) && [ -x "$python" ] || python=python3
require_tool tar tar
require_tool xclip xclip
# The helper that reads which keys are held, built with the tests (ctest
# names it for every run).
if [ ! -x "${BREVINT_HELD_KEYS:-}" ]; then
  echo "BREVINT_HELD_KEYS names no held_keys helper: give it the one built in the tests' build folder" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=
console_pid=
program_pid=
wm_pid=
clip_pid=
# A process that is killed still writes its last lines into $work while it
# ends: the folder goes once each has ended, waited for at most 5 s (then
# killed outright, and 1 s more).
cleanup() {
  local pid killed=()
  for pid in "$program_pid" "$console_pid" "$clip_pid" "$wm_pid" "$xvfb_pid"; do
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then killed+=("$pid"); fi
  done
  any_alive() {
    local p
    for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done
    return 1
  }
  if [ "${#killed[@]}" -gt 0 ]; then
    wait_for '! any_alive "${killed[@]}"' 50 2>/dev/null ||
      { kill -KILL "${killed[@]}" 2>/dev/null; wait_for '! any_alive "${killed[@]}"' 10 || true; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Ends the run with the message, the windows shown and the logs in $work.
fail() {
  echo "$*" >&2
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "window $w: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
  done
  echo "--- brevint:" >&2; cat "$work/brevint.log" >&2 || true
  echo "--- console:" >&2; cat "$work/console.log" >&2 || true
  exit 1
}

# Whether FILE is a whole PNG of that size:  png_size_is FILE WIDTH HEIGHT
png_size_is() {
  "$python" - "$@" <<'PY' 2>/dev/null
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR' and data.endswith(b'IEND\xaeB`\x82')
width, height = struct.unpack('>II', data[16:24])
sys.exit(0 if (width, height) == (int(sys.argv[2]), int(sys.argv[3])) else 1)
PY
}

# Keys go by XTEST to the window that has the focus, press and release
# alike: xdotool's "key --window" sends each event by XTEST only while that
# window has the focus, else by XSendEvent, so a window that hides on a press
# gets its release by XSendEvent and the server keeps the key down (and
# repeats it onto whatever has the focus next). Each press is checked to
# have left no key held.
#   press_keys KEY...
press_keys() {
  local status=0
  timeout 5 xdotool key --clearmodifiers "$@" || status=$?
  no_key_held "after the keys $*"
  return "$status"
}
# With no window manager the run gives the focus:  press_on WINDOW KEY...
press_on() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
  shift
  press_keys "$@"
}
# The same for a window that may have gone or been re-mapped meanwhile (a
# box, a progress window): no key at all, and false, unless WINDOW took the
# focus, so none goes to the window below.
#   press_only_on WINDOW KEY...
press_only_on() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || return 1
  shift
  press_keys "$@"
}

# The keys the server holds down now, one "NAME (keycode N)" a line, read
# by the held_keys helper, which the run's test names in $BREVINT_HELD_KEYS.
held_keys() { timeout 10 "$BREVINT_HELD_KEYS"; }
# Fails the run when the server holds a key down: it would repeat onto the
# next window that takes the focus. WHEN says at which step.
#   no_key_held WHEN
no_key_held() {
  local held
  held=$(held_keys) || fail "the keyboard's state could not be read $1"
  [ -z "$held" ] || fail "a key is held down $1: ${held//$'\n'/, }"
}

# Puts TEXT into the focused editor in place of all it holds, and reads it
# back before anyone judges the program by it (see editor_holds). Plain
# ASCII is typed; on a loaded machine a key may be lost, and the text is then
# typed again, slower, at most three times. Text with any other character
# goes in through the clipboard with Ctrl+V: for a letter missing from the
# keyboard map, xdotool binds a spare key just while it presses it, and a
# program whose event loop runs late reads the map after it was unbound
# (nothing comes, or another letter). The text is left all selected. False
# when it never arrived.
#   type_text TEXT
type_text() {
  local delay
  if printf '%s' "$1" | LC_ALL=C grep -q '[^ -~]'; then
    for _ in 1 2 3; do
      offer_clipboard "$1" || continue
      press_keys ctrl+a ctrl+v || true
      if copy_from_editor && [ "$copied" = "$1" ]; then return 0; fi
      echo "pasted \"$1\", the editor held \"$copied\": pasted again" >&2
    done
    return 1
  fi
  for delay in 20 60 150; do
    press_keys ctrl+a || true
    timeout 30 xdotool type --delay "$delay" "$1" || true
    if editor_holds "$1"; then return 0; fi
    echo "typed \"$1\", the editor held \"$copied\": typed again" >&2
  done
  return 1
}
# Whether the editor that has the focus holds exactly TEXT, read back as
# type_text reads it (its text is left all selected, and in $copied).
#   editor_holds TEXT
editor_holds() {
  offer_clipboard "(nothing copied from the editor)" && copy_from_editor && [ "$copied" = "$1" ]
}
# The clipboard served by an xclip of the run's own ($clip_pid) with TEXT,
# once it has taken the clipboard; it serves it until another client takes
# the clipboard, and then ends.
#   offer_clipboard TEXT
offer_clipboard() {
  stop_clipboard
  copied=
  printf '%s' "$1" >"$work/clipboard"
  xclip -quiet -selection clipboard -i -t UTF8_STRING "$work/clipboard" >/dev/null 2>&1 &
  clip_pid=$!
  wait_for clipboard_is_ours 50 2>/dev/null
}
# Only our xclip offers the clipboard as its one target (the program offers many).
clipboard_is_ours() {
  [ "$(timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null)" = "$(printf 'TARGETS\nUTF8_STRING')" ]
}
stop_clipboard() {
  if [ -n "$clip_pid" ]; then
    kill "$clip_pid" 2>/dev/null || true
    wait "$clip_pid" 2>/dev/null || true
    clip_pid=
  fi
}
# Ctrl+A and Ctrl+C in the focused editor; its text into $copied. The
# clipboard is ours before (offer_clipboard): the editor's copy takes it,
# which ends our xclip, so a copy that was lost is not taken for the
# editor's text, and a paste sent before it has been served.
copied=
copy_from_editor() {
  copied=
  press_keys ctrl+a ctrl+c || true
  wait_for '! kill -0 "$clip_pid" 2>/dev/null' 30 2>/dev/null || return 1
  wait "$clip_pid" 2>/dev/null || true
  clip_pid=
  copied=$(LC_ALL=C.UTF-8 timeout 5 xclip -selection clipboard -o -t UTF8_STRING 2>/dev/null)
}

# Waits, at most $2 tenths of a second, until the command $1 succeeds.
wait_for() {
  for _ in $(seq "$2"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  return 1
}

# Clicks at X Y of WINDOW until the command holds, waiting at most TENTHS
# after each of three clicks: a click lost on a loaded machine is made again,
# but only while what it does has not shown.
#   click_until WINDOW X Y COMMAND TENTHS
click_until() {
  for _ in 1 2 3; do
    timeout 5 xdotool mousemove --window "$1" "$2" "$3" click 1
    if wait_for "$4" "$5" 2>/dev/null; then return 0; fi
  done
  eval "$4"
}

# Presses Return while the command holds (a dialog still up), at most three
# times: a path typed into a file dialog may open its completion list, which
# takes the first Return. No Return once the command fails: it would go to
# the window below. True once the command no longer holds.
#   return_while COMMAND
return_while() {
  for _ in 1 2 3; do
    eval "$1" || return 0
    press_keys Return || true
    if wait_for "! $1" 50 2>/dev/null; then return 0; fi
  done
  ! eval "$1"
}

# The first visible window whose whole title is $1, into $found.
found=
find_window() {
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
  [ -n "$found" ]
}
window_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Return on window $1; true once no window is titled $2 (a progress window
# takes Return only once its work is complete).
acknowledge_window() {
  press_only_on "$1" Return || true
  window_gone "$2"
}

# Opens the memo editor of the browser's row $1 (a place the run's own
# click_at knows) with Ctrl+E; its window into $editor, focused.
editor=
open_memo_editor() {
  timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
  click_at "$1"
  # A key lost on the loaded machine is pressed again; a second click on the
  # selected row would start its rename.
  for _ in 1 2 3; do
    press_on "$main_window" ctrl+e
    if wait_for 'find_window "Edit Project Memo"' 50 2>/dev/null; then break; fi
  done
  find_window "Edit Project Memo" || fail "no memo editor"
  editor=$found
  timeout 5 xdotool windowfocus --sync "$editor" 2>/dev/null || true
}

# Ends the program from the box it shows once its console has gone ("Brevint
# lost communication with mixer.", with Quit alone) and expects 0 from it.
# The box may be mapped, re-mapped or gone between a search and a key press:
# Return goes to the box shown, and is pressed again only while the program
# has not ended within 3 s of it (a quit question would keep it waiting, its
# default is No). At most 30 s for the box to show.
quit_from_lost_console_box() {
  local seen=0 _
  program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
  for _ in 1 2 3 4 5 6; do
    wait_for 'program_ended || find_window Brevint' 300 2>/dev/null || break
    program_ended && break
    seen=1
    press_only_on "$found" Return || true
    if wait_for program_ended 30 2>/dev/null; then break; fi
  done
  [ "$seen" = 1 ] || fail "no lost-console box"
  program_ended || fail "the program did not end from the lost-console box"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "brevint exited with $status"
}

# What WINDOW shows along the pixel line through X Y (three lines across the
# whole window), grabbed with $grab (grab_window): "selected" when most of
# the line's middle (X +- 60) has a strong colour, as a selection's highlight
# has and neither a list's base nor its text, else "plain"; then a digest of
# the lines, to tell a change.
#   look_along WINDOW X Y
look_along() {
  "$grab" "$work/look.ppm" "$1" 2>/dev/null || return 1
  "$python" - "$work/look.ppm" "$2" "$3" <<'PY'
import hashlib, re, sys
data = open(sys.argv[1], 'rb').read()
header = re.match(rb'P6\s+(\d+)\s+(\d+)\s+255\s', data)
width, height = int(header.group(1)), int(header.group(2))
x, y = int(sys.argv[2]), int(sys.argv[3])
def pixel(px, py):
    at = header.end() + (py * width + px) * 3
    return data[at:at + 3]
lines = b''.join(pixel(px, py) for py in (y - 1, y, y + 1) for px in range(width))
middle = [pixel(px, y) for px in range(max(0, x - 60), min(width, x + 61))]
strong = sum(1 for p in middle if max(p) - min(p) >= 80)
print('selected' if strong * 10 >= len(middle) * 6 else 'plain', hashlib.md5(lines).hexdigest())
PY
}

# Waits, at most 30 s, for the program's main window; sets $main_window.
main_window=
find_main_window() {
  main_window=$(xdotool search --onlyvisible --name '^ORVANT Deskhand$' 2>/dev/null | head -1)
  [ -n "$main_window" ]
}
wait_for_main_window() {
  wait_for find_main_window 300 || fail "no main window"
}

# Clicks the main window's "Backup All" at the place the layout helper ($1)
# gives for the window's size, and waits for the progress window; sets
# $progress. The card's project list may still be on its way when the window
# shows, and Backup All over an empty list does nothing: the click is made
# again.
start_backup_all() {
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  BREVINT_MIDI_LOOPBACK="$work/empty" "$1" "$WIDTH" "$HEIGHT" >"$work/layout" 2>>"$work/brevint.log" ||
    fail "no layout"
  local backup_all
  backup_all=$(grep -F "button Backup All " "$work/layout" | awk '{print $(NF-1), $NF}')
  [ -n "$backup_all" ] || fail "no Backup All button in the layout"
  for _ in 1 2 3 4 5 6; do
    timeout 5 xdotool windowfocus --sync "$main_window" 2>/dev/null || true
    # shellcheck disable=SC2086
    timeout 5 xdotool mousemove --window "$main_window" $backup_all click 1
    if wait_for 'find_window "Backup Project"' 50 2>/dev/null; then break; fi
  done
  find_window "Backup Project" || fail "no backup progress window"
  progress=$found
}

# Quits as a user does, with Alt+F and Q (no question asked), and expects 0
# from the program. A key may come before the menu is up, so a try that does
# not end the program is made again.
quit_from_file_menu() {
  gone() { ! kill -0 "$program_pid" 2>/dev/null; }
  for _ in 1 2 3 4 5; do
    press_on "$main_window" alt+f || true
    press_keys q || true
    if wait_for gone 50 2>/dev/null; then break; fi
  done
  gone || fail "the program did not quit from its menu"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "brevint exited with $status"
}

# The display never resets: by default a server resets when its last client
# leaves, and drops a client that connects meanwhile, as the program does
# when a run starts it again right after it quit.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for '[ -s "$work/display" ]' 100 || fail "no Xvfb display: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$work/home" "$work/config/orvant.example" "$work/runtime"
  chmod 700 "$work/runtime"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
  # The program's settings file under that configuration folder.
  settings="$work/config/orvant.example/ORVANT Deskhand.conf"
}

# On the display started: with "openbox", that window manager, waited for
# until it has taken the display (sets $wm_pid); with "bare", none.
#   start_window_manager openbox|bare
start_window_manager() {
  case "$1" in
  openbox)
    require_tool openbox openbox
    require_tool xprop x11-utils
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    wait_for wm_running 200 || fail "openbox did not start: $(cat "$work/openbox.log")"
    ;;
  bare) ;;
  *) fail "unknown mode $1" ;;
  esac
}
