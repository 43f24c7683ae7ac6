#include "random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bytes_hex.h"

namespace {

// Leaves recognisable bytes on the stack below the caller, as a secret-handling routine would.
__attribute__((noinline)) void LeaveSecretsBelow(uint8_t value)
{
    volatile uint8_t area[6000];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = value;
}

__attribute__((noinline)) void EntryPointWiping4096()
{
    LeaveSecretsBelow(0x5A);
    WipeStack4096();
}

__attribute__((noinline)) void EntryPointWiping3072()
{
    LeaveSecretsBelow(0x5A);
    WipeStack3072();
}

}  // namespace

TEST(RandomBytes, FillsTheBufferAndDiffersBetweenCalls)
{
    std::vector<uint8_t> a(64, 0), b(64, 0);
    ASSERT_NE(RandomBytes(a.data(), 64), 0);
    ASSERT_NE(RandomBytes(b.data(), 64), 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<uint8_t>(64, 0));
    // A large request is filled to its end.
    std::vector<uint8_t> big(1 << 20, 0);
    ASSERT_NE(RandomBytes(big.data(), (uint32_t)big.size()), 0);
    size_t zerosInTail = 0;
    for (size_t i = big.size() - 256; i < big.size(); ++i)
        zerosInTail += big[i] == 0;
    EXPECT_LT(zerosInTail, 16u);
    EXPECT_NE(RandomBytes(nullptr, 0), 0);
}

TEST(StackWipe, DepthsBelowTheEntryPointAreZero)
{
    EntryPointWiping4096();
    uint32_t after4096 = NonZeroStackBytesBelow(256, 4096);
    EntryPointWiping3072();
    uint32_t after3072 = NonZeroStackBytesBelow(256, 3072);
    LeaveSecretsBelow(0x5A);
    uint32_t unwiped = NonZeroStackBytesBelow(256, 3072);
    EXPECT_EQ(after4096, 0u);
    EXPECT_EQ(after3072, 0u);
    EXPECT_GT(unwiped, 2000u);
}

TEST(StackWipe, Wipe3072StopsNearItsDepth)
{
    // The shallower wipe must not pass for the deeper one: bytes well beyond it survive.
    EntryPointWiping3072();
    uint32_t beyond = NonZeroStackBytesBelow(3072 + 512, 5000);
    EXPECT_GT(beyond, 1000u);
}

TEST(WipeBytes, ZeroesExactlyTheRange)
{
    uint8_t buffer[40];
    memset(buffer, 0xEE, sizeof buffer);
    WipeBytes(buffer + 4, 32);
    EXPECT_EQ(ToHex(buffer, 40), "eeeeeeee" + std::string(64, '0') + "eeeeeeee");
    WipeBytes(nullptr, 0);
}
