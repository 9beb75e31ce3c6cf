#!/usr/bin/env bash
# Uploads one 50 MB file (the largest accepted) through corvane-headless and
# with `curl -F` to the same local stand-in backend, alternating which goes
# first from round to round, and reports the median wall times, their ratio
# and the front end's memory.
#
# Sign-in is excluded: the front end signs in and lists the graphs first, and
# only the upload_file command is timed (from writing its line to reading its
# answer). Its "upload-progress" events are on, as they are for the app, and
# read like any other line: a round whose upload did not report its last byte
# stops the run, so the figure is never one of a quieter path. curl's time
# includes starting the curl process. curl is run with an empty Expect
# header, as the uploader's own client never waits for "100 Continue", so
# neither pays that round trip.
#
# Usage: bench/upload/run.sh [ROUNDS]   (at least 9; builds the default preset first)
set -euo pipefail
rounds=${1:-9}
[ "$rounds" -ge 9 ] || { echo "usage: $0 [ROUNDS], at least 9" >&2; exit 2; }
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target corvane-headless corvane_upload_bench_server >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

file="$work/bench-upload.pdf"
head -c 52428800 /dev/urandom > "$file"
mkdir -p "$work/home" "$work/keychain"

build/corvane_upload_bench_server > "$work/port" &
server_pid=$!
until [ -s "$work/port" ]; do sleep 0.05; done
base_url="http://127.0.0.1:$(head -n1 "$work/port")"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Answers arrive as one JSON line each; events come before them.
coproc HEADLESS {
  HOME="$work/home" TMPDIR="$work" CORVANE_API_BASE_URL="$base_url" FAKE_SECURITY_STATE="$work/keychain" \
    exec build/corvane-headless --security-tool "$root/tests/support/fake-security"
}
headless_pid=$HEADLESS_PID
call() {  # call ID JSON-LINE: sends the line and waits for the answer with that id
  printf '%s\n' "$2" >&"${HEADLESS[1]}"
  local line
  : > "$work/events"
  while IFS= read -r line <&"${HEADLESS[0]}"; do
    case "$line" in
      *"\"id\":$1,"*) printf '%s\n' "$line"; return 0 ;;
      *'"event":'*) printf '%s\n' "$line" >> "$work/events" ;;
    esac
  done
  echo "headless ended before answering $1" >&2
  exit 1
}
memory_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$headless_pid/status"; }

call 1 '{"id":1,"cmd":"login","args":{"email":"bench@example.com","password":"pw"}}' >/dev/null
call 2 '{"id":2,"cmd":"list_graphs"}' >/dev/null
idle_kib=$(memory_kib VmHWM)

: > "$work/headless.ns"
: > "$work/curl.ns"
: > "$work/progress.count"
upload_with_headless() {
  local id=$((round + 10)) start answer
  start=$(now_ns)
  answer=$(call "$id" "{\"id\":$id,\"cmd\":\"upload_file\",\"args\":{\"filePath\":\"$file\",\"windowVisible\":true}}")
  echo $(( $(now_ns) - start )) >> "$work/headless.ns"
  case "$answer" in *'"size_bytes":52428800'*) ;; *) echo "upload failed: $answer" >&2; exit 1 ;; esac
  local progress last
  progress=$(grep -c '"event":"upload-progress"' "$work/events" || true)
  last=$(grep '"event":"upload-progress"' "$work/events" | tail -n1)
  case "$last" in *'"sentBytes":52428800'*'"totalBytes":52428800'*) ;; *)
    echo "round $round: no upload-progress event for the last byte (saw $progress events)" >&2; exit 1 ;;
  esac
  echo "$progress" >> "$work/progress.count"
}
upload_with_curl() {
  local start
  start=$(now_ns)
  curl -sS -o /dev/null -H 'Expect:' -H 'Authorization: Bearer bench-access' -H 'X-Graph-Id: bench-graph' \
    -F "file=@$file;type=application/pdf" "$base_url/api/v1/files/upload"
  echo $(( $(now_ns) - start )) >> "$work/curl.ns"
}
for round in $(seq 1 "$rounds"); do
  if (( round % 2 )); then
    upload_with_headless; upload_with_curl
  else
    upload_with_curl; upload_with_headless
  fi
done
peak_kib=$(memory_kib VmHWM)
exec {HEADLESS[1]}>&-
wait "$headless_pid"

headless_ms=$(median < "$work/headless.ns" | awk '{ printf "%.1f", $1 / 1e6 }')
curl_ms=$(median < "$work/curl.ns" | awk '{ printf "%.1f", $1 / 1e6 }')
echo "rounds:                    $rounds, alternating (50 MiB file, sign-in excluded)"
echo "corvane-headless upload:   ${headless_ms} ms median"
echo "curl -F upload:            ${curl_ms} ms median"
echo "upload-progress events:    $(median < "$work/progress.count") per upload (median), the last at 100 %"
echo "wall-time ratio:           $(awk -v a="$headless_ms" -v b="$curl_ms" 'BEGIN { printf "%.2f", a / b }') (target <= 1.05, progress events on)"
echo "headless idle peak RSS:    $((idle_kib / 1024)) MiB (after sign-in and graph list)"
echo "headless peak RSS:         $((peak_kib / 1024)) MiB (+$(((peak_kib - idle_kib) / 1024)) MiB; target <= +60)"
