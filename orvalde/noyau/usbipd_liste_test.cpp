// The two passes over "usbipd list" and the output's edge cases.
#include "usbipd_liste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each entry is "busid|description", so one comparison checks both fields and the order.
struct Vu {
    std::vector<std::string> partages, libres;
};

Vu Lire(const std::string& sortie)
{
    ListeUsbipd l;
    LireListeUsbipd(sortie.data(), sortie.size(), &l);
    Vu v;
    for (int i = 0; i < l.nPartages; i++)
        v.partages.push_back(std::string(l.partages[i].busId) + "|" + l.partages[i].description);
    for (int i = 0; i < l.nLibres; i++) v.libres.push_back(std::string(l.libres[i].busId) + "|" + l.libres[i].description);
    return v;
}

}  // namespace

TEST(LireListeUsbipd, SharedFirstPassNotSharedSecond)
{
    // Besides plain lines, the sample has both line endings, a tab after a bus id, a state word
    // inside a description, a line with no state and an entry under "Persisted:" that would match
    // if it were read.
    Vu v = Lire(
        "Connected:\n"
        "BUSID  VID:PID    DEVICE                         STATE\n"
        "1-1    046d:c52b  Souris USB                     Not shared\r\n"
        "1-2    0403:6001  USB Serial Converter           Shared\r\n"
        "2-10\t0b05:1939  Carte  Shared mais  Attached\n"
        "1-3.1  1a86:7523  Derriere un hub                Not shared\n"
        "1-4    1a86:7523  Sans etat\n"
        "\n"
        "Persisted:\n"
        "7-7    x  Not shared\n");
    EXPECT_EQ(v.partages, (std::vector<std::string>{"1-2|0403:6001  USB Serial Converter",
                                                    "2-10|0b05:1939  Carte  Shared mais"}))
        << "a later \"  Attached\" ends the description there";
    EXPECT_EQ(v.libres, (std::vector<std::string>{"1-1|046d:c52b  Souris USB"}))
        << "a dotted hub id and lines after Persisted are not listed";
}

TEST(LireListeUsbipd, BusIdsOutOfFormAreSkipped)
{
    // The id must start the line, hold one dash between digits and be followed by a blank. 5 + 1 +
    // 8 characters reach the limit of 14, and one more digit refuses the line.
    struct Cas {
        const char* ligne;
        bool liste;
    } cas[] = {
        {"1-1 d  Not shared", true},
        {"12345-12345678 d  Not shared", true},   // 14 characters
        {"12345-123456789 d  Not shared", false},  // 15 characters
        {"1-1.2 d  Not shared", false},
        {"1-a d  Not shared", false},
        {"a1-1 d  Not shared", false},
        {"-1 d  Not shared", false},
        {"1- d  Not shared", false},
        {"1-1-1 d  Not shared", false},
        {" 1-1 d  Not shared", false},
        {"1-1", false},
    };
    for (const Cas& c : cas) EXPECT_EQ(Lire(c.ligne).libres.size(), c.liste ? 1u : 0u) << c.ligne;
}

TEST(LireListeUsbipd, LastLineWithoutNewlineAndTrailingBlanks)
{
    // Blanks, tabs and a carriage return surround the name, and all of them must go. With no
    // newline, the line runs to the end of the text.
    Vu v = Lire("3-4 \t  Clavier \t\r  Shared");
    EXPECT_EQ(v.partages, (std::vector<std::string>{"3-4|Clavier"}));
}

TEST(LireListeUsbipd, OutputCutAt32767Bytes)
{
    // The filler is one blank line of 32747 bytes, which leaves 20 before the cut. The first
    // device line needs 18 with its newline. The second is cut to "1-1 abcdefgh Not sha", so no
    // state is found and it is dropped.
    std::string sortie(32767 - 20, ' ');
    sortie[sortie.size() - 1] = '\n';
    std::string avant = sortie + "1-1 a  Not shared\n";  // ends before the cut
    EXPECT_EQ(Lire(avant).libres.size(), 1u);
    std::string coupe = sortie + "1-1 abcdefgh Not shared\n";  // the state lies past the cut
    EXPECT_EQ(Lire(coupe).libres.size(), 0u);
}

TEST(LireListeUsbipd, DescriptionCutAndListsBounded)
{
    Vu v = Lire("1-1 " + std::string(200, 'x') + "  Not shared");
    ASSERT_EQ(v.libres.size(), 1u);
    // 4 characters for "1-1|" and 150 for the description cut from 200.
    EXPECT_EQ(v.libres[0].size(), 4u + 150u);
    std::string beaucoup;
    // Both states alternate, 40 of each. The shared list is full after 16, and that must not keep
    // the second pass from filling its own 32.
    for (int i = 0; i < 40; i++) beaucoup += "1-" + std::to_string(i) + " d  Shared\n1-" + std::to_string(i) + " d  Not shared\n";
    v = Lire(beaucoup);
    EXPECT_EQ(v.partages.size(), 16u);
    EXPECT_EQ(v.libres.size(), 32u);
}

TEST(BusIdSur, OnlyDigitsAndDash)
{
    EXPECT_TRUE(BusIdSur("1-12"));
    EXPECT_FALSE(BusIdSur(""));
    EXPECT_FALSE(BusIdSur("1-1 & calc"));
    EXPECT_FALSE(BusIdSur("1-1.2"));
}

TEST(DossierPathSuivant, OnlyAbsoluteFoldersAreTried)
{
    // "C:" is too short to be absolute and "\racine" depends on the current drive, so both are
    // skipped like the relative and empty entries. The quoted folder keeps its blank and loses its
    // quotes, and a forward slash after the drive is accepted.
    const char16_t* path = u".;C:\\outils;;relatif\\bin;\"D:\\avec blanc\";\\\\serveur\\part;C:;\\racine;z:/x";
    std::vector<std::u16string> vus;
    size_t position = 0;
    char16_t dossier[64];
    while (DossierPathSuivant(path, &position, dossier, 64)) vus.push_back(dossier);
    EXPECT_EQ(vus, (std::vector<std::u16string>{u"C:\\outils", u"D:\\avec blanc", u"\\\\serveur\\part", u"z:/x"}));
    // The folder has more than the 7 characters that fit beside the terminator, so the search goes
    // on and reaches the end of the value.
    position = 0;
    EXPECT_FALSE(DossierPathSuivant(u"C:\\un-dossier-trop-long", &position, dossier, 8)) << "too long is skipped";
}
