#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config python3 clang libclang-rt-14-dev
  # core libraries
  libcurl4-openssl-dev nlohmann-json3-dev libasio-dev libfmt-dev
  libarchive-dev libzstd-dev libsecret-1-dev libglib2.0-dev
  zlib1g-dev
  libicu-dev
  liblzma-dev
  # the desktop's proxy, asked per URL: environment, GNOME (gsettings plugin),
  # KDE, and PAC files (webkit plugin)
  libproxy-dev libproxy1-plugin-gsettings libproxy1-plugin-webkit
  # desktop shell
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  esbuild
  xvfb xauth
  # development backend and tests
  libcpp-httplib-dev libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  gnome-keyring libsecret-tools dbus dbus-x11
  7zip zstd libarchive-tools chromium
  openssl
  # a real proxy on loopback for the proxy tests; each test starts its own
  # on a free port, so the package's own service is never relied upon
  tinyproxy
  # the Debian package: icons, dependencies, the desktop's and Debian's checks
  librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian groff-base
  # gio, which the test of the desktop entry asks as a file manager does
  libglib2.0-bin
  # hardening-check, which reads the hardening of the packaged programs
  devscripts
  # the build with clang 16 and libc++ (scripts/test-libcxx.sh)
  clang-16 libc++-16-dev libc++abi-16-dev googletest libbrotli-dev dpkg-dev
  # benchmarks
  hyperfine
  time
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
# The page's tooling needs Node.js and npm; a machine image may already carry
# its own newer build, which Debian's package must not replace.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_if_needed=()
[ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)
"${sudo_if_needed[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
