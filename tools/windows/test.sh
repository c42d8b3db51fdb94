#!/usr/bin/env bash
# The Windows tier (./dev.sh windows-test): builds (once) Qt for Windows,
# the programs, their tests and the packages, then runs under wine, each in a
# wine prefix of its own:
#   the Core-level tests built for Windows (ctest in the Windows build),
#   km40ctl.exe, the windows and the installer end to end against km40sim
#   (ctest -L wine in a Linux build of those tests, KM40_WINE_TESTS).
# Prints each stage's time; the last lines are the paths it made.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"
# The Linux side shares the Linux suite's tree (./dev.sh test), where CI has
# built km40sim and km40ctl already.
HOST=${BUILD_DIR:-$ROOT/build}
JOBS=$(nproc)

install_missing "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}"

started=$SECONDS
QT_PREFIX=$("$HERE/toolchain.sh" | tail -n 1)
toolchain_done=$SECONDS

BUILD=$("$HERE/build.sh" | tail -n 1)
"$HERE/package.sh" "$BUILD" >"$BUILD/package.log"
installer=$(sed -n 's/^Installer: //p' "$BUILD/package.log")
zip=$(sed -n 's/^Portable zip: //p' "$BUILD/package.log")
stage=${zip%.zip}
windows_done=$SECONDS

# The Linux side of the end-to-end tests: km40sim, km40ctl for the
# comparison, the test programs.
# (Built whole by ./dev.sh build, a no-op after ./dev.sh test.)
mkdir -p "$HOST"
log=$HOST/windows-tier-build.log
{
  BUILD_DIR=$HOST "$ROOT/dev.sh" build
  cmake "$HOST" -DKM40_WINE_TESTS=ON -DKM40_WINDOWS_PROGRAMS="$stage" -DKM40_WINDOWS_INSTALLER="$installer"
  cmake --build "$HOST" --parallel "$JOBS" --target tst_wine_km40ctl tst_wine_windows tst_wine_installer
} >"$log" 2>&1 || { tail -n 50 "$log"; exit 1; }
host_done=$SECONDS

# The Core-level tests, in one prefix made for them.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/km40-wine-tests.XXXXXX")
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
WINEPREFIX=$prefix wine_prepare_prefix
WINEPREFIX=$prefix ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS"
core_done=$SECONDS

screenshots=$HOST/screenshots
KM40_SCREENSHOT_DIR=$screenshots ctest --test-dir "$HOST" -L wine --output-on-failure -j"$JOBS"
wine_done=$SECONDS

echo "Windows tier: Qt for Windows $((toolchain_done - started)) s, programs and packages" \
     "$((windows_done - toolchain_done)) s, Linux side $((host_done - windows_done)) s," \
     "Core tests under wine $((core_done - host_done)) s, end to end under wine $((wine_done - core_done)) s"
echo "Installer: $installer"
echo "Portable zip: $zip"
echo "Screenshots: $screenshots"
