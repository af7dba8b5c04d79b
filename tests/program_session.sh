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
# Escape on the main window, which must end the program with status 0
# within 10 s. Without a window manager only the focus can be set.
quit_with_escape() {
    xdotool windowactivate --sync "$window" 2>/dev/null ||
        xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program still runs 10 s after Escape"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
}
