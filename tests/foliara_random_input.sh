#!/usr/bin/env bash
# The real desktop program under random input on a virtual display with a
# window manager: keys, left and right clicks anywhere in the active window,
# and hostile texts typed into whatever has the focus (numbers out of any
# range, other scripts, format directives, control characters, devices as
# file names). The sequence is fixed by SEED; the run lasts SECONDS. A
# program that the input closes is started again; one that dies of a signal
# or a sanitizer's report, exits with a failure status, or no longer closes
# at the end (Escape, else the window manager's close, alt+F4) fails the
# test. Exit 77 (skipped) only when
# there is no virtual display server or window manager.
#
# Usage: foliara_random_input.sh PATH_TO_FOLIARA [SEED] [SECONDS]
set -euo pipefail
program=$1
seed=${2:-20261223}
seconds=${3:-30}

for tool in xvfb-run xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

cat >"$folder/session.sh" <<'SESSION'
set -euo pipefail
program=$1
RANDOM=$2
seconds=$3

keys=(Return Escape Tab shift+Tab space F1 Menu shift+F10 alt+space Up Down Left Right
      ctrl+a BackSpace Delete Home End alt+F4 a 0 minus period e)
texts=("1e999" "-0" "nan" "inf" "0x1p3" "4,5" "1e-320" "-1e308" "99999999999999999999"
       "$(printf '9%.0s' $(seq 300))" "%s%n%x%%" "٤٠" "ÉTÉ" "日本語" "😀" $'\t' "   "
       "/dev/zero" "/dev/full" "pigment.dat" "" "\\" "'\"" "$(printf '\u202e')x")

starts=0
start() {
    starts=$((starts + 1))
    "$program" >>stdout.txt 2>>stderr.txt &
    pid=$!
    timeout 20 xdotool search --sync --onlyvisible --name '^FOLIARA$' >/dev/null ||
        fail "the main window did not appear within 20 s (start $starts)"
}
fail() { echo "FAILED: $*"; tail -n 60 stderr.txt; kill "$pid" 2>/dev/null || true; exit 1; }
# Fails unless a program that has ended did so with status 0.
check_ended() {
    kill -0 "$pid" 2>/dev/null && return 1
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status after $actions actions"
    return 0
}

start
actions=0
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ]; do
    if check_ended; then start; fi
    window=$(xdotool getactivewindow 2>/dev/null) || { sleep 0.05; continue; }
    actions=$((actions + 1))
    case $((RANDOM % 4)) in
        0|1) xdotool key --clearmodifiers "${keys[RANDOM % ${#keys[@]}]}" 2>/dev/null || true ;;
        2) eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || continue
           xdotool mousemove --window "$window" $((RANDOM % (WIDTH + 1))) $((RANDOM % (HEIGHT + 1))) \
               click $((RANDOM % 4 == 0 ? 3 : 1)) 2>/dev/null || true ;;
        3) xdotool type --delay 1 -- "${texts[RANDOM % ${#texts[@]}]}" 2>/dev/null || true ;;
    esac
done

# The end: Escape, else the window manager's close, until every window of
# the program has gone (Escape leaves the help window and menus open).
for k in $(seq 100); do
    check_ended && break
    xdotool getactivewindow >/dev/null 2>&1 ||
        xdotool search --onlyvisible --pid "$pid" windowactivate >/dev/null 2>&1 || true
    xdotool key --clearmodifiers "$( ((k % 2)) && echo Escape || echo alt+F4)" 2>/dev/null || true
    sleep 0.1
done
if ! check_ended; then
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        echo "open: $(xdotool getwindowname "$w")"
    done
    fail "the program did not close after $actions actions"
fi
[ -e "$XDG_CONFIG_HOME/QtProject.conf" ] && fail "a settings file was written"
echo "$actions random actions on $starts starts of the program: no failure"
SESSION

timeout $((seconds + 120)) xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$(dirname "$0")/desktop_session.sh" "$folder" "$folder/session.sh" "$program" "$seed" "$seconds"
