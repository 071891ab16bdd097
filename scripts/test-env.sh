#!/usr/bin/env bash
# Runs one test program in a private environment:
#   test-env.sh [--x11] [--wm] [--dbus] -- program [args...]
# Private HOME and XDG directories, no inherited display or session bus, Qt offscreen;
# --x11 starts an Xvfb server of its own, --wm a window manager (openbox) on it, --dbus a
# session bus of its own.
set -euo pipefail

x11=0
wm=0
dbus=0
while [ $# -gt 0 ]; do
  case "$1" in
    --x11) x11=1 ;;
    --wm) x11=1; wm=1 ;;
    --dbus) dbus=1 ;;
    --) shift; break ;;
    *) echo "test-env.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

root=$(mktemp -d "${TMPDIR:-/tmp}/pinora-test.XXXXXX")
xvfb_pid=""
wm_pid=""
# The processes of this test besides this shell: what the test's bus started (a desktop
# portal, a keyring) outlives the bus for a moment and may still write into the private
# directories while they are removed.
strays() {
  # One look through /proc, by programs that do not carry the marker themselves.
  env -u PINORA_TEST_ROOT ROOT="$root" SELF="$$" SUB="$BASHPID" sh -c '
    for f in $(grep -lzxF "PINORA_TEST_ROOT=$ROOT" /proc/[0-9]*/environ 2>/dev/null); do
      pid=${f#/proc/}; pid=${pid%/environ}
      [ "$pid" = "$SELF" ] || [ "$pid" = "$SUB" ] || echo "$pid"
    done'
  return 0
}
end_strays() {
  local pids
  pids=$(strays)
  [ -n "$pids" ] || return 0
  kill $pids 2>/dev/null || true
  for _ in $(seq 1 100); do
    pids=$(strays)
    [ -n "$pids" ] || return 0
    sleep 0.05
  done
  kill -KILL $pids 2>/dev/null || true
}
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  end_strays
  rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root"/home "$root"/config "$root"/data "$root"/cache "$root"/state "$root"/runtime
chmod 700 "$root"/runtime
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
export XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
export PINORA_TEST_ROOT="$root"
# Tesseract's OpenMP workers spin for the whole machine; with several test programs running
# at once that turns a second of recognition into a minute. One thread each is faster here.
export OMP_THREAD_LIMIT=1
# A wait on the GUI thread for a lease or lock fails the test that caused it (testing/TestMain.cpp);
# PINORA_GUI_WAIT_GUARD=0 turns it off for a run.
export PINORA_GUI_WAIT_GUARD="${PINORA_GUI_WAIT_GUARD:-1}"
# So does a statement that does more than a frame's work on the GUI thread;
# PINORA_GUI_STATEMENT_GUARD=0 turns that off.
export PINORA_GUI_STATEMENT_GUARD="${PINORA_GUI_STATEMENT_GUARD:-1}"
# Every build asks the backend for its app configuration; no test reaches the real one. A
# test with a fake backend sets its own address.
export PINORA_BACKEND_URL="${PINORA_BACKEND_URL:-http://127.0.0.1:9}"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

if [ "$x11" = 1 ]; then
  # -displayfd lets the server pick a free display itself, so parallel tests never race for one.
  exec 3>"$root/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$root/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$root/display" ] && break
    sleep 0.05
  done
  if [ ! -s "$root/display" ]; then
    echo "test-env.sh: Xvfb did not start" >&2
    cat "$root/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$root/display")"
  export QT_QPA_PLATFORM=xcb
  if [ "$wm" = 1 ]; then
    # openbox runs its start-up command once it manages the screen.
    openbox --startup "touch $root/wm-ready" >"$root/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1 200); do
      [ -e "$root/wm-ready" ] && break
      sleep 0.05
    done
    if [ ! -e "$root/wm-ready" ]; then
      echo "test-env.sh: openbox did not start" >&2
      cat "$root/openbox.log" >&2
      exit 1
    fi
  fi
else
  export QT_QPA_PLATFORM=offscreen
fi

if [ "$dbus" = 1 ]; then
  # The desktop's session bus but for the portals. The machine's desktop portal would be
  # started by the first portal call and bring its backend, the accessibility bus and a
  # keyring along: a dozen processes per test, a test that depends on which portal packages
  # the machine has, and a document portal whose FUSE mount in the runtime directory outlives
  # the bus and keeps this directory from being removed. Service files of our own shadow them
  # (the first directory listed wins); a test that needs a portal serves its own on the bus.
  mkdir -p "$root"/bus/services
  for service in org.freedesktop.portal.Desktop org.freedesktop.portal.Documents; do
    printf '%s\n' '[D-BUS Service]' "Name=$service" 'Exec=/bin/false' \
      >"$root/bus/services/$service.service"
  done
  printf '%s\n' '<busconfig>' "  <servicedir>$root/bus/services</servicedir>" \
    '  <include>/usr/share/dbus-1/session.conf</include>' '</busconfig>' >"$root"/bus/session.conf
  # Once the program has ended, and while its bus still runs: the document portal must not
  # be startable on it, and nothing may be mounted in the private directories. A portal
  # started on a test's bus mounts its file system in the runtime directory, which fails the
  # clean-up now and then, in whichever test it happens to be; asking the bus to start it
  # tells at once, whether or not this program happened to start it.
  dbus-run-session --config-file="$root/bus/session.conf" -- sh -c '
    status=0
    "$@" || status=$?
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.StartServiceByName string:org.freedesktop.portal.Documents \
        uint32:0 >/dev/null 2>&1; then
      echo "test-env.sh: the document portal can be started on the test'"'"'s bus" >&2
      status=1
    fi
    mounted=$(awk -v root="$PINORA_TEST_ROOT/" "index(\$2, root) == 1 { print \$2 }" /proc/mounts)
    if [ -n "$mounted" ]; then
      echo "test-env.sh: mounted in the test'"'"'s private directories: $mounted" >&2
      [ "$status" != 0 ] || status=1
    fi
    exit "$status"' sh "$@"
else
  "$@"
fi
