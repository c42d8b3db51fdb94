#!/usr/bin/env bash
# The tests' wine prefix, the one WINEPREFIX names (a test's own, never the
# user's ~/.wine):
#   wine-prefix.sh prepare             make it, once
#   wine-prefix.sh ports COMn=DEVICE... its serial ports are exactly these
#   wine-prefix.sh end                 end its wine server and programs
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"
: "${WINEPREFIX:?set WINEPREFIX to a wine prefix of your own}"
export WINEPREFIX
case "${1:-}" in
  prepare) wine_prepare_prefix ;;
  ports) shift; wine_prepare_prefix; wine_link_ports "$@" ;;
  end) wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true ;;
  *) echo "usage: wine-prefix.sh prepare | ports COMn=DEVICE... | end" >&2; exit 2 ;;
esac
