#!/usr/bin/env bash
# Runs the routing screen program on its own Xvfb display:
#   run_routing_screen.sh PROGRAM screenshot FILE.png
#   run_routing_screen.sh PROGRAM drag
# The drag case presses a node with xdotool, moves the real pointer onto
# another node and releases it there; the program ends with 0 once the two
# are connected.
set -euo pipefail
program=$1
mode=$2

. "$(dirname "$0")/xvfb_session.sh"
start_xvfb 1024x768

case "$mode" in
screenshot)
  "$program" --screenshot "$3"
  [ -s "$3" ]
  ;;
drag)
  "$program" --await-drag "$work/nodes" &
  program_pid=$!
  wait_for '[ -s "$work/nodes" ]' 300
  read -r x1 y1 x2 y2 <"$work/nodes"
  # The pointer moves in steps, as a hand would; the pauses only pace the
  # input, the result is waited for by the program.
  xdotool mousemove --sync "$x1" "$y1" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --sync $(((x1 + x2) / 2)) $(((y1 + y2) / 2)) sleep 0.2 \
    mousemove --sync "$x2" "$y2" sleep 0.2 mousemove --sync $((x2 + 1)) "$y2" sleep 0.2 \
    mousemove --sync "$x2" "$y2" sleep 0.2 mouseup 1
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  exit "$status"
  ;;
*)
  echo "unknown mode: $mode" >&2
  exit 2
  ;;
esac
