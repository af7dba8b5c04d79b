# Sourced by the session scripts of the tests that drive the real program on
# a virtual display, in the session's folder with $program set: starts the
# program, waits for its main window ($window, $pid) and defines what those
# scripts share.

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
