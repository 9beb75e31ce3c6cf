#!/usr/bin/env bash
# Builds the app and runs it against a local development backend, so that a
# fresh machine needs no Corvane account: installs the packages, builds,
# starts corvane-devserver in the background, points the app at it and stops
# the server again when the app exits.
#
#   CORVANE_DEV_PORT        port of the development server (default 8787)
#   CORVANE_AUTH_BASE_URL   auth service address built into the app
#                           (default: the development server)
set -euo pipefail
cd "$(dirname "$0")/.."

port="${CORVANE_DEV_PORT:-8787}"
dev_url="http://127.0.0.1:${port}"
# The auth service's address is fixed when the app is built, so the port is
# fixed too: the sign-in fallback then reaches the same server locally.
auth_url="${CORVANE_AUTH_BASE_URL:-$dev_url}"

./scripts/install-deps.sh
cmake --preset default -DCORVANE_AUTH_BASE_URL="$auth_url"
cmake --build --preset default --target corvane-devserver corvane-headless

server_log="$(mktemp -t corvane-devserver-log.XXXXXX)"
build/corvane-devserver --port "$port" >"$server_log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT

until grep -q '^listening on ' "$server_log"; do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    cat "$server_log" >&2
    echo "run: the development server did not start; another program may use port $port" \
         "(choose one with CORVANE_DEV_PORT)" >&2
    exit 1
  fi
  sleep 0.1
done

export CORVANE_API_BASE_URL="$dev_url"
email="$(sed -n 's/^demo account: \([^ ]*\) .*/\1/p' "$server_log")"
password="$(sed -n 's/^demo account: .*  password: \(.*\)$/\1/p' "$server_log")"
cat <<MESSAGE

Development server: $dev_url (auth service: $auth_url)
  request log: $server_log
  $(grep '^uploads are stored in ' "$server_log")
Demo account: $email
     password: $password

corvane-headless reads one JSON command per line, for example:
  {"id": 1, "cmd": "login", "args": {"email": "$email", "password": "$password"}}
  {"id": 2, "cmd": "list_graphs"}
  {"id": 3, "cmd": "upload_file", "args": {"filePath": "/path/to/notes.pdf", "windowVisible": true}}
End with Ctrl-D.

MESSAGE

build/corvane-headless "$@"
