#!/usr/bin/env bash
# The built app answers --version, --help and a wrong option on its own
# streams and exits, without a display and without writing a log: with no
# display a window would abort the start, with a log the state folder would appear.
set -euo pipefail
app=${1:?path of the built corvane}
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_STATE_HOME="$state" "$app" "$@"; }
passes=0 failures=0
expect() {  # description, then the check's outcome
  if [ "$2" = ok ]; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1 ($2)"; failures=$((failures + 1)); fi
}

out=$(run --version 2>&1) && status=0 || status=$?
[ "$status" = 0 ] && [ "$out" = "Corvane 1.0.0" ] && r=ok || r="status $status, output '$out'"
expect "--version prints the product and version" "$r"

out=$(run --help 2>/dev/null) && status=0 || status=$?
[ "$status" = 0 ] && grep -q CORVANE_API_BASE_URL <<<"$out" && grep -q '^Usage: corvane' <<<"$out" && r=ok \
  || r="status $status"
expect "--help prints the usage and the environment" "$r"

err=$(run report.pdf --no-such-option 2>&1 >/dev/null) && status=0 || status=$?
[ "$status" = 2 ] && grep -q "^corvane: unknown option '--no-such-option'" <<<"$err" && r=ok \
  || r="status $status, stderr '$err'"
expect "an unknown option is refused with status 2" "$r"

out=$(run --bogus 2>/dev/null) || true
[ -z "$out" ] && r=ok || r="stdout '$out'"
expect "a refusal writes nothing to standard output" "$r"

[ -z "$(ls -A "$state")" ] && r=ok || r="found $(ls -A "$state")"
expect "no log is written for any of them" "$r"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
