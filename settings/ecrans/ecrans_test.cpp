// ecrans under Wine with the stand-in display service: the window in-process, the console words
// as their own process.
#include "ecrans.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "commun.h"
#include "test/fenetre.h"

namespace {

const std::string Fixture = Temporaire("ecrans_test_fixture.txt");
const std::string Journal = Temporaire("ecrans_test_journal.txt");

// The row numbered 256 answers for the monitor of display 0. There is no row 257, so the second
// display's monitor stays unknown.
const char DeuxEcrans[] =
    "QlrEcran\t0\t=>\t1\t0\t0\t1280\t1024\tVGA-1\n"
    "QlrEcran\t256\t=>\t1\t1920\t1200\tDELL U2412M\n"
    "QlrEcran\t1\t=>\t1\t1280\t0\t800\t600\tHDMI-1\n";

// Has to run before a window opens or a console process starts, since both read the displays as
// they start.
void Fixer(const std::string &texte) { FixerDoublure(Fixture, texte, Journal); }

std::string Texte(HWND f) {
  char b[64] = "";
  GetWindowTextA(f, b, sizeof b);
  return b;
}

TEST(FenetreEcrans, MirrorModeIdentifiesBothNumbersInOneWindowAndAppliesTheChoice) {
  Fixer(std::string(DeuxEcrans) + "QlrEcransMode\t-1\t=>\t0\n");
  HWND f = OuvrirEcrans(GetModuleHandleA(nullptr));
  ASSERT_NE(f, nullptr);
  Ecrans *e = EtatEcrans();
  EXPECT_EQ(e->nombre, 2);
  EXPECT_EQ(e->mode, 0);
  EXPECT_STREQ(e->ecrans[0].moniteur, "DELL U2412M");
  EXPECT_STREQ(e->ecrans[1].moniteur, "");
  EXPECT_EQ(IsDlgButtonChecked(f, IdDupliquer), static_cast<UINT>(BST_CHECKED));
  // SendMessageA returns once the handler is done, so the number windows exist by the next line.
  // The test runs no message loop, so the timer that would close them is never dispatched.
  SendMessageA(f, WM_COMMAND, IdIdentifier, 0);
  ASSERT_NE(e->numeros[0], nullptr);
  EXPECT_EQ(e->numeros[1], nullptr);
  EXPECT_EQ(Texte(e->numeros[0]), "1 | 2");
  RECT r;
  GetWindowRect(e->numeros[0], &r);
  // Mirror mode widens its single window by 130 for each display: 380 for two.
  EXPECT_EQ(r.right - r.left, 2 * 130 + 120);
  // The choice is read from the buttons when applied, so checking one without a click is enough.
  CheckRadioButton(f, IdEtendre, IdDupliquer, IdEtendre);
  SendMessageA(f, WM_COMMAND, IdAppliquer, 0);
  EXPECT_EQ(e->numeros[0], nullptr);
  EXPECT_NE(LireFichier(Journal).find("QlrEcransMode\t1\n"), std::string::npos);
  DestroyWindow(f);
}

TEST(FenetreEcrans, ExtendedModeGivesEachDisplayItsWindowAndOneDisplayDisablesTheChoice) {
  Fixer(std::string(DeuxEcrans) + "QlrEcransMode\t-1\t=>\t1\n");
  HWND f = OuvrirEcrans(GetModuleHandleA(nullptr));
  MontrerNumeros();
  Ecrans *e = EtatEcrans();
  ASSERT_NE(e->numeros[1], nullptr);
  EXPECT_EQ(Texte(e->numeros[1]), "2");
  RECT r;
  GetWindowRect(e->numeros[1], &r);
  // The second display starts at x = 1280, and its window sits 40 inside it.
  EXPECT_EQ(r.left, 1280 + 40);
  DestroyWindow(f);
  // Destroying the main window also closes the numbers; e stays valid because it points to static
  // state.
  EXPECT_EQ(e->numeros[1], nullptr);
  Fixer("QlrEcran\t0\t=>\t1\t0\t0\t1280\t1024\tVGA-1\n");
  f = OuvrirEcrans(GetModuleHandleA(nullptr));
  EXPECT_EQ(EtatEcrans()->nombre, 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IdAppliquer)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IdEtendre)));
  DestroyWindow(f);
}

// Runs ecrans.exe with its output sent to a file, and returns its exit code, or 1000 when it could
// not start. *duree receives the time between the first and last sighting of a number window, 0 if
// none was seen.
DWORD Console(const char *arguments, std::string *sortie, DWORD *duree) {
  std::string chemin = Temporaire("ecrans_test_sortie.txt");
  // The handle must be inheritable for the child to write to it as its standard output.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  std::string ligne = std::string("\"" QUILOR_BIN_DIR "/ecrans.exe\" ") + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = h;
  si.hStdError = h;
  PROCESS_INFORMATION pi = {};
  DWORD code = 1000;
  *duree = 0;
  if (CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    // How long the number windows stay up, not the process's life: starting a Wine process
    // under load takes seconds of its own.
    DWORD debut = GetTickCount(), vue = 0, derniere = 0;
    bool vue_une_fois = false;
    // The 20 ms wait is also the sampling interval. After 15 seconds the loop gives up, and the
    // exit code read below is then STILL_ACTIVE (259), which fails the callers' checks.
    while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT && GetTickCount() - debut < 15000) {
      if (FindWindowA("EcranNumero", nullptr)) {
        derniere = GetTickCount();
        if (!vue_une_fois) vue = derniere;
        vue_une_fois = true;
      }
    }
    if (vue_une_fois) *duree = derniere - vue;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The parent's own handle is released before the file is read back.
  CloseHandle(h);
  *sortie = LireFichier(chemin);
  return code;
}

TEST(ConsoleEcrans, TheListingTheUsageAndAnImmediateIdentification) {
  Fixer(DeuxEcrans);
  std::string sortie;
  DWORD duree;
  EXPECT_EQ(Console("liste", &sortie, &duree), 0u);
  char bureau[128];
  // The desktop's size depends on the machine running the test, so the expected line is built from
  // the same system metrics the program reads.
  snprintf(bureau, sizeof bureau, "bureau : %d x %d, %d moniteur(s) pour les programmes\r\n",
           GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CMONITORS));
  EXPECT_EQ(sortie, std::string("2 ecran(s), mode etendu\r\n"
                                "ecran 1 : 1280 x 1024 en (0, 0), moniteur \"DELL U2412M\", taille native 1920 x 1200\r\n"
                                "ecran 2 : 800 x 600 en (1280, 0)\r\n") +
                        bureau);
  // The wrong letter case makes the word unknown: usage text and exit code 1.
  EXPECT_EQ(Console("Liste", &sortie, &duree), 1u);
  EXPECT_EQ(sortie, "ecrans liste | etendu | miroir | identifier [SECONDES]\r\n");
  // The numbers stay up for the seconds given, 5 without any: "0" and "abc" close them at once.
  for (const char *a : {"identifier 0", "identifier abc"}) {
    EXPECT_EQ(Console(a, &sortie, &duree), 0u) << a;
    EXPECT_LT(duree, 2500u) << a;
  }
  EXPECT_EQ(Console("identifier 3", &sortie, &duree), 0u);
  // Sampling sees the window a little late and loses it a little early, so the bound is below the
  // 3000 ms asked for.
  EXPECT_GE(duree, 2500u);
  EXPECT_EQ(Console("miroir", &sortie, &duree), 0u);
  EXPECT_NE(LireFichier(Journal).find("QlrEcransMode\t0\n"), std::string::npos);
}

}  // namespace
