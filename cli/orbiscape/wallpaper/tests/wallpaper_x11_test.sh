#!/usr/bin/env bash
# `orbiscape wallpaper` on a real X server (Xvfb) with xwallpaper: one picture
# set with --once must be what the root window shows, pixel for pixel; the
# service renders again and again, refuses a second instance and ends on
# SIGTERM within a second, also in the middle of a render, leaving no
# temporary file.
# Usage: wallpaper_x11_test.sh ORBISCAPE DATA_DIR WORK_DIR
set -euo pipefail
program=$1 data=$2 work=$3
rm -rf "$work" && mkdir -p "$work/run" && chmod 700 "$work/run"
cache=$work/cache/orbiscape

fail() { echo "FAIL: $*" >&2; exit 1; }

# A display of our own: Xvfb picks a free number and tells it through fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
service=
cleanup() {
  set +e
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "$service" ] && kill "$service" 2>/dev/null
  kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
server=
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY SWAYSOCK

leftovers() { find "$cache" -name '*.tmp' -o -name '*.frame.bmp' | sort; }

# --- once: the root window shows exactly the picture --------------------------
"$program" wallpaper --once --size 800x600 --dir "$data" >"$work/once.out" 2>"$work/once.err" ||
  fail "--once exit code $?: $(cat "$work/once.err")"
grep -q "through X11 root window (xwallpaper)" "$work/once.out" || fail "no word of the method: $(cat "$work/once.out")"
picture=$(sed -n 's/^orbiscape wallpaper: \(.*\) set$/\1/p' "$work/once.out")
[ -f "$picture" ] || fail "no picture named in: $(cat "$work/once.out")"
[ "$(identify -format '%m %w %h' "$picture")" = "PNG 800 600" ] || fail "the picture is not an 800x600 PNG"
xwd -root -silent | convert xwd:- "$work/root.png"
differing=$(compare -metric AE "$work/root.png" "$picture" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the root window differs from the picture in $differing pixels"
[ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"

# --- a setter that hangs is given up on ------------------------------------------
printf '#!/bin/sh\nexec sleep 3141\n' >"$work/hang.sh" && chmod +x "$work/hang.sh"
started=$(date +%s)
if "$program" wallpaper --once --size 320x200 --dir "$data" --set-command "$work/hang.sh {}" \
  >"$work/hang.out" 2>"$work/hang.err"; then
  fail "a setter that never answered counted as success"
fi
[ $(( $(date +%s) - started )) -lt 120 ] || fail "--once waited $(( $(date +%s) - started )) s for a hanging setter"
grep -q "hang.sh' could not set the wallpaper (no answer within 20 s)" "$work/hang.err" ||
  fail "no word of the hanging setter: $(cat "$work/hang.err")"
[ -z "$(pgrep -x -f 'sleep 3141' || true)" ] || fail "the hanging setter is still running"

# --- satellite clouds: fetched when stale, kept when the fetch fails -----------
# A server on 127.0.0.1 hands out the built-in composite as the satellite one.
mkdir -p "$work/server/data/comp" && cp "$data/Clouds.int" "$work/server/data/comp/latest_cmoll.gif"
python3 -c '
import http.server, socketserver, sys, os
os.chdir(sys.argv[1])
server = socketserver.TCPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()' "$work/server" "$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
clouds_map="$cache/Clouds (10 km).map"
touch -d '1 day ago' "$clouds_map"
"$program" wallpaper --once --size 800x600 --dir "$data" --clouds download --host "127.0.0.1:$port" \
  >"$work/clouds.out" 2>"$work/clouds.err" || fail "the download run failed: $(cat "$work/clouds.err")"
grep -q "latest_cmoll.gif" "$work/server.log" || fail "the composite was not asked for"
cmp -s "$cache/Clouds.net" "$data/Clouds.int" || fail "Clouds.net is not the composite served"
[ "$(find "$clouds_map" -newer "$cache/clouds-mode" -o -mmin -60 | wc -l)" -ge 1 ] || fail "the cloud map was not made again"
# Six hours and a minute later the server has gone: the download fails and the clouds stay.
kill "$server"
touch -d '361 minutes ago' "$cache/Clouds.net"
touch -d '1 day ago' "$clouds_map"
"$program" wallpaper --once --size 800x600 --dir "$data" --clouds download --host "127.0.0.1:$port" \
  >"$work/offline.out" 2>"$work/offline.err" || fail "a failed download failed the picture: $(cat "$work/offline.err")"
grep -q "the cloud download failed; the clouds stay as they were" "$work/offline.err" || fail "no word of the failure"
cmp -s "$cache/Clouds.net" "$data/Clouds.int" || fail "the last good composite is gone"
[ -n "$(find "$clouds_map" -mmin +60)" ] || fail "the cloud map was made again without a new composite"
grep -q ' set$' "$work/offline.out" || fail "no picture set without fresh clouds"
# The next picture does not try the failed download again at once.
"$program" wallpaper --once --size 800x600 --dir "$data" --clouds download --host "127.0.0.1:$port" \
  >"$work/retry.out" 2>"$work/retry.err" || fail "the picture after a failed download failed: $(cat "$work/retry.err")"
grep -q "downloading the cloud picture" "$work/retry.out" && fail "a failed download was tried again at once"
rm -f "$cache/clouds-download-failed"

# --- the service: renders on its schedule, one instance, SIGTERM ---------------
wait_for() {  # wait_for WHAT COMMAND...: until the command succeeds (polled), at most a minute
  local what=$1; shift
  for _ in $(seq 600); do "$@" && return 0; kill -0 "$service" 2>/dev/null || fail "the service ended while waiting for $what"; sleep 0.1; done
  fail "timed out waiting for $what"
}
sets() { grep -c ' set$' "$work/service.out" || true; }
two_pictures_set() { [ "$(sets)" -ge 2 ]; }
frame_being_written() { [ -n "$(find "$cache" -name '*.frame.bmp.tmp')" ]; }
ended_within_a_second() {
  for _ in $(seq 20); do kill -0 "$service" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}

"$program" wallpaper --every 0.02 --size 320x200 --dir "$data" >"$work/service.out" 2>"$work/service.err" &
service=$!
wait_for "two pictures" two_pictures_set

if "$program" wallpaper --once --size 320x200 --dir "$data" >/dev/null 2>"$work/second.err"; then
  fail "a second instance ran"
fi
grep -q "already running for this user (process $service)" "$work/second.err" ||
  fail "the second instance did not say why: $(cat "$work/second.err")"
# Started without XDG_RUNTIME_DIR (ssh, cron) it meets the same lock, in the
# cache folder, and removes nothing of the running service's work.
if env -u XDG_RUNTIME_DIR "$program" wallpaper --once --size 320x200 --dir "$data" >/dev/null 2>"$work/third.err"; then
  fail "a second instance without XDG_RUNTIME_DIR ran"
fi
grep -q "already running for this user (process $service)" "$work/third.err" ||
  fail "the instance without XDG_RUNTIME_DIR did not say why: $(cat "$work/third.err")"

kill -TERM "$service"
ended_within_a_second || fail "still running a second after SIGTERM"
wait "$service" || fail "the service ended with exit code $?"
service=
grep -q "stopped$" "$work/service.out" || fail "no word of the stop"
[ -z "$(leftovers)" ] || fail "left behind: $(leftovers)"

# --- SIGTERM in the middle of a render ------------------------------------------
"$program" wallpaper --size 6000x3000 --dir "$data" >"$work/busy.out" 2>"$work/busy.err" &
service=$!
wait_for "a frame being written" frame_being_written
kill -TERM "$service"
ended_within_a_second || fail "a render went on for more than a second after SIGTERM"
wait "$service" || fail "the stopped render ended with exit code $?"
service=
[ -z "$(leftovers)" ] || fail "left behind after a stopped render: $(leftovers)"
echo "PASS"
