#!/usr/bin/env bash
# Checks (and, as root with apt-get, installs) what building and testing need.
set -u
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
command -v g++ >/dev/null 2>&1 || command -v clang++ >/dev/null 2>&1 || missing+=(g++)
if ! [ -f /usr/include/gtest/gtest.h ] && ! ls /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest >/dev/null 2>&1; then
  missing+=(libgtest-dev)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing build tools: ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null && exit 0
  echo "Could not install: ${missing[*]}" >&2
  exit 1
fi
echo "Velmor needs these packages to build and test: ${missing[*]}" >&2
echo "Install them (for example: sudo apt-get install ${missing[*]}) and run the command again." >&2
exit 1
