#!/usr/bin/env bash
# Runs a Windows program of the build under wine, in the wine prefix that
# WINEPREFIX names (a test's own: never the user's ~/.wine), with the Qt and
# MinGW runtime DLLs found where the build left them (Qt finds its plugins
# beside its DLLs).
#   WINEPREFIX=/tmp/x [KM40_QT_PREFIX=...] tools/windows/wine-run.sh PROGRAM.exe [ARGUMENT...]
# ctest runs every Windows test through it (CMAKE_CROSSCOMPILING_EMULATOR).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"
: "${WINEPREFIX:?set WINEPREFIX to a wine prefix of your own}"
export WINEPREFIX
wine_prepare_prefix
# A program of the build finds its DLLs in the Qt for Windows that
# KM40_QT_PREFIX names; one of the packages (KM40_QT_PREFIX unset) has them
# beside it, and must not find them elsewhere.
if [ -n "${KM40_QT_PREFIX:-}" ]; then
  dll_dirs=("$KM40_QT_PREFIX/bin")
  while read -r dll; do dll_dirs+=("$(dirname "$dll")"); done < <(mingw_runtime_dlls)
  WINEPATH=$(for d in "${dll_dirs[@]}"; do printf '%s;' "$(winepath -w "$d" 2>/dev/null)"; done)
  export WINEPATH
else
  unset WINEPATH
fi
exec wine "$@"
