# Shared by the recipe tests: the recipes taken from docs/scale-out.md, an archive of corpus
# books and broken copies of them, a program copy whose compiler journals every call, and the
# checks both recipes must pass.
#   recipe_lib.sh is sourced with: BIN (folvane-publish and Pagrin.exe), DOC (scale-out.md),
#   CORPUS (the corpus folder).
set -euo pipefail

T=$(mktemp -d /tmp/folvane-recipe.XXXXXX)
chmod 755 "$T"
CLEANUPS=()
cleanup() {
  local i
  for ((i = ${#CLEANUPS[@]} - 1; i >= 0; i--)); do
    eval "${CLEANUPS[$i]}" || true
  done
  rm -rf "$T"
}
trap cleanup EXIT
on_exit() { CLEANUPS+=("$1"); }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# ctest counts 77 as skipped (SKIP_RETURN_CODE); in CI a recipe that cannot run is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    fail "cannot run in CI: $*"
  fi
  echo "SKIPPED: $*"
  exit 77
}

# The N-th (from 1) "```sh" block of the section whose heading is "## TITLE".
doc_block() {
  awk -v title="## $1" -v want="$2" '
    /^## / { inside = ($0 == title) }
    inside && /^```sh$/ { n++; if (n == want) { on = 1; next } }
    on && /^```$/ { exit }
    on { print }' "$DOC"
}

# The block with its leading "NAME=..." lines replaced by the values given as NAME=VALUE
# arguments; every name given must be one the block sets at its top.
with_values() {
  local block=$1
  shift
  local pair name
  for pair in "$@"; do
    name=${pair%%=*}
    grep -q "^$name=" <<<"$block" || fail "the recipe sets no $name at its top"
    block=$(NAME="$name" VALUE="${pair#*=}" awk '
      !done && index($0, ENVIRON["NAME"] "=") == 1 {
        print ENVIRON["NAME"] "=" ENVIRON["VALUE"]; next }
      { print }' <<<"$block")
  done
  printf '%s\n' "$block"
}

# $ARCHIVE/books: the corpus books (each should be published) and broken copies of one
# (each should fail). The names put good and broken packages in different slices of 2 and 3.
GOOD=(sherlock dictionary chickens)
BROKEN=(broken-spine broken-3)
make_archive() {
  ARCHIVE=$T/archive
  mkdir -p "$ARCHIVE/books"
  local src=$CORPUS/standardebooks
  [ -d "$src" ] || skip "no corpus at $src"
  cp -r "$src/arthur-conan-doyle_the-adventures-of-sherlock-holmes/src/epub" "$ARCHIVE/books/sherlock"
  cp -r "$src/ambrose-bierce_the-devils-dictionary/src/epub" "$ARCHIVE/books/dictionary"
  cp -r "$src/p-g-wodehouse_love-among-the-chickens/src/epub" "$ARCHIVE/books/chickens"
  local b
  for b in "${BROKEN[@]}"; do
    cp -r "$ARCHIVE/books/dictionary" "$ARCHIVE/books/$b"
    sed -i 's/<spine/<broken/' "$ARCHIVE/books/$b/content.opf"
  done
}

# $PROGRAM: folvane-publish and a compiler that notes each call in $JOURNAL, then runs the
# real one from its own folder (the compiler writes its status log beside itself, and each
# worker's folder holds a link to the real one, which it turns into a copy of its own).
make_program() {
  PROGRAM=$T/program
  JOURNAL=$T/journal.txt
  mkdir -p "$PROGRAM"
  : >"$JOURNAL"
  cp "$BIN/folvane-publish" "$PROGRAM/"
  cp "$BIN/Pagrin.exe" "$PROGRAM/Pagrin.real"
  cat >"$PROGRAM/Pagrin.exe" <<SCRIPT
#!/bin/bash
echo "\$1" >>'$JOURNAL'
here=\$(dirname "\$(readlink -f "\$0")")
if [ -L "\$here/Pagrin.real" ]; then
  cp --remove-destination "\$(readlink -f "\$here/Pagrin.real")" "\$here/Pagrin.real"
fi
exec "\$here/Pagrin.real" "\$@"
SCRIPT
  chmod 755 "$PROGRAM/Pagrin.exe"
}

# The packages of slice K of N, as folvane-publish chooses them.
slice() {
  "$PROGRAM/folvane-publish" --dry-run --shard "$1/$2" "$ARCHIVE/books"
}

# A slice holds a broken package: its shard must fail.
slice_fails() {
  local b
  for b in "${BROKEN[@]}"; do
    grep -qx "$ARCHIVE/books/$b/content.opf" <<<"$(slice "$1" "$2")" && return 0
  done
  return 1
}

# Every package compiled exactly once, the good ones published, the broken ones failed with
# their logs gathered into their shard's folder, and the merged report agreeing.
check_outcome() {
  local shards=$1 k expected
  expected=$(for b in "${GOOD[@]}" "${BROKEN[@]}"; do echo "$ARCHIVE/books/$b/content.opf"; done | sort)
  diff <(sort "$JOURNAL") <(echo "$expected") >&2 || fail "not every package compiled exactly once"
  for b in "${GOOD[@]}"; do
    [ -s "$ARCHIVE/books/$b/content.epub" ] || fail "no book for $b"
  done
  for b in "${BROKEN[@]}"; do
    [ ! -e "$ARCHIVE/books/$b/content.epub" ] || fail "a book for the broken $b"
  done
  for k in $(seq 1 "$shards"); do
    local logs
    logs=$(find "$ARCHIVE/failure-logs/shard-$k" -iname '*.err' 2>/dev/null | wc -l)
    if slice_fails "$k" "$shards"; then
      [ "$logs" -ge 1 ] || fail "shard $k failed but no failure log was gathered"
      grep -q '^\[ERROR_' "$ARCHIVE/failure-logs/shard-$k/content.err" || fail "log of shard $k"
    else
      [ "$logs" -eq 0 ] || fail "shard $k had no failure but $logs logs"
    fi
  done
  local all=$ARCHIVE/reports/all.json
  [ -s "$all" ] || fail "no merged report"
  grep -q '"state": "finished"' "$all" || fail "merged report not finished"
  grep -q "\"published\": ${#GOOD[@]}, \"failed\": ${#BROKEN[@]}," "$all" ||
    fail "merged counts: $(grep summary "$all")"
}

# A free TCP port on 127.0.0.1 above 20000.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
}
