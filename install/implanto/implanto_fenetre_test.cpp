// implanto under Wine against a scripted stand-in: the disk list and descriptions, a written
// image followed to its end, a failure, a refused start, no library and no disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "fenetre.h"
#include "fenetres_essai.h"
#include "programme.h"

namespace {

// Must stay equal to the program's kTitreBoite, the title of its message boxes.
const char* const kBoite = "Installer QUILOR OS";

// With an explicit length no final zero is written, so the string is built from the returned
// count. A failed conversion returns 0 and gives an empty string.
std::string Utf8(const WCHAR* w, int n) {
  static char u[8192];
  int m = WideCharToMultiByte(CP_UTF8, 0, w, n, u, sizeof u, nullptr, nullptr);
  return std::string(u, m > 0 ? static_cast<size_t>(m) : 0);
}

std::string Texte(HWND f, int id) { return TexteControle(GetDlgItem(f, id)); }

// LB_GETTEXT takes no buffer size, so b must stay larger than the longest row, whose text is at
// most 399 bytes. A missing row returns LB_ERR, which is negative, and gives "".
std::string Ligne(HWND f, int i) {
  WCHAR b[512];
  LRESULT n = SendMessageW(GetDlgItem(f, 10), LB_GETTEXT, i, (LPARAM)b);
  return n > 0 ? Utf8(b, static_cast<int>(n)) : "";
}

// A pixel of the bar, read from the screen.
uint32_t PixelBarre(HWND f, int x, int y) {
  // x and y are relative to the bar, so the tests don't depend on where the window stands.
  POINT p = {x, y};
  ClientToScreen(GetDlgItem(f, 13), &p);
  return PixelEcran(p.x, p.y);
}

std::string Repondre(int bouton) { return RepondreEnPompant(kBoite, bouton); }

// A script line holds, separated by TABs, the function, the operation, its argument where it
// matters, "=>", the value returned and the answer's text. A line break inside the text is written
// as a backslash and an n, because a real LF ends the script line.
struct Doublure : DoublureEssai {
  explicit Doublure(const std::string& texte) : DoublureEssai("implanto_fenetre", texte) {}
};

// Two disks, the image's kind not said.
const std::string kListe =
    "QlrInstallation\t0\t=>\t2\t20480\\n3\tSATA Samsung\t476940\tSSD\tvide\\n"
    "5\tNVMe WD\t2200000\tPCIe\tdonnees\t2097152\tlimite\n";

// LB_SETCURSEL sends no LBN_SELCHANGE, so the notification a click would cause is posted by hand.
// The pause leaves the program time to handle it before its texts are read.
void Choisir(HWND f, int i) {
  SendMessageA(GetDlgItem(f, 10), LB_SETCURSEL, i, 0);
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(10, LBN_SELCHANGE), (LPARAM)GetDlgItem(f, 10));
  Pomper(300);
}

// Returns before the program has handled the click: what follows must wait for a text or a box.
void Installer(HWND f) { PostMessageA(f, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), (LPARAM)GetDlgItem(f, 11)); }

}  // namespace

// Operation 2 keeps answering 457, which holds the window in the middle of the writing while it is
// examined; changing the script then lets the next tick finish it.
TEST(ImplantoFenetre, ListsDescribesAndFollowsTheWritingToItsEnd) {
  Doublure d(kListe + "QlrInstallation\t1\t5\t=>\t1\nQlrInstallation\t2\t=>\t457\n");
  ProgrammeLance p("implanto.exe", "Implanto");
  ASSERT_TRUE(p.fenetre);
  EXPECT_EQ(SendMessageA(GetDlgItem(p.fenetre, 10), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(Ligne(p.fenetre, 0), "SATA Samsung  -  476940 Mo  -  SSD  -  disque vide");
  EXPECT_EQ(Ligne(p.fenetre, 1), "NVMe WD  -  2200000 Mo  -  PCIe  -  CONTIENT DES DONNÉES (seront effacées)  -  D: 2,0 To");
  const std::string intro = "L'image de QUILOR OS (20480 Mo) va être copiée sur le disque choisi.";
  const std::string consigne = "\r\nChoisissez le disque, puis cliquez sur \"Installer\". Le système vous demandera de confirmer.";
  EXPECT_EQ(Texte(p.fenetre, 12),
            intro + "\r\nLe disque des logiciels (D:) gardera la taille qu'il a sur l'image." + consigne);
  Choisir(p.fenetre, 1);
  EXPECT_EQ(Texte(p.fenetre, 12),
            intro + "\r\nLe disque des logiciels (D:) prendra toute la place : 2,0 To (limite de 2 To)." + consigne);

  Installer(p.fenetre);
  HWND bouton = GetDlgItem(p.fenetre, 11);
  // The percentage appears at the first timer tick, after the controls were disabled, so once it
  // is seen their state can be tested.
  ASSERT_TRUE(AttendreQue([&] { return Texte(p.fenetre, 12).find("45,7 %") != std::string::npos; }));
  EXPECT_EQ(Texte(p.fenetre, 12), "Installation en cours : 45,7 %  -  n'éteignez pas la machine.");
  EXPECT_FALSE(IsWindowEnabled(bouton));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 10)));
  Pomper(300);
  // The two values are DessinerBarre's RGB(11, 92, 173) for the done part and RGB(230, 234, 240)
  // for the rest.
  EXPECT_EQ(PixelBarre(p.fenetre, 200, 11), 0x0B5CADu);  // 45.7 % of 590 is 269
  EXPECT_EQ(PixelBarre(p.fenetre, 300, 11), 0xE6EAF0u);
  Photographier("implanto-ecriture.bmp");
  // Closing while writing asks; No keeps the window.
  PostMessageA(p.fenetre, WM_CLOSE, 0, 0);
  EXPECT_EQ(Repondre(IDNO), "L'installation n'est pas finie : le disque serait inutilisable. Fermer quand même ?");
  EXPECT_TRUE(IsWindow(p.fenetre));

  // The list and start lines stay the same; only the progress goes to 1000, which brings up the
  // success box.
  d.Changer(kListe + "QlrInstallation\t1\t5\t=>\t1\nQlrInstallation\t2\t=>\t1000\n");
  EXPECT_EQ(Repondre(IDOK),
            "QUILOR OS est installé.\n\nVos réglages et vos fichiers y seront gardés d'un démarrage à l'autre.\n\n"
            "Éteignez la machine, retirez le CD ou la clé USB (ou l'image ISO de la machine virtuelle),\npuis "
            "redémarrez : elle démarrera sur son disque.");
  EXPECT_EQ(Texte(p.fenetre, 12), "Installation terminée.");
  EXPECT_FALSE(IsWindowEnabled(bouton));
  EXPECT_EQ(PixelBarre(p.fenetre, 585, 11), 0x0B5CADu);
  std::string appels = d.Appels();
  // The call carries the disk's id, 5, and not its row, 1; 2048 is the size of the answer buffer.
  EXPECT_NE(appels.find("QlrInstallation\t1\t5\t2048\n"), std::string::npos) << appels;
  // Finished: the window closes without asking.
  PostMessageA(p.fenetre, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.CodeDeSortie(10000), 0u);
}

// The start line names no disk here, so the log is what shows which id was asked for.
TEST(ImplantoFenetre, AFailureKeepsTheBarAndShowsThePlatformsReason) {
  Doublure d(kListe + "QlrInstallation\t1\t=>\t1\nQlrInstallation\t2\t=>\t300\tCopie de D:\n");
  ProgrammeLance p("implanto.exe", "Implanto");
  ASSERT_TRUE(p.fenetre);
  Installer(p.fenetre);
  ASSERT_TRUE(AttendreQue([&] { return Texte(p.fenetre, 12) == "Copie de D:  -  n'éteignez pas la machine."; }));
  d.Changer(kListe + "QlrInstallation\t1\t=>\t1\nQlrInstallation\t2\t=>\t-1\tLe disque a disparu.\n");
  EXPECT_EQ(Repondre(IDOK), "Le disque a disparu.");
  EXPECT_EQ(Texte(p.fenetre, 12), "Le disque a disparu.");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  Pomper(300);
  // The failing tick returns before it stores a progress, so the bar still shows the 300 of the
  // tick before.
  EXPECT_EQ(PixelBarre(p.fenetre, 100, 11), 0x0B5CADu);  // 30 % of 590 is 177
  EXPECT_EQ(PixelBarre(p.fenetre, 250, 11), 0xE6EAF0u);
  EXPECT_NE(d.Appels().find("QlrInstallation\t1\t3\t2048\n"), std::string::npos);  // the first row by default
}

// A start that returns 0 leaves Installer before it disables anything, so the user can try again.
TEST(ImplantoFenetre, ARefusedStartLeavesTheChoiceOpen) {
  Doublure d(kListe + "QlrInstallation\t1\t=>\t0\tVous avez refusé la confirmation.\n");
  ProgrammeLance p("implanto.exe", "Implanto");
  ASSERT_TRUE(p.fenetre);
  Installer(p.fenetre);
  ASSERT_TRUE(AttendreQue([&] { return Texte(p.fenetre, 12) == "Vous avez refusé la confirmation."; }));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.fenetre, 10)));
  // Without a selection the program asks for one.
  SendMessageA(GetDlgItem(p.fenetre, 10), LB_SETCURSEL, (WPARAM)-1, 0);
  Installer(p.fenetre);
  EXPECT_TRUE(AttendreQue([&] { return Texte(p.fenetre, 12) == "Choisissez d'abord un disque dans la liste."; }));
}

TEST(ImplantoFenetre, FinishedOnTheFirstTickEndsAtOnce) {
  Doublure d("QlrInstallation\t0\t=>\t2\t20480\tcomplet\\n3\tSATA Samsung\t476940\tSSD\tvide\n"
             "QlrInstallation\t1\t=>\t1\nQlrInstallation\t2\t=>\t1000\n");
  ProgrammeLance p("implanto.exe", "Implanto");
  ASSERT_TRUE(p.fenetre);
  Installer(p.fenetre);
  EXPECT_EQ(Repondre(IDOK).rfind("QUILOR OS et ses logiciels radio sont installés.\n\n", 0), 0u);
  // Exactly one progress call: the timer is stopped before the box opens, otherwise ticks would go
  // on while the box waits.
  EXPECT_EQ(Occurrences(d.Appels(), "QlrInstallation\t2\t"), 1u);
}

TEST(ImplantoFenetre, WithoutTheLibraryOrADiskNothingCanBeStarted) {
  {
    Doublure d("");
    // Set before the launch, because a process gets its copy of the environment when it is
    // created.
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    // The answer buffer is emptied before the function is looked up, so the status shown is empty.
    EXPECT_EQ(Texte(p.fenetre, 12), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
  {
    // The image line ends with an LF but no row follows: the answer is valid and the count is 0,
    // which leads to the advice text.
    Doublure d("QlrInstallation\t0\t=>\t0\t20480\tseul\\n");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Texte(p.fenetre, 12).rfind("Aucun disque assez grand dans cette machine.", 0), 0u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
  {
    // A negative return is a failure of the listing itself, and the platform's text is shown in
    // place of the advice.
    Doublure d("QlrInstallation\t0\t=>\t-3\tLe disque de démarrage est introuvable.\n");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Texte(p.fenetre, 12), "Le disque de démarrage est introuvable.");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
}
