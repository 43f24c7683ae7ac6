// Secrets are marked undefined: memcheck then reports any branch or memory index that
// depends on them. Built and run by constant_time_check.sh.
#include <valgrind/memcheck.h>
#include <cstdio>
#include <vector>
#include "x25519.h"
#include "ed25519.h"
#include "mlkem.h"
#include "chacha20poly1305.h"
#include "hmac_hkdf.h"
#include "sha2.h"
#include "sha3.h"
int main() {
    uint8_t k[32], u[32] = {9}, out[32];
    for (int i = 0; i < 32; i++) k[i] = (uint8_t)(i * 3 + 1);
    // Marked after the fill, because storing a defined value makes a byte defined again.
    VALGRIND_MAKE_MEM_UNDEFINED(k, 32);
    // The return value comes from the secret output, so testing it here would itself be reported.
    X25519Ladder(out, k, u);
    fprintf(stderr, "-- x25519 done\n");
    uint8_t seed[32], sig[64], msg[10] = {1, 2, 3};
    for (int i = 0; i < 32; i++) seed[i] = (uint8_t)i;
    VALGRIND_MAKE_MEM_UNDEFINED(seed, 32);
    Ed25519Sign(sig, seed, msg, 10);
    fprintf(stderr, "-- sign done\n");
    uint8_t pk[32];
    Ed25519DerivePublicKey(pk, seed);
    fprintf(stderr, "-- derive done\n");
    // Ranks 2, 3 and 4 are ML-KEM-512, 768 and 1024.
    for (int kk = 2; kk <= 4; kk++) {
        std::vector<uint8_t> ek(MlKemEncapsulationKeySize(kk)), dk(MlKemDecapsulationKeySize(kk)), ct(MlKemCiphertextSize(kk));
        uint8_t seeds[96], ss[32];
        for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i * 5);
        MlKemKeyGen(kk, seeds, seeds + 32, ek.data(), dk.data());
        // Key generation has used the first 64 bytes as plain data; the last 32 are the secret
        // that encapsulation takes.
        VALGRIND_MAKE_MEM_UNDEFINED(seeds + 64, 32);
        MlKemEncaps(kk, ek.data(), seeds + 64, ct.data(), ss);
        // A ciphertext is public. Without this, its undefined state would carry over into
        // decapsulation and be reported there.
        VALGRIND_MAKE_MEM_DEFINED(ct.data(), ct.size());
        fprintf(stderr, "-- encaps %d done\n", kk);
        VALGRIND_MAKE_MEM_UNDEFINED(dk.data(), 384 * kk);
        // The secret vector fills the first 384k bytes and the rejection secret the last 32. For k
        // = 3 these are bytes 0 to 1151 and 2368 to 2399; the public key and its hash between them
        // stay defined.
        VALGRIND_MAKE_MEM_UNDEFINED(dk.data() + 768 * kk + 64, 32);
        MlKemDecaps(kk, dk.data(), ct.data(), ss);
        // One changed bit takes decapsulation down its implicit rejection path, which must not
        // show in branches or indexes either.
        ct[3] ^= 1;
        MlKemDecaps(kk, dk.data(), ct.data(), ss);
        fprintf(stderr, "-- decaps %d done\n", kk);
    }
    // Record keys, handshake secrets and what they protect.
    uint8_t key[32], nonce[12] = {7}, text[300], sealed[300], tag[16], expected[16], mac[32], okm[64];
    for (int i = 0; i < 32; i++) key[i] = (uint8_t)(i * 7 + 3);
    for (int i = 0; i < 300; i++) text[i] = (uint8_t)i;
    VALGRIND_MAKE_MEM_UNDEFINED(key, 32);
    VALGRIND_MAKE_MEM_UNDEFINED(text, 300);
    ChaCha20Poly1305Seal(key, nonce, msg, 10, text, 300, sealed, tag);
    // Open's accept or refuse is public; its parts are checked on the secret key.
    ChaCha20Poly1305Tag(key, nonce, msg, 10, sealed, 300, expected);
    int same = ConstantTimeEqual(tag, expected, 16);
    // The printed result is derived from the key, and formatting it would branch on undefined
    // bits.
    VALGRIND_MAKE_MEM_DEFINED(&same, sizeof same);
    // Decrypting restores text under a secret key, so it is still undefined for the hashes below.
    ChaCha20Xor(key, nonce, sealed, text, 300);
    fprintf(stderr, "-- aead done %d\n", same);
    HmacSha256(key, 32, text, 300, mac);
    HkdfSha256(msg, 10, key, 32, msg, 3, okm, 64);
    Sha512Context c512;
    Sha512Init(&c512);
    Sha512Update(&c512, text, 300);
    Sha512Final(&c512, okm);
    Sha3_512(text, 300, okm);
    Shake256(key, 32, okm, 64);
    fprintf(stderr, "-- hashes done\n");
    return 0;
}
