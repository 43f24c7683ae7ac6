#include "autotest_codecs.h"

#include <gtest/gtest.h>

TEST(AutoTestCodecs, EveryCheckPasses)
{
    EXPECT_EQ(AutoTestCodecs(nullptr), 0);
}

TEST(AutoTestCodecs, TimesTheEncodersWithoutChangingTheCount)
{
    TempsCodecs temps = {~0ull, ~0ull, ~0ull};
    EXPECT_EQ(AutoTestCodecs(&temps), 0);
    // Whole milliseconds of a short run: below a minute each, and written.
    EXPECT_LT(temps.copies, 60000000u);
    EXPECT_LT(temps.sansPerte, 60000000u);
    EXPECT_LT(temps.dct, 60000000u);
}
