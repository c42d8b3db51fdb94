#!/usr/bin/env bash
# The soak: the console and the monitor under "Автозапуск" against paced
# simulated receivers for a set time, each watching its memory and open files.
#   tools/soak.sh [MINUTES] [BUILD_DIR]     (default 10 minutes, ./build)
#   SOAK_SECONDS=60 tools/soak.sh           a short run, in seconds
#   SOAK_INTERVAL=5                         seconds between samples
#   SOAK_RSS_BOUND_KIB=2048                 allowed memory growth after warm-up
# Each window runs in bench/soak_driver (the program's own window class,
# offscreen), which prints a sample every few seconds and a verdict. Exits
# non-zero when either program leaked or did not capture.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

minutes=${1:-10}
build_dir=$(realpath -m "${2:-$root/build}")
seconds=${SOAK_SECONDS:-$((minutes * 60))}
interval=${SOAK_INTERVAL:-5}
simulator=$build_dir/sim/km40sim
driver=$build_dir/bench/soak_driver
# The driver is one of the benchmarks, built only with KM40_BENCH.
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKM40_BENCH=ON
else
  cmake "$build_dir" -DKM40_BENCH=ON >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" --target km40sim soak_driver

work=$(mktemp -d "${TMPDIR:-/tmp}/km40-soak.XXXXXX")
pids=()

cleanup() {
  trap - EXIT INT TERM HUP
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# start_simulator NAME OPTIONS...: a simulator linked as COM1 in $work/NAME.
start_simulator() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  "$simulator" "$@" --ports-dir "$work/$name" --port COM1 </dev/null >"$work/$name.sim.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -L "$work/$name/com1" ] && return 0
    sleep 0.05
  done
  echo "The simulated receiver for the $name did not start:" >&2
  cat "$work/$name.sim.log" >&2
  exit 1
}

start_simulator console --model KM40B
start_simulator monitor --model KM40B --analyzer

echo "Soak: console and monitor under \"Автозапуск\" for $seconds s, a sample every $interval s."
drivers=()
for program in console monitor; do
  QT_QPA_PLATFORM=offscreen KM40_PORTS_DIR=$work/$program \
    "$driver" "$program" "$seconds" "$interval" >"$work/$program.log" 2>"$work/$program.err" &
  pids+=($!)
  drivers+=($!)
done

status=0
for pid in "${drivers[@]}"; do
  wait "$pid" || status=1
done

for program in console monitor; do
  echo "--- $program"
  cat "$work/$program.log"
  grep -v 'XDG_RUNTIME_DIR' "$work/$program.err" >&2 || true
done
echo "--- summary"
tail -q -n 1 "$work/console.log" "$work/monitor.log"
if [ "$status" -eq 0 ]; then
  echo "soak: PASS"
else
  echo "soak: FAIL"
fi
exit "$status"
