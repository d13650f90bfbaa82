#!/bin/sh
# Runs a test program on the X display in $DISPLAY under a window manager that frames its
# windows (openbox), as a desktop user has them: title bars, borders and the manager's own
# placement are real. Usage: with_window_manager.sh program [arguments...]
set -u
for tool in openbox xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found" >&2; exit 1; }
done
home=$(mktemp -d) || exit 1
# A user's own openbox settings do not reach the tests: the packaged defaults are used.
XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm=$!
stop() {
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  rm -rf "$home"
}
# Ready once it has named its check window on the root (at most ten seconds).
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "openbox did not come up:" >&2
    cat "$home/openbox.log" >&2
    stop
    exit 1
  fi
  sleep 0.05
done
"$@"
rc=$?
stop
exit "$rc"
