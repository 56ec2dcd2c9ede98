#!/usr/bin/env python3
"""Signs update installers the way the shell checks them (docs/update-signature.md), for tests.

    sign_update.py keygen PRIVATE.pem PUBLIC.pem   make a test key pair (kept when PRIVATE.pem exists)
    sign_update.py sign PRIVATE.pem IN OUT         OUT = IN + Ed25519 signature of IN + "VKSIG001"
    sign_update.py verify PUBLIC.pem FILE          exit 0 when FILE carries a good signature

Uses the openssl command-line tool only. Also importable: ensure_key, sign_bytes, sign_file.
"""
import os
import subprocess
import sys
import tempfile

MAGIC = b"VKSIG001"
SIGNATURE_BYTES = 64


def _openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout


def ensure_key(private_pem, public_pem):
    """Makes an Ed25519 key pair unless `private_pem` exists; several test processes may call this at
    once: the first private key written wins and the public key is always derived from it."""
    directory = os.path.dirname(os.path.abspath(private_pem))
    os.makedirs(directory, exist_ok=True)
    if not os.path.exists(private_pem):
        fd, scratch = tempfile.mkstemp(dir=directory, prefix=".key-")
        os.close(fd)
        try:
            _openssl("genpkey", "-algorithm", "ed25519", "-out", scratch)
            try:
                os.link(scratch, private_pem)  # fails when another process was first
            except FileExistsError:
                pass
        finally:
            os.unlink(scratch)
    public = _openssl("pkey", "-in", private_pem, "-pubout")
    fd, scratch = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(public_pem)), prefix=".pub-")
    with os.fdopen(fd, "wb") as f:
        f.write(public)
    os.chmod(scratch, 0o644)
    os.replace(scratch, public_pem)


def sign_bytes(private_pem, content):
    """The published form of `content`: content, signature, magic."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(content)
        f.flush()
        signature = _openssl("pkeyutl", "-sign", "-rawin", "-inkey", private_pem, "-in", f.name)
    if len(signature) != SIGNATURE_BYTES:
        raise RuntimeError("unexpected signature length %d" % len(signature))
    return content + signature + MAGIC


def sign_file(private_pem, source, target):
    with open(source, "rb") as f:
        content = f.read()
    with open(target, "wb") as f:
        f.write(sign_bytes(private_pem, content))


def verify_file(public_pem, path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) <= SIGNATURE_BYTES + len(MAGIC) or not data.endswith(MAGIC):
        return False
    content = data[:-(SIGNATURE_BYTES + len(MAGIC))]
    signature = data[len(content):-len(MAGIC)]
    with tempfile.NamedTemporaryFile() as c, tempfile.NamedTemporaryFile() as s:
        c.write(content)
        c.flush()
        s.write(signature)
        s.flush()
        p = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey", public_pem, "-rawin",
                            "-in", c.name, "-sigfile", s.name], capture_output=True)
    return p.returncode == 0


def main(argv):
    if len(argv) == 4 and argv[1] == "keygen":
        ensure_key(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "sign":
        sign_file(argv[2], argv[3], argv[4])
    elif len(argv) == 4 and argv[1] == "verify":
        return 0 if verify_file(argv[2], argv[3]) else 1
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
