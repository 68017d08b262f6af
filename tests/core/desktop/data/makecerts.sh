#!/bin/sh
# Makes the self-signed test certificates of this folder. They are committed,
# so the tests need no tool at run time; run this again only to change them.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = testca
[testca]
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[v3_leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
CNF

# name, subject, extensions, start, end
make() {
    : > "$work/index.txt"
    echo 01 > "$work/serial"
    openssl req -new -newkey rsa:2048 -nodes -keyout "$work/$1.key" -subj "/CN=$2" -config "$work/ca.cnf" -out "$work/$1.csr" 2>/dev/null
    openssl ca -batch -selfsign -config "$work/ca.cnf" -keyfile "$work/$1.key" -in "$work/$1.csr" \
        -extensions "$3" -startdate "$4" -enddate "$5" -notext -out "$1.pem" 2>/dev/null
}

make ca1 "Vexa Test CA One" v3_ca 20200101000000Z 20700101000000Z
make ca2 "Vexa Test CA Two" v3_ca 20200101000000Z 20700101000000Z
make ca3 "Vexa Test CA Three" v3_ca 20200101000000Z 20700101000000Z
make expiredca "Vexa Test CA Expired" v3_ca 20000101000000Z 20010101000000Z
make futureca "Vexa Test CA Future" v3_ca 20900101000000Z 20910101000000Z
make server "localhost" v3_leaf 20200101000000Z 20700101000000Z
cp "$work/server.key" server.key
