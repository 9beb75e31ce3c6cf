#!/usr/bin/env bash
# Builds the desktop app and starts it. Arguments are passed on (files to
# open). With no display at all, it runs under a private X server, where
# nothing can be seen: useful only with QTWEBENGINE_REMOTE_DEBUGGING set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target corvane

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/corvane" "$@"
fi
echo "run-app: no display found; running under Xvfb (the window is not visible)" >&2
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/corvane" "$@"
