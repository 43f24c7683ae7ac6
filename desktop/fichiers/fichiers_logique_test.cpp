/*
 * Checks the explorer logic with in-memory data alone: tables of inputs with expected results, a
 * set of names that plays the directory, hand-built clipboard blocks and a simulated file layer.
 * The helpers supply the callbacks that the logic expects, and their context pointer leads back to
 * the test's own set or Simule. Each test builds its own data, so they can run in any order. Many
 * inputs sit on both sides of a limit, so changing a constant in the logic should make one of them
 * fail.
 */
#include "fichiers_logique.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The result has the sign of the first difference after folding A to Z, which is what
// InsererEntree sorts by, and is 0 for names equal but for case.
int SansCasse(const char *a, const char *b) {
  auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  while (*a && bas(*a) == bas(*b)) a++, b++;
  return bas(*a) - bas(*b);
}

// Builds an entry as a listing would: folders get their kind directly, files get it from their
// name. The origin stays 0, and snprintf cuts a name that exceeds the field.
EntreeFichier Entree(const char *nom, int dossier, uint64_t taille = 0) {
  EntreeFichier e = {};
  snprintf(e.nom, sizeof e.nom, "%s", nom);
  e.genre = dossier ? GenreDossier : GenreSelonExtension(nom);
  e.taille = taille;
  return e;
}

}  // namespace

TEST(Fichiers, KindsComeFromTheExtensionWithoutRegardToCase) {
  struct Cas {
    const char *nom;
    // ".bashrc" and "fin." end in kind 5 for different reasons: the first has an unknown
    // extension, the second an empty one.
    int genre;
  } cas[] = {{"setup.EXE", 0}, {"x.dll", 1}, {"notes.txt", 2}, {"a.md", 2},  {"quilor.ini", 3}, {"photo.JPEG", 4},
             {"LISEZMOI", 5},  {"a.b.ttc", 6}, {".bashrc", 5},  {"fin.", 5}, {"archive.tar.gz", 5}};
  for (const Cas &c : cas) EXPECT_EQ(GenreSelonExtension(c.nom), c.genre) << c.nom;
  EXPECT_STREQ(NomDuGenre(7), "Dossier");
  EXPECT_STREQ(NomOrigine(3), "Disque de travail");
  // Values just outside 0 to 4 on either side fall back to 0, the class with an empty name.
  EXPECT_EQ(OrigineValide(5), 0);
  EXPECT_EQ(OrigineValide(-1), 0);
}

TEST(Fichiers, EntriesLeftOutAndFilters) {
  EXPECT_TRUE(EntreeEcartee(".git", 1, 0));
  EXPECT_TRUE(EntreeEcartee("$Recycle", 1, 0));
  // The leading point hides folders only; a file with such a name stays.
  EXPECT_FALSE(EntreeEcartee(".profil", 0, 0));
  EXPECT_TRUE(EntreeEcartee("Documents", 1, 2));
  // 64 bytes is one too many for the name field and 63 fills it exactly.
  EXPECT_TRUE(EntreeEcartee(std::string(64, 'a').c_str(), 0, 0));
  EXPECT_FALSE(EntreeEcartee(std::string(63, 'a').c_str(), 0, 0));
  EXPECT_TRUE(FiltreGarde(0, 7, 0, 1));
  EXPECT_FALSE(FiltreGarde(2, 7, 0, 1));
  EXPECT_TRUE(FiltreGarde(1, 0, 0, 0));
  EXPECT_FALSE(FiltreGarde(1, 2, 0, 0));
  for (int g : {2, 3, 4}) EXPECT_TRUE(FiltreGarde(2, g, 0, 0));
  // Origin 4 passes the working disk filter as origin 3 does.
  EXPECT_TRUE(FiltreGarde(3, 5, 4, 0));
  EXPECT_FALSE(FiltreGarde(3, 5, 0, 0));  // without the library every origin is 0
  EXPECT_FALSE(FiltreGarde(4, 5, 0, 0));
  EXPECT_FALSE(FiltreGarde(5, 5, 0, 0));
}

// The first list checks grouping, order and ties; the second checks the stop at the table's
// capacity.
TEST(Fichiers, ListingPutsFoldersFirstAndStopsAt256) {
  ListeFichiers liste = {};
  // "b.txt" and "B.TXT" compare equal, so their order in the result shows that ties keep arrival
  // order.
  const char *noms[] = {"b.txt", "Zeta", "a.txt", "alpha", "B.TXT", "c.txt"};
  const int dossiers[] = {0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 6; i++) {
    EntreeFichier e = Entree(noms[i], dossiers[i]);
    EXPECT_EQ(InsererEntree(&liste, &e, SansCasse), 1);
  }
  std::vector<std::string> ordre;
  for (int i = 0; i < liste.nombre; i++) ordre.push_back(liste.entrees[i].nom);
  EXPECT_EQ(ordre, (std::vector<std::string>{"alpha", "Zeta", "a.txt", "b.txt", "B.TXT", "c.txt"}));
  EXPECT_EQ(ChercherEntree(&liste, "b.txt", SansCasse), 4);  // the last equal name
  EXPECT_EQ(ChercherEntree(&liste, "absent", SansCasse), -1);
  ListeFichiers pleine = {};
  int acceptees = 0;
  for (int i = 0; i < 300; i++) {
    char nom[16];
    // Names arrive in descending order, from f299 down, so each insertion shifts the whole table
    // to reach row 0.
    snprintf(nom, sizeof nom, "f%03d.txt", 299 - i);
    EntreeFichier e = Entree(nom, 0);
    // Counted before the call because the 256th entry is stored even though its call returns 0.
    acceptees++;
    if (!InsererEntree(&pleine, &e, SansCasse)) break;
  }
  EXPECT_EQ(acceptees, 256);
  EXPECT_EQ(pleine.nombre, 256);
  // The 256 names kept run from f299 down to f044, since 299 - 255 = 44.
  EXPECT_STREQ(pleine.entrees[0].nom, "f044.txt");
  EXPECT_STREQ(pleine.entrees[255].nom, "f299.txt");
}

TEST(Fichiers, SizesAre64BitAndTheirTextsKeepTheirUnits) {
  struct Cas {
    uint64_t taille;
    const char *texte;
  } cas[] = {{10239, "10239 o"},     {10240, "10 Ko"},      {1048575, "1023 Ko"},
             {1048576, "1 Mo"},      {5000000000ull, "4768 Mo"}, {0, "0 o"}};
  char t[40];
  for (const Cas &c : cas) {
    TexteTaille(c.taille, t, sizeof t);
    EXPECT_STREQ(t, c.texte);
  }
  ListeFichiers liste = {};
  EntreeFichier a = Entree("a", 0, 5000000000ull), b = Entree("b", 0, 3);
  InsererEntree(&liste, &a, SansCasse);
  InsererEntree(&liste, &b, SansCasse);
  EXPECT_EQ(SommeTailles(&liste), 5000000003ull);
  char format[100], texte[200], n[24];
  // "%d" and "%%" must come through untouched while "%u" becomes "%s"; the result is then used as
  // a real format with the sum passed as text.
  FormatNombres64("%d fichier(s), %u octets au total (100 %%)", format, sizeof format);
  EXPECT_STREQ(format, "%d fichier(s), %s octets au total (100 %%)");
  snprintf(texte, sizeof texte, format, 2, Decimal64(SommeTailles(&liste), n));
  EXPECT_STREQ(texte, "2 fichier(s), 5000000003 octets au total (100 %)");
}

// Covers the start of the line, quotes, options before a path and a letter glued to other text.
// "/externe /systeme" gives 4 because the system option is tested first, and the unquoted "e:\a b"
// stops at its space.
TEST(Fichiers, CommandLineGivesFilterAndStartFolder) {
  struct Cas {
    const char *ligne;
    int filtre;
    const char *dossier;
  } cas[] = {
      {"D:\\", 0, "D:\\"},
      {"\"C:\\mes documents\\2024\" suite", 0, "C:\\mes documents\\2024"},
      {"/travail C:\\Temp", 3, "C:\\Temp"},
      {"/externe /systeme", 4, ""},
      {"xC:\\Temp", 0, ""},
      {"c:", 0, "c:"},
      {"/systeme e:\\a b", 4, "e:\\a"},
      {"", 0, ""},
  };
  for (const Cas &c : cas) {
    // Reset for each case, since a line without an option leaves the filter as it was.
    int filtre = 0;
    char dossier[260];
    AnalyserCommandeFichiers(c.ligne, &filtre, dossier, sizeof dossier);
    EXPECT_EQ(filtre, c.filtre) << c.ligne;
    EXPECT_STREQ(dossier, c.dossier) << c.ligne;
  }
}

TEST(Fichiers, NameCheckRefusesDevicesTrailingPointsAndDots) {
  // The first eight fail for being empty or for a forbidden character; the others are device names
  // or end in a point or space. "aux .txt" is a device because spaces before the point are
  // dropped.
  const char *refuses[] = {"", "a/b", "a:b", "a*", "a?", "a|b", "a\\b", "\"a\"", "NUL.txt", "nul", "CON", "con.tar.gz",
                           "Com1", "LPT9.log", "aux .txt", "notes.txt.", "a ", ".", ".."};
  for (const char *n : refuses) EXPECT_EQ(NomValable(n), 0) << n;
  // Near misses of device names: COM0 is outside 1 to 9, COM10 is too long, LPT has no digit, and
  // "console" and "nul0" merely begin like one.
  const char *valables[] = {"notes.txt", "a<b>", "COM0", "COM10", "console", "nul0.txt", ".profil", "LPT"};
  for (const char *n : valables) EXPECT_EQ(NomValable(n), 1) << n;
}

TEST(Fichiers, ReservedNamesAreToldApartFromForbiddenCharacters) {
  const char *reserves[] = {"NUL.txt", "nul", "CON", "con.tar.gz", "Com1", "LPT9.log", "aux .txt", "notes.txt.", "a ",
                            ".", ".."};
  for (const char *n : reserves) EXPECT_EQ(NomReserve(n), 1) << n;
  // "NUL:" and "a*." would be reserved without their forbidden character, which takes precedence
  // and gives 0.
  const char *autres[] = {"", "a/b", "a:b", "NUL:", "con?", "a*.", "notes.txt", "COM0", ".profil"};
  for (const char *n : autres) EXPECT_EQ(NomReserve(n), 0) << n;
}

namespace {
// The context is the set of names taken to exist, compared with regard to case.
int Existe(void *c, const char *nom) { return ((std::set<std::string> *)c)->count(nom) > 0; }
}  // namespace

TEST(Fichiers, CopyNamesAndNewFolderNames) {
  std::set<std::string> presents;
  char nom[300];
  struct Cas {
    const char *source, *copie;
  } cas[] = {{"notes.txt", "notes - Copie.txt"}, {"LISEZMOI", "LISEZMOI - Copie"},
             {"archive.tar.gz", "archive.tar - Copie.gz"}};
  // The set is still empty here, so the first candidate is accepted and the cases show only how
  // the name is split.
  for (const Cas &c : cas) {
    ASSERT_EQ(ChoisirNomCopie(c.source, Existe, &presents, nom, sizeof nom), 1);
    EXPECT_STREQ(nom, c.copie);
  }
  presents.insert("notes - Copie.txt");
  ChoisirNomCopie("notes.txt", Existe, &presents, nom, sizeof nom);
  EXPECT_STREQ(nom, "notes - Copie (2).txt");
  // Fills in the 99 candidates by the same function that proposes them, so the search has to give
  // up.
  for (int k = 1; k <= 99; k++) {
    NomDeCopie("notes.txt", k, nom, sizeof nom);
    presents.insert(nom);
  }
  EXPECT_EQ(ChoisirNomCopie("notes.txt", Existe, &presents, nom, sizeof nom), 0);
  // The two names present push the choice to (3), the first number not taken.
  presents = {"Nouveau dossier", "Nouveau dossier (2)"};
  ChoisirNouveauDossier(Existe, &presents, nom, sizeof nom);
  EXPECT_STREQ(nom, "Nouveau dossier (3)");
}

TEST(Fichiers, FolderIntoItselfAndProtectedFolders) {
  // The prefix matches despite its case and a backslash follows it. In the next line a "2" stands
  // in that place, and after that the target is no longer than the source.
  EXPECT_TRUE(DossierDansLuiMeme("C:\\Data", "C:\\data\\sous\\Data", SansCasse));
  EXPECT_FALSE(DossierDansLuiMeme("C:\\Data", "C:\\Data2", SansCasse));
  EXPECT_FALSE(DossierDansLuiMeme("C:\\Data", "C:\\Data", SansCasse));
  // The third argument is the length of the current folder's path: 3 is a drive root and 4 is
  // already deeper.
  EXPECT_TRUE(NomProtege("windows", 1, 3));
  EXPECT_FALSE(NomProtege("windows", 1, 4));
  EXPECT_FALSE(NomProtege("windows", 0, 3));
  EXPECT_FALSE(NomProtege("Programmes", 1, 3));
  EXPECT_STREQ(SuffixeErreur(112), "\n\nLe disque est plein.");
  EXPECT_STREQ(SuffixeErreur(2), "");
}

TEST(Fichiers, ViewerLineCountAndTextTest) {
  EXPECT_EQ(CompterLignes("", 0), 0u);
  EXPECT_EQ(CompterLignes("a", 1), 1u);
  EXPECT_EQ(CompterLignes("\n", 1), 1u);
  // The final line feed closes the second line without starting a third, while the empty line in
  // the next case does count.
  EXPECT_EQ(CompterLignes("a\nb\n", 4), 2u);
  EXPECT_EQ(CompterLignes("a\n\nb", 4), 3u);
  EXPECT_TRUE(EstTexte("a\tb\r\n", 5));
  // The explicit length carries the test past the zero byte, which a string function would take
  // for the end.
  EXPECT_FALSE(EstTexte("MZ\x00\x01", 4));
  std::string long_(3000, 'a');
  long_[2500] = 1;  // past the first 2048 bytes
  EXPECT_TRUE(EstTexte(long_.data(), long_.size()));
}

namespace {
// Follows the ConvertirLarge contract: the count without the terminator. An empty input gives 0,
// which is how LireListeFichiers comes to refuse an empty wide path.
int VersAnsi(const uint16_t *large, size_t unites, char *sortie, int taille) {
  int n = 0;
  for (size_t i = 0; i < unites && n < taille - 1; i++) sortie[n++] = large[i] < 128 ? (char)large[i] : '?';
  sortie[n] = 0;
  return n;
}
// Builds a block with a chosen offset, flag and size. Wide characters set just their low byte, as
// the block starts zeroed. taille must be at least 18, because byte 16 is written without a test
// and the offset takes the first two bytes.
std::vector<unsigned char> Bloc(uint32_t decalage, int large, const std::string &chemin, size_t taille) {
  std::vector<unsigned char> b(taille, 0);
  b[0] = (unsigned char)decalage;
  b[1] = (unsigned char)(decalage >> 8);
  b[16] = (unsigned char)large;
  for (size_t i = 0; i < chemin.size(); i++) {
    size_t p = decalage + (large ? 2 * i : i);
    // Characters past the end are dropped, which lets a case cut the path or place its offset
    // outside the block.
    if (p < taille) b[p] = (unsigned char)chemin[i];
  }
  return b;
}
}  // namespace

TEST(Fichiers, ClipboardFileListFromAnyProgramIsReadInsideItsBlock) {
  std::string chemin = "C:\\Temp\\notes.txt";
  std::vector<unsigned char> bloc(TailleListeFichiers(chemin.c_str()));
  ConstruireListeFichiers(chemin.c_str(), bloc.data(), bloc.size());
  EXPECT_EQ(bloc.size(), chemin.size() + 22);
  char lu[300];
  ASSERT_EQ(LireListeFichiers(bloc.data(), bloc.size(), VersAnsi, lu, sizeof lu), 1);
  EXPECT_EQ(lu, chemin);
  // The path "C:\a.txt" has 8 characters, so wide text needs 18 bytes with its terminator; 16 and
  // 17 must be refused. The offsets 19 and 4096 lie one step outside the accepted range and 4095
  // on its edge.
  struct Cas {
    std::vector<unsigned char> bloc;
    int resultat;
    const char *chemin;
  } cas[] = {
      {Bloc(20, 1, "C:\\a.txt", 20 + 2 * 9), 1, "C:\\a.txt"},
      {Bloc(20, 1, "C:\\a.txt", 20 + 2 * 8), 0, ""},   // no terminator inside the block
      {Bloc(20, 1, "C:\\a.txt", 20 + 2 * 8 + 1), 0, ""},
      {Bloc(20, 0, "C:\\a.txt", 28), 0, ""},           // no terminator inside the block
      {Bloc(19, 0, "C:\\a.txt", 40), 0, ""},
      {Bloc(4096, 0, "x", 5000), 0, ""},
      {Bloc(4095, 0, "x", 5000), 1, "x"},
      {Bloc(60, 0, "x", 40), 0, ""},                   // offset past the block
      {Bloc(20, 0, "", 30), 0, ""},
      {Bloc(20, 1, "", 30), 0, ""},
      {Bloc(20, 0, std::string(300, 'p'), 330), 1, nullptr},
      {std::vector<unsigned char>(19, 0), 0, ""},
  };
  for (size_t i = 0; i < sizeof cas / sizeof cas[0]; i++) {
    const Cas &c = cas[i];
    EXPECT_EQ(LireListeFichiers(c.bloc.data(), c.bloc.size(), VersAnsi, lu, sizeof lu), c.resultat) << i;
    // The 300-character path has no expected text in the table; its cut to 259 is checked after
    // the loop.
    if (c.chemin) {
      EXPECT_STREQ(lu, c.chemin) << i;
    }
  }
  std::vector<unsigned char> long_ = Bloc(20, 0, std::string(300, 'p'), 330);
  ASSERT_EQ(LireListeFichiers(long_.data(), long_.size(), VersAnsi, lu, sizeof lu), 1);
  EXPECT_EQ(std::string(lu), std::string(259, 'p'));
  // The value 2 is stored low byte first. Three bytes are too short to hold it, and 1 lacks the
  // tested bit.
  unsigned char effet[4] = {2, 0, 0, 0};
  EXPECT_EQ(EffetDeplacer(effet, 4), 1);
  EXPECT_EQ(EffetDeplacer(effet, 3), 0);
  effet[0] = 1;
  EXPECT_EQ(EffetDeplacer(effet, 4), 0);
  EXPECT_EQ(EffetDeplacer(nullptr, 0), 0);
}

namespace {
// A file layer on made-up files: a source of any size whose bytes are their offset's low byte,
// and a target that checks every byte it receives.
struct Simule {
  // lu and ecrit are running offsets for the two sides, so one Simule serves a single copy.
  uint64_t tailleSource, lu, ecrit;
  bool justes, supprime, ecritureEnPanne;
  // With ecritureEnPanne set, a write that would take the total beyond this many bytes is refused.
  uint64_t panneA;
};
void *Ouvrir(void *c, const char *) { return c; }
// Gives a non-null handle distinct from the source's. Neither handle is dereferenced: the
// callbacks work from the context.
void *Creer(void *c, const char *) { return (char *)c + 1; }
int Taille(void *c, void *, uint64_t *t) {
  *t = ((Simule *)c)->tailleSource;
  return 1;
}
// Sets the first and last byte of the block alone, which Ecrire then compares, so gigabytes pass
// without being filled in. At the end of the source it returns 0, and the buffer must still have
// room for one byte.
long Lire(void *c, void *, void *tampon, unsigned long n) {
  Simule *s = (Simule *)c;
  uint64_t reste = s->tailleSource - s->lu;
  unsigned long k = reste < n ? (unsigned long)reste : n;
  unsigned char *o = (unsigned char *)tampon;
  o[0] = (unsigned char)s->lu;
  if (k) o[k - 1] = (unsigned char)(s->lu + k - 1);
  s->lu += k;
  return (long)k;
}
int Ecrire(void *c, void *, const void *octets, unsigned long n) {
  Simule *s = (Simule *)c;
  // A refused write leaves ecrit as it was, so the total stays at what was accepted.
  if (s->ecritureEnPanne && s->ecrit + n > s->panneA) return 0;
  const unsigned char *o = (const unsigned char *)octets;
  if (o[0] != (unsigned char)s->ecrit || o[n - 1] != (unsigned char)(s->ecrit + n - 1)) s->justes = false;
  s->ecrit += n;
  return 1;
}
int Fermer(void *, void *) { return 1; }
int Supprimer(void *c, const char *) {
  ((Simule *)c)->supprime = true;
  return 1;
}
}  // namespace

TEST(Fichiers, BlockCopyPast4GiBWritesEveryByte) {
  // 4 GiB plus 10 bytes: 4096 full blocks of 1 MiB and a last one of 10. A total kept in 32 bits
  // would end at 10.
  Simule s = {0x10000000Aull, 0, 0, true, false, false, 0};
  CoucheFichiers couche = {Ouvrir, Creer, Taille, Lire, Ecrire, Fermer, Supprimer, &s, 0};
  EXPECT_EQ(CopierParBlocs(&couche, "grand", "copie"), 1);
  EXPECT_EQ(s.ecrit, 0x10000000Aull);
  EXPECT_TRUE(s.justes);
  EXPECT_FALSE(s.supprime);
  // The limit is exactly 4 GiB, so the full blocks pass and the last 10 bytes are refused. The
  // copy must then return 0 and remove its target.
  Simule panne = {0x10000000Aull, 0, 0, true, false, true, 0x100000000ull};
  CoucheFichiers c2 = {Ouvrir, Creer, Taille, Lire, Ecrire, Fermer, Supprimer, &panne, 0};
  EXPECT_EQ(CopierParBlocs(&c2, "grand", "copie"), 0);
  EXPECT_TRUE(panne.supprime);
}

TEST(Fichiers, ListRowsAndScrolling) {
  EXPECT_EQ(LignesVisibles(494), 14);
  EXPECT_EQ(LignesVisibles(100), 1);
  EXPECT_EQ(HautPourSelection(3, 5, 10), 3);
  // Row 15 is the first one below a window showing 5 to 14, so the top moves by one; row 14 leaves
  // it alone.
  EXPECT_EQ(HautPourSelection(15, 5, 10), 6);
  EXPECT_EQ(HautPourSelection(14, 5, 10), 5);
  EXPECT_EQ(BornerHaut(50, 20, 14), 6);
  EXPECT_EQ(BornerHaut(3, 5, 14), 0);
  int h, d;
  Ascenseur(14, 300, 0, &h, &d);
  EXPECT_EQ(h, 15);
  EXPECT_EQ(d, 114);
  // 286 is the last top row, 300 - 14, and the thumb's lower edge then meets the end of the track.
  Ascenseur(14, 300, 286, &h, &d);
  EXPECT_EQ(d, 114 + 24 * 14 - 15);
  // The proportional height would be 4704 / 1000 = 4, so the minimum of 14 applies.
  Ascenseur(14, 1000, 0, &h, &d);
  EXPECT_EQ(h, 14);
}
