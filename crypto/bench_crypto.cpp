// Throughput of the hashes, the MAC and key derivation, and record sealing and opening, in
// cycles per byte: each line is the median of 15 runs of 200 messages of 4096 bytes.
// Cycles are read from the time-stamp counter (__rdtsc) on x86, which counts at the
// processor's nominal rate; elsewhere they are estimated from the clock at 1 GHz.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "chacha20poly1305.h"
#include "hmac_hkdf.h"
#include "sha2.h"
#include "sha3.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
// The counter runs at a constant rate on current processors, so a core clocked higher or lower
// shifts the cycles per byte.
static uint64_t Cycles()
{
    return __rdtsc();
}
static const char CycleSource[] = "rdtsc";
#else
// Nanoseconds stand for cycles, since one nanosecond is one cycle at 1 GHz.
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
const int Runs = 15;
const int Rounds = 200;

// Shared by the measurements: record is the input and stays unchanged once main has filled it,
// while output is overwritten.
std::vector<uint8_t> record(RecordSize), output(RecordSize);
uint8_t sink[64];

// Takes a copy, so sorting leaves the caller's run order alone. The vector must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times work, which must process RecordSize bytes per call, since both rates divide by that size
// whatever work really does.
template <typename Work>
void Measure(const char* name, Work work)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 50; ++i)
        work();  // warm caches and clock
    std::vector<double> cyclesPerByte, bytesPerSecond;
    for (int run = 0; run < Runs; ++run) {
        Clock::time_point start = Clock::now();
        uint64_t c0 = Cycles();
        for (int i = 0; i < Rounds; ++i)
            work();
        uint64_t c1 = Cycles();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A run covers 200 * 4096 = 819200 bytes, so 1638400 cycles would print as 2.00 cycles per
        // byte.
        cyclesPerByte.push_back((double)(c1 - c0) / ((double)Rounds * RecordSize));
        bytesPerSecond.push_back((double)Rounds * RecordSize / seconds);
    }
    // The two medians are taken separately and may come from different runs. A megabyte is 10^6
    // bytes here.
    printf("%-40s %7.2f cycles/byte  %8.1f MB/s\n", name, Median(cyclesPerByte), Median(bytesPerSecond) / 1e6);
}

// Runs the sponge step by step: absorb the record, finalize once, then squeeze. The rate is in
// bytes, 168 for SHAKE128, and 0x1F is the SHAKE padding byte.
void Shake(uint32_t rate, uint8_t* out, uint32_t outLength)
{
    KeccakSponge s;
    KeccakInit(&s, rate, 0x1F);
    KeccakAbsorb(&s, record.data(), RecordSize);
    KeccakFinalize(&s);
    KeccakSqueeze(&s, out, outLength);
}

}  // namespace

int main()
{
    for (uint32_t i = 0; i < RecordSize; ++i)
        record[i] = (uint8_t)(i * 7 + 1);
    uint8_t key[32] = {1, 2, 3}, nonce[12] = {1}, length[4] = {0, 16, 0, 0};
    printf("cycles: %s; messages of %u bytes; median of %d runs of %d messages each\n", CycleSource, RecordSize,
           Runs, Rounds);
    Measure("SHA-256", [] { Sha256(record.data(), RecordSize, sink); });
    Measure("SHA-512", [] {
        Sha512Context c;
        Sha512Init(&c);
        Sha512Update(&c, record.data(), RecordSize);
        Sha512Final(&c, sink);
    });
    Measure("SHA3-256", [] { Sha3_256(record.data(), RecordSize, sink); });
    Measure("SHA3-512", [] { Sha3_512(record.data(), RecordSize, sink); });
    Measure("SHAKE128 (32-byte output)", [] { Shake(168, sink, 32); });
    Measure("SHAKE256 (64-byte output)", [] { Shake256(record.data(), RecordSize, sink, 64); });
    Measure("HMAC-SHA256", [&] { HmacSha256(key, 32, record.data(), RecordSize, sink); });
    // Key derivation: a 4096-byte output, the longest HKDF-SHA256 gives is 8160 bytes.
    Measure("HKDF-SHA256 (4096-byte output)", [&] {
        // Only 32 bytes of the record go in; the 4096 bytes counted are output, made of 128
        // HMAC-SHA256 blocks of 32 bytes.
        HkdfSha256(key, 32, record.data(), 32, length, 4, output.data(), RecordSize);
    });
    Measure("ChaCha20 (keystream)", [&] { ChaCha20Xor(key, nonce, record.data(), output.data(), RecordSize); });
    Measure("ChaCha20-Poly1305 seal (4 KiB record)", [&] {
        ChaCha20Poly1305Seal(key, nonce, length, 4, record.data(), RecordSize, output.data(), sink);
        // Gives the next message another nonce; the byte wraps after 255.
        ++nonce[4];
    });
    // The 50 + 15 * 200 = 3050 sealings leave this byte at 234, so it returns to its starting
    // value. From here on the nonce must not change, because opening needs the one used for
    // sealing.
    nonce[4] = 0;
    static uint8_t sealed[RecordSize], tag[16], opened[RecordSize];
    ChaCha20Poly1305Seal(key, nonce, length, 4, record.data(), RecordSize, sealed, tag);
    int opens = 0;
    Measure("ChaCha20-Poly1305 open (4 KiB record)", [&] {
        // Adds up the results, so a total of zero means that no call reported an opened record.
        opens += ChaCha20Poly1305Open(key, nonce, length, 4, sealed, RecordSize, tag, opened);
    });
    if (opens == 0) {
        fprintf(stderr, "record not opened\n");
        return 1;
    }
    // Reading the three buffers makes their contents count. The status is still 0 after a
    // successful opening, because opened[0] then equals record[0], which is 1.
    return sink[0] == 0x42 && output[0] == 0x42 && opened[0] == 0x43;  // keep the results alive
}
