#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on) in build-asan. Any sanitizer report fails the test that
# raised it, and any failed test fails this script.
#   tools/sanitize.sh [extra ctest arguments]
# BUILD_DIR overrides the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-asan}
JOBS=${JOBS:-$(nproc)}

PACKAGES=(cmake g++ make qt6-base-dev qt6-translations-l10n librsvg2-bin fonts-liberation2)

# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"

install_missing "${PACKAGES[@]}" "${TEST_ONLY_PACKAGES[@]}"

cmake -S "$ROOT" -B "$BUILD_DIR" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ \
  -DKM40_SANITIZE=ON
cmake --build "$BUILD_DIR" -j"$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
# No leak suppressions: the offscreen suite leaks nothing, in Qt's and the
# system's libraries included, so every leak report fails its test.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Left out here, kept in the normal run:
#   package_contents  builds and inspects the .deb; it runs no code of ours
#                     under test, and the package would carry sanitized binaries.
#   desktop           runs the programs as separate processes on Xvfb, where the
#                     leak reports of the X and font libraries would decide their
#                     exit codes and the instrumented start-up its pixel timing,
#                     and the X keyboard library trips the strict string checks;
#                     the windows' code is covered here by the offscreen tests.
EXCLUDE_LABELS='^(package|desktop)$'

ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$JOBS" -LE "$EXCLUDE_LABELS" "$@"
