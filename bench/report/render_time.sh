#!/bin/bash
# render_time.sh PAGE.html: runs render_time.js in Debian's chromium (as nobody when root:
# chromium refuses root), with puppeteer-core from scripts/setup's cache folder.
set -eu
page=$(realpath "$1")
if [ "$(id -u)" -eq 0 ]; then
  modules=${FOLVANE_AXE:-/opt/folvane/axe}/node_modules
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  chown nobody "$home"
  cp "$(dirname "$0")/render_time.js" "$home/"
  chmod a+r "$home/render_time.js" "$page"
  runuser -u nobody -- env HOME="$home" TMPDIR="$home" NODE_PATH="$modules" node "$home/render_time.js" "$page"
else
  NODE_PATH=${FOLVANE_AXE:-$HOME/.cache/folvane/axe}/node_modules node "$(dirname "$0")/render_time.js" "$page"
fi
