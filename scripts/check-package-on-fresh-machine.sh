#!/usr/bin/env bash
# Proves the Debian package on a clean system. In a chroot that stands in for
# a fresh machine of the project's kind it installs the package with apt-get
# (which must bring every dependency by itself), asks `corvane --version`,
# starts the app against the development backend built in this tree, asking
# it for a DevTools port that a package must not open, sees the log's start
# event and the page loaded, hands the running app a file from a second
# launch and sees its page take it from the core over the bridge, checks that
# no port was opened, then purges the package and checks that none of its
# files are left.
#
#   scripts/check-package-on-fresh-machine.sh ROOT [DEB]
#     ROOT   the chroot; built first when it is not there (about 10 minutes and
#            5 GB), which needs PKG_LIST as the fresh-machine tool says
#     DEB    the package (default: the corvane_*.deb in the repository root,
#            made by scripts/package.sh)
#   FRESH_MACHINE      the chroot tool (default: shared/tools/fresh-machine
#                      beside the main clone of the repository)
#   CORVANE_DEVSERVER  a corvane-devserver already built (default: build it in build/)
#
# About 4 minutes once the chroot exists. Runs as root (chroot). The display
# (Xvfb) and the development server run outside the chroot, so that nothing
# installed for the check itself can stand in for a dependency the package
# forgot. Its own downloads (apt-get) are the only traffic that leaves the machine.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
root=$(realpath -m "${1:?usage: check-package-on-fresh-machine.sh ROOT [DEB]}")
deb=${2:-}
if [ -z "$deb" ]; then
  debs=("$repo"/corvane_*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "check: give the package, or make one with scripts/package.sh" >&2; exit 2; }
  deb=${debs[0]}
fi
deb=$(realpath "$deb")
main_clone=$(dirname "$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)")
fresh_machine=${FRESH_MACHINE:-$main_clone/../shared/tools/fresh-machine}
[ "$(id -u)" = 0 ] || { echo "check: run as root (it uses chroot)" >&2; exit 2; }

step() { printf '\n== %s\n' "$*"; }
in_chroot() { "$fresh_machine" "$root" run "$@"; }
started=$(date +%s)

if [ ! -x "$root/usr/bin/npm" ]; then
  step "building the fresh machine in $root"
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
  "$fresh_machine" "$root" build
fi

step "building the development server"
cd "$repo"
devserver=${CORVANE_DEVSERVER:-}
if [ -z "$devserver" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target corvane-devserver
  devserver=build/corvane-devserver
fi

work=/tmp/corvane-package-check
host_work="$root$work"
rm -rf "$host_work"
mkdir -p "$host_work/home" "$host_work/state"
cp "$deb" "$host_work/"
package_in_chroot="$work/$(basename "$deb")"

server_pid='' display_pid='' app_pid=''
stop_helpers() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_helpers EXIT

# A machine that carries the package from an earlier, broken run is not clean.
if in_chroot dpkg-query -W corvane >/dev/null 2>&1; then
  step "removing a corvane left by an earlier run"
  in_chroot apt-get remove --purge -y -q corvane
  in_chroot apt-get autoremove --purge -y -q
fi

step "apt-get install $(basename "$deb")"
in_chroot apt-get update -q
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package_in_chroot"

step "corvane --version"
version=$(in_chroot corvane --version)
echo "$version"
[ "$version" = "Corvane 1.0.0" ] || { echo "check: expected 'Corvane 1.0.0'" >&2; exit 1; }

step "starting the app against the development server"
server_log="$host_work/devserver.log"
"$devserver" --port 0 >"$server_log" 2>&1 &
server_pid=$!
until grep -q '^listening on ' "$server_log"; do
  kill -0 "$server_pid" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
  sleep 0.1
done
api=$(sed -n 's/^listening on //p' "$server_log")
# The chroot shares the network namespace, so the app reaches this display
# through its abstract socket without a shared socket folder.
Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$host_work/display" >"$host_work/xvfb.log" 2>&1 &
display_pid=$!
until [ -s "$host_work/display" ]; do
  kill -0 "$display_pid" 2>/dev/null || { cat "$host_work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=$(tr -d '[:space:]' <"$host_work/display")
debug_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
app_env=(env HOME="$work/home" XDG_STATE_HOME="$work/state" DISPLAY=":$display" CORVANE_API_BASE_URL="$api"
         QTWEBENGINE_DISABLE_SANDBOX=1)
app_log="$host_work/state/corvane/corvane.log"
wait_for_log() {  # what, pattern
  local waited=0
  until grep -q "$2" "$app_log" 2>/dev/null; do
    kill -0 "$app_pid" 2>/dev/null && [ "$waited" -lt 1200 ] \
      || { echo "check: $1 not seen" >&2; cat "$host_work/app.log" >&2; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
  done
}
# Every way of asking the web engine for a DevTools port, which would give
# every local user the app: a package opens none.
in_chroot "${app_env[@]}" QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$debug_port" \
  QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --remote-debugging-port=$debug_port" \
  sh -c "echo \$\$ > $work/app.pid; exec corvane --webEngineArgs --remote-debugging-port=$debug_port" \
  >"$host_work/app.log" 2>&1 &
chroot_run_pid=$!
until [ -s "$host_work/app.pid" ]; do sleep 0.1; done
app_pid=$(cat "$host_work/app.pid")
wait_for_log "the start event" ' INFO corvane_started '
wait_for_log "the page" ' INFO page_loaded ok="true"'
# A second launch hands its file to the running app, whose page takes it from
# the core: the page is up and its bridge answers.
echo "a report" >"$host_work/home/report.txt"
in_chroot "${app_env[@]}" QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu corvane "$work/home/report.txt"
wait_for_log "the opened file taken by the page" ' INFO opened_files_drained count=1'
grep -q 'no remote debugging port is opened' "$host_work/app.log" \
  || { echo "check: no word of the refused debugging port" >&2; cat "$host_work/app.log" >&2; exit 1; }
if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 2)' "$debug_port" 2>/dev/null; then
  echo "check: the package opened a remote debugging port" >&2
  exit 1
fi
echo "check: the page loaded and took an opened file; no debugging port was opened"
kill "$app_pid"
wait "$chroot_run_pid" || true
app_pid=''

step "apt-get remove --purge corvane"
in_chroot dpkg-query -L corvane >"$host_work/files"
in_chroot apt-get remove --purge -y -q corvane
# Every file of the package is gone; a folder may stay only while another package owns it.
left=$(in_chroot bash -c 'while read -r path; do
    [ -e "$path" ] || continue
    if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
    echo "$path"
  done' <"$host_work/files")
# The dependencies it pulled in go too, so that the next run starts from a clean machine again.
in_chroot apt-get autoremove --purge -y -q >/dev/null
rm -rf "$host_work"
if [ -n "$left" ]; then
  printf 'check: left behind after the purge:\n%s\n' "$left" >&2
  exit 1
fi
echo "check: the package installs, starts, loads its page and leaves nothing behind" \
     "($(( $(date +%s) - started )) s)"
