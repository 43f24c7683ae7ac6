/*
 * Checks the name and size functions with tables of inputs and exact results, without touching a
 * disk. Small wrappers give each function a buffer of its documented size and return a string to
 * compare. The hostile names go through the full chain, from offered bytes to final path, because
 * what matters is where the file would land. Lengths are chosen just around the limits of 200
 * units, 200 bytes and 260 units.
 */
#include "noms_fichiers.h"

#include <gtest/gtest.h>

#include <string>

#include "texte.h"

namespace {

std::u16string Nettoye(const std::u16string& s)
{
    // Zeroed because copy writes no terminator; taking at most 201 units leaves the last one zero.
    char16_t nom[202] = {};
    s.copy(nom, 201);
    NettoyerNomFichier(nom);
    return nom;
}

std::u16string DepuisOffre(const std::string& utf8)
{
    // Left unset, so the comparison also relies on NomDepuisOffre writing its own terminator.
    char16_t nom[202];
    NomDepuisOffre(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), nom);
    return nom;
}

std::u16string Libre(const std::u16string& dossier, const std::u16string& nom, uint32_t n)
{
    char16_t chemin[260];
    NomLibre(dossier.c_str(), nom.c_str(), n, chemin);
    return chemin;
}

}  // namespace

// Near misses matter as much as hits: "COM10" has two digits, "LPT0" is outside 1..9, "CONSOLE"
// only begins like a device, and "é" is no digit, so these stay as they are.
TEST(NettoyerNomFichier, NameTable)
{
    struct {
        std::u16string entree, sortie;
    } cas[] = {
        {u"CON.txt", u"_CON.txt"},
        {u"com3", u"_com3"},
        {u"COM10.txt", u"COM10.txt"},
        {u"  notes.txt. . ", u"notes.txt"},
        {u"...", u"fichier"},
        {u"", u"fichier"},
        {u"   ", u"fichier"},
        {u"nul", u"_nul"},
        {u"Aux.tar.gz", u"_Aux.tar.gz"},
        {u"conin$", u"_conin$"},
        {u"CONOUT$.log", u"_CONOUT$.log"},
        {u"CON .txt", u"_CON .txt"},
        {u"lpt9.x", u"_lpt9.x"},
        {u"LPT0", u"LPT0"},
        {u"COM\u00B9.txt", u"_COM\u00B9.txt"},
        {u"COM\u00E9", u"COM\u00E9"},
        {u"CONSOLE", u"CONSOLE"},
        {u"rapport", u"rapport"},
    };
    for (auto& c : cas)
        EXPECT_EQ(Nettoye(c.entree), c.sortie);
    EXPECT_EQ(Nettoye(std::u16string(201, u'a')), std::u16string(200, u'a')) << "cut at 200 units";
}

// Whatever the peer offers, the file's full path lies in the chosen folder.
TEST(NomDepuisOffre, HostileNamesStayInTheFolder)
{
    // The control-character row splits its literal before "b", which would otherwise be read as
    // one more digit of the \x7F escape.
    struct {
        std::string offert;
        std::u16string nom;
    } cas[] = {
        {"..\\..\\x.txt", u"x.txt"},
        {"../../etc/passwd", u"passwd"},
        {"a/b/", u"fichier"},
        {"/", u"fichier"},
        {"C:x", u"C_x"},
        {"x\xE2\x80\xAEtxt.exe", u"x_txt.exe"},
        {"a\x01\x1F\x7F" "b", u"a___b"},
        {"\xE2\x80\x8Ez\xE2\x81\xA6.txt", u"_z_.txt"},
        {"r*?\"<>|.txt", u"r______.txt"},
        {"CON.txt", u"_CON.txt"},
        {"com3", u"_com3"},
        {"COM\xC2\xB9.txt", u"_COM\u00B9.txt"},
        {"...", u"fichier"},
        {"..", u"fichier"},
        {"\xFF\xFE.txt", u"\uFFFD\uFFFD.txt"},
        {std::string(200, 'n'), std::u16string(200, u'n')},
    };
    const std::u16string dossier = u"C:\\Users\\moi\\Downloads";
    for (auto& c : cas) {
        std::u16string nom = DepuisOffre(c.offert);
        EXPECT_EQ(nom, c.nom) << c.offert;
        // 1 gives the plain name; 2 and 999 add a number, which must not open a way out of the
        // folder either.
        for (uint32_t n : {1u, 2u, 999u}) {
            std::u16string chemin = Libre(dossier, nom, n);
            ASSERT_EQ(chemin.compare(0, dossier.size() + 1, dossier + u"\\"), 0) << c.offert;
            std::u16string reste = chemin.substr(dossier.size() + 1);
            // The colon is checked too, since on Windows it can introduce a drive or an alternate
            // stream.
            EXPECT_EQ(reste.find_first_of(u"\\/:"), std::u16string::npos) << c.offert;
            EXPECT_NE(reste, u"..");
            EXPECT_NE(reste, u".");
            EXPECT_FALSE(reste.empty());
        }
    }
}

// Only the last dot counts, so "a.tar.gz" takes its number before ".gz". A folder that already
// ends in a backslash gets no second one.
TEST(NomLibre, NumbersBeforeTheExtension)
{
    EXPECT_EQ(Libre(u"D:\\x", u"a.txt", 1), u"D:\\x\\a.txt");
    EXPECT_EQ(Libre(u"D:\\x\\", u"a.txt", 3), u"D:\\x\\a (3).txt");
    EXPECT_EQ(Libre(u"D:\\x", u"a.tar.gz", 2), u"D:\\x\\a.tar (2).gz");
    EXPECT_EQ(Libre(u"D:\\x", u".profil", 2), u"D:\\x\\.profil (2)") << "a leading dot is no extension";
    EXPECT_EQ(Libre(u"", u"b", 999), u"b (999)");
    // The folder alone overflows the path, so what is kept is 259 units and the terminator.
    std::u16string long_(300, u'd');
    EXPECT_EQ(Libre(long_, u"b", 1).size(), 259u) << "bounded at 260 units";
}

TEST(RaccourcirNom, KeepsAShortExtensionAndWholeSurrogatePairs)
{
    char16_t sortie[201];
    std::u16string nom = std::u16string(196, u'r') + u".txt";
    // 243 - 60 leaves 183 units for a name of 200: 179 of the stem and the 4 of ".txt".
    RaccourcirNom(nom.c_str(), 243 - 60, sortie);
    std::u16string r = sortie;
    EXPECT_EQ(r.size(), 183u);
    EXPECT_EQ(r.substr(179), u".txt");

    // 170 + 1 + 29 is 200 units, so the initial copy keeps it whole; the extension, 30 units with
    // its dot, is over 16 and gets no protection.
    std::u16string sans = std::u16string(170, u's') + u"." + std::u16string(29, u'e');
    RaccourcirNom(sans.c_str(), 30, sortie);
    EXPECT_EQ(std::u16string(sortie), sans.substr(0, 30)) << "an extension over 16 units is cut with the rest";

    std::u16string paires;
    for (int i = 0; i < 60; ++i)
        paires += u"\U0001F600";
    // 25 less the 4 of ".txt" puts the cut at 21, just after a high surrogate at index 20; it
    // moves back to 20, and 20 + 4 is 24.
    RaccourcirNom((paires + u".txt").c_str(), 25, sortie);
    r = sortie;
    EXPECT_EQ(r.size(), 24u) << "the cut moved before the high surrogate";
    EXPECT_EQ(r.substr(20), u".txt");

    // Without an extension the cut falls at 25, after the high surrogate at index 24, and again
    // moves back by one.
    RaccourcirNom(paires.c_str(), 25, sortie);
    EXPECT_EQ(std::u16string(sortie).size(), 24u);

    RaccourcirNom(u"court.txt", 25, sortie);
    EXPECT_EQ(std::u16string(sortie), u"court.txt");
}

// The extension must fill the last four of the 200 bytes, both when the name is one byte too long
// and when its letters take two bytes.
TEST(NomPourOffre, At200BytesKeepsTheExtension)
{
    uint8_t sortie[200];
    std::u16string nom = std::u16string(197, u'a') + u".txt";  // 201 bytes
    size_t n = NomPourOffre(nom.c_str(), sortie);
    EXPECT_EQ(n, 200u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sortie) + 196, 4), ".txt");

    std::u16string accents = std::u16string(120, u'\u00E9') + u".pdf";  // 244 bytes
    n = NomPourOffre(accents.c_str(), sortie);
    EXPECT_EQ(n, 200u) << "98 two-byte characters, then .pdf";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sortie) + 196, 4), ".pdf");

    // With no extension to protect, the name is simply cut at 200 bytes.
    std::u16string sans = std::u16string(250, u'b');
    EXPECT_EQ(NomPourOffre(sans.c_str(), sortie), 200u);
    EXPECT_EQ(NomPourOffre(u"", sortie), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sortie), 7), "fichier");
    EXPECT_EQ(NomPourOffre(u"x.doc", sortie), 5u);
}

// Covers both sides of the changes of form: 1023 to 1024 for the unit, 102348 to 102400 for the
// lost decimal. 1048575 is still below 2^20, so it rounds to "1024 Ko" rather than "1,0 Mo".
// UINT64_MAX shows that the largest size neither overflows nor runs out of digits.
TEST(TexteTaille, BytesThenTenthsOfTheUnit)
{
    struct {
        uint64_t taille;
        std::u16string texte;
    } cas[] = {
        {0, u"0 octet"},
        {1, u"1 octet"},
        {2, u"2 octets"},
        {1023, u"1023 octets"},
        {1024, u"1,0 Ko"},
        {1536, u"1,5 Ko"},
        {102348, u"99,9 Ko"},
        {102400, u"100 Ko"},
        {1048575, u"1024 Ko"},
        {1048576, u"1,0 Mo"},
        {2147483648ull, u"2,0 Go"},
        {1ull << 40, u"1,0 To"},
        {UINT64_MAX, u"16777216 To"},
    };
    for (auto& c : cas) {
        char16_t texte[40];
        TexteTaille(c.taille, texte, 40);
        EXPECT_EQ(std::u16string(texte), c.texte) << c.taille;
    }
}
