#!/usr/bin/env bash
# Makes a throwaway test CA and a server certificate for the test hosts. Usage: make_test_ca.sh DIR
set -euo pipefail
dir="$1"
mkdir -p "$dir"
cd "$dir"
# Tests run in parallel: one maker at a time.
exec 9>.lock
flock 9
[ -s bundle.pem ] && [ -s server.pem ] && exit 0
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
  -subj "/CN=vesko test CA" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=app.vesko.test" \
  -keyout server.key -out server.csr 2>/dev/null
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:app.vesko.test,DNS:*.vesko.test,DNS:vesko.test,DNS:*.b.vesko.test,DNS:evil.test,DNS:localhost,IP:127.0.0.1,IP:::1
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
  -extfile server.ext -out server.pem 2>/dev/null
system_bundle=/etc/ssl/certs/ca-certificates.crt
{ [ -r "$system_bundle" ] && cat "$system_bundle"; cat ca.pem; } > bundle.pem.tmp
mv bundle.pem.tmp bundle.pem
