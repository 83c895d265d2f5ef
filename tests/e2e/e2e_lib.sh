# Shared helpers for the end-to-end tests: a private X server, a program folder, and checks
# that say what went wrong.
set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/folvane-e2e.XXXXXX)
APP_DIR="$E2E_TMP/app"
mkdir -p "$APP_DIR"
XVFB_PID=
APP_PID=
WM_PID=

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ctest counts this exit code as a skipped test (SKIP_RETURN_CODE in CMakeLists.txt), not a pass.
E2E_SKIP=77
skip() {
  echo "SKIPPED: $*"
  exit "$E2E_SKIP"
}

start_x() {
  # -displayfd picks a free display number and tells it once the server is ready.
  Xvfb -displayfd 5 -screen 0 "${1:-800x600}x24" -nolisten tcp 5>"$E2E_TMP/display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$E2E_TMP/display" ] && break
    sleep 0.05
  done
  [ -s "$E2E_TMP/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
}

# Starts a real window manager (openbox, with its packaged configuration) on the private
# X server, so windows get frames, the frame is known only once a window is mapped, and the
# close box sends the window manager's close request. Ended by the cleanup.
start_wm() {
  command -v openbox >/dev/null || fail "openbox is missing (scripts/setup installs it)"
  local attempt
  # A server that has only just said it is ready may still turn the first client away.
  for attempt in 1 2 3; do
    XDG_CONFIG_HOME="$E2E_TMP/wm-config" openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 200); do
      wmctrl -m 2>/dev/null | grep -qi '^Name: *openbox' && return 0
      kill -0 "$WM_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$WM_PID" 2>/dev/null || true
    sleep 0.2
  done
  fail "openbox did not start: $(cat "$E2E_TMP/wm.log")"
}

# The outer rectangle of a client window, frame included, as "LEFT TOP WIDTH HEIGHT": the
# client's place on the screen less the frame extents the window manager announced.
outer_geometry() {
  local win=$1 info x y w h extents l=0 r=0 t=0 b=0
  # xwininfo gives the client's place on the root window (xdotool's is off by the frame).
  info=$(xwininfo -id "$win")
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -n "$extents" ]; then
    IFS=, read -r l r t b <<<"$extents"
  fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Copies the program (and the compiler, when given) into the program folder and starts it.
start_app() {
  cp "$1" "$APP_DIR/folvane"
  (cd "$E2E_TMP" && exec "$APP_DIR/folvane" >"$E2E_TMP/app.log" 2>&1) &
  APP_PID=$!
  MAIN_WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Folvane 2.0$' | head -n1) ||
    fail "the main window did not appear"
}

# Waits for the program to end by itself, and fails when it did not end cleanly: a crash
# at exit, or a sanitizer report from the program or the compiler it started (both write
# to app.log), must not pass unseen.
wait_exit() {
  local rc
  for _ in $(seq 200); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      rc=0
      wait "$APP_PID" || rc=$?
      APP_PID=
      if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_TMP/app.log"; then
        fail "sanitizer report:
$(cat "$E2E_TMP/app.log")"
      fi
      [ "$rc" -eq 0 ] || fail "the program ended with status $rc:
$(tail -n 40 "$E2E_TMP/app.log")"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}

# Clicks at a point of the main window's client area (menu bar included: y counts from the
# top of the window).
click_at() {
  xdotool mousemove --window "$MAIN_WIN" "$1" "$2" click 1
}

# Sets `corpus` ($FOLVANE_CORPUS, or shared/corpus beside the checkout) and `books`, a fresh
# folder for the test's packages; the test is skipped when the corpus has no $1.
need_corpus() {
  corpus=${FOLVANE_CORPUS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus}
  [ -d "$corpus/$1" ] || skip "corpus not found at $corpus"
  books="$E2E_TMP/books"
  mkdir -p "$books"
}

# Clicks at a point of the window titled NAME as soon as it shows.
click_in_window() {
  local name=$1 x=$2 y=$3 win
  win=$(timeout 10 xdotool search --sync --onlyvisible --name "^$name\$" | head -n1) ||
    fail "the window \"$name\" did not open"
  xdotool mousemove --window "$win" "$x" "$y" click 1
}

# Starts the program ($1) with a copy of the compiler ($2) in its folder and BOOKS ($3) as
# the saved folder, then Add folder (the picker opens at the saved folder; OK) and Publish.
publish_saved_folder() {
  cp "$2" "$APP_DIR/Pagrin.exe"
  printf 'Path=%s/\r\n' "$3" >"$APP_DIR/Folvane.ini"
  start_x
  start_app "$1"
  click_at $((468 + 25)) $((68 + 7 + 20))
  click_in_window "Add Folder" $((82 + 7)) $((232 + 7))
  sleep 0.5
  click_at $((468 + 36)) $((140 + 7 + 20))
}

# Makes the first failure log of the list the current one, opens it in the log viewer, which
# must show, and closes the viewer.
view_first_log() {
  click_at 40 $((284 + 5 + 20))
  click_at $((468 + 35)) $((340 + 7 + 20))
  click_in_window "View Error Log" $((255 + 13)) $((320 + 7))
  sleep 0.3
}

menu_exit() {
  click_at 30 10   # "Application"
  sleep 0.3
  xdotool key x    # "E&xit"
}

expect_file() {
  local file=$1 expected=$2
  [ -f "$file" ] || fail "$file is missing"
  local actual
  actual=$(od -An -c "$file")
  local wanted
  wanted=$(printf '%b' "$expected" | od -An -c)
  [ "$actual" = "$wanted" ] || fail "$file differs; got:
$(cat -A "$file")"
}
