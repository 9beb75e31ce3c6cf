#!/usr/bin/env bash
# Unpacks Debian's source of cpp-httplib (with Debian's patches applied) into
# DEST, for builds on a standard library other than libstdc++: Debian ships
# the library compiled against libstdc++ only, and its source is what such a
# build compiles instead. The single header is split as Debian's own build
# splits it: DEST/httplib.h declares, DEST/httplib.cc implements, so the
# implementation is compiled once and not again in every file that includes
# the header.
#   scripts/fetch-httplib-source.sh DEST
# The source index is read through a private apt configuration made from
# this machine's own package sources, so the system's apt setup is untouched.
set -euo pipefail
dest=${1:?usage: fetch-httplib-source.sh DEST}
[ -f "$dest/httplib.h" ] && [ -f "$dest/httplib.cc" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/unpacked"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
  [ -f "$file" ] || continue
  case "$file" in
    *.sources) sed 's/^Types:.*$/Types: deb-src/' "$file" >"$work/parts/$(basename "$file")" ;;
    *) sed -n 's/^deb /deb-src /p' "$file" >"$work/parts/$(basename "$file").list" ;;
  esac
done
private_apt=(
  -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts"
  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
  -o APT::Sandbox::User="$(id -un)"
)
apt-get "${private_apt[@]}" -qq update
(cd "$work/unpacked" && apt-get "${private_apt[@]}" -qq source cpp-httplib >/dev/null)

header=$(find "$work/unpacked" -maxdepth 2 -name httplib.h | head -n 1)
[ -n "$header" ] || { echo "fetch-httplib-source: no httplib.h in the source package" >&2; exit 1; }
mkdir -p "$dest"
cp "$(dirname "$header")/LICENSE" "$dest/"
# The implementation lies between the header's two border lines; outside a
# single header its functions need not be inline.
awk -v declarations="$dest/httplib.h" -v implementation="$dest/httplib.cc" '
  BEGIN { border = "// ----------------------------------------------------------------------------"
          print "#include \"httplib.h\"\nnamespace httplib {" > implementation }
  index($0, border) { borders++; next }
  borders == 1 { gsub(/inline /, ""); print > implementation; next }
  { print > declarations }
  END { print "} // namespace httplib" > implementation
        if (borders != 2) exit 1 }' "$header"
