/*
 * Checks the settings path and the command-line splitting with tables of inputs and expected
 * results, plus cases placed on the length limits. The path cases go through a helper that
 * supplies the full-size buffer and returns a string, so a whole path is compared at once.
 */
#include "demarrage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Chemin(const char* profil, const char* programme)
{
    char sortie[TailleCheminReglages];
    CheminReglagesDepuis(profil, programme, sortie);
    return sortie;
}

}  // namespace

TEST(CheminReglages, ProfileOrProgramFolder)
{
    // The lengths sit on both sides of the limit: 3 + 250 + 6 = 259 characters are accepted, 260
    // are not. A profile of 260 falls back to the program's folder, a program path of 260 to the
    // current one.
    std::string p259(259, 'p'), p260(260, 'p'), prog259 = "C:\\" + std::string(250, 'x') + "\\o.exe";
    std::string prog260 = "C:\\" + std::string(251, 'x') + "\\o.exe";
    ASSERT_EQ(prog259.size(), 259u);
    struct Cas {
        const char* profil;
        const char* programme;
        std::string attendu;
    } cas[] = {
        {"C:\\users\\ana", "C:\\prog\\orvalde.exe", "C:\\users\\ana\\orvalde.ini"},
        {"C:\\users\\ana\\", "C:\\prog\\orvalde.exe", "C:\\users\\ana\\orvalde.ini"},
        {nullptr, "C:\\prog\\orvalde.exe", "C:\\prog\\orvalde.ini"},
        {"", "C:\\prog\\orvalde.exe", "C:\\prog\\orvalde.ini"},
        {p259.c_str(), "C:\\prog\\orvalde.exe", p259 + "\\orvalde.ini"},
        {p260.c_str(), "C:\\prog\\orvalde.exe", "C:\\prog\\orvalde.ini"},
        {nullptr, prog259.c_str(), prog259.substr(0, prog259.size() - 5) + "orvalde.ini"},
        {nullptr, prog260.c_str(), ".\\orvalde.ini"},
        {nullptr, "orvalde.exe", ".\\orvalde.ini"},
        {nullptr, nullptr, ".\\orvalde.ini"},
    };
    for (const Cas& c : cas) EXPECT_EQ(Chemin(c.profil, c.programme), c.attendu);
    // 259 + 1 + 11 = 271 characters, which leaves one byte of the 272 for the terminating zero.
    EXPECT_LT(Chemin(p259.c_str(), nullptr).size(), (size_t)TailleCheminReglages);
}

TEST(DecouperLigne, BlanksAndQuotesSeparate)
{
    struct Cas {
        const char* ligne;
        int compte;
        // Entries beyond compte stay null; the comparison loop stops before them.
        const char* mots[3];
    } cas[] = {
        {"", 0, {}},
        {"   ", 0, {}},
        {"hote", 1, {"hote"}},
        {"hote:6000 ana MICRO", 3, {"hote:6000", "ana", "MICRO"}},
        {"\"salle 2\" ana", 3, {"salle", "2", "ana"}},
        {"\"10.0.0.2\"\"ana\"", 2, {"10.0.0.2", "ana"}},
        {"a b c d e", 3, {"a", "b", "c"}},
        {"  a  \"\" b ", 2, {"a", "b"}},
    };
    for (const Cas& c : cas) {
        char mots[MotsLigne][TailleMot];
        // A wrong count must end the test here, since words beyond the returned count are never
        // written.
        ASSERT_EQ(DecouperLigne(c.ligne, mots), c.compte) << c.ligne;
        for (int i = 0; i < c.compte; i++) EXPECT_STREQ(mots[i], c.mots[i]) << c.ligne;
    }
}

TEST(DecouperLigne, CutsLongWordsAt199)
{
    // Of the 250 letters 199 are stored and 51 skipped up to the blank, so b is still the second
    // word.
    std::string ligne = std::string(250, 'a') + " b";
    char mots[MotsLigne][TailleMot];
    ASSERT_EQ(DecouperLigne(ligne.c_str(), mots), 2);
    EXPECT_EQ(std::string(mots[0]), std::string(199, 'a'));
    EXPECT_STREQ(mots[1], "b") << "the rest of a longer word is skipped";
}

TEST(DecouperLigne, MicroWordIgnoresCase)
{
    EXPECT_TRUE(EstMotMicro("micro"));
    EXPECT_TRUE(EstMotMicro("MiCrO"));
    // The extra letter is caught by the check for the end of the word; "mic" already fails at its
    // terminating zero.
    EXPECT_FALSE(EstMotMicro("micros"));
    EXPECT_FALSE(EstMotMicro("mic"));
}
