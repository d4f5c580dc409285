#!/bin/sh
# Starts or stops the private Xvfb display that the backend's tests draw their windows on.
# usage: display.sh start|stop NUMBER STATEFILE
set -eu
[ $# -eq 3 ] || { echo "usage: $0 start|stop NUMBER STATEFILE" >&2; exit 2; }
action=$1 number=$2 state=$3
socket=/tmp/.X11-unix/X$number

# Our server only: a number in a stale state file may belong to another process by now.
alive() { [ -f "$state" ] && [ "$(cat "/proc/$(cat "$state")/comm" 2>/dev/null)" = Xvfb ]; }

case $action in
  start)
    if alive; then echo "display :$number already up"; exit 0; fi
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$state"
    tries=0
    while [ ! -S "$socket" ] || ! alive; do
      tries=$((tries + 1))
      if ! alive && [ -S "$socket" ]; then
        # Left running by an earlier run that was cut short: it serves as well.
        rm -f "$state"
        echo "display :$number already served"
        exit 0
      fi
      if [ "$tries" -gt 100 ] || ! alive; then echo "Xvfb :$number did not start" >&2; exit 1; fi
      sleep 0.1
    done
    echo "display :$number up"
    ;;
  stop)
    if alive; then kill "$(cat "$state")"; fi
    rm -f "$state"
    echo "display :$number down"
    ;;
  *)
    echo "usage: $0 start|stop NUMBER STATEFILE" >&2
    exit 2
    ;;
esac
