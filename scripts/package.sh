#!/usr/bin/env bash
# Builds the Debian package corvane_<version>_<arch>.deb in the repository
# root from a release build in build-package/, then holds it to Debian's own
# checks (lintian, desktop-file-validate, appstreamcli, hardening-check).
#
# The release settings are the CMake cache variables of cmake/BuildSettings.cmake;
# each one is taken from the environment variable of the same name when that
# is set and not empty (an empty one, say from a missing CI secret, must not
# become an empty key):
#   CORVANE_API_BASE_URL_DEFAULT  CORVANE_AUTH_BASE_URL  CORVANE_AUTH_ANON_KEY  CORVANE_WEB_APP_URL
# so a release is   CORVANE_AUTH_ANON_KEY=… scripts/package.sh
# While the anonymous key is the development stand-in it refuses, unless told
# that this is a development package (--development, or CORVANE_DEVELOPMENT_PACKAGE=1);
# that package's version is then 1.0.0~dev.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

development=${CORVANE_DEVELOPMENT_PACKAGE:-0}
case "${1:-}" in
  --development) development=1 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--development]" >&2; exit 2 ;;
esac
export CORVANE_DEVELOPMENT_PACKAGE=$development

./scripts/install-deps.sh
settings=()
for name in CORVANE_API_BASE_URL_DEFAULT CORVANE_AUTH_BASE_URL CORVANE_AUTH_ANON_KEY CORVANE_WEB_APP_URL; do
  [ -z "${!name:-}" ] || settings+=("-D$name=${!name}")
done
# The package's files are owned by root and readable by all, whatever the umask of the caller.
umask 022
cmake --preset package "${settings[@]}" >/dev/null
if grep -qx 'CORVANE_PACKAGE_HAS_DEVELOPMENT_KEY:INTERNAL=ON' build-package/CMakeCache.txt && [ "$development" != 1 ]; then
  cat >&2 <<'MESSAGE'
package: CORVANE_AUTH_ANON_KEY is the development stand-in, which signs in nowhere
but at the development server. Give the release key:
    CORVANE_AUTH_ANON_KEY=… scripts/package.sh
or say that this is a development package:   scripts/package.sh --development
MESSAGE
  exit 1
fi
cmake --build --preset package
rm -f build-package/corvane_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/corvane_*.deb)
mv "$deb" .
deb=$(basename "$deb")

# The desktop's validators read the files as installed, so check those.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error --display-level '>=warning' "$deb"
# The programs parse what the network and archives send: each must carry the
# hardening the build asked for (cmake/Hardening.cmake). Control-flow
# protection is compiled in (every function starts with ENDBR64), but
# Debian 12's C library start files carry no CET note, so the linker cannot
# mark any program of this system as protected: that one check is left out.
hardening-check --nocfprotection "$unpacked"/usr/bin/corvane "$unpacked"/usr/libexec/corvane/corvane-window \
  "$unpacked"/usr/bin/corvane-headless
echo "package: built $root/$deb"
