#!/usr/bin/env bash
# Builds, once, Qt for 64-bit Windows from Debian's own source of the Qt that
# the Linux build uses, with Debian's MinGW-w64, and caches it outside the
# checkout so that every clone and CI run on this machine reuse it:
#   ${KM40_WINDOWS_CACHE:-~/.cache/km40-windows}/qt-<version>-<key>/
# The key is a hash of this script and the CMake toolchain file, so changing
# how Qt is built builds it anew. The last line printed is the Qt prefix.
#
# KM40_QT_JOBS sets the build's parallel jobs (default: every core).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/install-missing.sh
source "$HERE/../install-missing.sh"
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"

install_missing "${WINDOWS_BUILD_PACKAGES[@]}"

QT_VERSION=$(dpkg-query -W -f '${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
QT_UPSTREAM=${QT_VERSION%%+*}
KEY=$(cat "$0" "$HERE/mingw-toolchain.cmake" | sha256sum | cut -c1-12)
CACHE=${KM40_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/km40-windows}
PREFIX=$CACHE/qt-$QT_UPSTREAM-$KEY
JOBS=${KM40_QT_JOBS:-$(nproc)}

mkdir -p "$CACHE"
# One build at a time per cache: a second caller waits, then finds it done.
exec 9>"$CACHE/.lock"
flock 9

if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

WORK=$(mktemp -d "$CACHE/build-$KEY.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
started=$SECONDS

# Debian's source of the installed Qt, through a source list of our own made
# from the machine's Debian list: the system's apt setup is left as it is.
echo "Fetching the source of qt6-base $QT_VERSION"
mkdir -p "$WORK/apt/lists/partial"
debian_source_list "$WORK/apt/sources"
apt_src=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$WORK/apt/sources"
         -o "Dir::State::Lists=$WORK/apt/lists" -o "APT::Sandbox::User=root")
apt-get "${apt_src[@]}" update >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; exit 1; }
(cd "$WORK" && apt-get "${apt_src[@]}" source "qt6-base=$QT_VERSION" >>"$WORK/apt.log" 2>&1) \
  || { cat "$WORK/apt.log"; exit 1; }
SRC=$(find "$WORK" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)

rm -rf "$PREFIX"
# The toolchain file lives beside the installed Qt, which refers to it for as
# long as the cache lives, whatever happens to the checkout that built it.
mkdir -p "$PREFIX"
cp "$HERE/mingw-toolchain.cmake" "$PREFIX/mingw-toolchain.cmake"

# What the programs use: Core, Gui (with the PDF writer), Widgets, Test and
# the Windows styles. No network, SQL, printing, XML, D-Bus, OpenGL or
# concurrent module. Debian's source leaves out the tablet headers.
echo "Configuring Qt $QT_UPSTREAM for Windows in $WORK/build"
mkdir -p "$WORK/build"
(cd "$WORK/build" && "$SRC/configure" \
   -prefix "$PREFIX" \
   -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
   -qt-host-path /usr -release -nomake examples -nomake tests \
   -no-opengl -no-dbus -no-feature-tabletevent \
   -no-feature-network -no-feature-sql -no-feature-printsupport \
   -no-feature-xml -no-feature-concurrent \
   -- -G Ninja \
   -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-toolchain.cmake" \
   -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$WORK/configure.log" 2>&1 \
  || { tail -n 60 "$WORK/configure.log"; exit 1; }
configured=$SECONDS

echo "Building Qt with $JOBS jobs"
cmake --build "$WORK/build" --parallel "$JOBS" >"$WORK/build.log" 2>&1 \
  || { tail -n 60 "$WORK/build.log"; exit 1; }
cmake --install "$WORK/build" >"$WORK/install.log" 2>&1 || { tail -n 30 "$WORK/install.log"; exit 1; }

# Qt's Russian texts are the same files on every platform.
mkdir -p "$PREFIX/translations"
cp /usr/share/qt6/translations/qtbase_ru.qm "$PREFIX/translations/"

touch "$PREFIX/.complete"
echo "Qt for Windows built in $((SECONDS - started)) s (configure $((configured - started)) s, $JOBS jobs)"
echo "$PREFIX"
