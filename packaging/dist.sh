#!/usr/bin/env bash
# make dist: the release files in dist/.
#   velmor-V-linux-x86_64.tar.gz    static engine, README.txt, LICENSE, velmor.6
#   velmor-V-windows-x86_64.zip     velmor.exe (from make windows, stripped),
#                                   README.txt and LICENSE.txt with CR LF line ends
#   velmor_V_amd64.deb              /usr/games/velmor, its man page, copyright
#   velmor-studio-V-linux-x86_64.tar.gz   Velmor Studio: the server, its runtime
#   velmor-studio-V-windows-x86_64.zip    packages, the page, the engine for that
#                                   system, a start script and a README.txt
#   SHA256SUMS
# V is the contents of VERSION. The files are reproducible: every time stamp
# is SOURCE_DATE_EPOCH (the commit date by default), members are sorted, owners
# are root and modes are fixed, so two runs from one commit give the same bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(head -n 1 VERSION)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "make dist: not a git checkout; set SOURCE_DATE_EPOCH to the release date (seconds since 1970)" >&2
    exit 1
  }
  [ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
    echo "make dist: warning: the working tree has uncommitted changes; the files are not those of commit $(git rev-parse --short HEAD)" >&2
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

exe=build/windows/velmor.exe
[ -f "$exe" ] || { echo "make dist: $exe is missing (make windows builds it)" >&2; exit 1; }

# The engine, from a tree of its own: Release, static, no tests; source paths
# are mapped to . so the clone's location leaves no trace in the binary.
build=build/dist
echo "dist: building the static engine in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMOR_TESTS=OFF -DVELMOR_BENCH=OFF -DVELMOR_STATIC=ON \
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$top=." >/dev/null
cmake --build "$build" -j "$jobs" --target velmor -- --no-print-directory >/dev/null
if readelf -l "$build/velmor" | grep -q 'Requesting program interpreter'; then
  echo "make dist: $build/velmor is not statically linked" >&2
  exit 1
fi

stage=build/dist-stage
rm -rf "$stage" dist
mkdir -p "$stage" dist

# put SRC DEST MODE: copy with a fixed mode
put() { install -m "$3" "$1" "$2"; }
# crlf SRC DEST: the same text with CR LF line ends
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; chmod 0644 "$2"; }
# stamp DIR: every time stamp to SOURCE_DATE_EPOCH
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

strip --strip-all --remove-section=.comment -o "$stage/velmor" "$build/velmor"
chmod 0755 "$stage/velmor"
x86_64-w64-mingw32-strip --strip-all -o "$stage/velmor.exe" "$exe"
chmod 0755 "$stage/velmor.exe"
# the users' guide of both archives
sed "s/@VERSION@/$version/" packaging/README.txt >"$stage/README.txt"

# Linux tarball
name=velmor-$version-linux-x86_64
d=$stage/tar/velmor-$version
mkdir -p "$d"
put "$stage/velmor" "$d/velmor" 0755
put "$stage/README.txt" "$d/README.txt" 0644
put LICENSE "$d/LICENSE" 0644
put doc/velmor.6 "$d/velmor.6" 0644
stamp "$stage/tar"
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -C "$stage/tar" -cf - "velmor-$version" | gzip -9 -n >"dist/$name.tar.gz"

# Windows zip (no extra fields, no directory entries, UTC time stamps)
name=velmor-$version-windows-x86_64
d=$stage/zip/velmor-$version
mkdir -p "$d"
put "$stage/velmor.exe" "$d/velmor.exe" 0755
crlf "$stage/README.txt" "$d/README.txt"
crlf LICENSE "$d/LICENSE.txt"
stamp "$stage/zip"
(cd "$stage/zip" && find "velmor-$version" -type f | sort | zip -q -X -D -9 "$top/dist/$name.zip" -@)

# Velmor Studio, for each system: the server and the page from studio/, the
# runtime packages of its lock file (npm ci without the test tools), the
# engine, the start script and the users' README. Every file 0644 but the
# engine and the start script.
studio_stage=$stage/studio-common
mkdir -p "$studio_stage"
cp studio/package.json studio/package-lock.json "$studio_stage/"
(cd "$studio_stage" && npm ci --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error </dev/null >/dev/null) || {
  echo "make dist: npm ci of the studio's runtime packages failed" >&2
  exit 1
}
# npm's own record of the install differs between npm versions: not shipped
rm -f "$studio_stage/node_modules/.package-lock.json" "$studio_stage/package-lock.json"
cp studio/server.js "$studio_stage/"
mkdir -p "$studio_stage/lib" "$studio_stage/public"
cp studio/lib/*.js "$studio_stage/lib/"
cp studio/public/* "$studio_stage/public/"
find "$studio_stage" -type d -exec chmod 0755 {} +
find "$studio_stage" -type f -exec chmod 0644 {} +
sed "s/@VERSION@/$version/" packaging/studio/README.txt >"$stage/studio-README.txt"

name=velmor-studio-$version-linux-x86_64
d=$stage/studio-tar/velmor-studio-$version
mkdir -p "$d"
cp -R "$studio_stage/." "$d/"
put "$stage/velmor" "$d/velmor" 0755
put packaging/studio/velmor-studio "$d/velmor-studio" 0755
put "$stage/studio-README.txt" "$d/README.txt" 0644
put LICENSE "$d/LICENSE" 0644
stamp "$stage/studio-tar"
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -C "$stage/studio-tar" -cf - "velmor-studio-$version" | gzip -9 -n >"dist/$name.tar.gz"

name=velmor-studio-$version-windows-x86_64
d=$stage/studio-zip/velmor-studio-$version
mkdir -p "$d"
cp -R "$studio_stage/." "$d/"
put "$stage/velmor.exe" "$d/velmor.exe" 0755
crlf packaging/studio/velmor-studio.cmd "$d/velmor-studio.cmd"
crlf "$stage/studio-README.txt" "$d/README.txt"
crlf LICENSE "$d/LICENSE.txt"
stamp "$stage/studio-zip"
(cd "$stage/studio-zip" && find "velmor-studio-$version" -type f | sort | zip -q -X -D -9 "$top/dist/$name.zip" -@)

# Debian package
d=$stage/deb
mkdir -p "$d/DEBIAN" "$d/usr/games" "$d/usr/share/man/man6" "$d/usr/share/doc/velmor" "$d/usr/share/lintian/overrides"
put "$stage/velmor" "$d/usr/games/velmor" 0755
gzip -9 -n <doc/velmor.6 >"$d/usr/share/man/man6/velmor.6.gz"
{ cat packaging/debian/copyright.in; tail -n +5 LICENSE | sed 's/^$/./; s/^/ /'; } >"$d/usr/share/doc/velmor/copyright"
printf 'velmor (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' "$version" "$version" \
  "$(sed -n 's/^Maintainer: //p' packaging/debian/control.in)" "$(date -u -d "@$SOURCE_DATE_EPOCH" -R)" |
  gzip -9 -n >"$d/usr/share/doc/velmor/changelog.gz"
put packaging/debian/lintian-overrides "$d/usr/share/lintian/overrides/velmor" 0644
chmod 0644 "$d/usr/share/man/man6/velmor.6.gz" "$d/usr/share/doc/velmor/"*
# a static engine has no run-time dependency; Built-Using names the libraries linked in
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version}), ' libc6-dev "libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev" 2>/dev/null | sed 's/, $//')
installed_size=$(find "$d/usr" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@BUILT_USING@/$built_using/" \
  -e '/^Built-Using: $/d' packaging/debian/control.in >"$d/DEBIAN/control"
(cd "$d" && find usr -type f | sort | xargs md5sum) >"$d/DEBIAN/md5sums"
chmod 0644 "$d/DEBIAN/control" "$d/DEBIAN/md5sums"
find "$d" -type d -exec chmod 0755 {} +
stamp "$d"
dpkg-deb --root-owner-group -Zxz --build "$d" "dist/velmor_${version}_amd64.deb" >/dev/null

(cd dist && sha256sum "velmor-$version-linux-x86_64.tar.gz" "velmor-$version-windows-x86_64.zip" \
  "velmor_${version}_amd64.deb" "velmor-studio-$version-linux-x86_64.tar.gz" \
  "velmor-studio-$version-windows-x86_64.zip" >SHA256SUMS)

echo "dist: lintian dist/velmor_${version}_amd64.deb"
lintian --fail-on error "dist/velmor_${version}_amd64.deb" 2> >(grep -v "root privileges is not recommended" >&2) || { echo "make dist: lintian found errors" >&2; exit 1; }
echo "dist: wrote"
(cd dist && ls -l --time-style=+ velmor* SHA256SUMS | awk '{ printf "  dist/%-43s %9d bytes\n", $NF, $5 }')
