#!/usr/bin/env bash
# The real desktop program on a virtual display: start it in a temporary
# folder, click "Simulation", check the result file, press Escape and expect
# a clean exit. Every wait is bounded. Exit 77 (skipped) only when there is
# no virtual display server to run it on.
#
# Usage: foliara_xvfb_test.sh PATH_TO_FOLIARA
set -euo pipefail
program=$1

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "xvfb-run or xdotool is not installed: skipped"
    exit 77
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# The part that runs inside the virtual display.
cat >"$folder/session.sh" <<'SESSION'
set -euo pipefail
program=$1
cd "$2"
"$program" >stdout.txt 2>stderr.txt &
pid=$!
fail() { echo "FAILED: $*"; cat stderr.txt; kill "$pid" 2>/dev/null || true; exit 1; }

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^FOLIARA$' | head -n 1) ||
    fail "the main window did not appear within 20 s"
# "Simulation" is at 337,84 dialog units, 50x14; the dialog font's base
# units are 6 by 12 pixels.
x=$(( (337 + 25) * 6 / 4 )); y=$(( (84 + 7) * 12 / 8 ))
xdotool mousemove --window "$window" "$x" "$y" click 1

for _ in $(seq 100); do
    [ -f foliara.out ] && [ "$(wc -l <foliara.out)" -eq 422 ] && break
    sleep 0.1
done
[ -f foliara.out ] || fail "no foliara.out after clicking Simulation"
[ "$(wc -l <foliara.out)" -eq 422 ] || fail "foliara.out has $(wc -l <foliara.out) lines, not 422"
[ "$(head -n 1 foliara.out)" = "W R refl trans" ] || fail "foliara.out has no header"
[ "$(sed -n 2p foliara.out | cut -d' ' -f1)" = 400 ] || fail "foliara.out does not start at 400 nm"

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs 10 s after Escape"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program exited with status $status"
echo "1 passed, 0 failed"
SESSION

timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    bash "$folder/session.sh" "$program" "$folder"
