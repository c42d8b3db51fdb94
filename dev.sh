#!/usr/bin/env bash
# Developer entry point.
#   ./dev.sh test            install what is missing, build, run every test
#   ./dev.sh demo [monitor]  build the programs, start the simulated receiver and one on it
#   ./dev.sh build           install what is missing and build
#   ./dev.sh package         build the four programs and the Debian package km40-tools (.deb)
#   ./dev.sh windows         build the three programs for Windows, the installer and the portable zip
#   ./dev.sh windows-test    the Windows tier: the Windows build's tests and packages under wine
#   ./dev.sh fuzz            build and run the fuzz targets (FUZZ_SECONDS each, default 60)
#   ./dev.sh sanitize        the whole test suite under AddressSanitizer and UBSan
#   ./dev.sh clang-check     build, then check that clang compiles every unit of the build too
#   ./dev.sh bench           build and run the benchmarks
#   ./dev.sh soak [minutes]  both programs under "Автозапуск" for a while, watching for leaks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"

BUILD_PACKAGES=(cmake g++ make qt6-base-dev qt6-translations-l10n librsvg2-bin fonts-liberation2 dpkg-dev
                desktop-file-utils file "${TEST_ONLY_PACKAGES[@]}")
# What the tests need beyond the build. The desktop tier: a virtual X server,
# a window manager and the X tools that find, move, click, close and read
# windows; the package test: lintian.
TEST_PACKAGES=(xvfb xauth openbox x11-utils xdotool lintian)

# build [TARGET...]: everything, or only the targets named.
build() {
  install_missing "${BUILD_PACKAGES[@]}"
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    local launcher=()
    # A compiler cache, where the machine has one, makes rebuilds in other
    # checkouts of the same tree cheap.
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
  fi
  # In CI (CI=true) every warning is an error; a developer's build only warns.
  if [ "${CI:-}" = true ]; then
    cmake "$BUILD_DIR" -DKM40_WERROR=ON >/dev/null
  fi
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}

run_tests() {
  install_missing "${TEST_PACKAGES[@]}"
  build
  # The Windows tier's end-to-end tests (label wine) may share this tree
  # (./dev.sh windows-test); they are not the Linux suite.
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" -LE wine "$@"
}

run_demo() {
  local program=${1:-rxpanel}
  case "$program" in
    rxpanel|console) program=rxpanel ;;
    monitor) ;;
    *) echo "usage: ./dev.sh demo [monitor]" >&2; exit 2 ;;
  esac
  # The display first: without one there is nothing to build for.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "No display found: the demo opens a window." >&2
    echo "Run it under a virtual display:  xvfb-run -a ./dev.sh demo $*" >&2
    echo "(apt-get install xvfb xauth)" >&2
    exit 1
  fi
  # The three programs only, not the tests and benchmarks.
  build rxpanel monitor km40sim
  "$ROOT/tools/demo.sh" "$BUILD_DIR" "$program"
}

run_package() {
  # The programs and what the package holds beside them, not the tests:
  # installing builds nothing itself (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
  build rxpanel monitor km40sim km40ctl manpages packagedocs
  local out=$BUILD_DIR/package
  (cd "$BUILD_DIR" && cpack -G DEB -B "$out")
  local deb
  deb=$(ls -t "$out"/*.deb | head -n 1)
  echo "Package: $deb"
  echo "Install it with:  sudo apt-get install $deb"
}

run_windows() {
  local build
  build=$("$ROOT/tools/windows/build.sh" rxpanel monitor km40ctl | tail -n 1)
  "$ROOT/tools/windows/package.sh" "$build"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  test) run_tests "$@" ;;
  demo) run_demo "$@" ;;
  build) build ;;
  package) run_package ;;
  fuzz) exec "$ROOT/tools/fuzz.sh" "$@" ;;
  sanitize) exec "$ROOT/tools/sanitize.sh" "$@" ;;
  clang-check) build && exec "$ROOT/tools/clang-check.sh" "$BUILD_DIR" ;;
  bench) exec "$ROOT/tools/bench.sh" "$@" ;;
  soak) exec "$ROOT/tools/soak.sh" "$@" ;;
  windows) run_windows ;;
  windows-test) exec "$ROOT/tools/windows/test.sh" "$@" ;;
  *)
    echo "usage: ./dev.sh test | demo [monitor] | build | package | fuzz | sanitize | clang-check | bench" \
         "| soak [minutes] | windows | windows-test" >&2
    exit 2 ;;
esac
