#!/usr/bin/env bash
# make dist-check (for CI): make dist in two fresh clones of HEAD at different
# paths; every file of dist/ must be byte-identical. Then the package is
# installed into a throwaway dpkg root, its engine must answer uci, and
# removing it must leave none of its files; make install and uninstall are
# tried under DESTDIR and on a prefix they cannot complete.
# Output: build/dist-check.log.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
make=${MAKE:-make}
version=$(head -n 1 VERSION)
commit=$(git rev-parse HEAD) || exit 1
work=build/dist-check
log=build/dist-check.log
rm -rf "$work"
mkdir -p "$work"
: >"$log"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "dist-check: uncommitted changes are not checked; this builds commit ${commit:0:12}"

fail() { echo "dist-check: $*" >&2; echo "dist-check: details in $log" >&2; exit 1; }

for clone in a second-clone; do
  dir=$work/$clone
  t0=$SECONDS
  printf 'dist-check: make dist in %s ... ' "$dir"
  { git clone -q --no-hardlinks "$top" "$dir" && git -C "$dir" checkout -q --detach "$commit"; } >>"$log" 2>&1 ||
    fail "cannot clone $top"
  "$make" -C "$dir" --no-print-directory JOBS="$jobs" dist >>"$log" 2>&1 </dev/null || { echo; fail "make dist failed in $dir"; }
  echo "$((SECONDS - t0)) s"
done

a=$work/a/dist
b=$work/second-clone/dist
files=("velmor-$version-linux-x86_64.tar.gz" "velmor-$version-windows-x86_64.zip" "velmor_${version}_amd64.deb" SHA256SUMS
  "velmor-studio-$version-linux-x86_64.tar.gz" "velmor-studio-$version-windows-x86_64.zip")
differ=0
for f in "${files[@]}"; do
  [ -f "$a/$f" ] && [ -f "$b/$f" ] || fail "$f is missing"
  if cmp -s "$a/$f" "$b/$f"; then echo "  identical  $f"; else echo "  DIFFERENT  $f"; differ=1; fi
done
[ "$(ls "$a" | sort)" = "$(ls "$b" | sort)" ] || { echo "  the two dist/ directories hold different files"; differ=1; }
[ "$differ" -eq 0 ] || fail "two builds of commit ${commit:0:12} differ"
(cd "$a" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"

# the engine of the tarball answers uci
mkdir -p "$work/tar"
tar -xzf "$a/${files[0]}" -C "$work/tar" || fail "cannot unpack ${files[0]}"
answer=$(printf 'uci\nquit\n' | "$work/tar/velmor-$version/velmor")
grep -q "^id name Velmor $version " <<<"$answer" || fail "the tarball's engine does not answer uci"

# the archives carry the users' guide; the zip's exe is stripped
mkdir -p "$work/zip"
unzip -q "$a/${files[1]}" -d "$work/zip" || fail "cannot unpack ${files[1]}"
guide=$(sed "s/@VERSION@/$version/" "$work/a/packaging/README.txt")
cmp -s <(printf '%s\n' "$guide") "$work/tar/velmor-$version/README.txt" || fail "the tarball's README.txt is not packaging/README.txt"
cmp -s <(printf '%s\n' "$guide" | sed 's/$/\r/') "$work/zip/velmor-$version/README.txt" ||
  fail "the zip's README.txt is not packaging/README.txt with CR LF line ends"
! x86_64-w64-mingw32-objdump -h "$work/zip/velmor-$version/velmor.exe" | grep -q ' \.debug' || fail "velmor.exe in the zip has debug sections"
echo "  both archives carry README.txt, and the zip's velmor.exe has no debug sections"

# the studio's archives: the engine for each system, the start script, the
# users' README; the Linux one is then started and driven in the browser
mkdir -p "$work/studio-tar" "$work/studio-zip"
tar -xzf "$a/${files[4]}" -C "$work/studio-tar" || fail "cannot unpack ${files[4]}"
unzip -q "$a/${files[5]}" -d "$work/studio-zip" || fail "cannot unpack ${files[5]}"
st=$work/studio-tar/velmor-studio-$version
sz=$work/studio-zip/velmor-studio-$version
answer=$(printf 'uci\nquit\n' | "$st/velmor")
grep -q "^id name Velmor $version " <<<"$answer" || fail "the studio tarball's engine does not answer uci"
[ -x "$st/velmor-studio" ] || fail "the studio tarball's start script is not executable"
studio_guide=$(sed "s/@VERSION@/$version/" "$work/a/packaging/studio/README.txt")
cmp -s <(printf '%s\n' "$studio_guide") "$st/README.txt" || fail "the studio tarball's README.txt is not packaging/studio/README.txt"
cmp -s <(printf '%s\n' "$studio_guide" | sed 's/$/\r/') "$sz/README.txt" || fail "the studio zip's README.txt is not packaging/studio/README.txt with CR LF line ends"
cmp -s "$sz/velmor.exe" "$work/zip/velmor-$version/velmor.exe" || fail "the studio zip's velmor.exe is not the engine zip's"
grep -q $'\r$' "$sz/velmor-studio.cmd" || fail "velmor-studio.cmd in the zip has no CR LF line ends"
for f in server.js lib/session.js public/index.html node_modules/chess.js/package.json node_modules/cm-chessboard/package.json node_modules/ws/package.json; do
  [ -f "$st/$f" ] && [ -f "$sz/$f" ] || fail "$f is missing from a studio archive"
done
[ ! -e "$st/node_modules/playwright-core" ] || fail "the studio tarball carries the test tools (playwright-core)"
echo "  the studio archives carry the engine, the server, its packages, the start script and README.txt"
"$make" -C "$top" --no-print-directory test-studio-dist STUDIO_ARCHIVE="$top/$a/${files[4]}" >>"$log" 2>&1 </dev/null ||
  fail "the studio tarball, unpacked and started by its script, does not drive in the browser (make test-studio-dist)"
echo "  the studio tarball, started by its own script, serves the page, and its engine answers a move"

# install and remove the package in a dpkg root of its own
root=$(cd "$work" && pwd)/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" -i "$a/${files[2]}" >>"$log" 2>&1 || fail "dpkg -i failed"
answer=$(printf 'uci\nquit\n' | "$root/usr/games/velmor")
grep -q "^id name Velmor $version " <<<"$answer" || fail "the installed /usr/games/velmor does not answer uci"
listed=$(wc -l <"$root/var/lib/dpkg/info/velmor.list")
dpkg --root="$root" -r velmor >>"$log" 2>&1 || fail "dpkg -r failed"
left=$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)
[ -z "$left" ] || fail "dpkg -r left files behind: $left"
echo "  the package installs ($listed paths), /usr/games/velmor answers uci, dpkg -r removes them all"
# make install and uninstall under DESTDIR; then a prefix whose share is a
# file: the engine could go to bin, the man page cannot, so nothing may stay
dest=$(cd "$work" && pwd)/destdir
"$make" -C "$work/a" --no-print-directory JOBS="$jobs" install DESTDIR="$dest" >>"$log" 2>&1 || fail "make install DESTDIR=$dest failed"
[ -x "$dest/usr/local/bin/velmor" ] && [ -f "$dest/usr/local/share/man/man6/velmor.6" ] || fail "make install left out a file"
"$make" -C "$work/a" --no-print-directory uninstall DESTDIR="$dest" >>"$log" 2>&1 || fail "make uninstall failed"
[ -z "$(find "$dest" ! -type d)" ] || fail "make uninstall left files in $dest"
bad=$(cd "$work" && pwd)/bad-prefix
mkdir -p "$bad" && : >"$bad/share"
if "$make" -C "$work/a" --no-print-directory install PREFIX="$bad" >>"$log" 2>&1; then fail "make install into $bad succeeded"; fi
[ "$(find "$bad" -mindepth 1)" = "$bad/share" ] || fail "a failed make install left files in $bad"
echo "  make install and uninstall under DESTDIR, and a failed install leaves nothing"
echo "dist-check: ok, commit ${commit:0:12} builds byte-identical release files"
