// Operations per second of the key exchange and signature primitives: one X25519 shared
// secret, Ed25519 signing and verification, ML-KEM-1024 key generation, encapsulation and
// decapsulation.
#include <chrono>
#include <cstdio>
#include <vector>

#include "ed25519.h"
#include "mlkem.h"
#include "x25519.h"

namespace {

volatile uint32_t gSink;

template <typename Operation>
void Measure(const char* name, Operation operation)
{
    using Clock = std::chrono::steady_clock;
    operation();
    uint64_t count = 0;
    Clock::time_point start = Clock::now();
    double seconds = 0;
    do {
        for (int i = 0; i < 8; i++) operation();
        count += 8;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 1.0);
    printf("%-28s %10.1f op/s  (%.1f us/op)\n", name, count / seconds, 1e6 * seconds / count);
}

}  // namespace

int main()
{
    uint8_t secret[32], peer[32], shared[32];
    for (int i = 0; i < 32; i++) secret[i] = (uint8_t)(i * 5 + 1);
    X25519DerivePublicKey(peer, secret);
    Measure("X25519 shared secret", [&] { gSink += X25519(shared, secret, peer); });

    uint8_t seed[32], publicKey[32], signature[64], message[64];
    for (int i = 0; i < 32; i++) seed[i] = (uint8_t)(i * 7 + 3);
    for (int i = 0; i < 64; i++) message[i] = (uint8_t)i;
    Ed25519DerivePublicKey(publicKey, seed);
    Measure("Ed25519 sign (64 bytes)", [&] { gSink += Ed25519Sign(signature, seed, message, 64); });
    Measure("Ed25519 verify (64 bytes)", [&] { gSink += Ed25519Verify(publicKey, message, 64, signature); });

    std::vector<uint8_t> ek(MlKemEncapsulationKeySize(4)), dk(MlKemDecapsulationKeySize(4)),
        ct(MlKemCiphertextSize(4));
    uint8_t seeds[96];
    for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i * 11 + 2);
    Measure("ML-KEM-1024 key generation",
            [&] { gSink += MlKemKeyGen(4, seeds, seeds + 32, ek.data(), dk.data()); });
    Measure("ML-KEM-1024 encapsulation",
            [&] { gSink += MlKemEncaps(4, ek.data(), seeds + 64, ct.data(), shared); });
    Measure("ML-KEM-1024 decapsulation", [&] { gSink += MlKemDecaps(4, dk.data(), ct.data(), shared); });
    return 0;
}
