#!/usr/bin/env bash
# Checks that clang compiles the whole tree as g++ does: every unit of a
# configured build (programs, libraries, tests, moc's output), with that
# build's flags, by clang++ -fsyntax-only: without code generation, about
# half the processor time of the build it checks. CI runs it so that clang
# keeps building the project (the fuzz build compiles only what the fuzzers
# link).
#   tools/clang-check.sh [BUILD_DIR]   default build/, built by ./dev.sh build
# The build must be built: moc and uic write headers that the units include.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${1:-${BUILD_DIR:-$ROOT/build}}
JOBS=${JOBS:-$(nproc)}

# shellcheck source=tools/install-missing.sh
source "$ROOT/tools/install-missing.sh"
install_missing clang cmake

commands=$BUILD_DIR/compile_commands.json
if [ ! -f "$commands" ]; then
  echo "No $commands: configure and build $BUILD_DIR first (./dev.sh build)." >&2
  exit 2
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
cmake -DCOMMANDS="$commands" -DCOMPILER=clang++ -DOUT="$list" -P "$ROOT/tools/SyntaxCheckCommands.cmake"
echo "clang $(clang++ -dumpversion): $(wc -l <"$list") units of $BUILD_DIR"
# Each command runs in its unit's build folder; any error (or warning, in a
# build with KM40_WERROR) fails the check.
if ! xargs -d '\n' -P"$JOBS" -n 1 sh -c 'eval "$1"' sh <"$list"; then
  echo "clang does not compile the tree (above)." >&2
  exit 1
fi
echo "clang compiles every unit."
