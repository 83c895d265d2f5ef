#!/usr/bin/env bash
# The Debian package as a user gets it: build it, check its file list, install it with apt,
# start the installed program as an ordinary user (made for this test) under Xvfb with a
# window manager, publish corpus packages through the window, close it, check the settings
# file, the book and the failure log in the user's folders, and remove the package again.
# Needs root (apt, a new user). Usage: tests/install/test_package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build}
[ "$(id -u)" -eq 0 ] || { echo "test_package.sh needs root (apt-get, useradd)" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

user=folvane-try-$$
cleanup() {
  userdel -r "$user" >/dev/null 2>&1 || true
  if dpkg-query -W -f='${Status}' folvane 2>/dev/null | grep -q "install ok installed"; then
    apt-get remove -y -qq folvane >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

deb=$(FOLVANE_BUILD_DIR=$build_dir scripts/package | tail -n1)
[ "$deb" = "$build_dir/folvane_2.0.0_amd64.deb" ] || fail "the package is '$deb'"

# The file list: the program folder, the link that starts it, the desktop files; nothing else.
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 $7 $8 }')
for wanted in ./usr/lib/folvane/folvane ./usr/lib/folvane/Pagrin.exe \
  ./usr/bin/folvane-\>../lib/folvane/folvane \
  ./usr/share/applications/org.folvane.Folvane.desktop \
  ./usr/share/metainfo/org.folvane.Folvane.metainfo.xml \
  ./usr/share/mime/packages/org.folvane.Folvane.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.folvane.Folvane.svg \
  ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/org.folvane.Folvane.png; do
  grep -qxF -- "$wanted" <<<"$listing" || fail "$wanted is not in the package:
$listing"
done
stray=$(grep -v -E '^\./usr/(lib/folvane|bin|share/(applications|metainfo|mime|icons|doc))(/|$)|^\./(usr/(lib|share)?/?)?$' <<<"$listing" || true)
[ -z "$stray" ] || fail "unexpected files in the package:
$stray"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the binaries: the window's libraries among them (the compiler's follow its
# own choices); whether nothing is missing shows when the installed program runs below.
for lib in libc6 libqt6widgets6 libjpeg62-turbo; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# The program's folder holds the compiler and nothing the user writes.
[ "$(grep -c '^\./usr/lib/folvane/.' <<<"$listing")" -ge 2 ] || fail "program folder incomplete"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" >/dev/null || fail "apt-get could not install $deb"
[ -x /usr/bin/folvane ] || fail "/usr/bin/folvane is missing after installing"

useradd -m -s /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
corpus=${FOLVANE_CORPUS:-$(cd ../shared/corpus 2>/dev/null && pwd)}
[ -d "$corpus/epubcheck-epub2/minimal" ] || fail "corpus not found at $corpus"
books="$home/books"
mkdir -p "$books"
cp -r "$corpus/epubcheck-epub2/minimal" "$books/good"
cp -r "$corpus/epubcheck-epub2/opf-spine-missing-error" "$books/nospine"
mv "$books/good/OPS/package.opf" "$books/good/OPS/Good.opf"
mv "$books/nospine/OPS/package.opf" "$books/nospine/OPS/NoSpine.opf"
# The user's settings file names the books' folder, so Add folder's picker opens there.
mkdir -p "$home/.config/folvane"
printf 'Path=%s/\r\n' "$books" >"$home/.config/folvane/Folvane.ini"
chown -R "$user:" "$home"
chmod -R u+rwX "$books" # the corpus may be read-only; the user's own books are not
chmod o+rx tests tests/e2e tests/install
chmod o+r tests/e2e/e2e_lib.sh tests/install/run_installed.sh

runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  bash tests/install/run_installed.sh "$books" || fail "the installed program did not publish"

# The package files' type is known once the package is installed (gio reads the shared mime
# database; xdg-mime on a machine without a desktop asks `file`, which does not).
if command -v gio >/dev/null && [ -d /usr/share/mime ]; then
  type=$(gio info -a standard::content-type "$corpus/epubcheck-epub2/minimal/OPS/package.opf" |
    sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/oebps-package+xml ] || fail "a package's type is '$type'"
fi

# Open with Folvane: the desktop entry's Exec line with a package and a folder, as a file
# manager runs it; both are queued (a missing path only left out) and published.
rm -f "$books/good/OPS/Good.epub" "$home/.local/share/folvane/NoSpine.err"
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  bash tests/install/run_installed.sh "$books" open-with "$books/good/OPS/Good.opf" \
  "$books/nospine" "$books/gone.opf" || fail "the installed program did not open what it was given"

settings="$home/.config/folvane/Folvane.ini"
data="$home/.local/share/folvane"
[ -f "$settings" ] || fail "no settings file at $settings"
tr -d '\r' <"$settings" | grep -qx "PagrinPath=$data/tool/" || fail "tool folder: $(cat -A "$settings")"
# Opened paths move the package folder as a drop does: to the first one's folder.
tr -d '\r' <"$settings" | grep -qx "Path=$books/good/OPS/" || fail "Path: $(cat -A "$settings")"
[ "$(tr -d '\r' <"$settings" | wc -l)" -eq 7 ] || fail "settings file: $(cat -A "$settings")"
[ -f "$books/good/OPS/Good.epub" ] || fail "the book was not written"
unzip -p "$books/good/OPS/Good.epub" mimetype | grep -qx 'application/epub+zip' || fail "not an EPUB"
[ -f "$data/NoSpine.err" ] || fail "no failure log in $data: $(ls -la "$data")"
[ "$(readlink "$data/tool/Pagrin.exe")" = /usr/lib/folvane/Pagrin.exe ] || fail "tool link: $(ls -la "$data/tool")"
[ -f "$data/tool/Pagrin.log" ] || fail "the compiler's status log is not in the per-user tool folder"
# Nothing in the program folder but what the package put there.
stray=$(find /usr/lib/folvane -mindepth 1 | grep -v -x -F -f <(dpkg -L folvane) || true)
[ -z "$stray" ] || fail "the program folder was written to: $stray"

apt-get remove -y -qq folvane >/dev/null || fail "apt-get could not remove folvane"
[ ! -e /usr/lib/folvane ] && [ ! -e /usr/bin/folvane ] || fail "files left after removing"
echo "installed package: ok"
