#!/usr/bin/env bash
# The one place that installs what a make target needs: each argument is
# CHECK:PACKAGE, where CHECK is a command, an absolute path (a glob is fine) or
# several of them joined by commas, any one of which will do. The packages
# of the checks that fail are installed with apt-get where we are root, else
# named with the command that installs them. Silent when nothing is missing.
#
#   tools/need.sh [--for WHO] CHECK:PACKAGE...
#   tools/need.sh --for match /usr/games/stockfish:stockfish node:nodejs npm:npm
#   tools/need.sh g++,clang++:g++ '/usr/include/gtest/gtest.h,/usr/lib/*/cmake/GTest:libgtest-dev'
set -u
who=velmor
if [ "${1-}" = --for ]; then
  who=$2
  shift 2
fi

# found CHECK: one of its comma-separated alternatives is there
found() {
  local alternatives alt
  IFS=, read -r -a alternatives <<<"$1"
  for alt in "${alternatives[@]}"; do
    case "$alt" in
      /*) compgen -G "$alt" >/dev/null && return 0 ;;
      *) command -v "$alt" >/dev/null 2>&1 && return 0 ;;
    esac
  done
  return 1
}

missing() {
  local pair
  for pair in "$@"; do found "${pair%%:*}" || echo "${pair#*:}"; done | sort -u | paste -sd ' '
}

for pair in "$@"; do
  case "$pair" in *:?*) ;; *) echo "usage: $0 [--for WHO] CHECK:PACKAGE..." >&2; exit 2 ;; esac
done
packages=$(missing "$@")
[ -z "$packages" ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "$who: installing $packages"
  export DEBIAN_FRONTEND=noninteractive
  # No recommended packages: the chess engines we play against recommend
  # GUIs that bring other engines along (xboard brings fairymax).
  # shellcheck disable=SC2086
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends $packages; } </dev/null >/dev/null || {
    echo "$who: could not install $packages" >&2
    exit 1
  }
  still=$(missing "$@")
  [ -z "$still" ] && exit 0
  echo "$who: still missing after the install: $still" >&2
  exit 1
fi
echo "$who: these packages are needed here: $packages" >&2
echo "$who: install them (for example: sudo apt-get install --no-install-recommends $packages) and run the command again" >&2
exit 1
