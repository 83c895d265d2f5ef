#!/usr/bin/env bash
# "Open with Folvane": a file manager starts the program with the chosen files and folders as
# arguments. The window queues them after its start-up sequence, as a drop would: a package
# as Add package(s) would, a folder as Add folder would (deep, the first-start setting), and
# a path that does not exist is only left out, with no message box at start-up. Publish then
# shows what was queued, through the fake compiler's journal.
source "$(dirname "$0")/e2e_lib.sh"
fake=$3
[ -x "$fake" ] || skip "the fake compiler was not built"

books="$E2E_TMP/books"
mkdir -p "$books/shelf/deeper" "$books/shelf/.hidden" "$books/loose"
: >"$books/shelf/a.opf"
: >"$books/shelf/deeper/b.OPF"
: >"$books/shelf/.hidden/c.opf"
: >"$books/shelf/.dot.opf"
: >"$books/shelf/notes.txt"
: >"$books/loose/My Book.opf"
cp "$fake" "$APP_DIR/Pagrin.exe"
cp "$1" "$APP_DIR/folvane"

start_x
# The folder by a relative path (from the folder the program is started in), as a terminal
# would give it; the package and the missing path whole, as a file manager's %F does.
(cd "$E2E_TMP" && exec "$APP_DIR/folvane" books/shelf "$books/loose/My Book.opf" \
  "$books/gone.opf" >"$E2E_TMP/app.log" 2>&1) &
APP_PID=$!
MAIN_WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Folvane 2.0$' | head -n1) ||
  fail "the main window did not appear: $(cat "$E2E_TMP/app.log")"
sleep 1
boxes=$(xdotool search --onlyvisible --name '^(Information|Folvane 2.0)$' | grep -vx "$MAIN_WIN" || true)
[ -z "$boxes" ] || fail "a message box opened at start-up"

# Publish ebooks: the run shows what the queue held, in its order.
click_at $((468 + 36)) $((140 + 7 + 20))
journal="$APP_DIR/journal.txt"
for _ in $(seq 200); do
  [ -f "$journal" ] && [ "$(wc -l <"$journal")" -ge 3 ] && break
  sleep 0.05
done
sleep 0.5
got=$(cut -f2 "$journal")
want=$(printf '%s\n' "$books/loose/My Book.opf" "$books/shelf/a.opf" "$books/shelf/deeper/b.OPF")
[ "$got" = "$want" ] || fail "the queue held:
$got
instead of:
$want"
menu_exit
wait_exit
grep -q "^Path=$books/shelf/"$'\r$' "$APP_DIR/Folvane.ini" ||
  fail "Path is not where the first item lies: $(cat -A "$APP_DIR/Folvane.ini")"
echo "open with: ok"
