#!/bin/sh
# build/windows/velmor.exe under wine, for tools that start an engine by its
# path (the match runner). Wine runs in a prefix of our own under build/, so
# that its server is ours to keep up and nobody else's ~/.wine is touched.
#
#   tools/windows/wine-velmor.sh            the engine
#   tools/windows/wine-velmor.sh --prepare  create the prefix once, start its server
root=$(cd "$(dirname "$0")/../.." && pwd)
WINEPREFIX=${VELMOR_WINEPREFIX:-$root/build/wine-prefix}
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
if [ "${1-}" = --prepare ]; then
  mkdir -p "$WINEPREFIX" || exit 1
  # A client that starts while a server shuts down fails ("recvmsg: Connection
  # reset by peer"), and the default server ends 3 s after its last client:
  # keep one up until a minute after the last engine. Fails harmlessly when
  # one is running already.
  wineserver -p60 </dev/null >/dev/null 2>&1
  if ! [ -f "$WINEPREFIX/.velmor-ready" ]; then
    echo "windows: creating the wine prefix $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 || { echo "windows: wineboot failed in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.velmor-ready"
  fi
  exit 0
fi
exec wine "$root/build/windows/velmor.exe" "$@"
