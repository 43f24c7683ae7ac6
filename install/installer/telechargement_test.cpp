/*
 * Checks address splitting, the choice of a stored name and the catalogue reader on literal
 * strings, so no network, disk or window is needed. The first two tests walk tables of cases and
 * print an input of the failing case. The catalogue tests build a whole file in memory and pass it
 * through one helper, which hands back the rows and the count. The expected values also pin the
 * limits: ports, name length, field widths and number of rows.
 */
#include "telechargement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Telechargement, AddressTable) {
  struct { const char* adresse; ResultatAdresse r; int securise; const char* hote; unsigned port; const char* chemin; } cas[] = {
    {"https://exemple.fr/dl/setup.exe", AdresseBonne, 1, "exemple.fr", 443, "/dl/setup.exe"},
    {"  HTTP://exemple.fr:8080/dl?id=3  ", AdresseBonne, 0, "exemple.fr", 8080, "/dl?id=3"},
    {"https://localhost:65535/a", AdresseBonne, 1, "localhost", 65535, "/a"},
    {"https://localhost:0/a", PasDeFichier, 0, "", 0, ""},
    {"https://localhost:65536/a", PasDeFichier, 0, "", 0, ""},
    {"https://localhost:/a", PasDeFichier, 0, "", 0, ""},
    {"https://localhost:x/a", PasDeFichier, 0, "", 0, ""},
    {"https://exemple.fr/", PasDeFichier, 0, "", 0, ""},
    {"https://exemple.fr", PasDeFichier, 0, "", 0, ""},
    {"https:///fichier.exe", PasDeFichier, 0, "", 0, ""},
    {"ftp://exemple.fr/a.exe", SchemaInconnu, 0, "", 0, ""},
    {"exemple.fr/a.exe", SchemaInconnu, 0, "", 0, ""},
  };
  for (const auto& c : cas) {
    AdresseTelechargement a;
    ASSERT_EQ(DecouperTelechargement(c.adresse, &a), c.r) << c.adresse;
    // For a refused address only the result is compared; the zeros and empty strings in those rows
    // are fillers.
    if (c.r != AdresseBonne) continue;
    EXPECT_EQ(a.securise, c.securise) << c.adresse;
    EXPECT_STREQ(a.hote, c.hote) << c.adresse;
    EXPECT_EQ(a.port, c.port) << c.adresse;
    EXPECT_STREQ(a.chemin, c.chemin) << c.adresse;
  }
}

TEST(Telechargement, StoredNameTable) {
  // A query is dropped ("/dl?id=3" gives "dl"), and '\' and ':' separate folders as '/' does. A
  // ';' ends the header's name even between quotes: two accented letters of two bytes each around
  // a t give the five characters "__t__".
  struct { const char* disposition; const char* chemin; const char* nom; } cas[] = {
    {"attachment; filename=\"Mon Prog.exe\"", "/x", "Mon_Prog.exe"},
    {nullptr, "/dl?id=3", "dl"},
    {nullptr, "/dossier/.x", "telecharge.bin"},
    {nullptr, "/a/b\\c:d.zip", "d.zip"},
    {"attachment; filename=", "/repli.exe", "repli.exe"},
    {"inline", "/x/setup.exe?v=2", "setup.exe"},
    {nullptr, "/NUL.exe", "telecharge.bin"},
    {nullptr, "/com1", "telecharge.bin"},
    {nullptr, "/LPT9.txt.exe", "telecharge.bin"},
    {nullptr, "/COM10.exe", "COM10.exe"},
    {nullptr, "/console.exe", "console.exe"},
    {"attachment; filename=\"été;x.exe\"", "/", "__t__"},  // each UTF-8 byte becomes _
    {nullptr, "/", "telecharge.bin"},
  };
  for (const auto& c : cas) {
    char nom[41];
    NomFichierTelecharge(c.disposition, c.chemin, nom);
    EXPECT_STREQ(nom, c.nom) << c.chemin;
  }
  char nom[41];
  // The cut at 40 characters takes no account of the extension: of 60 letters and ".exe" only 40
  // letters remain.
  std::string long_nom = "/" + std::string(60, 'a') + ".exe";
  NomFichierTelecharge(nullptr, long_nom.c_str(), nom);
  EXPECT_EQ(std::string(nom), std::string(40, 'a'));
}

TEST(Telechargement, CandidateNamesNeverReuseATakenOne) {
  char n[64];
  NomCandidat("setup.exe", 1, n, sizeof n);
  EXPECT_STREQ(n, "setup.exe");
  NomCandidat("setup.exe", 2, n, sizeof n);
  EXPECT_STREQ(n, "setup-2.exe");
  // The number goes before the last dot only, and 99 is the last k that kCandidatsMax allows.
  NomCandidat("archive.tar.gz", 99, n, sizeof n);
  EXPECT_STREQ(n, "archive.tar-99.gz");
  NomCandidat("dl", 3, n, sizeof n);
  EXPECT_STREQ(n, "dl-3");
}

namespace {
// The vector has kLignesCatalogue rows whatever was read, so look at nombre before using a row.
std::vector<LigneCatalogue> Lire(const std::string& texte, int* nombre) {
  std::vector<LigneCatalogue> l(kLignesCatalogue);
  *nombre = LireCatalogue(texte.data(), texte.size(), l.data(), kLignesCatalogue);
  return l;
}
}  // namespace

TEST(Catalogue, ReadsRowsAndDropsWhatItMust) {
  // Three of the seven rows are kept. An http address in either link, a missing field or an empty
  // name drops a row; an empty download or page does not. The fourth field runs to the end of the
  // line, '|' included.
  std::string t =
      "# QUILOR OS catalogue 1\r\n"
      "Log|Carnet de trafic|https://a.fr/log.exe|https://a.fr/\r\n"
      "\r\n# commentaire\n"
      "Vieux|Non sûr|http://b.fr/x.exe|https://b.fr/\n"
      "Page|Seulement la page||https://c.fr/p?a|b|c\n"
      "SansNom|x\n"
      "|vide|https://d.fr/a.exe|\n"
      "Mixte|x|https://d.fr/a.exe|http://d.fr/\n"
      "Fin|sans fin de ligne|HTTPS://e.fr/e.exe|";
  int n = 0;
  auto l = Lire(t, &n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(l[0].nom, "Log");
  EXPECT_STREQ(l[0].page, "https://a.fr/");
  EXPECT_STREQ(l[1].telechargement, "");
  EXPECT_STREQ(l[1].page, "https://c.fr/p?a|b|c");
  EXPECT_STREQ(l[2].nom, "Fin");
}

TEST(Catalogue, FirstLineMustMatchExactly) {
  int n = 0;
  Lire("# quilor os catalogue 1\nA|b|https://x/|\n", &n);
  EXPECT_EQ(n, -1);
  Lire("# QUILOR OS catalogue", &n);
  EXPECT_EQ(n, -1);
  // A first line without a line end is accepted: 0 rows, distinct from the -1 of a foreign file.
  Lire("# QUILOR OS catalogue 1", &n);
  EXPECT_EQ(n, 0);
}

TEST(Catalogue, FieldsAreCutAndTheFortyNinthRowIsDropped) {
  std::string t = "# QUILOR OS catalogue 1\n";
  t += std::string(60, 'n') + "|" + std::string(200, 'd') + "|https://" + std::string(300, 'u') + "|https://" +
       std::string(300, 'p') + "\n";
  // With the long row before them, R1 to R48 make 49 rows; index 47 holds R47 and R48 is dropped.
  for (int i = 1; i < 49; i++) t += "R" + std::to_string(i) + "|d||\n";
  int n = 0;
  auto l = Lire(t, &n);
  EXPECT_EQ(n, 48);
  // Each field loses one place to its final zero: 47 of 48, 139 of 140, 239 of 240, 199 of 200.
  EXPECT_EQ(std::string(l[0].nom).size(), 47u);
  EXPECT_EQ(std::string(l[0].description).size(), 139u);
  EXPECT_EQ(std::string(l[0].telechargement).size(), 239u);
  EXPECT_EQ(std::string(l[0].page).size(), 199u);
  EXPECT_STREQ(l[47].nom, "R47");
}
