#!/bin/sh
# Runs a command in a private D-Bus session whose settings (dconf) live under
# a throw-away HOME, so that the GNOME proxy settings a test makes never touch
# the user's own.
#
#   run-in-private-session.sh COMMAND [ARGUMENT...]
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvane-session.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" GSETTINGS_BACKEND=dconf
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
unset DISPLAY WAYLAND_DISPLAY
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
