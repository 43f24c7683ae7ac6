/*
 * Runs the library's self-tests as unit tests and then checks their helpers directly. The first
 * two tests expect a failure count of zero, and the others cover tick arithmetic, hex parsing and
 * the sizes of the vector tables. The self-tests share static buffers, so these tests must not run
 * concurrently in one process.
 */
#include "selftest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SelfTest, CryptoChecksAllPass)
{
    EXPECT_EQ(CryptoSelfTest(), 0);
}

TEST(SelfTest, AeadChecksAllPass)
{
    EXPECT_EQ(AeadSelfTest(), 0);
}

TEST(SelfTest, ThroughputIsPositive)
{
    EXPECT_GT(AeadThroughput(), 0u);
}

TEST(SelfTest, ElapsedTimeSurvivesTheTickCountWrap)
{
    // 16 ticks before the 32-bit tick count wraps, then 16 ticks after: 32 ms.
    uint64_t start = (uint64_t)0xFFFFFFF0u * 1000, end = (uint64_t)0x10u * 1000;
    // Here end is numerically below start, so a plain 64-bit subtraction would give a huge value
    // instead of 16 + 16 ticks.
    EXPECT_EQ(TickElapsedMicroseconds(start, end), 32000u);
    EXPECT_EQ(TickElapsedMicroseconds(5000, 12000), 7000u);
    EXPECT_EQ(TickElapsedMicroseconds(12000, 12000), 0u);
}

TEST(SelfTest, TickMicrosecondsIsWholeMilliseconds)
{
    uint64_t a = TickMicroseconds();
    uint64_t b = TickMicroseconds();
    EXPECT_EQ(a % 1000, 0u);
    EXPECT_LE(TickElapsedMicroseconds(a, b), 1000000u);
}

TEST(SelfTest, HexToBytesCountsWholePairs)
{
    struct {
        const char* text;
        uint32_t count;
        uint8_t first;
    } cases[] = {
        {"abc", 1, 0xab},  // a lone last digit is dropped
        {"", 0, 0x00},       {"00ff7a", 3, 0x00},
        {"0f", 1, 0x0f},     {"AB", 0, 0x00},  // upper case is not a digit here
        {"12zz34", 1, 0x12},                   // stops at the first non-digit
    };
    for (const auto& c : cases) {
        // Zeroed so that the cases with a count of 0 also show that the first byte was left
        // untouched.
        uint8_t out[8] = {0};
        EXPECT_EQ(HexToBytes(out, c.text), c.count) << c.text;
        EXPECT_EQ(out[0], c.first) << c.text;
    }
}

TEST(SelfTest, VectorTablesHoldTheirPublishedSizes)
{
    // HexToBytes takes no capacity, so the buffer must hold the longest entry decoded here, 1023
    // bytes.
    uint8_t buffer[1100];
    EXPECT_EQ(HexToBytes(buffer, kEd25519Vectors[0].message), 0u);
    EXPECT_EQ(HexToBytes(buffer, kEd25519Vectors[1].message), 1u);
    EXPECT_EQ(HexToBytes(buffer, kEd25519Vectors[2].message), 2u);
    EXPECT_EQ(HexToBytes(buffer, kEd25519Vectors[3].message), 1023u);
    for (const Ed25519Vector& v : kEd25519Vectors) EXPECT_EQ(HexToBytes(buffer, v.signature), 64u) << v.label;
    EXPECT_EQ(kHkdfVectors[0].length, 42u);
    EXPECT_EQ(kHkdfVectors[1].length, 82u);
    EXPECT_EQ(kHkdfVectors[2].length, 42u);
    EXPECT_EQ(HexToBytes(buffer, kHkdfVectors[1].output), 82u);
}

}  // namespace
