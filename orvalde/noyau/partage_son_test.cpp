// PartagerSON: names escaped and read back, and where reading stops.
#include "partage_son.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Lire(const char* texte)
{
    std::vector<std::u16string> vus;
    // The lambda captures nothing, so it converts to the plain function pointer; the vector
    // travels through the context argument instead.
    LirePartagerSon(
        texte,
        [](void* c, const char16_t* l, const char16_t* e) {
            static_cast<std::vector<std::u16string>*>(c)->push_back(std::u16string(l) + u"|" + e);
        },
        &vus);
    return vus;
}

}  // namespace

TEST(EchapperNom, AccentRoundTrips)
{
    char texte[200] = "S:";
    ASSERT_TRUE(EchapperNom(u"Haut-parleurs (Réaltek_1.0)", texte, sizeof texte));
    EXPECT_STREQ(texte, "S:Haut-parleurs (R%00E9altek_1.0)");
    strcat(texte, "|E:");
    // The name holds '%', ';' and '|' on purpose: left unescaped, each would be misread as an
    // escape or a separator when the text is read back.
    ASSERT_TRUE(EchapperNom(u"Micro %;|\u20ac", texte, sizeof texte));
    strcat(texte, ";");
    EXPECT_STREQ(texte, "S:Haut-parleurs (R%00E9altek_1.0)|E:Micro %0025%003B%007C%20AC;");
    EXPECT_EQ(Lire(texte), (std::vector<std::u16string>{u"Haut-parleurs (Réaltek_1.0)|Micro %;|\u20ac"}));
}

TEST(EchapperNom, RefusesWhatDoesNotFit)
{
    // With 8 bytes, the first accented letter just fits (2 + 5 + 1 = 8) and the second does not,
    // so this also checks that the half-written name is taken back.
    char texte[8] = "ab";
    EXPECT_FALSE(EchapperNom(u"\u00e9\u00e9", texte, sizeof texte));
    EXPECT_STREQ(texte, "ab") << "left unchanged";
    char large[400] = "";
    ASSERT_TRUE(EchapperNom(std::u16string(40, u'x').c_str(), large, sizeof large));
    EXPECT_EQ(strlen(large), 31u) << "at most 31 units of a name";
}

TEST(LirePartagerSon, StopsAtTheFirstMalformedRecord)
{
    // In most bad cases a good record comes first, so a count of 1 shows that it is kept while the
    // bad one ends the reading. The "x;" case expects 0: reading does not skip ahead to a later
    // good record.
    struct Cas {
        const char* texte;
        size_t lus;
    } cas[] = {
        {"S:a|E:b;S:c|E:;S:|E:d;", 3},
        {"S:|E:;S:a|E:b;", 1},  // both empty: skipped
        {"S:a|E:b;S:%00e9|E:;", 1},  // lower-case digits
        {"S:a|E:b;S:%0000|E:;", 1},
        {"S:a|E:b;S:%00E|E:;", 1},
        {"S:a|E:b;S:a|E:b", 1},  // no ';'
        {"S:a|E:b;S:aE:b;", 1},  // no '|'
        {"S:a|E:b;S:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|E:;", 1},  // 32 units
        {"S:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|E:;", 1},  // 31 units
        {"x;S:a|E:b;", 0},
        {"", 0},
    };
    for (const Cas& c : cas) EXPECT_EQ(Lire(c.texte).size(), c.lus) << c.texte;
}

TEST(NoyauNom, TextInsideTheFirstParenthesis)
{
    // The cases cover a missing ')', nothing after '(', no parenthesis at all, and nested ones,
    // where only the last ')' goes.
    struct Cas {
        std::u16string nom, noyau;
    } cas[] = {
        {u"Haut-parleurs (USB Audio)", u"USB Audio"},
        {u"Micro (USB Audio", u"USB Audio"},
        {u"Micro ()", u"Micro ()"},
        {u"Micro (", u"Micro ("},
        {u"Sans", u"Sans"},
        {u"A (B (C))", u"B (C)"},
    };
    for (const Cas& c : cas) {
        const char16_t* n;
        size_t l = NoyauNom(c.nom.c_str(), &n);
        EXPECT_EQ(std::u16string(n, l), c.noyau);
    }
}
