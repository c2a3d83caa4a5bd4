#!/usr/bin/env bash
# The demonstration: installs what is missing, builds, runs orvane-demo, then
# tours `orvane keychain` and `orvane reachability`. The keychain tour always
# runs inside scripts/with-test-keyring.sh, a throwaway gnome-keyring on a
# private session bus, so it never writes to the user's own keyring; the
# reachability tour changes only a network namespace it makes itself.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# keychain_tour ORVANE: store, fetch, a migration and a removal, each command
# printed before it runs. Called inside the private keyring (see below).
keychain_tour() {
  local orvane=$1 scratch status
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  show() { printf '\n$ %s\n' "$*"; }

  echo
  echo "== Keychain (orvane keychain, on a throwaway keyring)"
  head -c 32 /dev/urandom >"$scratch/secret"
  show "orvane keychain store --account alice --service com.orvane.demo --name 'Demo vault' --acl /bin/sh < 32 random bytes"
  "$orvane" keychain store --account alice --service com.orvane.demo --name 'Demo vault' --acl /bin/sh <"$scratch/secret"

  show "orvane keychain fetch --account alice --service com.orvane.demo --acl /bin/sh > fetched"
  "$orvane" keychain fetch --account alice --service com.orvane.demo --acl /bin/sh >"$scratch/fetched"
  cmp -s "$scratch/secret" "$scratch/fetched" &&
    echo "fetched $(wc -c <"$scratch/fetched") bytes, identical to the stored ones"

  show "orvane keychain store --account alice --service com.orvane.demo < other bytes   # the item exists"
  status=0
  printf 'other' | "$orvane" keychain store --account alice --service com.orvane.demo 2>&1 || status=$?
  echo "exit status $status"

  show "orvane keychain fetch --account alice --service com.orvane.demo   # no --acl: the item trusts /bin/sh"
  status=0
  "$orvane" keychain fetch --account alice --service com.orvane.demo 2>&1 >/dev/null || status=$?
  echo "exit status $status"

  show "printf 'old password' | orvane keychain store --account alice --service com.orvane.demo.legacy --acl /bin/sh"
  printf 'old password' | "$orvane" keychain store --account alice --service com.orvane.demo.legacy --acl /bin/sh

  show "orvane keychain fetch --account alice --service com.orvane.demo.v2 --name 'Demo vault' --acl /bin/sh --migrating-from alice:com.orvane.demo.legacy"
  "$orvane" keychain fetch --account alice --service com.orvane.demo.v2 --name 'Demo vault' --acl /bin/sh \
    --migrating-from alice:com.orvane.demo.legacy
  echo

  show "orvane keychain fetch --account alice --service com.orvane.demo.legacy --acl /bin/sh   # the older item stays"
  "$orvane" keychain fetch --account alice --service com.orvane.demo.legacy --acl /bin/sh
  echo

  show "orvane keychain remove --account alice --service com.orvane.demo"
  "$orvane" keychain remove --account alice --service com.orvane.demo
  show "orvane keychain fetch --account alice --service com.orvane.demo --acl /bin/sh"
  status=0
  "$orvane" keychain fetch --account alice --service com.orvane.demo --acl /bin/sh 2>&1 || status=$?
  echo "exit status $status: no such item"
}

# system_tour ORVANE: the host facts, as this user and, when run as root, as
# an ordinary user (who cannot read the DMI serial number).
system_tour() {
  local orvane=$1
  echo
  echo "== Host facts (orvane system)"
  printf '\n$ orvane system\n'
  "$orvane" system
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    printf '\n$ setpriv --reuid nobody --regid nogroup --clear-groups orvane system\n'
    setpriv --reuid nobody --regid nogroup --clear-groups "$orvane" system
  fi
}

# reachability_tour ORVANE: the current state, then, as root, a change watched
# inside a network namespace of its own (only loopback at first; a veth pair
# whose both ends stay inside, a default route added, then removed), so the
# machine's own network is never touched.
reachability_tour() {
  local orvane=$1 watcher ns
  echo
  echo "== Reachability (orvane reachability)"
  printf '\n$ orvane reachability\n'
  "$orvane" reachability
  if [ "$(id -u)" -ne 0 ]; then
    echo "(watching a change inside a network namespace needs root; skipped)"
    return 0
  fi
  printf '\n$ unshare --net -- orvane reachability --watch 3   # a fresh namespace: loopback only\n'
  GIO_USE_NETWORK_MONITOR=netlink unshare --net -- "$orvane" reachability --watch 3 &
  watcher=$!
  sleep 1
  ns=(nsenter --net="/proc/$watcher/ns/net")
  echo "# inside it: a veth pair, an address and a default route"
  "${ns[@]}" ip link add orvane0 type veth peer name orvane1
  "${ns[@]}" ip link set orvane0 up
  "${ns[@]}" ip link set orvane1 up
  "${ns[@]}" ip address add 10.231.0.1/24 dev orvane0
  "${ns[@]}" ip route add default via 10.231.0.2 dev orvane0
  sleep 1
  echo "# the default route removed"
  "${ns[@]}" ip route del default
  wait "$watcher"
}

# http_tour ORVANE: `orvane http get` against the tests' own loopback server
# (127.0.0.1 only), a success, an HTTP error, a redirect loop and a refused
# connection whose URL carries a password and a query that the message leaves out.
http_tour() {
  local orvane=$1 scratch server port status
  scratch=$(mktemp -d)
  python3 "$root/Tests/Support/http_test_server.py" >"$scratch/port" &
  server=$!
  # The server ends by our signal, so its status is not a failure; the trap
  # clears itself so that later functions' returns do not run it again.
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$scratch"; trap - RETURN' RETURN
  for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
  port=$(head -n 1 "$scratch/port")
  show() { printf '\n$ %s\n' "$*"; }

  echo
  echo "== HTTP (orvane http get, against a loopback server on port $port)"
  for path in /text /gzip /status/404 /loop; do
    show "orvane http get http://127.0.0.1:$port$path"
    status=0
    "$orvane" http get "http://127.0.0.1:$port$path" 2>&1 || status=$?
    echo
    echo "exit status $status"
  done
  show "orvane http get 'http://alice:s3cret@127.0.0.1:1/vault?token=hunter2'   # nothing listens there"
  status=0
  "$orvane" http get 'http://alice:s3cret@127.0.0.1:1/vault?token=hunter2' 2>&1 || status=$?
  echo "exit status $status"
}

# touchid_tour ORVANE: `orvane touchid` against a fake fprintd on a private
# system bus (scripts/with-fake-fprintd.sh), one scripted reader per command.
touchid_tour() {
  local orvane=$1 status
  fake() {
    local parameters=$1
    shift
    printf '\n$ orvane %s   # fake reader: %s\n' "$*" "$parameters"
    status=0
    ORVANE_FAKE_FPRINTD=$parameters bash "$root/scripts/with-fake-fprintd.sh" "$orvane" "$@" 2>&1 || status=$?
    echo "exit status $status"
  }
  echo
  echo "== Fingerprint authorization (orvane touchid, on a fake fprintd)"
  fake '{}' touchid state
  fake '{"enrolled": []}' touchid state
  fake '{"device": false}' touchid state
  fake '{"verify": [["verify-retry-scan", "verify-match"]]}' \
    touchid authorize --reason "Unlock the vault" --fallback-title "Use password"
  fake '{"verify": [["verify-no-match"]]}' touchid authorize --reason "Unlock the vault"
  fake '{"claim_error": "AlreadyInUse"}' touchid authorize --reason "Unlock the vault"
}

# notify_tour ORVANE: one notification posted to a private notification server
# (python3-dbusmock on a private session bus), then clicked through the
# server's ActionInvoked signal: `orvane notify --wait` prints "activated".
notify_tour() {
  local orvane=$1 scratch bus_pid mock_pid notify_pid
  scratch=$(mktemp -d)
  cat >"$scratch/session.conf" <<CONF
<busconfig><type>session</type><listen>unix:path=$scratch/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
  dbus-daemon --nofork --nopidfile --config-file="$scratch/session.conf" 2>/dev/null &
  bus_pid=$!
  while [ ! -S "$scratch/bus" ]; do sleep 0.05; done
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus"
  /usr/bin/python3 -m dbusmock --template notification_daemon -l "$scratch/server.log" \
    -p '{"capabilities": "body body-markup actions persistence"}' >/dev/null &
  mock_pid=$!
  until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null | grep -q true; do
    sleep 0.1
  done

  echo
  echo "== Notifications (orvane notify, to a private notification server)"
  printf '\n$ orvane notify --title "Vault synchronised" --body "12 items <updated>" --wait\n'
  "$orvane" notify --title "Vault synchronised" --body "12 items <updated>" --wait &
  notify_pid=$!
  until grep -q ' Notify ' "$scratch/server.log" 2>/dev/null || ! kill -0 "$notify_pid" 2>/dev/null; do
    sleep 0.1
  done
  echo "the server received: $(grep ' Notify ' "$scratch/server.log" | cut -d' ' -f2-)"
  echo "(the user clicks it: the server emits ActionInvoked(1, \"default\"), sent again until orvane has its id)"
  for _ in $(seq 50); do
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
      --method org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.Notifications ActionInvoked us \
      "[<uint32 1>, <'default'>]" >/dev/null
    sleep 0.2
    kill -0 "$notify_pid" 2>/dev/null || break
  done
  kill "$notify_pid" 2>/dev/null || true
  wait "$notify_pid" || true
  kill "$mock_pid" "$bus_pid" 2>/dev/null || true
  wait "$mock_pid" "$bus_pid" 2>/dev/null || true
  unset DBUS_SESSION_BUS_ADDRESS
  rm -rf "$scratch"
}

if [ "${1:-}" = "--keychain-tour" ]; then
  keychain_tour "$2"
  exit 0
fi

build=${ORVANE_BUILD_DIR:-$root/build/demo}

bash "$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF
cmake --build "$build" --target orvane-demo orvane
"$build/Tools/orvane-demo" --verbose --mode Fast
touchid_tour "$build/Tools/orvane"
notify_tour "$build/Tools/orvane"
bash "$root/scripts/with-test-keyring.sh" bash "${BASH_SOURCE[0]}" --keychain-tour "$build/Tools/orvane"
system_tour "$build/Tools/orvane"
http_tour "$build/Tools/orvane"
reachability_tour "$build/Tools/orvane"
