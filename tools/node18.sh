#!/usr/bin/env bash
# Debian 12's own node 18, whatever node this machine has: its .debs are
# fetched with apt-get download and unpacked into build/node18 (once), and
# node runs from there with the arguments given, so that the studio's tests
# run on the oldest node it supports beside the machine's own.
#
#   bash tools/node18.sh --version
#   bash tools/node18.sh --test test/unit/*.test.js
#
# Debian's node loads a few of its built-in modules from /usr/share/nodejs
# (acorn, cjs-module-lexer, undici): those three small packages are installed
# (tools/need.sh) rather than unpacked, since that path is fixed in the binary.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build/node18
root=$dir/root
node=$root/usr/bin/node
libs=$root/usr/lib/x86_64-linux-gnu

bash "$top/tools/need.sh" --for node18 apt-get:apt dpkg-deb:dpkg \
  /usr/share/nodejs/acorn/dist/acorn.js:node-acorn \
  /usr/share/nodejs/cjs-module-lexer/lexer.js:node-cjs-module-lexer \
  /usr/share/nodejs/undici/undici-fetch.js:node-undici || exit 1

# debian_version: the newest nodejs 18 that apt knows of
debian_version() { apt-cache madison nodejs 2>/dev/null | awk -F' *[|] *' '$2 ~ /^18\./ { print $2; exit }'; }

if ! [ -x "$node" ]; then
  version=$(debian_version)
  if [ -z "$version" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -qq </dev/null >/dev/null 2>&1
    version=$(debian_version)
  fi
  [ -n "$version" ] || {
    echo "node18: apt knows of no nodejs 18 (Debian 12's): run apt-get update, or use a Debian 12 machine" >&2
    exit 1
  }
  echo "node18: unpacking Debian's nodejs $version into ${dir#"$top"/}" >&2
  rm -rf "$dir"
  mkdir -p "$dir/debs" "$root"
  # The libraries libnode links, beside it: a machine whose node comes from
  # elsewhere may have none of them. libssl3 and zlib are in every Debian.
  (cd "$dir/debs" && apt-get download "nodejs=$version" "libnode108=$version" \
    libuv1 libc-ares2 libicu72 libbrotli1 libnghttp2-14 </dev/null >"$dir/download.log" 2>&1) || {
    tail -n 5 "$dir/download.log" >&2
    echo "node18: apt-get download failed (log in ${dir#"$top"/}/download.log)" >&2
    exit 1
  }
  for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$root" || exit 1; done
fi

export LD_LIBRARY_PATH=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
case "$("$node" --version 2>/dev/null)" in
  v18.*) ;;
  *) echo "node18: $node does not run as node 18 (remove ${dir#"$top"/} to unpack it again)" >&2; exit 1 ;;
esac
exec "$node" "$@"
