#!/usr/bin/env bash
# Builds the Debian package from an already built tree into a temporary
# directory and checks what a technician gets from it: the four programs
# under /usr/bin, a valid desktop entry and an icon for each window program,
# a manual page for each program, the user guide whole (every file of
# docs/user, every picture and page it links to), the copyright file and
# changelog, the computed dependencies, and lintian's verdict: no error and
# no warning.
#   check_package.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
guide_dir=/usr/share/doc/km40-tools/user
programs=(km40-rxpanel km40-monitor km40sim km40ctl)
window_programs=(km40-rxpanel km40-monitor)

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate file gzip lintian; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Missing tools: ${missing[*]} (Debian packages dpkg-dev, desktop-file-utils, file, lintian; ./dev.sh test installs them)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/km40-package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  cat "$work/cpack.log" >&2
  echo "FAIL: expected one .deb, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "Package: $(basename "$deb")"

# Listing lines: mode owner size date time path; keep "mode path".
listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $6 }')
echo "$listing"

mode_of() {
  awk -v path="$1" '$2 == path { print $1 }' <<<"$listing"
}
expect_file() {
  local mode
  mode=$(mode_of "$1")
  [ -n "$mode" ] || { fail "$1 is not in the package"; return; }
  [ "${mode:0:1}" = "-" ] || fail "$1 is not a regular file ($mode)"
}

for program in "${programs[@]}"; do
  expect_file "./usr/bin/$program"
  mode=$(mode_of "./usr/bin/$program")
  [ -z "$mode" ] || [ "${mode:3:1}" = "x" ] || fail "./usr/bin/$program is not executable ($mode)"
  expect_file "./usr/share/man/man1/$program.1.gz"
done
expect_file "./usr/share/bash-completion/completions/km40ctl"
for program in "${window_programs[@]}"; do
  expect_file "./usr/share/applications/$program.desktop"
  expect_file "./usr/share/icons/hicolor/scalable/apps/$program.svg"
  for size in 16 32 48 256; do
    expect_file "./usr/share/icons/hicolor/${size}x$size/apps/$program.png"
  done
done
expect_file "./usr/share/doc/km40-tools/copyright"
expect_file "./usr/share/doc/km40-tools/changelog.gz"
for file in "$source_dir"/docs/user/*.md "$source_dir"/docs/user/*.png; do
  expect_file ".$guide_dir/$(basename "$file")"
done
outside=$(awk '$2 != "./" && $2 != "./usr/" && $2 !~ /^\.\/usr\/(bin|share)\// { print $2 }' <<<"$listing")
[ -z "$outside" ] || fail "files outside /usr/bin and /usr/share: $outside"

root=$work/root
dpkg-deb -x "$deb" "$root"

# Every entry valid, starting a program of the package, with an icon of the
# package and a Russian name.
shopt -s nullglob
entries=("$root"/usr/share/applications/*.desktop)
shopt -u nullglob
for entry in "${entries[@]}"; do
  name=$(basename "$entry")
  if ! desktop-file-validate "$entry"; then
    fail "desktop-file-validate rejects $name"
  fi
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -n "$exec_program" ] && [ -x "$root/usr/bin/$exec_program" ] ||
    fail "$name starts '$exec_program', which the package does not hold in /usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$icon" ] && [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "$name names icon '$icon', which the package does not hold"
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ "$wm_class" = "$exec_program" ] && [ "$name" = "$exec_program.desktop" ] ||
    fail "$name: the entry's name, its command and StartupWMClass '$wm_class' differ"
  grep -q '^Name\[ru\]=.' "$entry" || fail "$name has no Russian name"
  grep -q '^Comment\[ru\]=.' "$entry" || fail "$name has no Russian comment"
done

for page in "$root"/usr/share/man/man1/*.gz; do
  name=$(basename "$page")
  if ! gzip -t "$page"; then
    fail "$name is not a valid gzip file"
    continue
  fi
  zcat "$page" | grep -q '^\.TH ' || fail "$name has no .TH title line"
  ! zcat "$page" | grep -q '@[A-Z_]*@' || fail "$name holds an unreplaced @VARIABLE@"
done

# The guide as a reader opens it: each link to a page or a picture of its
# own (not a web address, not an anchor of the same page) leads to a file of
# the package, and each picture is one.
for page in "$root$guide_dir"/*.md; do
  name=$(basename "$page")
  while read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    [ -f "$(dirname "$page")/$target" ] || fail "$name links to $target, which the package does not hold"
  done < <(grep -oE '\]\([^)]+\)' "$page" | sed 's/^](//; s/)$//' | grep -vE '^(https?:|mailto:|#)')
done
for picture in "$root$guide_dir"/*.png; do
  LC_ALL=C file "$picture" | grep -q 'PNG image' || fail "$(basename "$picture") is not a PNG image"
done
zcat "$root/usr/share/doc/km40-tools/changelog.gz" | grep -q 'km40ctl' || fail "the changelog does not name km40ctl"

for icon in "$root"/usr/share/icons/hicolor/scalable/apps/*.svg; do
  grep -q '<svg' "$icon" || fail "$(basename "$icon") is not an SVG image"
done

for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  [ -f "$binary" ] || continue
  LC_ALL=C file "$binary" | grep -q 'ELF' || fail "/usr/bin/$program is not an ELF program"
done

# Depends: the fonts, the display plugins and Qt's Russian texts as declared,
# the Qt 6 libraries as computed from the programs by dpkg-shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
dependency_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Newer Debian releases name the Qt libraries with a t64 suffix.
for needed in 'fonts-liberation2' 'qt6-qpa-plugins' 'qt6-translations-l10n' 'libqt6core6(t64)?' 'libqt6widgets6(t64)?' 'libc6'; do
  grep -qxE "$needed" <<<"$dependency_names" || fail "Depends lacks $needed"
done
[ "$(dpkg-deb -f "$deb" Package)" = km40-tools ] || fail "the package is not named km40-tools"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "the package's architecture is not $(dpkg --print-architecture)"

# lintian: errors (E:) and warnings (W:) fail; information (I:) and pedantic
# notes do not. The package carries no overrides.
lintian_report=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_report" ] || echo "$lintian_report"
if grep -qE '^[EW]: ' <<<"$lintian_report"; then
  fail "lintian reports errors or warnings"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "Package checks passed."
