// A program of its own, so that the tables are still unbuilt when the threads start.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mlkem.h"

namespace {

// Uses the plain % operator, so the expected values do not depend on the reciprocal reduction
// being tested.
uint32_t PowerOf17(uint32_t e)
{
    uint32_t r = 1;
    for (uint32_t i = 0; i < e; i++) r = r * 17 % 3329;
    return r;
}

uint32_t BitReverse7(uint32_t i)
{
    uint32_t r = 0;
    for (int b = 0; b < 7; b++) r |= ((i >> b) & 1) << (6 - b);
    return r;
}

TEST(MlKemTables, FirstUseFromSeveralThreadsAtOnceGivesOneCorrectTable)
{
    const int k = 2;
    uint8_t seeds[96];
    for (int i = 0; i < 96; i++) seeds[i] = (uint8_t)(i * 9 + 1);
    std::atomic<int> ready{0};
    std::vector<std::vector<uint8_t>> secrets(8, std::vector<uint8_t>(32));
    std::vector<const MlKemTables*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> ek(MlKemEncapsulationKeySize(k)), dk(MlKemDecapsulationKeySize(k));
            std::vector<uint8_t> ct(MlKemCiphertextSize(k));
            // A spin barrier: the buffers are allocated beforehand, so the eight threads reach the
            // first table access as close together as possible.
            ready++;
            while (ready.load() < 8) {
            }
            // Half the threads reach the tables through key generation, half through the NTT.
            if (t % 2 == 0) {
                MlKemKeyGen(k, seeds, seeds + 32, ek.data(), dk.data());
            } else {
                MlKemPolynomial f = {};
                Ntt(&f);
                MlKemKeyGen(k, seeds, seeds + 32, ek.data(), dk.data());
            }
            uint8_t secret[32];
            MlKemEncaps(k, ek.data(), seeds + 64, ct.data(), secret);
            // Each thread writes only its own element of secrets and seen. Both vectors got their
            // full size before the threads started, so no lock is needed.
            MlKemDecaps(k, dk.data(), ct.data(), secrets[t].data());
            seen[t] = &MlKemTablesInit();
        });
    }
    // All results are read only after the joins, which make the threads' writes visible here.
    for (std::thread& thread : threads) thread.join();
    for (int t = 1; t < 8; t++) {
        EXPECT_EQ(secrets[t], secrets[0]) << t;
        // Equal addresses show that the threads shared one table, not merely equal copies.
        EXPECT_EQ(seen[t], seen[0]) << t;
    }
    for (uint32_t i = 0; i < 128; i++) {
        EXPECT_EQ(seen[0]->zetas[i], PowerOf17(BitReverse7(i))) << i;
        EXPECT_EQ(seen[0]->gammas[i], PowerOf17(2 * BitReverse7(i) + 1)) << i;
    }
}

}  // namespace
