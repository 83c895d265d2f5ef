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
