#!/usr/bin/env bash
# Starts the main window three times under Xvfb with a window manager: the
# frame must reopen where the user left it, and the saved place must not
# drift from one start to the next. Exit 77 (skipped) without Xvfb/openbox.
set -euo pipefail
start="$1"
command -v Xvfb >/dev/null && command -v openbox >/dev/null || {
  echo "SKIPPED: Xvfb or openbox is not installed"; exit 77; }
work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
cleanup() { kill "${wm:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/wm.log" 2>&1 &
wm=$!
sleep 1

first=$("$start" "$work" 200 120)
[ "$first" = "200 120" ] || { echo "FAIL: moved to 200 120, frame at $first"; exit 1; }
for run in 2 3; do
  again=$("$start" "$work")
  saved="$(grep -E '^(Left|Top)=' "$work/korvane.ini" | head -2 | tr '\n' ' ')"
  [ "$again" = "200 120" ] || { echo "FAIL: start $run opened at $again ($saved)"; exit 1; }
  grep -q '^Left=200' "$work/korvane.ini" && grep -q '^Top=120' "$work/korvane.ini" ||
    { echo "FAIL: start $run saved $saved"; exit 1; }
done

# A place off every screen comes back onto the screen.
sed -i -e 's/^Left=.*/Left=5000/' -e 's/^Top=.*/Top=4000/' "$work/korvane.ini"
back=$("$start" "$work")
read -r x y <<<"$back"
if [ "$x" -lt 0 ] || [ "$x" -gt 1500 ] || [ "$y" -lt 0 ] || [ "$y" -gt 900 ]; then
  echo "FAIL: a window saved off screen opened at $back"; exit 1
fi
echo "placement kept over three starts; off-screen place brought back to $back"
