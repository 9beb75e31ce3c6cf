#!/bin/sh
# Runs a command against a real Secret Service: a private D-Bus session with
# an unlocked GNOME Keyring, under a throw-away HOME, so that the user's own
# keyring is never touched.
#
#   run-with-keyring.sh COMMAND [ARGUMENT...]
set -eu
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvane-keyring.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
unset DISPLAY WAYLAND_DISPLAY
status=0
dbus-run-session -- sh -c 'eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets)"; exec "$@"' \
  keyring "$@" || status=$?
exit "$status"
