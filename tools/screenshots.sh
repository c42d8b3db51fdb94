#!/usr/bin/env bash
# Regenerates the user guide's screenshots (docs/user/rxpanel.png, docs/user/monitor.png)
# from the real windows at work on the simulated receiver.
#   tools/screenshots.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
# The tool is built only with KM40_SCREENSHOTS (off in a developer's tree).
cmake -S . -B "$BUILD_DIR" -DKM40_SCREENSHOTS=ON >/dev/null
cmake --build "$BUILD_DIR" --target km40screenshots -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/screenshots/km40screenshots" docs/user
