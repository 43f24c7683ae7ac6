// corbeille's console sub-commands under Wine: written to a pipe with WriteFile, CR LF, and the
// exit code, without any window.
#include <windows.h>

#include <gtest/gtest.h>

#include "essais.h"
#include "programme.h"

namespace {
// Holds the variable for the length of a scope. Programs started meanwhile inherit it, and the
// destructor removes it even when an assertion leaves the test early, so later tests do not see
// it.
struct SansBibliotheque {
  SansBibliotheque() { SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1"); }
  ~SansBibliotheque() { SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr); }
};
}  // namespace

TEST(CorbeilleConsole, WordsWithoutTheLibraryAnswerCode50AndTheirExitCodes) {
  SansBibliotheque absente;
  // An unknown word followed by an argument gets the short error, while the same word alone gets
  // the usage line. Listing and emptying succeed with a count of zero, but the other actions
  // report error 50.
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

TEST(CorbeilleConsole, WordsAnswerWhatTheLibraryAnswersAndPassItTheArguments) {
  std::string fixture = Temporaire("corbeille_console.quilor.txt"), journal = Temporaire("corbeille_console.log");
  // Each line scripts a function, its arguments and, after the arrow, its answer. The "*" line
  // answers 0 for the remaining indices, which ends the listing.
  ASSERT_EQ(EcrireFichier(fixture,
                          "QlrCorbeille\t1\t=>\t1\tC\t7\t1024\t0\t0\tC:\\\\a.txt\n"
                          "QlrCorbeille\t2\t=>\t1\tC\t8\t5\t0\n"  // five fields: not listed
                          "QlrCorbeille\t3\t=>\t1\tD\t2\t5\t0\t1\tD:\\\\b\n"
                          "QlrCorbeille\t*\t=>\t0\n"
                          "QlrCorbeilleRestaure\tC\t0\t=>\t0\n"
                          "QlrCorbeilleDetruit\tD\t12\t=>\t32\n"
                          "QlrEfface\t*\t=>\t5\n"
                          "QlrCorbeilleVide\t=>\t2\n"),
            1);
  // A log left by an earlier run could satisfy the searches below.
  DeleteFileA(journal.c_str());
  // Set before the program starts, since a process receives its environment at launch.
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  struct Cas {
    const char *ligne, *sortie;
    DWORD code;
  } cas[] = {
      {"liste", "C 7 1024 fichier C:\\a.txt\r\nD 2 5 dossier D:\\b\r\nCorbeille : 2 element(s)\r\n", 0},
      {"restaurer C", "corbeille restaurer : fait\r\n", 0},
      {"detruire D 12", "corbeille detruire : erreur 32\r\n", 1},
      {"effacer C:\\x y.txt", "corbeille effacer : erreur 5\r\n", 1},
      {"jeter C:\\z.txt", "corbeille jeter : fait\r\n", 0},
      {"vider", "Corbeille videe : 2 element(s) detruit(s)\r\n", 0},
  };
  // The program runs once per case, and the log gathers the calls of all the runs.
  for (const Cas &c : cas) {
    DWORD code;
    EXPECT_EQ(SortieConsole("corbeille.exe", c.ligne, &code), c.sortie) << c.ligne;
    EXPECT_EQ(code, c.code) << c.ligne;
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
  std::string appels = LireFichier(journal);
  // Entry 4 was asked for with a 420-byte buffer: the malformed entry 2 is skipped without ending
  // the scan.
  EXPECT_NE(appels.find("QlrCorbeille\t4\t420\n"), std::string::npos) << appels;
  // A missing number is passed on as 0.
  EXPECT_NE(appels.find("QlrCorbeilleRestaure\tC\t0\n"), std::string::npos);
  // The space inside the path survives because the whole rest of the line is the argument.
  EXPECT_NE(appels.find("QlrEfface\tC:\\x y.txt\n"), std::string::npos);
  EXPECT_NE(appels.find("QlrCorbeilleJette\tC:\\z.txt\n"), std::string::npos);
}
