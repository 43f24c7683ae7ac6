/*
 * Checks the text functions at their edges: full buffers, byte limits that fall inside a
 * character, unpaired surrogates and malformed UTF-8. Two helpers wrap the raw buffers in standard
 * containers so that the tables can compare whole results. The last test sends valid text through
 * both conversions and expects it back unchanged.
 */
#include "texte.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Utf8(const std::u16string& s, size_t limite = 1000)
{
    // Holds 1000 bytes, so limite must not be larger.
    uint8_t sortie[1000];
    size_t n = VersUtf8(s.c_str(), sortie, limite);
    EXPECT_EQ(n, VersUtf8(s.c_str(), nullptr, limite)) << "counting gives the same length";
    return std::vector<uint8_t>(sortie, sortie + n);
}

std::u16string Depuis(const std::vector<uint8_t>& octets)
{
    // Has to match the 200-unit bound of DepuisUtf8, which does not know the size of this array.
    char16_t sortie[200];
    size_t n = DepuisUtf8(octets.data(), octets.size(), sortie);
    return std::u16string(sortie, n);
}

}  // namespace

TEST(AjouterTexte, KeepsCapacityAndDropsTheTail)
{
    char16_t d[10] = u"abcdefgh";
    // Eight letters and a terminator leave one free unit of ten, so only the x goes in.
    AjouterTexte(d, 10, u"xyz");
    EXPECT_EQ(std::u16string(d), u"abcdefghx");
    AjouterTexte(d, 10, u"q");
    EXPECT_EQ(std::u16string(d), u"abcdefghx") << "a full destination is left unchanged";
    char16_t e[4] = {u'a', u'b', u'c', u'd'};  // no terminator within capacity
    AjouterTexte(e, 4, u"z");
    EXPECT_EQ(std::u16string(e), u"abc") << "re-terminated at its end";
}

TEST(AjouterTexte, AppendsNumbersAndAscii)
{
    char16_t d[40] = u"";
    AjouterNombre(d, 40, 0);
    AjouterAscii(d, 40, " et ");
    // The largest uint32_t has ten digits, the longest case for the digit buffer.
    AjouterNombre(d, 40, 4294967295u);
    EXPECT_EQ(std::u16string(d), u"0 et 4294967295");
}

// The euro sign takes three bytes, so after the A a limit of 3 keeps only 0x41 and a limit of 4
// keeps both. Surrogates in the wrong order give two replacements, and U+07FF and U+0800 lie on
// either side of the step from two bytes to three.
TEST(VersUtf8, TableOfThePart)
{
    struct Cas {
        std::u16string source;
        size_t limite;
        std::vector<uint8_t> attendu;
    } cas[] = {
        {u"\u00e9", 1, {}},
        {u"\u00e9", 2, {0xC3, 0xA9}},
        {u"A\u20ac", 3, {0x41}},
        {u"A\u20ac", 4, {0x41, 0xE2, 0x82, 0xAC}},
        {std::u16string{0xD83D, 0xDE00}, 10, {0xF0, 0x9F, 0x98, 0x80}},
        {std::u16string{0xD83D, 0xDE00}, 3, {}},
        {std::u16string{0xD83D, u'A'}, 10, {0xEF, 0xBF, 0xBD, 0x41}},
        {std::u16string{0xDE00, 0xD83D}, 10, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
        {u"\u07ff\u0800", 10, {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
    };
    for (const Cas& c : cas) EXPECT_EQ(Utf8(c.source, c.limite), c.attendu) << c.limite;
}

// A complete but forbidden sequence costs one U+FFFD, not one per byte. E0 9F BF decodes to 0x7FF
// and F0 8F BF BF to 0xFFFF, both overlong; ED A0 80 gives the surrogate 0xD800, and F4 90 80 80
// gives 0x110000, one past the last code point.
TEST(DepuisUtf8, TableOfThePart)
{
    struct Cas {
        std::vector<uint8_t> source;
        std::u16string attendu;
    } cas[] = {
        {{0xC3, 0xA9}, u"\u00e9"},
        {{0xC3, 0x41}, u"\ufffdA"},
        {{0xE2, 0x82}, u"\ufffd"},
        {{0xE2, 0x82, 0x41}, u"\ufffdA"},
        {{0xC0, 0x80}, u"\ufffd"},
        {{0xE0, 0x9F, 0xBF}, u"\ufffd"},
        {{0xF0, 0x8F, 0xBF, 0xBF}, u"\ufffd"},
        {{0xED, 0xA0, 0x80}, u"\ufffd"},
        {{0xF4, 0x90, 0x80, 0x80}, u"\ufffd"},
        {{0xF0, 0x9F, 0x98, 0x80}, std::u16string{0xD83D, 0xDE00}},
        {{0x80, 0x41}, u"\ufffdA"},
        {{0xF8, 0xFF, 0x41}, u"\ufffd\ufffdA"},
        {{0xEF, 0xBF, 0xBF}, u"\uffff"},
    };
    for (const Cas& c : cas) EXPECT_EQ(Depuis(c.source), c.attendu);
}

TEST(DepuisUtf8, StopsAtTwoHundredUnits)
{
    std::vector<uint8_t> ascii(250, 'a');
    EXPECT_EQ(Depuis(ascii).size(), 200u);
    // Leaves exactly one unit free, which a surrogate pair must not use half of.
    std::vector<uint8_t> emoji(199, 'a');
    for (int i = 0; i < 3; i++) emoji.insert(emoji.end(), {0xF0, 0x9F, 0x98, 0x80});
    std::u16string d = Depuis(emoji);
    EXPECT_EQ(d.size(), 199u) << "a pair needs two free units";
}

TEST(Utf8, RoundTripOfValidText)
{
    std::u16string t = u"Vevuze \u00e9\u20ac";
    // The second pair is U+10FFFF, the highest code point there is.
    t += std::u16string{0xD83D, 0xDE00, 0xDBFF, 0xDFFF};
    std::vector<uint8_t> o = Utf8(t);
    EXPECT_EQ(Depuis(o), t);
}
