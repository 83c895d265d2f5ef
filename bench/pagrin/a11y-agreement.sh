#!/usr/bin/env bash
# Runs the accessibility checker by DAISY and Pagrin on the corpus books and on generated
# variants (bench/pagrin/a11y-variants.cjs), and prints how often they agree per (package,
# rule) pair that both check (the mapping: bench/pagrin/a11y-rule-map.tsv), every
# disagreement, and both tools' total times.
#
#   bench/pagrin/a11y-agreement.sh [path/to/Pagrin.exe]
#
# Environment: A11Y_SEED (1), A11Y_ROUNDS (3 rounds of every mutation), A11Y_JOBS (checker runs
# at once, 1; more makes its times worse), A11Y_JSON (summary, ./a11y-agreement.json),
# A11Y_NO_BOOKS=1 (variants only), FOLVANE_ACE (the checker's npm prefix).
#
# scripts/setup installs the checker and chromium. As root the checker runs as the account
# folvane-ace (runuser), since chromium's sandbox refuses root. Its results are cached by the
# package's content (~/.cache/folvane/ace-results), so only the first run waits for it (a long
# book takes minutes); later runs rerun only Pagrin. Exits 77 when the checker is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=${1:-${PAGRIN:-$here/../../build/bin/Pagrin.exe}}
[ -x "$exe" ] || { echo "Pagrin.exe not found: $exe (pass its path)" >&2; exit 2; }
corpus=${PAGRIN_CORPUS:-$(cd "$here/../../.." && pwd)/shared/corpus}
[ -n "${A11Y_NO_BOOKS:-}" ] && corpus=""

if [ "$(id -u)" -eq 0 ]; then
  prefix=${FOLVANE_ACE:-/opt/folvane/ace}
else
  prefix=${FOLVANE_ACE:-$HOME/.cache/folvane/ace}
fi
ace_js=$prefix/node_modules/@daisy/ace-cli/bin/ace.js
if [ ! -f "$ace_js" ] || [ ! -x /usr/bin/chromium ]; then
  echo "skipped: the checker ($ace_js) or /usr/bin/chromium is missing; run scripts/setup" >&2
  exit 77
fi
version=$(node -p "require('$prefix/node_modules/@daisy/ace-cli/package.json').version")

owner=""
run_as=()
home=$HOME
if [ "$(id -u)" -eq 0 ]; then
  id folvane-ace >/dev/null 2>&1 || { echo "skipped: no account folvane-ace; run scripts/setup" >&2; exit 77; }
  owner=folvane-ace:$(id -gn folvane-ace)
  run_as=(runuser -u folvane-ace --)
  home=$(getent passwd folvane-ace | cut -d: -f6)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

ace_cmd=$(node -e 'console.log(JSON.stringify(process.argv.slice(1)))' -- \
  "${run_as[@]}" env HOME="$home" PUPPETEER_EXECUTABLE_PATH=/usr/bin/chromium \
  "$(command -v node)" "$ace_js" --silent --force --outdir)

PAGRIN=$exe A11Y_SCRATCH=$scratch A11Y_ACE_CMD=$ace_cmd A11Y_ACE_OWNER=$owner \
  A11Y_ACE_VERSION=$version A11Y_CORPUS=$corpus \
  A11Y_CACHE=${A11Y_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/folvane/ace-results} \
  A11Y_JSON=${A11Y_JSON:-$PWD/a11y-agreement.json} \
  node "$here/a11y-agreement.cjs"
