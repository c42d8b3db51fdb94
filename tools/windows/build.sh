#!/usr/bin/env bash
# Builds the programs (and, with BUILD_TESTING, the tests that run under
# wine) for 64-bit Windows into ${WINDOWS_BUILD_DIR:-build-windows}, on the
# cached Qt for Windows (toolchain.sh builds it when it is missing).
#   tools/windows/build.sh [TARGET...]
# The last line printed is the build folder.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${WINDOWS_BUILD_DIR:-$ROOT/build-windows}
# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"

QT_PREFIX=$("$HERE/toolchain.sh" | tail -n 1)
install_missing "${WINDOWS_BUILD_PACKAGES[@]}"

if [ ! -f "$BUILD/CMakeCache.txt" ] || ! grep -q "^KM40_QT_PREFIX:INTERNAL=$QT_PREFIX\$" "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  "$QT_PREFIX/bin/qt-cmake" -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKM40_QT_PREFIX:INTERNAL="$QT_PREFIX" "${launcher[@]}" >"$BUILD.configure.log" 2>&1 \
    || { cat "$BUILD.configure.log"; exit 1; }
  rm -f "$BUILD.configure.log"
fi
# ctest runs the tests under wine, through this checkout's runner.
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake "$BUILD" -DKM40_WERROR=$werror -DCMAKE_CROSSCOMPILING_EMULATOR="$HERE/wine-run.sh" >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$BUILD" --parallel "${KM40_JOBS:-$(nproc)}" "${targets[@]}"
echo "$BUILD"
