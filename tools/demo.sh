#!/usr/bin/env bash
# Runs a program against the simulated receiver:
#   tools/demo.sh BUILD_DIR rxpanel   km40-rxpanel, simulator KM40B answering commands
#   tools/demo.sh BUILD_DIR monitor   km40-monitor, simulator streaming analyzer frames
# The simulator's line is linked as COM1 in a temporary port directory. When
# the program ends (or this script is interrupted) the simulator is stopped
# and the directory removed. KM40_DEMO_PROGRAM, if set, is run in place of the
# program (the clean-up test uses it).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [rxpanel|monitor]" >&2
  exit 2
fi
build_dir=$1
program=${2:-rxpanel}
simulator=$build_dir/sim/km40sim
case "$program" in
  rxpanel) executable=$build_dir/rxpanel/km40-rxpanel; simulator_args=(--model KM40B) ;;
  monitor) executable=$build_dir/monitor/km40-monitor; simulator_args=(--model KM40B --analyzer) ;;
  *) echo "usage: $0 BUILD_DIR [rxpanel|monitor]" >&2; exit 2 ;;
esac

if [ -n "${KM40_DEMO_PROGRAM:-}" ]; then
  executable=$KM40_DEMO_PROGRAM
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found: the demo opens a window." >&2
  echo "Run it under a virtual display:  xvfb-run -a $0 $*" >&2
  exit 1
fi
if [ ! -x "$simulator" ]; then
  echo "$simulator is not built." >&2
  exit 1
fi
if [ ! -x "$executable" ]; then
  echo "$executable is not built (yet)." >&2
  exit 1
fi

ports_dir=$(mktemp -d "${TMPDIR:-/tmp}/km40-demo.XXXXXX")
simulator_pid=
program_pid=

stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  trap - EXIT INT TERM HUP
  stop "$program_pid"
  stop "$simulator_pid"
  rm -rf "$ports_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$simulator" "${simulator_args[@]}" --ports-dir "$ports_dir" --port COM1 </dev/null &
simulator_pid=$!

for _ in $(seq 100); do
  [ -L "$ports_dir/com1" ] && break
  if ! kill -0 "$simulator_pid" 2>/dev/null; then
    echo "The simulated receiver did not start." >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -L "$ports_dir/com1" ]; then
  echo "The simulated receiver did not link its line as COM1." >&2
  exit 1
fi

echo "Simulated receiver KM40B on COM1 (KM40_PORTS_DIR=$ports_dir); starting $(basename "$executable")."
# The program runs in the background so that a signal to this script is
# handled at once; the clean-up then stops the program as well.
KM40_PORTS_DIR=$ports_dir "$executable" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
