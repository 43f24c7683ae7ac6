/*
 * Checks the sort order of CollateText and the name matching of NamesEqual. They treat accents
 * differently: sorting uses them only to break ties, while names with different accents stay
 * distinct.
 */
#include <gtest/gtest.h>

#include <string>

#include "collation.h"
#include "typed_value.h"

namespace {
int Collate(const std::u16string& a, const std::u16string& b) {
    return CollateText(a.data(), static_cast<uint32_t>(a.size()), b.data(), static_cast<uint32_t>(b.size()));
}
}  // namespace

TEST(CollateText, TableOfOrders) {
    // For école and ECOLE the bases agree, and the first weights, 0x45C9 against 0x4500, give 1.
    // École comes before Ecoles because differing lengths override the accent.
    struct Case {
        std::u16string a, b;
        int expected;
    } cases[] = {
            {u"e", u"E", 0},
            {u"e", u"é", -1},
            {u"É", u"é", 0},
            {u"Ecole", u"École", -1},
            {u"École", u"Ecoles", -1},
            {u"école", u"ECOLE", 1},
            {u"abc", u"abd", -1},
            {u"abd", u"ABC", 1},
            {u"", u"a", -1},
            {u"", u"", 0},
            {u"Zoé", u"zoe", 1},
            {u"ß", u"S", 1},
            {u"ß", u"T", -1},
            {u"Þ", u"P", 1},       // keeps itself as base, far above P
            {u"×", u"X", 1},       // multiplication sign is no letter
            {u"÷", u"×", 1},       // division sign is not upper-cased
            {u"ÿ", u"Y", 1},       // beyond the folded range
            {u"a", u"[", -1},      // lower case letters compare as upper case
            {u"Ǿ", u"Z", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Collate(c.a, c.b), c.expected)
                << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
        // Swapping the texts must exactly negate the result, and 0 stays 0.
        EXPECT_EQ(Collate(c.b, c.a), -c.expected);
    }
}

TEST(NamesEqual, IgnoresCaseOfAsciiAndLatin1Letters) {
    EXPECT_TRUE(NamesEqual(u"Clients", u"CLIENTS"));
    EXPECT_TRUE(NamesEqual(u"clients", u"Clients"));
    EXPECT_TRUE(NamesEqual(u"Société", u"SOCIÉTÉ"));
    EXPECT_FALSE(NamesEqual(u"Societe", u"Société"));
    EXPECT_FALSE(NamesEqual(u"Client", u"Clients"));
    // Subtracting 32 from U+00F7 would give U+00D7, so upper-casing must leave it alone.
    EXPECT_FALSE(NamesEqual(u"\u00F7", u"\u00D7"));
    EXPECT_FALSE(NamesEqual(u"a", nullptr));
}
