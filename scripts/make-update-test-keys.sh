#!/usr/bin/env bash
# Makes what the end-to-end update tests need into <dir>, once: a test certificate authority
# (ca.pem), a certificate for the loopback feed signed by it (server.pem, server.key) and a
# minisign key pair without password (minisign.pub, minisign.key). For test builds only; the
# files stay in the build folder and never enter the repository.
set -euo pipefail
dir=${1:?usage: make-update-test-keys.sh <dir>}
mkdir -p "$dir"
cd "$dir"
umask 077
if [ ! -f ca.pem ] || [ ! -f server.pem ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -keyout ca.key -out ca.pem -subj "/CN=Harrowmint update test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile server.ext -out server.pem 2>/dev/null
  rm -f server.csr server.ext
fi
if [ ! -f minisign.pub ] || [ ! -f minisign.key ]; then
  minisign -G -W -f -p minisign.pub -s minisign.key >/dev/null
fi
