// corbeille's console sub-commands under Wine: written to a pipe with WriteFile, CR LF, and the
// exit code, without any window.
#include <windows.h>

#include <gtest/gtest.h>

#include "programme.h"

namespace {
struct SansBibliotheque {
  SansBibliotheque() { SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1"); }
  ~SansBibliotheque() { SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr); }
};
}  // namespace

TEST(CorbeilleConsole, WordsWithoutTheLibraryAnswerCode50AndTheirExitCodes) {
  SansBibliotheque absente;
  struct Cas {
    const char *ligne, *sortie;
    DWORD code;
  } cas[] = {
      {"liste", "Corbeille : 0 element(s)\r\n", 0},
      {"vider", "Corbeille videe : 0 element(s) detruit(s)\r\n", 0},
      {"jeter C:\\a.txt", "corbeille jeter : erreur 50\r\n", 1},
      {"restaurer C", "corbeille restaurer : erreur 50\r\n", 1},
      {"inconnu truc", "commande inconnue\r\n", 1},
      {"inconnu",
       "corbeille liste | vider | jeter CHEMIN | effacer CHEMIN | restaurer LETTRE NUMERO | detruire LETTRE NUMERO\r\n",
       1},
  };
  for (const Cas &c : cas) {
    DWORD code;
    EXPECT_EQ(SortieConsole("corbeille.exe", c.ligne, &code), c.sortie) << c.ligne;
    EXPECT_EQ(code, c.code) << c.ligne;
  }
}

TEST(CorbeilleConsole, AStandInWithoutTheBinFunctionsCountsAsMissing) {
  DWORD code;
  EXPECT_EQ(SortieConsole("corbeille.exe", "effacer C:\\a.txt", &code), "corbeille effacer : erreur 50\r\n");
  EXPECT_EQ(code, 1u);
}
