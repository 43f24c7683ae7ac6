#!/usr/bin/env bash
# Constant-time checks of the library (run with the native tests):
#  1. the i686 objects call no 64-bit division helper and hold no division instruction;
#  2. under valgrind, with the secret scalars, seeds and keys marked undefined, memcheck
#     finds no branch or memory index that depends on them (64-bit and 32-bit builds).
# Needs valgrind, g++-multilib and the i686 mingw compiler.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
secret_code=(field x25519 ed25519 mlkem chacha20poly1305 hmac_hkdf sha2 sha3)
library=(field x25519 ed25519 mlkem sha2 sha3 chacha20poly1305 hmac_hkdf random random_posix)
status=0

for f in "${secret_code[@]}"; do
  i686-w64-mingw32-g++ -O2 -c -I "$here" "$here/$f.cpp" -o "$work/$f.obj"
  calls=$(i686-w64-mingw32-objdump -dr "$work/$f.obj" | grep -cE '__(u)?(div|mod)di3' || true)
  divs=$(i686-w64-mingw32-objdump -d "$work/$f.obj" | grep -cE '\s(i)?div[lbw]?\s' || true)
  echo "i686 $f: $calls division helper calls, $divs division instructions"
  [ "$calls" = 0 ] && [ "$divs" = 0 ] || status=1
done

for bits in 64 32; do
  sources=()
  for f in "${library[@]}"; do sources+=("$here/$f.cpp"); done
  g++ -m$bits -static -O2 -g -I "$here" -x c++ "$here/test/constant_time_check.cxx" -x none "${sources[@]}" \
    -o "$work/check$bits"
  # Static start-up code trips memcheck on its own; count only reports inside the library.
  reports=$(valgrind --error-limit=no --num-callers=6 "$work/check$bits" 2>&1 | sed 's/^==[0-9]*== *$//' |
    awk 'BEGIN { RS = "" } /uninitialised/ && /Field|X25519|Ed25519|Scalar|Point|MlKem|Ntt|Sample|KPke|Sha|Keccak|ChaCha|Poly1305|Hmac|Hkdf|ConstantTime/' |
    grep -c uninitialised || true)
  echo "valgrind ${bits}-bit: $reports secret-dependent branches or indices"
  [ "$reports" = 0 ] || status=1
done
exit $status
