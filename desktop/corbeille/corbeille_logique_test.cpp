/*
 * Replaces the platform library with functions that serve text lines and log the calls made to
 * them, then runs the bin's loading, counting, text and console code on top. A test fills lignes
 * for the list and sets codeAction for the answer of the actions, and the code under test reaches
 * both through a FonctionsCorbeille table. Toutes has all its functions and Aucune has none, so
 * the same command can be tried with and without the library. The variables are shared by the
 * tests here, so a test that reads them has to set them first.
 */
#include "corbeille_logique.h"

#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lignes;  // the bin the fake library reports
// The actions called, in order, each as one line such as "restaure C 7".
std::vector<std::string> appels;
// What Restaure, Detruit, Jette and Efface return; Vide has its own fixed answer.
int codeAction;

// Entries are numbered from 1, so n = 1 reads lignes[0]; past the end the answer is 0, which ends
// a listing. An empty line still answers 1 and must not be taken for the end.
int QLR_CC Liste(int n, char *sortie, int taille) {
  if (n < 1 || n > (int)lignes.size()) return 0;
  snprintf(sortie, (size_t)taille, "%s", lignes[(size_t)n - 1].c_str());
  return 1;
}
int QLR_CC Restaure(int lettre, uint32_t numero) {
  appels.push_back("restaure " + std::string(1, (char)lettre) + " " + std::to_string(numero));
  return codeAction;
}
int QLR_CC Detruit(int lettre, uint32_t numero) {
  appels.push_back("detruit " + std::string(1, (char)lettre) + " " + std::to_string(numero));
  return codeAction;
}
// A number that differs from the size of lignes, so the count that "vider" prints can only come
// from this answer.
int QLR_CC Vide() { return 3; }
int QLR_CC Jette(const char *chemin) {
  appels.push_back(std::string("jette ") + chemin);
  return codeAction;
}
int QLR_CC Efface(const char *chemin) {
  appels.push_back(std::string("efface ") + chemin);
  return codeAction;
}

const FonctionsCorbeille Toutes = {Liste, Restaure, Detruit, Vide, Jette, Efface};
// Empty braces set all six pointers to null.
const FonctionsCorbeille Aucune = {};

// The context is the std::string of Console; pieces are appended, so an answer written in several
// calls is compared whole.
void Ajouter(void *c, const char *t) { *(std::string *)c += t; }

std::string Console(const char *ligne, const FonctionsCorbeille &f, int *code) {
  std::string sortie;
  *code = CommandeCorbeille(ligne, &f, Ajouter, &sortie);
  return sortie;
}

}  // namespace

TEST(Corbeille, LinesWithSixFieldsAreLoadedAndOthersSkipped) {
  // The second line has no path and the fourth is empty, so only the first and third load: the D:
  // entry becomes table[1].
  lignes = {"C\t7\t1024\t951782400\t0\tC:\\Documents\\notes.txt", "C\t8\t10\t0\t1",
            "D\t9\t99999999999\t0\t1\tD:\\vieux\tdossier", ""};
  ElementCorbeille table[CorbeilleMax];
  ASSERT_EQ(ChargerCorbeille(&Toutes, table), 2);
  EXPECT_EQ(table[0].lettre, 'C');
  EXPECT_EQ(table[0].numero, 7u);
  EXPECT_EQ(table[0].supprime, 951782400u);
  EXPECT_STREQ(table[0].chemin, "C:\\Documents\\notes.txt");
  EXPECT_STREQ(NomElement(table[0].chemin), "notes.txt");
  char dossier[260];
  DossierElement(table[0].chemin, dossier, sizeof dossier);
  EXPECT_STREQ(dossier, "C:\\Documents\\");
  DossierElement("seul", dossier, sizeof dossier);
  EXPECT_STREQ(dossier, "");
  // 99999999999 does not fit in 32 bits and is held at the largest value instead of wrapping to a
  // small one.
  EXPECT_EQ(table[1].taille, 0xFFFFFFFFu);
  EXPECT_EQ(table[1].dossier, 1);
  // The path is the last field, so a tab after the fifth separator belongs to it.
  EXPECT_STREQ(table[1].chemin, "D:\\vieux\tdossier");
  EXPECT_EQ(ChargerCorbeille(&Aucune, table), 0);
}

namespace {
// Never ends, and its line is longer than the 40-byte buffer used for counting: the count must
// rest on the return value, not on a complete line.
int QLR_CC SansFin(int, char *sortie, int taille) {
  snprintf(sortie, (size_t)taille, "C\t1\t2\t3\t0\tC:\\un chemin bien plus long que quarante octets.txt");
  return 1;
}
// Answers 1 with an empty text for entries 1 and 2, then -1: two entries to count, none to load.
int QLR_CC Negatif(int n, char *sortie, int) { return n < 3 ? (sortie[0] = 0, 1) : -1; }
}  // namespace

TEST(Corbeille, ListsStopAtZeroOrLessAndCountingHasALimit) {
  FonctionsCorbeille f = {SansFin, nullptr, nullptr, nullptr, nullptr, nullptr};
  ElementCorbeille table[CorbeilleMax];
  EXPECT_EQ(ChargerCorbeille(&f, table), 256);
  // Counting stops one entry later than loading.
  EXPECT_EQ(CompterCorbeille(&f), 257);
  f.liste = Negatif;
  EXPECT_EQ(CompterCorbeille(&f), 2);
  EXPECT_EQ(ChargerCorbeille(&f, table), 0);  // empty lines are skipped
}

TEST(Corbeille, DatesAreSplitWithoutTimeZone) {
  char texte[40];
  DateCorbeille(0, texte, sizeof texte);
  EXPECT_STREQ(texte, "01.01.1970 00:00");
  DateCorbeille(951782400, texte, sizeof texte);
  EXPECT_STREQ(texte, "29.02.2000 00:00");
  // Edges of the calendar: the last second of the first day, leap days of 1972 and 2024, the turns
  // of 2000, 2001 and 2100, and the largest 32-bit value, in 2106. The C library's gmtime gives
  // the expected text.
  for (uint32_t s : {86399u, 68169600u, 946684799u, 978307200u, 1709251199u, 4102444800u, 4294967295u}) {
    time_t t = (time_t)s;
    if (t < 0) continue;  // a 32-bit time_t cannot hold it
    struct tm *g = gmtime(&t);
    if (!g) continue;
    char attendu[40];
    snprintf(attendu, sizeof attendu, "%02d.%02d.%d %02d:%02d", g->tm_mday, g->tm_mon + 1, g->tm_year + 1900,
             g->tm_hour, g->tm_min);
    DateCorbeille(s, texte, sizeof texte);
    EXPECT_STREQ(texte, attendu) << s;
  }
}

TEST(Corbeille, SizeTextsAndSummaryPlural) {
  // Both sides of each change of unit. 1048575 is still below one Mo and reads 1024 Ko, whereas
  // the tenth of a Mo is cut, not rounded: 4095,99 gives 4095,9.
  struct Cas {
    uint32_t octets;
    const char *texte;
  } cas[] = {{1023, "1023 octets"}, {1024, "1 Ko"},      {1048575, "1024 Ko"}, {1048576, "1,0 Mo"},
             {1572864, "1,5 Mo"},   {4294967295u, "4095,9 Mo"}};
  char texte[600];
  for (const Cas &c : cas) {
    TailleCorbeille(c.octets, texte, sizeof texte);
    EXPECT_STREQ(texte, c.texte);
  }
  ElementCorbeille table[2] = {};
  table[0].taille = 512;
  table[1].taille = 512;
  ResumeCorbeille(table, 1, texte, sizeof texte);
  // rfind from position 0 tests the beginning only; the rest of the sentence is left free.
  EXPECT_EQ(std::string(texte).rfind("1 élément, 512 octets. ", 0), 0u) << texte;
  ResumeCorbeille(table, 2, texte, sizeof texte);
  EXPECT_EQ(std::string(texte).rfind("2 éléments, 1 Ko. ", 0), 0u) << texte;
  ResumeCorbeille(table, 0, texte, sizeof texte);
  EXPECT_STREQ(texte, "La Corbeille est vide.");
}

TEST(Corbeille, ConsoleWordsAnswerWithTheirLinesAndExitCodes) {
  lignes = {"C\t7\t1024\t0\t0\tC:\\a.txt", "D\t2\t5\t0\t1\tD:\\b"};
  struct Cas {
    const char *ligne;
    int resultat;  // what the fake library answers
    // False passes Aucune: no call is logged, the actions answer 50 with exit code 1, and liste
    // and vider report 0 with exit code 0.
    bool bibliotheque;
    const char *sortie;
    int code;
    const char *appel;
  } cas[] = {
      {"liste", 0, true, "C 7 1024 fichier C:\\a.txt\r\nD 2 5 dossier D:\\b\r\nCorbeille : 2 element(s)\r\n", 0, ""},
      {"liste tout", 0, true, "C 7 1024 fichier C:\\a.txt\r\nD 2 5 dossier D:\\b\r\nCorbeille : 2 element(s)\r\n", 0, ""},
      {"liste", 0, false, "Corbeille : 0 element(s)\r\n", 0, ""},
      {"vider", 0, true, "Corbeille videe : 3 element(s) detruit(s)\r\n", 0, ""},
      {"vider", 0, false, "Corbeille videe : 0 element(s) detruit(s)\r\n", 0, ""},
      {"jeter C:\\x y.txt", 0, true, "corbeille jeter : fait\r\n", 0, "jette C:\\x y.txt"},
      {"jeter   \"C:\\q\"", 5, true, "corbeille jeter : erreur 5\r\n", 1, "jette \"C:\\q\""},
      {"jeter C:\\x", 0, false, "corbeille jeter : erreur 50\r\n", 1, ""},
      {"effacer C:\\x", 0, true, "corbeille effacer : fait\r\n", 0, "efface C:\\x"},
      {"effacer C:\\x", 32, true, "corbeille effacer : erreur 32\r\n", 1, "efface C:\\x"},
      {"effacer C:\\x", 0, false, "corbeille effacer : erreur 50\r\n", 1, ""},
      {"restaurer C", 0, true, "corbeille restaurer : fait\r\n", 0, "restaure C 0"},
      {"restaurer D 12", 183, true, "corbeille restaurer : erreur 183\r\n", 1, "restaure D 12"},
      {"restaurer C 1", 0, false, "corbeille restaurer : erreur 50\r\n", 1, ""},
      {"detruire C 4", 0, true, "corbeille detruire : fait\r\n", 0, "detruit C 4"},
      {"detruire C 4", 3, true, "corbeille detruire : erreur 3\r\n", 1, "detruit C 4"},
      {"detruire C 4", 0, false, "corbeille detruire : erreur 50\r\n", 1, ""},
      {"inconnu", 0, true,
       "corbeille liste | vider | jeter CHEMIN | effacer CHEMIN | restaurer LETTRE NUMERO | detruire LETTRE NUMERO\r\n",
       1, ""},
      {"inconnu truc", 0, true, "commande inconnue\r\n", 1, ""},
      {"Liste", 0, true,
       "corbeille liste | vider | jeter CHEMIN | effacer CHEMIN | restaurer LETTRE NUMERO | detruire LETTRE NUMERO\r\n",
       1, ""},
  };
  for (const Cas &c : cas) {
    // Without this, appels[0] would still be the call of an earlier case.
    appels.clear();
    codeAction = c.resultat;
    int code;
    EXPECT_EQ(Console(c.ligne, c.bibliotheque ? Toutes : Aucune, &code), c.sortie) << c.ligne;
    EXPECT_EQ(code, c.code) << c.ligne;
    EXPECT_EQ(appels.empty() ? "" : appels[0], c.appel) << c.ligne;
  }
  EXPECT_STREQ(TexteErreurCorbeille(32), "Le fichier est ouvert par un programme.");
  EXPECT_STREQ(TexteErreurCorbeille(50), "L'opération n'a pas pu être faite.");
}
