#!/usr/bin/env bash
# cmake --install puts the same tree under any prefix: the program and the compiler in
# PREFIX/lib/folvane, PREFIX/bin/folvane a relative link that starts the program, and the
# desktop files. The program started through the link finds its folder beside the compiler:
# a writable program folder keeps the settings file there.
set -euo pipefail
build_dir=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
tmp=$(mktemp -d /tmp/folvane-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
for prefix in "$tmp/usr" "$tmp/opt/with blank"; do
  cmake --install "$build_dir" --prefix "$prefix" >/dev/null
  for f in lib/folvane/folvane lib/folvane/Pagrin.exe lib/folvane/pagrin-rules.json share/applications/org.folvane.Folvane.desktop \
    share/metainfo/org.folvane.Folvane.metainfo.xml share/mime/packages/org.folvane.Folvane.xml share/icons/hicolor/scalable/apps/org.folvane.Folvane.svg \
    share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/org.folvane.Folvane.png; do
    [ -f "$prefix/$f" ] || fail "$prefix/$f is missing"
  done
  [ "$(readlink "$prefix/bin/folvane")" = ../lib/folvane/folvane ] ||
    fail "$prefix/bin/folvane: $(ls -l "$prefix/bin")"
  [ -x "$prefix/lib/folvane/folvane" ] && [ -x "$prefix/lib/folvane/Pagrin.exe" ] || fail "not executable"
  # Nothing from the tests or the benchmarks is installed.
  extra=$(cd "$prefix" && find . -type f -o -type l | grep -v -E '^\./(lib/folvane/(folvane|Pagrin\.exe|folvane-publish|pagrin-rules\.json)|bin/(folvane|folvane-publish)|share/(applications|metainfo|mime|icons)/.*)$' || true)
  [ -z "$extra" ] || fail "unexpected files under $prefix: $extra"
  # Each PNG has the size its folder names.
  for png in "$prefix"/share/icons/hicolor/*x*/apps/org.folvane.Folvane.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    w=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' ')))
    h=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' ')))
    [ "${w}x$h" = "$size" ] || fail "$png is ${w}x$h"
  done
done
echo "install tree: ok"
