#!/bin/sh
# build/windows/velmor.exe under wine, for whatever starts an engine by its
# path: the match runner, the test programs, perft.sh. Wine runs in a prefix
# of its own (700 MB, made once), one per user and outside the tree, so that
# make clean and fresh clones reuse it and nobody's ~/.wine is touched:
# ${XDG_CACHE_HOME:-~/.cache}/velmor/wine-prefix, or VELMOR_WINEPREFIX.
#
#   tools/windows/wine-velmor.sh [EXE]      the engine (or EXE: how the test
#                                           programs start it as their wrapper)
#   tools/windows/wine-velmor.sh --prepare  create the prefix once, start its server
root=$(cd "$(dirname "$0")/../.." && pwd)
WINEPREFIX=${VELMOR_WINEPREFIX:-${XDG_CACHE_HOME:-${HOME:?set HOME or VELMOR_WINEPREFIX}/.cache}/velmor/wine-prefix}
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
if [ "${1-}" = --prepare ]; then
  mkdir -p "$WINEPREFIX" || exit 1
  # A client that starts while a server shuts down fails ("recvmsg: Connection
  # reset by peer"), and the default server ends 3 s after its last client:
  # keep one up until a minute after the last engine. Fails harmlessly when
  # one is running already.
  wineserver -p60 </dev/null >/dev/null 2>&1
  # clones of the tree may prepare the one prefix at the same time
  exec 9>"$WINEPREFIX/.velmor-lock"
  flock 9
  if ! [ -f "$WINEPREFIX/.velmor-ready" ]; then
    echo "windows: creating the wine prefix $WINEPREFIX (once; VELMOR_WINEPREFIX puts it elsewhere)"
    wineboot -i </dev/null >/dev/null 2>&1 || { echo "windows: wineboot failed in $WINEPREFIX" >&2; exit 1; }
    touch "$WINEPREFIX/.velmor-ready"
  fi
  exit 0
fi
exe=$root/build/windows/velmor.exe
case "${1-}" in *.exe) exe=$1 && shift ;; esac
exec wine "$exe" "$@"
