#!/usr/bin/env bash
# Runs a command in a private D-Bus session bus with gnome-keyring holding an unlocked default collection,
# under a fresh temporary HOME and XDG directories. VESKO_TEST_NO_KEYRING=1: a bus without Secret Service;
# VESKO_TEST_KEYRING_ACTIVATABLE=1: none runs, but the bus starts gnome-keyring when asked for it.
# Usage: keyring_session.sh CMD [ARGS...]
set -euo pipefail
if [ "${1:-}" = "--inner" ]; then
  shift
  if [ "${VESKO_TEST_NO_KEYRING:-0}" != "1" ] && [ "${VESKO_TEST_KEYRING_ACTIVATABLE:-0}" != "1" ]; then
    # The daemon takes the password for a new "login" collection from standard input and unlocks it.
    eval "$(printf %s testpw | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
    export GNOME_KEYRING_CONTROL
    # --unlock returns before the bus name is owned about half the time.
    gdbus wait --session --timeout 10 org.freedesktop.secrets
  fi
  exec "$@"
fi

base="$(mktemp -d "${TMPDIR:-/tmp}/vesko-test.XXXXXX")"
cleanup() { rm -rf "$base"; }
trap cleanup EXIT
mkdir -p "$base/home" "$base/data" "$base/config" "$base/cache" "$base/runtime" "$base/bus"
chmod 700 "$base/runtime" "$base/bus"
export HOME="$base/home" XDG_DATA_HOME="$base/data" XDG_CONFIG_HOME="$base/config" \
       XDG_CACHE_HOME="$base/cache" XDG_RUNTIME_DIR="$base/runtime" VESKO_TEST_HOME="$base"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# A bus of our own with no service directories, so nothing is activated behind the test's back.
servicedir=""
if [ "${VESKO_TEST_KEYRING_ACTIVATABLE:-0}" = "1" ]; then
  mkdir -p "$base/services"
  cat > "$base/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=$(command -v gnome-keyring-daemon) --start --foreground --components=secrets
SERVICE
  servicedir="<servicedir>$base/services</servicedir>"
fi
cat > "$base/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$base/bus</listen>
  <auth>EXTERNAL</auth>
  $servicedir
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
set +e
# (dbus-daemon's complaint that it may not raise its own fd limit is noise here.)
dbus-run-session --config-file="$base/bus.conf" -- "$0" --inner "$@" 2> >(grep -v --line-buffered 'Failed to set fd limit' >&2)
status=$?
set -e
exit $status
