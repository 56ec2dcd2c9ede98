#!/usr/bin/env bash
# Runs an end-to-end test command in a sandbox of its own: private network (loopback only) in which the
# test hosts resolve to 127.0.0.1, the test CA trusted system-wide, its own X server, its own process
# namespace (everything started inside ends with it), a window manager, and a private D-Bus session with gnome-keyring.
# Usage: e2e_sandbox.sh CMD [ARGS...]     (VESKO_TEST_CA_DIR: where the test CA is kept)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${VESKO_IN_SANDBOX:-}" != "1" ]; then
  export VESKO_TEST_CA_DIR="${VESKO_TEST_CA_DIR:-${TMPDIR:-/tmp}/vesko-test-ca}"
  "$here/make_test_ca.sh" "$VESKO_TEST_CA_DIR"
  exec unshare --map-root-user --net --mount --pid --fork --mount-proc -- \
    env VESKO_IN_SANDBOX=1 "$0" "$@"
fi

ip link set lo up
# Without a second address GLib's resolver asks for no address family and the test hosts don't resolve.
ip addr add 127.0.0.2/8 dev lo

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vesko-sandbox.XXXXXX")"
cat > "$scratch/hosts" <<HOSTS
127.0.0.1 localhost
127.0.0.1 app.vesko.test sat.vesko.test a.b.vesko.test x.vesko.test vesko.test evil.test
::1 localhost ip6-localhost
HOSTS
mount --bind "$scratch/hosts" /etc/hosts
mount --bind "$VESKO_TEST_CA_DIR/bundle.pem" /etc/ssl/certs/ca-certificates.crt
export SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt
unset SSL_CERT_DIR CURL_CA_BUNDLE REQUESTS_CA_BUNDLE http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

# The X server shares nothing with other sandboxes: its socket directory and the directory where it
# compiles its keymap ("server-<display>.xkm") are private, and it takes no lock file in the shared /tmp.
# (A lock file names a process id, which means nothing across process namespaces: a server in another
# sandbox takes it for stale, both run on the same display number, and one deletes the other's keymap
# while it is being loaded.)
mkdir -p /tmp/.X11-unix
mount -t tmpfs tmpfs /tmp/.X11-unix
mount -t tmpfs tmpfs /var/lib/xkb
Xvfb -displayfd 3 -nolock -nolisten tcp -screen 0 1920x1080x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
for _ in $(seq 1 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
display="$(head -n1 "$scratch/display" 2>/dev/null || true)"
if [ -z "$display" ]; then echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; fi
export DISPLAY=":$display"
# A window manager, so maximise, full screen and focus behave as on a desktop.
openbox --sm-disable >"$scratch/wm.log" 2>&1 &
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
export WEBKIT_DISABLE_DMABUF_RENDERER=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
export VESKO_SANDBOX_SCRATCH="$scratch"
"$here/keyring_session.sh" "$@"
