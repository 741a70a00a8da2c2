#!/usr/bin/env bash
# Checks (and, as root with apt-get, installs) the Windows cross compiler;
# with "wine", also wine to run what it builds.
#   tools/windows/deps.sh [wine]
set -u
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
if [ "${1-}" = wine ]; then
  command -v wine >/dev/null 2>&1 || missing+=(wine)
  [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing+=(wine64)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "windows: installing ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null && exit 0
  echo "windows: could not install ${missing[*]}" >&2
  exit 1
fi
echo "windows: these packages are needed: ${missing[*]}" >&2
echo "windows: install them (for example: sudo apt-get install ${missing[*]}) and run the command again." >&2
exit 1
