#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them all, one figure a line:
#   tools/bench.sh [BUILD_DIR]     (default ./build-release)
#   BENCH_SECONDS=10               length of each "Автозапуск" run
# The soak is separate: tools/soak.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=$(realpath -m "${1:-$root/build-release}")
seconds=${BENCH_SECONDS:-10}

# The benchmarks are built only with KM40_BENCH (off in a developer's tree).
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKM40_BENCH=ON
else
  cmake "$build_dir" -DKM40_BENCH=ON >/dev/null
fi
jobs=$(nproc)
[ "$jobs" -gt 2 ] || jobs=2
cmake --build "$build_dir" -j"$jobs" \
  --target km40sim km40ctl rxpanel monitor spectrum_bench capture_bench startup_bench min_window soak_driver \
    recording_bench station_bench

export QT_QPA_PLATFORM=offscreen
echo "# $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "# spectrum_bench"
"$build_dir/bench/spectrum_bench"
echo "# capture_bench --seconds $seconds"
"$build_dir/bench/capture_bench" --seconds "$seconds" 2> >(grep -v XDG_RUNTIME_DIR >&2)
echo "# startup_bench"
"$build_dir/bench/startup_bench" 2> >(grep -v XDG_RUNTIME_DIR >&2)
echo "# recording_bench"
"$build_dir/bench/recording_bench" 2> >(grep -v XDG_RUNTIME_DIR >&2)
echo "# station_bench"
"$build_dir/bench/station_bench" 2> >(grep -v XDG_RUNTIME_DIR >&2)
