/*
 * Checks the installer's rules against tables of inputs with their expected texts, and the block
 * copy against simulated files. Table tests print the failing input, so a new case needs just a
 * new row. For copies, Copier joins two FichierFictif objects through Lire and Ecrire; bytes are
 * counted and not stored, which makes sizes past 4 GiB testable without a disk. The built-in
 * catalogue is parsed with the reader from telechargement.h and compared with its source rows.
 */
#include "installer_logique.h"

#include <gtest/gtest.h>

#include <string>

#include "telechargement.h"

// Covers each listed code, -10 with and without a version, and -11 as an unlisted code that must
// get the same text as -1.
TEST(Verification, TextAndColourOfEachResult) {
  struct { int resultat, version; const char* debut; CouleurVerdict couleur; } cas[] = {
    {0, 1, "Compatible : toutes les fonctions", VerdictVert},
    {3, 1, "Se lancera, mais 3 fonction(s) Windows manquent", VerdictOrange},
    {-1, 1, "Ce fichier n'est pas un programme Windows", VerdictRouge},
    {-2, 1, "Non compatible : programme 64 bits.", VerdictRouge},
    {-3, 1, "Non compatible : programme .NET.", VerdictRouge},
    {-4, 1, "Non compatible : programme trop volumineux", VerdictRouge},
    {-5, 1, "Ce fichier est un programme d'installation (NSIS). « Lancer l'installation » le démarre", VerdictOrange},
    {-6, 1, "Ce fichier est un programme d'installation (Inno Setup). « Lancer", VerdictOrange},
    {-7, 1, "Ce fichier est un paquet d'installation Windows (MSI). Les paquets de ce genre", VerdictRouge},
    {-8, 1, "Ce fichier est une bibliothèque (DLL)", VerdictRouge},
    {-9, 1, "Non compatible : programme prévu pour un autre type de processeur.", VerdictRouge},
    {-10, 1, "Fichier introuvable ou illisible.", VerdictRouge},
    {-10, 0, "La vérification n'est possible que sous QUILOR OS.", VerdictRouge},
    {-11, 0, "Ce fichier n'est pas un programme Windows (ancien programme DOS, ou fichier endommagé).", VerdictRouge},
  };
  for (const auto& c : cas) {
    char texte[1024];
    TexteVerification(c.resultat, c.version, texte, sizeof texte);
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // debut.
    EXPECT_EQ(std::string(texte).rfind(c.debut, 0), 0u) << c.resultat << ": " << texte;
    EXPECT_EQ(CouleurVerification(c.resultat), c.couleur) << c.resultat;
  }
  char texte[1024];
  TexteVerification(-7, 1, texte, sizeof texte);
  // The table checks only beginnings; finding the last words of the explanation shows that it was
  // inserted whole and not cut.
  EXPECT_NE(std::string(texte).find("ou sa version « portable »."), std::string::npos);
}

// "PROG.EXE" is refused as a duplicate, whereas "aide" is added although "aide.dll" is there,
// because whole entries are compared.
TEST(ListeFichiers, EachNameOnceWithoutRegardToCase) {
  char liste[kListeFichiersTaille] = "";
  AjouterFichier(liste, "Prog.exe");
  AjouterFichier(liste, "");
  AjouterFichier(liste, "aide.dll");
  AjouterFichier(liste, "PROG.EXE");
  AjouterFichier(liste, "aide");
  EXPECT_STREQ(liste, "Prog.exe|aide.dll|aide");
  EXPECT_TRUE(DansListeFichiers(liste, "AIDE.DLL"));
  EXPECT_FALSE(DansListeFichiers(liste, "aide.dl"));
  EXPECT_FALSE(DansListeFichiers(liste, "ide.dll"));
}

TEST(ListeFichiers, NeverPastTheBoundOf1021PlusTheSeparator) {
  char liste[kListeFichiersTaille] = "";
  std::string a(1000, 'a'), b(21, 'b'), c(20, 'c');
  AjouterFichier(liste, a.c_str());
  AjouterFichier(liste, b.c_str());  // 1000 + 21 = 1021 fits
  // 1000 characters, the separator and 21 more make 1022: the bound of 1021 leaves the separator
  // out.
  EXPECT_EQ(std::string(liste).size(), 1022u);
  AjouterFichier(liste, "d");  // 1022 + 1 > 1021
  EXPECT_EQ(std::string(liste).size(), 1022u);
  char autre[kListeFichiersTaille] = "";
  AjouterFichier(autre, a.c_str());
  std::string e(22, 'e');
  AjouterFichier(autre, e.c_str());  // 1022 > 1021: left out
  // A refused name must not block a later one: after the 22 characters are left out, 1000 + 20
  // still fits.
  AjouterFichier(autre, c.c_str());
  EXPECT_EQ(std::string(autre), a + "|" + c);
}

TEST(Commande, ClassesOfTheCommandLine) {
  struct { const char* ligne; SorteCommande sorte; const char* texte; } cas[] = {
    {"", CommandeVide, ""},
    {"   ", CommandeVide, ""},
    {"/desinstaller Prog", CommandeDesinstaller, ""},
    {"  /DESINSTALLER", CommandeDesinstaller, ""},
    {"/telecharger   https://exemple.fr/a.exe", CommandeTelecharger, "https://exemple.fr/a.exe"},
    {"/TeleCharger", CommandeTelecharger, ""},
    {"  prog.exe", CommandeFichier, "prog.exe"},
    {"/autre", CommandeFichier, "/autre"},
  };
  for (const auto& c : cas) {
    CommandeInstaller r;
    LireCommande(c.ligne, &r);
    EXPECT_EQ(r.sorte, c.sorte) << c.ligne;
    EXPECT_STREQ(r.texte, c.texte) << c.ligne;
  }
  // 600 characters after the command are cut to 511, the size of texte less its NUL.
  std::string longue = "/telecharger " + std::string(600, 'x');
  CommandeInstaller r;
  LireCommande(longue.c_str(), &r);
  EXPECT_EQ(std::string(r.texte).size(), 511u);
}

// Lengths 7, 9 and 0 surround the only accepted one, 8, and must give the name alone without a
// tab.
TEST(Installes, LineWithAnEightCharacterDateOnly) {
  struct { const char* nom; const char* date; const char* ligne; } cas[] = {
    {"Mon programme", "20261219", "Mon programme\tinstallé le 19.12.2026"},
    {"Mon programme", "2026121", "Mon programme"},
    {"Mon programme", "202612190", "Mon programme"},
    {"Mon programme", "", "Mon programme"},
  };
  for (const auto& c : cas) {
    char ligne[200];
    LigneInstalle(c.nom, c.date, ligne, sizeof ligne);
    EXPECT_STREQ(ligne, c.ligne) << c.date;
  }
  char ligne[200];
  // The name is cut at 40 of its 50 characters, and the date must still follow it.
  LigneInstalle(std::string(50, 'n').c_str(), "20260102", ligne, sizeof ligne);
  EXPECT_EQ(std::string(ligne), std::string(40, 'n') + "\tinstallé le 02.01.2026");
  char date[16];
  DateInstallation(2026, 3, 7, date);
  EXPECT_STREQ(date, "20260307");
}

TEST(Noms, BaseNameKeyNameAndKilobytes) {
  EXPECT_STREQ(NomDeBase("E:\\dossier/prog.exe"), "prog.exe");
  EXPECT_STREQ(NomDeBase("E:prog.exe"), "prog.exe");
  char cle[64];
  SansExtension("mon.prog.exe", cle, sizeof cle);
  EXPECT_STREQ(cle, "mon.prog");
  SansExtension("prog", cle, sizeof cle);
  EXPECT_STREQ(cle, "prog");
  EXPECT_EQ(KiloOctets(0), 0u);
  EXPECT_EQ(KiloOctets(1), 1u);
  EXPECT_EQ(KiloOctets(1024), 1u);
  EXPECT_EQ(KiloOctets(1025), 2u);
  // In 32 bits, adding 1023 would wrap and give 0 kilobytes. In 64 bits the result is 4194304,
  // which is 4 GiB in kilobytes.
  EXPECT_EQ(KiloOctets(0xFFFFFFFFu), 4194304u);  // no wrap to 0
}

// Codes that share a reason are compared with each other, and code 1 stands for those that have no
// text of their own.
TEST(Reseau, ReasonOfEachError) {
  EXPECT_STREQ(TexteErreurReseau(12029), TexteErreurReseau(12030));
  EXPECT_STREQ(TexteErreurReseau(12002), "le site ne répond pas, ou la connexion a été coupée");
  EXPECT_STREQ(TexteErreurReseau(12157), TexteErreurReseau(12175));
  EXPECT_STREQ(TexteErreurReseau(12175), "la connexion sécurisée n'a pas pu être établie avec ce site");
  EXPECT_STREQ(TexteErreurReseau(12038), "le certificat du site ne porte pas ce nom");
  EXPECT_STREQ(TexteErreurReseau(1), "erreur du réseau");
}

namespace {

// A file layer that counts bytes without storing them, failing or cutting where told.
struct FichierFictif {
  uint64_t taille = 0;       // source: bytes it holds
  // The counters only grow, so each copy under test needs fresh objects.
  uint64_t position = 0;
  uint64_t ecrits = 0;
  // The default is the largest 64-bit value, which the sizes used here never pass: no write fails
  // unless a test sets it.
  uint64_t echecApres = ~0ull;  // a write at or past this offset fails
  uint32_t courtApres = 0;      // nonzero: each write stores at most this many bytes
  uint32_t appelsLus = 0;
};

// Never fails by itself: at the end it returns 1 with *faits at 0, as the contract of CoteCopie
// says.
int Lire(void* c, void*, uint32_t n, uint32_t* faits) {
  auto* f = static_cast<FichierFictif*>(c);
  uint64_t reste = f->taille - f->position;
  *faits = static_cast<uint32_t>(reste < n ? reste : n);
  f->position += *faits;
  f->appelsLus++;
  return 1;
}

int Ecrire(void* c, const void*, uint32_t n, uint32_t* faits) {
  auto* f = static_cast<FichierFictif*>(c);
  // A write that would cross the limit is refused whole and nothing is counted. With the limit at
  // 2 MiB, two blocks of 1 MiB pass and the third fails.
  if (f->ecrits + n > f->echecApres) return 0;
  *faits = f->courtApres && n > f->courtApres ? f->courtApres : n;
  f->ecrits += *faits;
  return 1;
}

int Copier(FichierFictif& source, FichierFictif& destination, uint64_t taille) {
  // Static because 1 MiB is too much for a default stack on some systems. Lire and Ecrire ignore
  // its content.
  static unsigned char tampon[1 << 20];
  CoteCopie s = {&source, Lire, nullptr}, d = {&destination, nullptr, Ecrire};
  return CopierParBlocs(s, d, taille, tampon, sizeof tampon);
}

}  // namespace

TEST(Copie, PastFourGibibytesEveryByteIsCopied) {
  const uint64_t taille = (4ull << 30) + 12345;
  FichierFictif source, destination;
  source.taille = taille;
  ASSERT_TRUE(Copier(source, destination, taille));
  EXPECT_EQ(destination.ecrits, taille);
  // 4 GiB make 4096 reads of 1 MiB, and the remaining 12345 bytes need one more.
  EXPECT_EQ(source.appelsLus, 4097u);
}

// A size of 2^32 - 1 wraps to a small number when something is added to it in 32 bits. Here it
// must give 4095 full blocks and a last one of 1048575 bytes.
TEST(Copie, AllOnesLowWordIsNotAnEmptyBlock) {
  FichierFictif source, destination;
  source.taille = 0xFFFFFFFFull;
  ASSERT_TRUE(Copier(source, destination, source.taille));
  EXPECT_EQ(destination.ecrits, 0xFFFFFFFFull);
}

TEST(Copie, ShortSourceFailedWriteAndShortWriteFail) {
  FichierFictif source, destination;
  source.taille = 1000;
  // The first read brings 1000 bytes and the second none, while 4000 are still expected.
  EXPECT_FALSE(Copier(source, destination, 5000)) << "source ended early";
  FichierFictif s2, d2;
  s2.taille = 3 << 20;
  d2.echecApres = 2 << 20;
  EXPECT_FALSE(Copier(s2, d2, s2.taille)) << "disk full";
  FichierFictif s3, d3;
  s3.taille = 100;
  d3.courtApres = 10;
  EXPECT_FALSE(Copier(s3, d3, 100)) << "short write";
  FichierFictif s4, d4;
  // With a size of 0 the loop is not entered, so success comes without a single callback.
  EXPECT_TRUE(Copier(s4, d4, 0)) << "an empty file";
}

TEST(CatalogueIntegre, FifteenRowsAllKeptAllHttps) {
  LigneCatalogue lignes[kLignesCatalogue];
  int n = 0;
  for (const char* ligne : kCatalogueIntegre)
    if (LireLigneCatalogue(ligne, std::string(ligne).size(), &lignes[n])) n++;
  // This must stop the test when it fails: row i is compared with kCatalogueIntegre[i] below,
  // which holds only if no row was dropped.
  ASSERT_EQ(n, 15);
  int pageSeule = 0;
  for (int i = 0; i < n; i++) {
    EXPECT_EQ(std::string(lignes[i].page).rfind("https://", 0), 0u) << lignes[i].nom;
    if (!lignes[i].telechargement[0]) pageSeule++;
    else EXPECT_EQ(std::string(lignes[i].telechargement).rfind("https://", 0), 0u) << lignes[i].nom;
    // Joining the four fields again and comparing with the source row reveals a field that was
    // shortened to fit its buffer.
    std::string entiere = std::string(lignes[i].nom) + "|" + lignes[i].description + "|" + lignes[i].telechargement +
                          "|" + lignes[i].page;
    EXPECT_EQ(entiere, kCatalogueIntegre[i]) << "a field was cut";
  }
  EXPECT_EQ(pageSeule, 1);
}
