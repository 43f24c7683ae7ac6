// Throughput of the hashes and of record sealing, in cycles per byte.
// Cycles are read from the time-stamp counter (__rdtsc) on x86, which counts at the
// processor's nominal rate; elsewhere they are estimated from the clock at 1 GHz.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "chacha20poly1305.h"
#include "sha2.h"
#include "sha3.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
static uint64_t Cycles()
{
    return __rdtsc();
}
static const char CycleSource[] = "rdtsc";
#else
static uint64_t Cycles()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
static const char CycleSource[] = "clock, 1 GHz assumed";
#endif

namespace {

const uint32_t RecordSize = 4096;

std::vector<uint8_t> record(RecordSize), output(RecordSize);
uint8_t sink[64];

template <typename Work>
void Measure(const char* name, Work work)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 50; ++i)
        work();  // warm caches and clock
    double best = 1e30;
    uint64_t total = 0;
    Clock::time_point start = Clock::now();
    // Best of several short runs, to keep scheduler noise out.
    for (int run = 0; run < 15; ++run) {
        const int rounds = 200;
        uint64_t c0 = Cycles();
        for (int i = 0; i < rounds; ++i)
            work();
        uint64_t c1 = Cycles();
        double perByte = (double)(c1 - c0) / ((double)rounds * RecordSize);
        if (perByte < best)
            best = perByte;
        total += (uint64_t)rounds * RecordSize;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    printf("%-38s %7.2f cycles/byte  %8.1f MB/s\n", name, best, total / seconds / 1e6);
}

}  // namespace

int main()
{
    for (uint32_t i = 0; i < RecordSize; ++i)
        record[i] = (uint8_t)(i * 7 + 1);
    uint8_t key[32] = {1, 2, 3}, nonce[12] = {1};
    printf("cycles: %s; messages of %u bytes\n", CycleSource, RecordSize);
    Measure("SHA-256", [] { Sha256(record.data(), RecordSize, sink); });
    Measure("SHA-512", [] {
        Sha512Context c;
        Sha512Init(&c);
        Sha512Update(&c, record.data(), RecordSize);
        Sha512Final(&c, sink);
    });
    Measure("SHA3-256", [] { Sha3_256(record.data(), RecordSize, sink); });
    Measure("ChaCha20-Poly1305 seal (4 KiB record)", [&] {
        uint8_t length[4] = {0, 16, 0, 0};
        ChaCha20Poly1305Seal(key, nonce, length, 4, record.data(), RecordSize, output.data(), sink);
        ++nonce[4];
    });
    return sink[0] == 0x42 && output[0] == 0x42;  // keep the results alive
}
