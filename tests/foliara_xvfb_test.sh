#!/usr/bin/env bash
# The real desktop program on a virtual display: start it in a temporary
# folder, click "Simulation", check the result file; then, from the
# keyboard, open the Fit dialog, choose a spectrum that foliara-cli wrote for
# a thicker leaf with more chlorophyll, fit it, use the values, simulate and
# compare the result file with that leaf's; then open the Parameters dialog,
# change the cell diameter, confirm, simulate again and compare the result
# file with what foliara-cli writes for those values; press Escape and
# expect a clean exit. Every wait is bounded. Exit 77 (skipped) only when
# there is no virtual display server to run it on.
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
source "$4"
simulation() { click_control "$window" 337 84 50 14; }
wait_for_result() {
    for _ in $(seq 100); do
        [ -f foliara.out ] && [ "$(wc -l <foliara.out)" -eq 422 ] && break
        sleep 0.1
    done
}
wait_for_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
wait_until_closed() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window $1 is still open 10 s later"
}
# The largest difference between the numbers of two result files, header aside.
largest_difference() {
    paste -d' ' "$1" "$2" | awk 'NR > 1 { for (i = 1; i <= 4; i++) { d = $i - $(i + 4);
        if (d < 0) d = -d; if (d > m) m = d } } END { printf "%g", m + 0 }'
}
simulation
wait_for_result
[ -f foliara.out ] || fail "no foliara.out after clicking Simulation"
[ "$(wc -l <foliara.out)" -eq 422 ] || fail "foliara.out has $(wc -l <foliara.out) lines, not 422"
[ "$(head -n 1 foliara.out)" = "W R refl trans" ] || fail "foliara.out has no header"
[ "$(sed -n 2p foliara.out | cut -d' ' -f1)" = 400 ] || fail "foliara.out does not start at 400 nm"

# Ctrl+F opens the Fit dialog, whose focus is on its file button; Enter opens
# the file dialog, which takes a typed path. Then OK (7,200 50x14) and "Use
# these values" in the results box (7,172 80x14) are clicked: without a
# window manager nothing hands the keyboard focus back to the Fit dialog
# once the file dialog has gone, and a click that comes while the file
# dialog's modal loop is still ending is dropped, so OK is clicked until the
# results box shows.
"$cli" run --quiet --set leafThickness=2.5 --set chlorophyllContent=350 -o "$PWD/measured.csv"
rm foliara.out
xdotool key ctrl+f
fit=$(wait_for_window '^Fit$') || fail "the Fit dialog did not open from the keyboard"
xdotool key Return
wait_for_window '^Open$' >/dev/null || fail "the file dialog did not open from the Fit dialog"
xdotool type "$PWD/measured.csv"
xdotool key Return
wait_until_closed '^Open$'
results=
for _ in $(seq 40); do
    # Once OK was taken the Fit dialog is gone and the fit runs.
    if xdotool search --onlyvisible --name '^Fit$' >/dev/null 2>&1; then
        click_control "$fit" 7 200 50 14 2>/dev/null || true
    fi
    results=$(timeout 1 xdotool search --sync --onlyvisible --name '^Fit results$' 2>/dev/null |
        head -n 1) && [ -n "$results" ] && break
done
[ -n "$results" ] || fail "no results box after OK in the Fit dialog; windows shown: $(
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        printf '"%s" ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done)"
click_control "$results" 7 172 80 14
wait_until_closed '^Fit results$'
[ -f foliara.out ] && fail "the fit wrote a result file before any Simulation"
simulation
wait_for_result
[ -f foliara.out ] || fail "no foliara.out after the fit's values were used"
difference=$(largest_difference foliara.out measured.csv)
awk -v d="$difference" 'BEGIN { exit !(d < 2e-6) }' ||
    fail "after the fit, foliara.out differs from the measured leaf by up to $difference"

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
wait_for_result
"$cli" run --quiet --set cellDiameter=60 --set leafThickness=2.5 --set chlorophyllContent=350 \
    -o expected.out
difference=$(largest_difference foliara.out expected.out)
awk -v d="$difference" 'BEGIN { exit !(d < 2e-6) }' ||
    fail "after setting the cell diameter to 60, foliara.out differs from foliara-cli's by up to $difference"

quit_with_escape
echo "1 passed, 0 failed"
SESSION

timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    bash "$folder/session.sh" "$program" "$folder" "$cli" "$(cd "$(dirname "$0")" && pwd)/program_session.sh"
