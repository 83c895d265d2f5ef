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
echo "desktop files: ok"
