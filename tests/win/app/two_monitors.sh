#!/bin/bash
# Runs the two-monitor layout test under displays with two monitors.
#
# Xvfb puts all its screens at (0, 0), and with RandR on, Wine sees only the first.
# Xephyr with Xinerama and without RandR gives Wine two heads side by side (or one
# below the other with -origin); Wine's "PrimaryMonitor" setting picks the primary
# head and moves it to (0, 0), which puts the other left of or above it.
# Each layout gets a fresh wineserver in a prefix of its own, because Wine reads
# the display layout when its desktop starts.
#
# Usage: two_monitors.sh <test exe> <build dir> [<gtest filter of the one test>].
# Exit 77 (skipped) without Xephyr.
set -uo pipefail
TEST_EXE="$1"
BUILD="$2"
FILTER="${3:-MonitorList.TwoMonitorLayout}"
command -v Xephyr >/dev/null && command -v Xvfb >/dev/null || { echo "Xephyr not installed"; exit 77; }

export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 WINEDEBUG=-all
export WINEPREFIX="$BUILD/wineprefix-monitors"
"$BUILD/wine-run.sh" --prepare || exit 1

# The servers pick free display numbers themselves (-displayfd), so that runs started at once
# never share one.
NUMBER=$(mktemp)
wait_display() {  # pid
  "$(dirname "$0")/../../../scripts/wait-display" "$NUMBER" "$1"
}

HOST_PID= XEPHYR_PID=
cleanup() {
  "$WINESERVER" -k 2>/dev/null
  [ -n "$XEPHYR_PID" ] && kill "$XEPHYR_PID" 2>/dev/null && wait "$XEPHYR_PID" 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null && wait "$HOST_PID" 2>/dev/null
  rm -f "$NUMBER"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 2400x1800x24 -nolisten tcp </dev/null >/dev/null 2>&1 3>"$NUMBER" &
HOST_PID=$!
host=$(wait_display "$HOST_PID") || { echo "host display did not start"; exit 1; }

rc=0
stop_xephyr() {
  kill "$XEPHYR_PID" 2>/dev/null; wait "$XEPHYR_PID" 2>/dev/null; XEPHYR_PID=
}
run_layout() {  # name primary-head xephyr-screen-args...
  local name="$1" primary="$2"
  shift 2
  local d
  : >"$NUMBER"
  DISPLAY=":$host" Xephyr -displayfd 3 +xinerama -extension RANDR "$@" -nolisten tcp \
    </dev/null >/dev/null 2>&1 3>"$NUMBER" &
  XEPHYR_PID=$!
  d=$(wait_display "$XEPHYR_PID") || { echo "$name: Xephyr did not start"; rc=1; return; }
  export DISPLAY=":$d"
  "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v PrimaryMonitor /t REG_SZ \
    /d "$primary" /f </dev/null >/dev/null 2>&1
  # Let the server end by itself, saving the value: -k on a loaded machine sometimes killed
  # it before the save, and the layout ran with the last one's primary.
  "$WINESERVER" -w
  grep -A8 -F '[Software\\Wine\\X11 Driver]' "$WINEPREFIX/user.reg" |
    grep -q "^\"PrimaryMonitor\"=\"$primary\"" ||
    { echo "$name: PrimaryMonitor $primary was not saved"; rc=1; stop_xephyr; return; }
  local out
  out=$(QV_MONITOR_LAYOUT="$name" timeout 120 "$BUILD/wine-run.sh" "$TEST_EXE" \
    --gtest_filter="$FILTER" 2>&1)
  local status=$?
  "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w
  stop_xephyr
  if [ "$status" -ne 0 ] || ! grep -q '\[  PASSED  \] 1 test' <<<"$out" || grep -q SKIPPED <<<"$out"; then
    echo "$out"
    echo "layout $name: FAILED"
    rc=1
  else
    echo "layout $name: passed"
  fi
}

run_layout side 0 -screen 1280x800 -screen 1024x768
run_layout left 1 -screen 1280x800 -screen 1024x768
run_layout above 1 -screen 1280x800 -origin 0,800 -screen 1024x768
exit "$rc"
