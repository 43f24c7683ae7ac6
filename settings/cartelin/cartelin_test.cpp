// cartelin under Wine with a stand-in driver service.
#include "cartelin.h"

#include <gtest/gtest.h>

#include <string>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("cartelin_test_fixture.txt");
const std::string Journal = Temporaire("cartelin_test_journal.txt");

void Fixer(const std::string &texte) { FixerDoublure(Fixture, texte, Journal); }

// The end of a job reaches the window as a posted message, and handling it clears occupe. The wait
// must therefore pump messages; sleeping alone would not let the job be seen as finished.
void AttendreLibre(void) {
  for (int i = 0; i < 500 && EtatCartelin()->travail.occupe; i++) Pomper(10);
}

TEST(FenetreCartelin, Verdict2FocusesInstallAndAFailedInstallKeepsVerdictAndReport) {
  // The \\n sequences stay as two characters in the fixture and arrive as line feeds in the
  // answer, which lets one fixture line carry several key=value lines.
  Fixer("QlrPilote\tetat\t=>\t1\tetat=Prêt.\n"
        "QlrPilote\texaminer C:\\pilote.zip\t=>\t2\tcarte=RTL8125\\nsignature=non reconnue\\nnote=mode expérimental\n"
        "QlrPilote\tinstaller\t=>\t0\trefus=Annulé par vous.\n");
  HWND f = OuvrirCartelin(GetModuleHandleA(nullptr), "  \"C:\\pilote.zip\"");
  ASSERT_NE(f, nullptr);
  Cartelin *c = EtatCartelin();
  // The path given at opening starts the examination during window creation. No message has been
  // pumped since, so the job still counts as busy.
  EXPECT_EQ(c->travail.occupe, 1);
  AttendreLibre();
  EXPECT_EQ(c->verdict, 2);
  EXPECT_EQ(c->rapport, "Carte : RTL8125\r\nSignature : non reconnue\r\nNote : mode expérimental");
  EXPECT_STREQ(c->etat, "Le pilote peut être installé en mode expérimental, avec votre accord.");
  EXPECT_EQ(GetFocus(), GetDlgItem(f, IdInstaller));
  // The last number is the size of the reply buffer: 4096 for the examination, 2048 for the
  // installation.
  EXPECT_NE(LireFichier(Journal).find("QlrPilote\texaminer C:\\pilote.zip\t4096\n"), std::string::npos);
  SendMessageA(f, WM_COMMAND, IdInstaller, 0);
  AttendreLibre();
  EXPECT_STREQ(c->etat, "Annulé par vous.");
  // Lancer gave the job a copy of the verdict and report, and a refused installation leaves those
  // copies unchanged.
  EXPECT_EQ(c->verdict, 2);
  EXPECT_FALSE(c->rapport.empty());
  EXPECT_NE(LireFichier(Journal).find("QlrPilote\tinstaller\t2048\n"), std::string::npos);
  // No line chosen.
  SendMessageA(f, WM_COMMAND, IdRetirer, 0);
  EXPECT_STREQ(c->etat, "Choisissez d'abord un pilote dans la liste.");
  DestroyWindow(f);
  Pomper(20);
}

TEST(FenetreCartelin, ClosingWhileTheExaminationWaitsLetsItEnd) {
  Fixer("QlrPilote\texaminer C:\\lent.zip\t=>\t1 attendre=essai-cartelin\tcarte=X\n");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-cartelin");
  HWND f = OuvrirCartelin(GetModuleHandleA(nullptr), "C:\\lent.zip");
  Cartelin *c = EtatCartelin();
  ASSERT_EQ(c->travail.occupe, 1);
  DestroyWindow(f);
  EXPECT_FALSE(IsWindow(f));
  SetEvent(e);
  // Waits for the job itself, since the window that would have received its end message no longer
  // exists. The journal is read after that.
  AttendreTravail(&c->travail);
  EXPECT_NE(LireFichier(Journal).find("QlrPilote\texaminer C:\\lent.zip\t4096\t=>\t1\n"), std::string::npos);
  CloseHandle(e);
  MSG m;
  // Removes what is left in the queue, including the WM_QUIT posted by WM_DESTROY, which would end
  // a later message loop on this thread.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
