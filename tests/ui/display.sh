#!/usr/bin/env bash
# The X server and tray host that the desktop tests run under: "start FOLDER"
# starts Xvfb on a free display and trayer on it and writes the display's
# name to FOLDER/address; "stop FOLDER" ends exactly the processes it started.
set -euo pipefail
action=$1
folder=$2

stop() {
  for name in trayer xvfb; do
    if [[ -f "$folder/$name.pid" ]]; then
      kill "$(cat "$folder/$name.pid")" 2>/dev/null || true
      rm -f "$folder/$name.pid"
    fi
  done
  rm -f "$folder/address"
}

if [[ $action == stop ]]; then
  stop
  exit 0
fi

stop
mkdir -p "$folder"
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
echo $! >"$folder/xvfb.pid"
read -r -t 20 -u "$fd" number || { echo "Xvfb did not start" >&2; cat "$folder/xvfb.log" >&2; exit 1; }
display=":$number"
# The tray host is optional: without it the tray test says why it is skipped.
if command -v trayer >/dev/null; then
  DISPLAY=$display trayer --edge top --align right --widthtype request --height 24 \
    >"$folder/trayer.log" 2>&1 &
  echo $! >"$folder/trayer.pid"
  sleep 1
fi
echo "$display" >"$folder/address"
echo "display $display"
