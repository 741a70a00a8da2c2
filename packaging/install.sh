#!/usr/bin/env bash
# make install / make uninstall: the engine and its man page under
# $DESTDIR$BINDIR and $DESTDIR$MANDIR/man6.
#
#   packaging/install.sh install   ENGINE MANPAGE
#   packaging/install.sh uninstall
#
# Install writes every file next to its destination under a temporary name
# first and renames them into place only when all of them were written, so a
# prefix that cannot be written leaves nothing behind (the directories it had
# to create are removed again).
set -u
action=${1:-}
: "${PREFIX:=/usr/local}" "${BINDIR:=$PREFIX/bin}" "${MANDIR:=$PREFIX/share/man}" "${DESTDIR:=}"
bin_dest="$DESTDIR$BINDIR/velmor"
man_dest="$DESTDIR$MANDIR/man6/velmor.6"

created_dirs=()
temp_files=()

rollback() {
  local i
  for f in "${temp_files[@]}"; do rm -f "$f"; done
  for ((i = ${#created_dirs[@]} - 1; i >= 0; i--)); do rmdir "${created_dirs[i]}" 2>/dev/null; done
}

fail() {
  rollback
  echo "make install: $1" >&2
  echo "Nothing was installed under ${DESTDIR}${PREFIX}. Choose a prefix you can write to" \
    "(for example: make install PREFIX=\$HOME/.local) or run it as root." >&2
  exit 1
}

# mkdir -p that remembers what it created, for the rollback
make_dir() {
  local dir=$1 missing=() d err
  d=$dir
  while [ -n "$d" ] && [ "$d" != / ] && [ ! -d "$d" ]; do
    missing=("$d" "${missing[@]}")
    d=$(dirname "$d")
  done
  for d in "${missing[@]}"; do
    [ -e "$d" ] && fail "$d exists and is not a directory"
    err=$(mkdir "$d" 2>&1) || fail "cannot create directory $d (${err##*: })"
    created_dirs+=("$d")
  done
}

# copy to a temporary name beside the destination
stage_file() {
  local src=$1 dest=$2 mode=$3 tmp err
  make_dir "$(dirname "$dest")"
  tmp="$(dirname "$dest")/.velmor-install.$$.$(basename "$dest")"
  temp_files+=("$tmp")
  err=$({ cp "$src" "$tmp" && chmod "$mode" "$tmp"; } 2>&1) || fail "cannot write to $(dirname "$dest") (${err##*: })"
}

case "$action" in
  install)
    engine=${2:?engine binary}
    manpage=${3:?man page}
    stage_file "$engine" "$bin_dest" 0755
    stage_file "$manpage" "$man_dest" 0644
    # renames within one directory; only now do the files appear
    mv -f "${temp_files[0]}" "$bin_dest" && mv -f "${temp_files[1]}" "$man_dest" || fail "cannot rename into place"
    echo "installed $bin_dest"
    echo "installed $man_dest"
    ;;
  uninstall)
    status=0
    for f in "$bin_dest" "$man_dest"; do
      if [ -e "$f" ] || [ -L "$f" ]; then
        if rm -f "$f" 2>/dev/null && [ ! -e "$f" ]; then echo "removed $f"; else echo "make uninstall: cannot remove $f" >&2; status=1; fi
      else
        echo "not installed: $f"
      fi
    done
    exit $status
    ;;
  *)
    echo "usage: $0 install ENGINE MANPAGE | uninstall" >&2
    exit 2
    ;;
esac
