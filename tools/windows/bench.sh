#!/usr/bin/env bash
# The Windows programs' "Автозапуск" at the line's rate under wine, beside the
# same measurement on Linux in the same run, against one simulated receiver
# (km40sim --analyzer at 11 520 bytes a second): captures per second of the
# console and the monitor, each beside the sustained ideal.
#   tools/windows/bench.sh          BENCH_SECONDS=10 per run
# Wine emulates the serial calls, so its figure is a floor, not Windows' own.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"
seconds=${BENCH_SECONDS:-10}
linux_build=${LINUX_BENCH_BUILD_DIR:-$ROOT/build-release}

if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DKM40_BENCH=ON >/dev/null
else
  cmake "$linux_build" -DKM40_BENCH=ON >/dev/null
fi
cmake --build "$linux_build" -j"$(nproc)" --target km40sim autostart_bench >/dev/null
windows_build=$("$HERE/build.sh" | tail -n 1)
cmake "$windows_build" -DKM40_BENCH=ON >/dev/null
cmake --build "$windows_build" --target autostart_bench >"$windows_build/bench.log" || { cat "$windows_build/bench.log"; exit 1; }
qt=$(sed -n 's/^KM40_QT_PREFIX:INTERNAL=//p' "$windows_build/CMakeCache.txt")

work=$(mktemp -d "${TMPDIR:-/tmp}/km40-wine-bench.XXXXXX")
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/ports"
"$linux_build/sim/km40sim" --analyzer --rate 11520 --ports-dir "$work/ports" >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -L "$work/ports/com1" ] && break; sleep 0.1; done
export WINEPREFIX=$work/prefix
wine_prepare_prefix
wine_link_ports COM1="$(readlink "$work/ports/com1")"

echo "# $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, wine $(wine --version 2>/dev/null), $seconds s a run"
echo "# Linux"
KM40_PORTS_DIR=$work/ports QT_QPA_PLATFORM=offscreen "$linux_build/bench/autostart_bench" --seconds "$seconds" \
  2> >(grep -v XDG_RUNTIME_DIR >&2) | sed 's/^/linux_/'
echo "# Windows under wine"
KM40_QT_PREFIX=$qt "$HERE/wine-run.sh" "$windows_build/autostart_bench.exe" --offscreen --seconds "$seconds" \
  | tr -d '\r' | sed 's/^/wine_/'
