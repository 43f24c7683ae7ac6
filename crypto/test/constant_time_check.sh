#!/usr/bin/env bash
# Constant-time checks of the library as it ships (run with the native tests):
#  1. the i686 objects, compiled by the win32 build's compiler with the release build's flags,
#     call no 64-bit division helper and hold no division instruction;
#  2. under valgrind, with the secret scalars, seeds and keys marked undefined, memcheck
#     finds no branch or memory index that depends on them, in the library objects compiled
#     with the same release flags for 64-bit and 32-bit code (the harness is built apart).
# Arguments: the release build's compiler flags (CMake passes them; default -O3 -DNDEBUG -std=c++17).
# Needs valgrind, g++-multilib and the i686 mingw compiler.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
secret_code=(field x25519 ed25519 mlkem chacha20poly1305 hmac_hkdf sha2 sha3)
library=(field x25519 ed25519 mlkem sha2 sha3 chacha20poly1305 hmac_hkdf random random_posix)
status=0

# No division helper call and no division instruction in an i686 object of secret code.
check_divisions() {
  local name=$1 object=$2 calls divs
  calls=$(i686-w64-mingw32-objdump -dr "$object" | grep -cE '__(u)?(div|mod)di3' || true)
  divs=$(i686-w64-mingw32-objdump -d "$object" | grep -cE '\s(i)?div[lbw]?\s' || true)
  echo "i686 $name: $calls division helper calls, $divs division instructions"
  [ "$calls" = 0 ] && [ "$divs" = 0 ] || status=1
}

# --objects FILE...: only the division check, on the objects of the win32 build itself.
if [ "${1:-}" = --objects ]; then
  shift
  for object in "$@"; do
    name=$(basename "$object"); name=${name%%.*}
    for f in "${secret_code[@]}"; do [ "$f" = "$name" ] && check_divisions "$name" "$object"; done
  done
  exit $status
fi

flags=("$@")
[ ${#flags[@]} -gt 0 ] || flags=(-O3 -DNDEBUG -std=c++17)
echo "release flags: ${flags[*]}"
for f in "${secret_code[@]}"; do
  i686-w64-mingw32-g++-posix "${flags[@]}" -c -I "$here" "$here/$f.cpp" -o "$work/$f.obj"
  check_divisions "$f" "$work/$f.obj"
done

for bits in 64 32; do
  objects=()
  # -g adds only debug information (GCC generates the same code), for the reports' names.
  for f in "${library[@]}"; do
    g++ -m$bits "${flags[@]}" -g -c -I "$here" "$here/$f.cpp" -o "$work/$f.$bits.o"
    objects+=("$work/$f.$bits.o")
  done
  g++ -m$bits -O2 -g -I "$here" -c -x c++ "$here/test/constant_time_check.cxx" -o "$work/harness.$bits.o"
  g++ -m$bits -static "$work/harness.$bits.o" "${objects[@]}" -o "$work/check$bits"
  # Static start-up code trips memcheck on its own; count only reports inside the library.
  reports=$(valgrind --error-limit=no --num-callers=6 "$work/check$bits" 2>&1 | sed 's/^==[0-9]*== *$//' |
    awk 'BEGIN { RS = "" } /uninitialised/ && /Field|X25519|Ed25519|Scalar|Point|MlKem|Ntt|Sample|KPke|Sha|Keccak|ChaCha|Poly1305|Hmac|Hkdf|ConstantTime/' |
    grep -c uninitialised || true)
  echo "valgrind ${bits}-bit: $reports secret-dependent branches or indices"
  [ "$reports" = 0 ] || status=1
done
exit $status
