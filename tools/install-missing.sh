# Sourced by the project's scripts: install_missing PACKAGE... installs, with
# apt-get, only the Debian packages that are not installed yet.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Needed only to build the tests, never by the programs: the interplay test
# runs a small program on Qt's own serial port class.
TEST_ONLY_PACKAGES=(qt6-serialport-dev)
