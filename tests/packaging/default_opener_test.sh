#!/usr/bin/env bash
# Opening a file must never send it: on a desktop where no other program was
# chosen for a type, the freedesktop lookup makes an entry that lists the
# type its default opener, and a file opened with Corvane goes into a batch.
# So the desktop entry claims no type a viewer opens, yet stays a program
# the desktop's "Open With → other application" list offers for any file.
# Installed alone into a private XDG_DATA_HOME (no other program there, no
# choice kept) and asked of GIO, as the file manager asks.
set -euo pipefail
root=${1:?repository root}
entry="$root/shell/resources/io.corvane.desktop.desktop"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data/applications" "$scratch/system" "$scratch/config" "$scratch/home" "$scratch/bin"
cp "$entry" "$scratch/data/applications/"
update-desktop-database "$scratch/data/applications"
# GIO passes over an entry whose program is not on the PATH, as if uninstalled.
printf '#!/bin/sh\n' >"$scratch/bin/corvane"
chmod +x "$scratch/bin/corvane"
desktop() {
  env -i PATH="$scratch/bin:$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS="$scratch/system" \
    XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/config" "$@"
}
passes=0 failures=0
expect() {  # description, then the check's outcome
  if [ "$2" = ok ]; then echo "ok: $1"; passes=$((passes + 1)); else echo "FAILED: $1 ($2)"; failures=$((failures + 1)); fi
}

# The kinds of file the app uploads, and more that a viewer opens.
for type in text/plain text/markdown text/csv text/html application/pdf application/msword \
  application/vnd.openxmlformats-officedocument.wordprocessingml.document \
  application/vnd.openxmlformats-officedocument.spreadsheetml.sheet \
  application/vnd.openxmlformats-officedocument.presentationml.presentation application/epub+zip \
  image/png image/jpeg image/gif image/webp image/svg+xml image/tiff audio/mpeg audio/wav audio/mp4 \
  video/mp4 video/quicktime video/webm application/zip application/octet-stream; do
  answer=$(desktop gio mime "$type" 2>&1 || true)
  ! grep -q 'io\.corvane\.desktop' <<<"$answer" && r=ok || r="$answer"
  expect "not the default nor a registered opener of $type" "$r"
done

# What "Open With → other application" relies on: an entry shown among the
# programs, that takes the files it is given, and that GIO can make the
# opener of a type once the user chooses it.
grep -qx 'Exec=corvane %U' "$entry" && r=ok || r="$(grep '^Exec=' "$entry")"
expect "the entry takes the files and URLs it is opened with" "$r"
! grep -Eq '^(NoDisplay|Hidden)=true' "$entry" && r=ok || r="hidden from the list of programs"
expect "the entry is shown among the desktop's programs" "$r"
desktop gio mime text/plain io.corvane.desktop.desktop >/dev/null
answer=$(desktop gio mime text/plain 2>&1)
grep -q 'Default application for .text/plain.: io\.corvane\.desktop\.desktop' <<<"$answer" && r=ok || r="$answer"
expect "a user who chooses Corvane for a type gets it" "$r"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
