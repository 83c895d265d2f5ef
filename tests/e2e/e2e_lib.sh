# Shared helpers for the end-to-end tests: a private X server, a program folder, and checks
# that say what went wrong.
set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/folvane-e2e.XXXXXX)
APP_DIR="$E2E_TMP/app"
mkdir -p "$APP_DIR"
XVFB_PID=
APP_PID=

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x() {
  # -displayfd picks a free display number and tells it once the server is ready.
  Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$E2E_TMP/display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$E2E_TMP/display" ] && break
    sleep 0.05
  done
  [ -s "$E2E_TMP/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
}

# Copies the program (and the compiler, when given) into the program folder and starts it.
start_app() {
  cp "$1" "$APP_DIR/folvane"
  (cd "$E2E_TMP" && exec "$APP_DIR/folvane" >"$E2E_TMP/app.log" 2>&1) &
  APP_PID=$!
  MAIN_WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Folvane 2.0$' | head -n1) ||
    fail "the main window did not appear"
}

# Waits for the program to end by itself.
wait_exit() {
  for _ in $(seq 200); do
    kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID" || true; APP_PID=; return 0; }
    sleep 0.05
  done
  fail "the program did not end"
}

# Clicks at a point of the main window's client area (menu bar included: y counts from the
# top of the window).
click_at() {
  xdotool mousemove --window "$MAIN_WIN" "$1" "$2" click 1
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
