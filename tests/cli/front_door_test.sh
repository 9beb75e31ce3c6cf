#!/usr/bin/env bash
# corvane is the front door: a command runs in it, which maps no Qt, web
# engine or display library, and anything else is handed to the window
# program beside it, in the same process.
set -euo pipefail
door=${1:?path of the built corvane}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passes=0 failures=0
expect() {  # description, then the check's outcome
  if [ "$2" = ok ]; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1 ($2)"; failures=$((failures + 1)); fi
}
window_libraries='libQt6|WebEngine|libxcb|libX11|libwayland|libEGL|libGL'

found=$(ldd "$door" | grep -E "$window_libraries" || true)
[ -z "$found" ] && r=ok || r="links $found"
expect "corvane links no window library" "$r"

# A command waiting for its password: everything it loads is loaded by then.
mkfifo "$scratch/input"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch" "$door" sign-in --email ada@example.com \
  <"$scratch/input" >/dev/null 2>&1 &
pid=$!
exec 3>"$scratch/input"
for _ in $(seq 100); do grep -q libcurl "/proc/$pid/maps" 2>/dev/null && break; sleep 0.05; done
maps=$(cat "/proc/$pid/maps" 2>/dev/null || true)
exec 3>&-
wait "$pid" || true
mapped=$( (grep -oE "[^ /]*($window_libraries)[^ ]*" <<<"$maps" || true) | sort -u | tr "\n" " ")
if ! grep -q libcurl <<<"$maps"; then r="its maps were not read"; elif [ -n "$mapped" ]; then r="maps $mapped"; else r=ok; fi
expect "a running command maps no window library" "$r"

out=$("$door" status --version) && r=ok || r="status $?"
[ "$r" = ok ] && [ "$out" = "Corvane 1.0.0" ] || r="'$out'"
expect "a command answers --version itself" "$r"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$scratch" "$door" --version) && status=0 || status=$?
[ "$status" = 0 ] && [ "$out" = "Corvane 1.0.0" ] && r=ok || r="status $status, output '$out'"
expect "anything else goes to the window program, which answers it" "$r"

cp "$door" "$scratch/corvane"
err=$("$scratch/corvane" --version 2>&1 >/dev/null) && status=0 || status=$?
[ "$status" = 1 ] && grep -q "^corvane: cannot start the window" <<<"$err" && r=ok || r="status $status, '$err'"
expect "without the window program it says so and exits 1" "$r"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
