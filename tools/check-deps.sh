#!/usr/bin/env bash
# Checks (and, as root with apt-get, installs) what a make target needs.
#   tools/check-deps.sh engine   the engine alone: CMake, make, a C++ compiler
#   tools/check-deps.sh test     the engine and GoogleTest (the default)
#   tools/check-deps.sh dist     the engine and the release packaging tools
#   tools/check-deps.sh windows  the Windows cross compiler; windows-wine: and wine to run it
set -u
mode=${1:-test}
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
command -v g++ >/dev/null 2>&1 || command -v clang++ >/dev/null 2>&1 || missing+=(g++)
case "$mode" in
  engine) ;;
  test)
    if ! [ -f /usr/include/gtest/gtest.h ] && ! ls /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest >/dev/null 2>&1; then
      missing+=(libgtest-dev)
    fi
    ;;
  dist)
    command -v zip >/dev/null 2>&1 || missing+=(zip)
    command -v dpkg-deb >/dev/null 2>&1 || missing+=(dpkg)
    command -v lintian >/dev/null 2>&1 || missing+=(lintian)
    command -v strip >/dev/null 2>&1 || missing+=(binutils)
    ;;
  windows | windows-wine)
    command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
    if [ "$mode" = windows-wine ]; then
      command -v wine >/dev/null 2>&1 || missing+=(wine)
      [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing+=(wine64)
    fi
    ;;
  *) echo "usage: $0 engine|test|dist|windows|windows-wine" >&2; exit 2 ;;
esac
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing tools: ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null && exit 0
  echo "Could not install: ${missing[*]}" >&2
  exit 1
fi
echo "Velmor needs these packages here: ${missing[*]}" >&2
echo "Install them (for example: sudo apt-get install ${missing[*]}) and run the command again." >&2
exit 1
