#!/usr/bin/env bash
# The real desktop program under a window manager (openbox, which keeps
# Alt+Space and the title bar's icon for its own menu), in a temporary
# folder and home: the context-menu key and Shift+F10 open the window's own
# menu, whose About item opens the About box; the toolkit's file dialog,
# opened from Parameters and Input Files and cancelled, leaves no settings
# file; Escape ends the program cleanly. Every wait is bounded. Exit 77
# (skipped) only when there is no virtual display server or window manager.
#
# Usage: foliara_window_manager_test.sh PATH_TO_FOLIARA
set -euo pipefail
program=$1

for tool in xvfb-run xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

cat >"$folder/session.sh" <<'SESSION'
set -euo pipefail
program=$1
source "$2"
# The window of that exact title, once it shows (within 10 s).
shown() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
# Waits until no window of that title shows (within 10 s).
gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# The window's own menu from the keyboard; "a" is its About item. A loaded
# machine may show the menu after the "a": then Escape closes it, and again.
open_about() {
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$window"
        xdotool key "$1"
        sleep 0.5
        xdotool key a
        for _ in $(seq 50); do
            xdotool search --onlyvisible --name '^About FOLIARA$' >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        xdotool key Escape
    done
    return 1
}
for keys in Menu shift+F10; do
    open_about "$keys" || fail "$keys and a did not open the About box"
    xdotool key Return
    gone "About FOLIARA" || fail "the About box stayed open after Return"
done

# Parameters (337,67 50x14), Input Files (215,113 84x14), the water file's
# button (23,45 236x12): the toolkit's file dialog, cancelled.
click_control "$window" 337 67 50 14
parameters=$(shown Parameters) || fail "the Parameters dialog did not appear"
click_control "$parameters" 215 113 84 14
input=$(shown "Input File") || fail "the Input File dialog did not appear"
click_control "$input" 23 45 236 12
shown Open >/dev/null || fail "the file dialog did not appear"
for title in Open "Input File" Parameters; do
    xdotool key Escape
    gone "$title" || fail "$title stayed open after Escape"
done

quit_with_escape
[ -e "$XDG_CONFIG_HOME/QtProject.conf" ] && fail "the file dialog wrote a settings file"
echo "1 passed, 0 failed"
SESSION

timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$(dirname "$0")/desktop_session.sh" "$folder" "$folder/session.sh" "$program" \
    "$(cd "$(dirname "$0")" && pwd)/program_session.sh"
