// implanto under Wine against a scripted stand-in: the disk list and descriptions, a written
// image followed to its end, a failure, a refused start, no library and no disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "fenetre.h"
#include "programme.h"

namespace {

const char* const kBoite = "Installer QUILOR OS";

std::string Utf8(const WCHAR* w, int n) {
  static char u[8192];
  int m = WideCharToMultiByte(CP_UTF8, 0, w, n, u, sizeof u, nullptr, nullptr);
  return std::string(u, m > 0 ? static_cast<size_t>(m) : 0);
}

// Asked with WM_GETTEXT: GetWindowText of another process's control gives only its creation caption.
std::string Texte(HWND f, int id) {
  WCHAR b[2048];
  LRESULT n = SendMessageW(GetDlgItem(f, id), WM_GETTEXT, 2048, (LPARAM)b);
  return Utf8(b, static_cast<int>(n));
}

std::string Ligne(HWND f, int i) {
  WCHAR b[512];
  LRESULT n = SendMessageW(GetDlgItem(f, 10), LB_GETTEXT, i, (LPARAM)b);
  return n > 0 ? Utf8(b, static_cast<int>(n)) : "";
}

// Answers the box once it is shown, pumping this thread's messages while it waits (showing a
// window may send messages to other threads).
std::string Repondre(int bouton) {
  HWND b = nullptr;
  for (int k = 0; k < 300 && !(b && IsWindowVisible(b)); k++) {
    Pomper(50);
    b = FindWindowA("#32770", kBoite);
  }
  if (!b) return "";
  Pomper(100);
  char texte[2048] = "";
  GetWindowTextA(GetDlgItem(b, 0xFFFF), texte, sizeof texte);
  PostMessageA(b, WM_COMMAND, static_cast<WPARAM>(bouton), 0);
  for (int k = 0; k < 100 && IsWindow(b); k++) Pomper(50);
  return texte;
}

template <class Condition>
bool AttendreQue(Condition c) {
  for (int k = 0; k < 200; k++) {
    if (c()) return true;
    Pomper(50);
  }
  return c();
}

uint32_t PixelEcran(HWND f, int id, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(GetDlgItem(f, id), &p);
  HDC ecran = GetDC(nullptr);
  COLORREF c = GetPixel(ecran, p.x, p.y);
  ReleaseDC(nullptr, ecran);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The screen as a BMP in the build's screenshot folder, to be looked at.
void Photographier(const char* nom) {
  int l = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC ecran = GetDC(nullptr), memoire = CreateCompatibleDC(ecran);
  BITMAPINFOHEADER e = {sizeof e, l, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP image = CreateDIBSection(ecran, (BITMAPINFO*)&e, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ avant = SelectObject(memoire, image);
  BitBlt(memoire, 0, 0, l, h, ecran, 0, 0, SRCCOPY);
  GdiFlush();
  DWORD taille = (DWORD)(((l * 3 + 3) & ~3) * h);
  BITMAPFILEHEADER f = {0x4D42, (DWORD)(sizeof f + sizeof e + taille), 0, 0, (DWORD)(sizeof f + sizeof e)};
  std::string contenu((const char*)&f, sizeof f);
  contenu.append((const char*)&e, sizeof e);
  contenu.append((const char*)bits, taille);
  std::string dossier = std::string(QUILOR_BIN_DIR) + "/../../screenshots";
  CreateDirectoryA(dossier.c_str(), nullptr);
  EcrireFichier(dossier + "/" + nom, contenu);
  SelectObject(memoire, avant);
  DeleteObject(image);
  DeleteDC(memoire);
  ReleaseDC(nullptr, ecran);
}

struct Doublure {
  std::string fixture = Temporaire("implanto_fenetre.quilor.txt"), journal = Temporaire("implanto_fenetre.log");
  explicit Doublure(const std::string& texte) { FixerDoublure(fixture, texte, journal); }
  void Changer(const std::string& texte) { EcrireFichier(fixture, texte); }
  std::string Appels() const { return LireFichier(journal); }
  ~Doublure() {
    SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
  }
};

// Two disks, the image's kind not said.
const std::string kListe =
    "QlrInstallation\t0\t=>\t2\t20480\\n3\tSATA Samsung\t476940\tSSD\tvide\\n"
    "5\tNVMe WD\t2200000\tPCIe\tdonnees\t2097152\tlimite\n";

void Choisir(HWND f, int i) {
  SendMessageA(GetDlgItem(f, 10), LB_SETCURSEL, i, 0);
  PostMessageA(f, WM_COMMAND, MAKEWPARAM(10, LBN_SELCHANGE), (LPARAM)GetDlgItem(f, 10));
  Pomper(300);
}

void Installer(HWND f) { PostMessageA(f, WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), (LPARAM)GetDlgItem(f, 11)); }

}  // namespace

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
  ASSERT_TRUE(AttendreQue([&] { return Texte(p.fenetre, 12).find("45,7 %") != std::string::npos; }));
  EXPECT_EQ(Texte(p.fenetre, 12), "Installation en cours : 45,7 %  -  n'éteignez pas la machine.");
  EXPECT_FALSE(IsWindowEnabled(bouton));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 10)));
  Pomper(300);
  EXPECT_EQ(PixelEcran(p.fenetre, 13, 200, 11), 0x0B5CADu);  // 45.7 % of 590 is 269
  EXPECT_EQ(PixelEcran(p.fenetre, 13, 300, 11), 0xE6EAF0u);
  Photographier("implanto-ecriture.bmp");
  // Closing while writing asks; No keeps the window.
  PostMessageA(p.fenetre, WM_CLOSE, 0, 0);
  EXPECT_EQ(Repondre(IDNO), "L'installation n'est pas finie : le disque serait inutilisable. Fermer quand même ?");
  EXPECT_TRUE(IsWindow(p.fenetre));

  d.Changer(kListe + "QlrInstallation\t1\t5\t=>\t1\nQlrInstallation\t2\t=>\t1000\n");
  EXPECT_EQ(Repondre(IDOK),
            "QUILOR OS est installé.\n\nVos réglages et vos fichiers y seront gardés d'un démarrage à l'autre.\n\n"
            "Éteignez la machine, retirez le CD ou la clé USB (ou l'image ISO de la machine virtuelle),\npuis "
            "redémarrez : elle démarrera sur son disque.");
  EXPECT_EQ(Texte(p.fenetre, 12), "Installation terminée.");
  EXPECT_FALSE(IsWindowEnabled(bouton));
  EXPECT_EQ(PixelEcran(p.fenetre, 13, 585, 11), 0x0B5CADu);
  std::string appels = d.Appels();
  EXPECT_NE(appels.find("QlrInstallation\t1\t5\t2048\n"), std::string::npos) << appels;
  // Finished: the window closes without asking.
  PostMessageA(p.fenetre, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.CodeDeSortie(10000), 0u);
}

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
  EXPECT_EQ(PixelEcran(p.fenetre, 13, 100, 11), 0x0B5CADu);  // 30 % of 590 is 177
  EXPECT_EQ(PixelEcran(p.fenetre, 13, 250, 11), 0xE6EAF0u);
  EXPECT_NE(d.Appels().find("QlrInstallation\t1\t3\t2048\n"), std::string::npos);  // the first row by default
}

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
  EXPECT_EQ(Occurrences(d.Appels(), "QlrInstallation\t2\t"), 1u);
}

TEST(ImplantoFenetre, WithoutTheLibraryOrADiskNothingCanBeStarted) {
  {
    Doublure d("");
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Texte(p.fenetre, 12), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
  {
    Doublure d("QlrInstallation\t0\t=>\t0\t20480\tseul\\n");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Texte(p.fenetre, 12).rfind("Aucun disque assez grand dans cette machine.", 0), 0u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
  {
    Doublure d("QlrInstallation\t0\t=>\t-3\tLe disque de démarrage est introuvable.\n");
    ProgrammeLance p("implanto.exe", "Implanto");
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Texte(p.fenetre, 12), "Le disque de démarrage est introuvable.");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 11)));
  }
}
