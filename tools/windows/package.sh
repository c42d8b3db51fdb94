#!/usr/bin/env bash
# Makes the Windows packages from a Windows build (tools/windows/build.sh):
# the files a Windows machine needs, laid out as they are installed, then
#   km40-tools-VERSION-windows-x64-setup.exe   the NSIS installer
#   km40-tools-VERSION-windows-x64.zip          the same files, portable
# in BUILD/package. The last lines printed are their paths.
#   tools/windows/package.sh BUILD
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:?usage: package.sh BUILD}" && pwd)
# shellcheck source=tools/windows/common.sh
source "$HERE/common.sh"

QT=$(sed -n 's/^KM40_QT_PREFIX:INTERNAL=//p' "$BUILD/CMakeCache.txt")
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ -n "$QT" ] && [ -n "$VERSION" ] || { echo "$BUILD is no Windows build" >&2; exit 1; }
OUT=$BUILD/package
STAGE=$OUT/km40-tools-$VERSION-windows-x64
rm -rf "$OUT"
mkdir -p "$STAGE/platforms" "$STAGE/translations" "$STAGE/fonts" "$STAGE/docs/user"

for program in km40-rxpanel km40-monitor km40ctl; do
  cp "$BUILD/$program.exe" "$STAGE/"
done
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  cp "$QT/bin/$dll.dll" "$STAGE/"
done
cp "$QT/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
while read -r dll; do cp "$dll" "$STAGE/"; done < <(mingw_runtime_dlls)
cp "$QT/translations/qtbase_ru.qm" "$STAGE/translations/"
cp /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf \
   /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf "$STAGE/fonts/"
cp "$ROOT/packaging/windows/qt.conf" "$ROOT/packaging/windows/THIRD-PARTY.txt" "$STAGE/"
# The user guide with its pictures, where "О программе…" and the Start menu find it.
cp "$ROOT"/docs/user/*.md "$ROOT"/docs/user/*.png "$STAGE/docs/user/"
find "$STAGE" -name '*.exe' -o -name '*.dll' | xargs "$MINGW_TRIPLET-strip" --strip-unneeded

# The portable zip: one folder, started from where it is unpacked.
(cd "$OUT" && zip -q -r -X "km40-tools-$VERSION-windows-x64.zip" "$(basename "$STAGE")")

# The installer: the same files, and the list the uninstaller removes.
{
  (cd "$STAGE" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
  (cd "$STAGE" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|'
} >"$OUT/uninstall-files.nsh"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$VERSION" -DSTAGE="$STAGE" -DICON="$BUILD/rxpanel/icons/km40-rxpanel/km40-rxpanel.ico" \
  -DUNINSTALL_FILES="$OUT/uninstall-files.nsh" \
  -DOUTFILE="$OUT/km40-tools-$VERSION-windows-x64-setup.exe" \
  "$ROOT/packaging/windows/installer.nsi" >"$OUT/makensis.log" || { cat "$OUT/makensis.log"; exit 1; }

echo "Installer: $OUT/km40-tools-$VERSION-windows-x64-setup.exe"
echo "Portable zip: $OUT/km40-tools-$VERSION-windows-x64.zip"
