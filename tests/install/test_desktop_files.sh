#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators without a remark.
set -euo pipefail
res=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
out=$(desktop-file-validate "$res/org.folvane.Folvane.desktop" 2>&1) || fail "$out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$res/org.folvane.Folvane.metainfo.xml" 2>&1) || fail "$out"
grep -qE '^[EWI]:' <<<"$out" && fail "appstreamcli: $out"
grep -q '^Icon=org.folvane.Folvane$' "$res/org.folvane.Folvane.desktop" || fail "icon name"
grep -q '<launchable type="desktop-id">org.folvane.Folvane.desktop</launchable>' \
  "$res/org.folvane.Folvane.metainfo.xml" || fail "launchable"
# Opened from a file manager: files as arguments, for the package type and for folders.
grep -qx 'Exec=folvane %F' "$res/org.folvane.Folvane.desktop" || fail "Exec line"
grep -qx 'MimeType=application/oebps-package+xml;inode/directory;' \
  "$res/org.folvane.Folvane.desktop" || fail "MimeType line"
# The type definition builds a mime database that gives *.opf our type.
if command -v update-mime-database >/dev/null; then
  share=$(mktemp -d)
  trap 'rm -rf "$share"' EXIT
  db=$share/mime
  mkdir -p "$db/packages"
  cp "$res/org.folvane.Folvane.mime.xml" "$db/packages/org.folvane.Folvane.xml"
  out=$(XDG_DATA_DIRS=$share update-mime-database "$db" 2>&1) || fail "update-mime-database: $out"
  [ -z "$out" ] || fail "update-mime-database: $out"
  grep -q ':application/oebps-package+xml:\*\.opf$' "$db/globs2" || fail "globs: $(cat "$db/globs2")"
fi
echo "desktop files: ok"
