#!/usr/bin/env bash
# The real desktop program on a virtual display: start it in a temporary
# folder, click "Simulation", check the result file, then open the
# Parameters dialog, change the cell diameter, confirm, simulate again and
# compare the result file with what foliara-cli writes for that value; press
# Escape and expect a clean exit. Every wait is bounded. Exit 77 (skipped)
# only when there is no virtual display server to run it on.
#
# Usage: foliara_xvfb_test.sh PATH_TO_FOLIARA PATH_TO_FOLIARA_CLI
set -euo pipefail
program=$1
cli=$2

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
cli=$3
"$program" >stdout.txt 2>stderr.txt &
pid=$!
fail() { echo "FAILED: $*"; cat stderr.txt; kill "$pid" 2>/dev/null || true; exit 1; }

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^FOLIARA$' | head -n 1) ||
    fail "the main window did not appear within 20 s"
# Clicks the middle of a control given in dialog units (x, y, width,
# height); the dialog font's base units are 6 by 12 pixels.
click_control() {
    xdotool mousemove --window "$1" $(( ($2 + $4 / 2) * 6 / 4 )) $(( ($3 + $5 / 2) * 12 / 8 )) click 1
}
simulation() { click_control "$window" 337 84 50 14; }
simulation

for _ in $(seq 100); do
    [ -f foliara.out ] && [ "$(wc -l <foliara.out)" -eq 422 ] && break
    sleep 0.1
done
[ -f foliara.out ] || fail "no foliara.out after clicking Simulation"
[ "$(wc -l <foliara.out)" -eq 422 ] || fail "foliara.out has $(wc -l <foliara.out) lines, not 422"
[ "$(head -n 1 foliara.out)" = "W R refl trans" ] || fail "foliara.out has no header"
[ "$(sed -n 2p foliara.out | cut -d' ' -f1)" = 400 ] || fail "foliara.out does not start at 400 nm"

# Parameters (337,67 50x14), then the cell diameter's field (131,14 40x14).
rm foliara.out
click_control "$window" 337 67 50 14
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Parameters$' | head -n 1) ||
    fail "the Parameters dialog did not appear within 20 s"
click_control "$dialog" 131 14 40 14
xdotool key ctrl+a
xdotool type 60
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Parameters$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Parameters$' >/dev/null 2>&1 &&
    fail "the Parameters dialog is still open 10 s after Enter"
[ -f foliara.out ] && fail "closing the Parameters dialog wrote a result file"
simulation
for _ in $(seq 100); do
    [ -f foliara.out ] && [ "$(wc -l <foliara.out)" -eq 422 ] && break
    sleep 0.1
done
"$cli" run --quiet --set cellDiameter=60 -o expected.out
cmp -s foliara.out expected.out ||
    fail "after setting the cell diameter to 60, foliara.out differs from foliara-cli's"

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
    bash "$folder/session.sh" "$program" "$folder" "$cli"
