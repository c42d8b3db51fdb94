# Sourced by the Windows build's scripts (tools/windows/).

# The cross compilers, the Linux Qt whose host tools and source version the
# Windows Qt uses, and what makes the packages.
WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix cmake ninja-build ccache dpkg-dev qt6-base-dev icoutils
                        qt6-base-dev-tools qt6-translations-l10n fonts-liberation2 librsvg2-bin
                        nsis zip)
# What the Windows tier runs on: wine, and the desktop the Linux tier uses.
WINDOWS_TEST_PACKAGES=(wine wine64 xvfb xauth openbox x11-utils xdotool imagemagick)

MINGW_TRIPLET=x86_64-w64-mingw32

# The machine's Debian package sources as source-package entries, for an apt
# source list of our own: deb822 files keep their form with "Types: deb-src",
# one-line lists get deb-src lines.
debian_source_list() {
  local out=$1 f
  mkdir -p "$out"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$out/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -nE 's/^deb([[:space:]])/deb-src\1/p' "$f" >"$out/$(basename "$f" .list)-src.list"
  done
}

# The MinGW runtime DLLs every program needs beside it, as the MinGW packages
# list them: the C++ and GCC runtimes of the posix thread model, winpthreads.
mingw_runtime_dlls() {
  local name path
  for name in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$(dpkg -L gcc-mingw-w64-x86-64-posix-runtime g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
             2>/dev/null | grep -F "/$name" | grep -v -e '-win32/' | while read -r p; do
             [ "${p##*/}" = "$name" ] && echo "$p"; done | head -n 1)
    [ -n "$path" ] || { echo "MinGW runtime $name not found" >&2; return 1; }
    echo "$path"
  done
}

# A wine prefix made once per WINEPREFIX, quietly: no Mono or Gecko
# installer asked for, no messages, no desktop integration (menu entries,
# file associations) written into the user's Linux desktop.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
#
# Wine passes no QT_* variable of the Linux environment to a Windows program,
# so the prefix's own environment holds what the programs need: without a
# console window Qt sends QtTest's and qDebug's lines to the debugger, not to
# stdout and stderr, unless QT_FORCE_STDERR_LOGGING is set.
wine_prepare_prefix() {
  [ -f "$WINEPREFIX/.km40-prepared" ] && return 0
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
  wineserver --wait
  touch "$WINEPREFIX/.km40-prepared"
}

# wine_link_ports COMn=DEVICE...: the prefix's serial ports are exactly
# these (each a pseudo-terminal, usually), through wine's own port table
# (HKLM\Software\Wine\Ports), from which wine links dosdevices/comN when it
# starts. COM1 to COM99 not named are left empty, so that no port of the
# Linux machine (/dev/ttyS0, which wine would map by itself) is ever opened
# by a test; wine is restarted to take the table.
wine_link_ports() {
  local reg=$WINEPREFIX/km40-ports.reg n device
  declare -A wanted=()
  for pair in "$@"; do wanted[${pair%%=*}]=${pair#*=}; done
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
    for n in $(seq 1 99); do
      device=${wanted[COM$n]:-}
      printf '"COM%d"="%s"\n' "$n" "$device"
    done
  } >"$reg"
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
