#!/usr/bin/env bash
# scripts/release.sh signs the programs with a certificate it is given: with a throwaway CA
# and a code-signing certificate made here (its key under a passphrase), both programs in
# the zips and their console twins pass `osslsigncode verify` against that CA, and the verification is no formality:
# it refuses them against another CA, a signed program with one byte changed, and the
# unsigned programs. A half-given certificate stops the release before it writes anything.
# Uses the release build root that release_reproducible.sh leaves (nothing to compile).
#   release_signed.sh SOURCE_ROOT WORK
set -uo pipefail
root=$1 work=$2
version=$(head -n 1 "$root/VERSION")
build_root=$work/a
certs=$work/signing
failed=0
fail() { echo "FAILED  $*"; failed=1; }

rm -rf "$certs" "$work/signed" "$work/half-signed"
mkdir -p "$certs"
cd "$certs"
quiet() { "$@" >openssl.log 2>&1 || { cat openssl.log; echo "FAILED  $*"; exit 1; }; }
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Quarven Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days 2 -subj "/CN=Another CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
quiet openssl req -newkey rsa:2048 -keyout signer.key -passout pass:test-passphrase -out signer.csr \
  -subj "/CN=Quarven Test Signer"
printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning \
  subjectKeyIdentifier=hash authorityKeyIdentifier=keyid > signer.ext
quiet openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext -out signer.pem

# A certificate without its key is a mistake to stop at, not a reason to release unsigned.
if QV_BUILD_ROOT="$build_root" QV_SIGN_CERT="$certs/signer.pem" "$root/scripts/release.sh" "$work/half-signed" \
     >"$work/half-signed.out" 2>&1; then
  fail "scripts/release.sh with QV_SIGN_CERT alone succeeded"
elif [ -n "$(ls -A "$work/half-signed" 2>/dev/null)" ]; then
  fail "scripts/release.sh with QV_SIGN_CERT alone wrote [$(ls "$work/half-signed" | xargs)]"
else
  echo "ok      refused without QV_SIGN_KEY: $(cat "$work/half-signed.out")"
fi

QV_BUILD_ROOT="$build_root" QV_SIGN_CERT="$certs/signer.pem" QV_SIGN_KEY="$certs/signer.key" \
  QV_SIGN_PASS=test-passphrase "$root/scripts/release.sh" "$work/signed" >"$work/signed.out" 2>"$work/signed.err" ||
  { cat "$work/signed.err" "$work/signed.out"; echo "FAILED  scripts/release.sh with a certificate"; exit 1; }
cat "$work/signed.out"
grep -q "the programs are signed with" "$work/signed.out" || fail "the output does not say that the programs are signed"
(cd "$work/signed" && sha256sum --quiet -c SHA256SUMS) && echo "ok      sha256sum -c SHA256SUMS" || fail "sha256sum -c SHA256SUMS"

# verify FILE CA_FILE EXPECTED(ok|refused) WHAT LOG
verify() {
  local file=$1 ca=$2 expected=$3 what=$4 log=$5 result=refused
  osslsigncode verify -CAfile "$ca" -in "$file" >"$log" 2>&1 && result=ok
  if [ "$result" == "$expected" ]; then
    echo "ok      $what: $result"
  else
    cat "$log"; fail "$what: $result, expected $expected"
  fi
}

for kind in win64 win32; do
  name=MoveQUARVENFiles-$version-$kind
  mkdir -p "$work/signed/$kind" "$work/signed/$kind-unsigned"
  unzip -qo "$work/signed/$name.zip" MoveQUARVENFiles.exe MoveQUARVENFiles.com -d "$work/signed/$kind"
  verify "$work/signed/$kind/MoveQUARVENFiles.com" "$certs/ca.pem" ok "$kind console twin signed, against its CA" \
    "$work/signed/$kind-twin.verify"
  unzip -qo "$build_root/dist/$name.zip" MoveQUARVENFiles.exe -d "$work/signed/$kind-unsigned"
  signed=$work/signed/$kind/MoveQUARVENFiles.exe
  cp "$signed" "$signed.changed"
  # One byte of the code section (past the headers, well before the signature at the end).
  printf '\x90' | dd of="$signed.changed" bs=1 seek=4096 conv=notrunc status=none
  rows=(
    "$signed|$certs/ca.pem|ok|$kind signed, against its CA"
    "$signed|$certs/other-ca.pem|refused|$kind signed, against another CA"
    "$signed.changed|$certs/ca.pem|refused|$kind signed, one byte changed"
    "$work/signed/$kind-unsigned/MoveQUARVENFiles.exe|$certs/ca.pem|refused|$kind unsigned"
  )
  for i in "${!rows[@]}"; do
    IFS='|' read -r file ca expected what <<<"${rows[$i]}"
    verify "$file" "$ca" "$expected" "$what" "$work/signed/$kind-$i.verify"
  done
  # What the accepted signature says: our signer, SHA-256.
  for line in "Subject: /CN=Quarven Test Signer" "Message digest algorithm  : SHA256"; do
    grep -qF "$line" "$work/signed/$kind-0.verify" || fail "$kind: osslsigncode verify does not say \"$line\""
  done
done
exit "$failed"
