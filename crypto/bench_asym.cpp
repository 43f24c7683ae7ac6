// Time per operation of the key exchange, signature and key encapsulation primitives:
// X25519, Ed25519 and ML-KEM at its three parameter sets. Each line is the median of 15 runs,
// a run timing a batch of operations that lasts about 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ed25519.h"
#include "mlkem.h"
#include "x25519.h"

namespace {

const int Runs = 15;
// Results are added to a volatile variable so that the compiler cannot drop the measured calls as
// unused.
volatile uint32_t gSink;

// Sizes a batch first, then times 15 batches of that size and prints the median, which a few
// disturbed runs hardly move.
template <typename Operation>
void Measure(const char* name, Operation operation)
{
    using Clock = std::chrono::steady_clock;
    // The batch size: operations in about 50 ms.
    int batch = 1;
    // The batch doubles until it lasts 50 ms: at 100 us per operation, 256 take 25.6 ms and 512
    // take 51.2 ms, so 512 is kept. The cap of 2^20 ends the search for very fast operations.
    for (;;) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; i++) operation();
        if (std::chrono::duration<double>(Clock::now() - start).count() >= 0.05 || batch >= (1 << 20)) break;
        batch *= 2;
    }
    std::vector<double> perOperation;
    for (int run = 0; run < Runs; ++run) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; i++) operation();
        perOperation.push_back(std::chrono::duration<double>(Clock::now() - start).count() / batch);
    }
    std::sort(perOperation.begin(), perOperation.end());
    // Index 7 of 15 sorted values, with seven on each side; an even Runs would give the upper of
    // the two middle ones.
    double median = perOperation[Runs / 2];
    printf("%-34s %10.1f op/s  %9.1f us/op\n", name, 1 / median, 1e6 * median);
}

}  // namespace

int main()
{
    printf("median of %d runs, each a batch of operations lasting about 50 ms\n", Runs);
    uint8_t secret[32], peer[32], shared[32];
    for (int i = 0; i < 32; i++) secret[i] = (uint8_t)(i * 5 + 1);
    // The peer key must be a real public key before the shared secret is timed; here it is derived
    // from the same secret.
    X25519DerivePublicKey(peer, secret);
    Measure("X25519 public key", [&] { gSink += X25519DerivePublicKey(shared, secret); });
    Measure("X25519 shared secret", [&] { gSink += X25519(shared, secret, peer); });

    uint8_t seed[32], publicKey[32], signature[64], message[64];
    for (int i = 0; i < 32; i++) seed[i] = (uint8_t)(i * 7 + 3);
    for (int i = 0; i < 64; i++) message[i] = (uint8_t)i;
    Ed25519DerivePublicKey(publicKey, seed);
    Measure("Ed25519 public key", [&] {
        Ed25519DerivePublicKey(shared, seed);
        gSink += shared[0];
    });
    Measure("Ed25519 sign (64 bytes)", [&] { gSink += Ed25519Sign(signature, seed, message, 64); });
    // Uses the signature left by the signing measurement above, so the two must stay in this
    // order.
    Measure("Ed25519 verify (64 bytes)", [&] { gSink += Ed25519Verify(publicKey, message, 64, signature); });

    // Three 32-byte parts: the first two go to key generation, the last to encapsulation. Fixed
    // values make each run do the same work.
    uint8_t seeds[96];
    for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i * 11 + 2);
    // k from 2 to 4 gives the names 512, 768 and 1024, as 256 * k.
    for (int k = 2; k <= 4; k++) {
        std::vector<uint8_t> ek(MlKemEncapsulationKeySize(k)), dk(MlKemDecapsulationKeySize(k)),
            ct(MlKemCiphertextSize(k));
        char name[64];
        int level = 256 * k;
        snprintf(name, sizeof name, "ML-KEM-%d key generation", level);
        // The order matters: key generation fills ek and dk, encapsulation needs ek and fills ct,
        // and decapsulation needs dk and ct.
        Measure(name, [&] { gSink += MlKemKeyGen(k, seeds, seeds + 32, ek.data(), dk.data()); });
        snprintf(name, sizeof name, "ML-KEM-%d encapsulation", level);
        Measure(name, [&] { gSink += MlKemEncaps(k, ek.data(), seeds + 64, ct.data(), shared); });
        snprintf(name, sizeof name, "ML-KEM-%d decapsulation", level);
        Measure(name, [&] { gSink += MlKemDecaps(k, dk.data(), ct.data(), shared); });
    }
    return 0;
}
