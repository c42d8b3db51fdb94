#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer,
# UndefinedBehaviorSanitizer, leak checks) in build-fuzz and runs each for a
# bounded time. Fails when any target finds a crash, a sanitizer report or a
# leak; the input that did it is left in build-fuzz/artifacts/<target>/.
#   tools/fuzz.sh [target...]       all targets when none is named
#   FUZZ_SECONDS=300 tools/fuzz.sh  run time per target (default 60)
# Each target starts from a copy of its seed corpus fuzz/corpus/<target>/ kept
# in build-fuzz/corpus/<target>/, so what a run finds is kept for the next run
# without touching the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc)}
ALL_TARGETS=(fuzz_frame_scanner fuzz_reply_settings fuzz_port_names fuzz_lock_file fuzz_replay_reader
             fuzz_recording_index fuzz_test_plan)

# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"

# librsvg2-bin: the configure step renders the programs' icons.
install_missing cmake make qt6-base-dev librsvg2-bin clang
# The fuzzer and sanitizer runtimes come with the compiler-rt of clang's own version.
clang_major=$(clang++ -dumpversion | cut -d. -f1)
install_missing "libclang-rt-${clang_major}-dev"

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${ALL_TARGETS[@]}")

cmake -S "$ROOT" -B "$BUILD_DIR" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DKM40_FUZZ=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# fuzz_port_names makes an empty ports directory here, fuzz_lock_file a lock
# directory; a crashed run leaves them behind.
export TMPDIR=$BUILD_DIR/tmp
mkdir -p "$TMPDIR"

failed=0
results=()
for target in "${targets[@]}"; do
  corpus=$BUILD_DIR/corpus/$target
  artifacts=$BUILD_DIR/artifacts/$target
  log=$BUILD_DIR/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  cp -n "$ROOT/fuzz/corpus/$target/"* "$corpus/"
  echo "== $target: ${FUZZ_SECONDS}s (log: $log)"
  if "$BUILD_DIR/fuzz/$target" "$corpus" \
      -max_total_time="$FUZZ_SECONDS" -detect_leaks=1 -timeout=25 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    results+=("PASS  $target  (${runs:-?} runs in ${FUZZ_SECONDS}s)")
  else
    failed=1
    tail -n 40 "$log" >&2
    results+=("FAIL  $target  (see $log; reproducer in $artifacts/)")
  fi
done

echo
printf '%s\n' "${results[@]}"
exit $failed
