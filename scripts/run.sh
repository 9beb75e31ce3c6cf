#!/usr/bin/env bash
# Builds the desktop app and runs it against a local development backend, so
# that a fresh machine needs no Corvane account: installs the packages, builds,
# starts corvane-devserver in the background, points the app at it, and stops
# the server again when the app exits. Arguments are passed to the app (files
# to open).
#
#   CORVANE_DEV_PORT       port of the development server (default 8787)
#   CORVANE_API_BASE_URL   set it to use another backend instead of the local one
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target corvane corvane-window corvane-devserver

stop_server() { :; }
remove_keyring() { :; }
trap 'stop_server; remove_keyring' EXIT
if [ -z "${CORVANE_API_BASE_URL:-}" ]; then
  port="${CORVANE_DEV_PORT:-8787}"
  server_log="$(mktemp -t corvane-devserver-log.XXXXXX)"
  build/corvane-devserver --port "$port" >"$server_log" 2>&1 &
  server_pid=$!
  stop_server() {
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  }
  until grep -q '^listening on ' "$server_log"; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      cat "$server_log" >&2
      echo "run: the development server did not start; another program may use port $port" \
           "(choose one with CORVANE_DEV_PORT)" >&2
      exit 1
    fi
    sleep 0.1
  done
  export CORVANE_API_BASE_URL="http://127.0.0.1:${port}"
  cat <<MESSAGE

Development server: $CORVANE_API_BASE_URL (request log: $server_log)
  $(grep '^demo account: ' "$server_log")
  $(grep '^uploads are stored in ' "$server_log")

MESSAGE
fi

app=("$root/build/corvane" "$@")
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running under Xvfb, where the window cannot be seen" >&2
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
  app=(xvfb-run -a -s "-screen 0 1280x1024x24" "${app[@]}")
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  # Sign-in keeps the login in the desktop's secret store. Without a desktop
  # session there is none, so give the app a private one for this run only,
  # with its keyring in a throwaway folder.
  echo "run: no desktop session bus; using a private one with a temporary keyring" >&2
  keyring_home="$(mktemp -d -t corvane-keyring.XXXXXX)"
  remove_keyring() { rm -rf "$keyring_home"; }
  export XDG_DATA_HOME="$keyring_home"
  app=(dbus-run-session -- sh -c \
       'eval "$(head -c 24 /dev/urandom | base64 | gnome-keyring-daemon --unlock --components=secrets)"; exec "$@"' \
       sh "${app[@]}")
fi
# The app gets a process group of its own, so that stopping this script (a
# kill, a timeout, Ctrl-C) also stops the app and what runs it (Xvfb, the
# private session bus): xvfb-run passes no signal on to its command.
setsid "${app[@]}" &
app_pid=$!
stop_app() { kill -TERM -- "-$app_pid" 2>/dev/null || true; }
trap 'stop_app; exit 130' INT
trap 'stop_app; exit 143' TERM
wait "$app_pid"
