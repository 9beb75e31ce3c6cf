#!/usr/bin/env bash
# The files a desktop reads about the app pass the desktop's own validators,
# the manual pages format without warnings, and the metadata offers to open
# exactly the types the desktop entry opens.
set -euo pipefail
root=${1:?repository root}
entry="$root/shell/resources/io.corvane.desktop.desktop"
metainfo="$root/packaging/io.corvane.desktop.metainfo.xml"
passes=0 failures=0
check() {  # description, command…
  local description=$1; shift
  local output
  if output=$("$@" 2>&1); then
    echo "ok: $description"; passes=$((passes + 1))
  else
    printf 'FAILED: %s\n%s\n' "$description" "$output"; failures=$((failures + 1))
  fi
}
# desktop-file-validate prints hints and still exits 0; a hint is a fault here too.
validate_entry() { local out; out=$(desktop-file-validate "$entry" 2>&1); echo "$out"; [ -z "$out" ]; }
check "desktop-file-validate accepts the desktop entry" validate_entry
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
man_page_is_clean() {
  local out; out=$(LC_ALL=C.UTF-8 groff -ww -z -man "$1" 2>&1); echo "$out"; [ -z "$out" ]
}
for page in corvane corvane-headless; do
  check "the manual page $page(1) formats without warnings" man_page_is_clean "$root/packaging/$page.1"
done
same_types() {
  diff <(grep '^MimeType=' "$entry" | cut -d= -f2 | tr ';' '\n' | sed '/^$/d' | sort) \
       <(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metainfo" | sort)
}
check "the metainfo lists the types the desktop entry opens" same_types
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
