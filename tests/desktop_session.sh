#!/usr/bin/env bash
# Runs inside a virtual display: makes FOLDER the home and the settings
# folder, starts the openbox window manager, waits until it manages the
# display, then runs the session script there with its arguments.
#
# Usage: desktop_session.sh FOLDER SESSION_SCRIPT [ARGUMENTS...]
set -euo pipefail
cd "$1"
export HOME=$PWD/home XDG_CONFIG_HOME=$PWD/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
openbox >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.1; done
script=$2
shift 2
exec bash "$script" "$@"
