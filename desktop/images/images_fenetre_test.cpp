// images under Wine: a BMP taken directly, a BMP too wide for the direct path shown through GDI+,
// PNG and JPEG files made by ImageMagick, the decoded-size limit, and the clipboard between two
// instances.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "essais.h"
#include "programme.h"

namespace {

std::string Bmp24(int largeur, int hauteur) {
  int pas = (largeur * 3 + 3) & ~3;
  uint32_t image = (uint32_t)pas * (uint32_t)hauteur;
  std::string f(54, '\0');
  auto ecrire = [&](size_t p, uint32_t v) {
    for (int i = 0; i < 4; i++) f[p + (size_t)i] = (char)(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  ecrire(2, 54 + image);
  ecrire(10, 54);
  ecrire(14, 40);
  ecrire(18, (uint32_t)largeur);
  ecrire(22, (uint32_t)hauteur);
  f[26] = 1;
  f[28] = 24;
  ecrire(34, image);
  f.append(image, '\x60');
  return f;
}

// A picture made by ImageMagick, its path with backslashes as the explorer passes it.
std::string Essai(const char *nom) {
  std::string c = std::string(QUILOR_IMAGES_ESSAI) + "/" + nom;
  for (char &ch : c)
    if (ch == '/') ch = '\\';
  return c;
}

std::string TitreImages(const std::string &arguments) {
  ProgrammeLance p("images.exe", "Images", nullptr, arguments.c_str());
  char titre[400] = "";
  if (p.fenetre) GetWindowTextA(p.fenetre, titre, sizeof titre);
  return titre;
}

}  // namespace

TEST(ImagesFenetre, ABmpWrittenByTheTestIsShownWithItsSize) {
  std::string chemin = Temporaire("petit.bmp");
  ASSERT_EQ(EcrireFichier(chemin, Bmp24(3, 2)), 1);
  EXPECT_EQ(TitreImages("\"" + chemin + "\""), "petit.bmp - 3 x 2 points - Visionneuse d'images");
}

// The direct path refuses it (width above 16384) and hands it to GDI+; Wine 8's GDI+ cannot hold
// the decoded picture, so the program answers with the memory message and an empty window.
TEST(ImagesFenetre, ABmpTooWideForTheDirectPathGoesToGdiplus) {
  std::string chemin = Temporaire("large.bmp");
  ASSERT_EQ(EcrireFichier(chemin, Bmp24(20000, 1000)), 1);
  ProgrammeLance p("images.exe", nullptr, nullptr, ("\"" + chemin + "\"").c_str());
  EXPECT_EQ(Avertissement("Visionneuse d'images"),
            "« " + chemin + " » ne s'ouvre pas : l'image est trop grande pour la mémoire libre.");
  for (int k = 0; k < 100 && !p.fenetre; k++, Sleep(50)) p.fenetre = FindWindowA("Images", nullptr);
  EXPECT_TRUE(p.fenetre);
  DeleteFileA(chemin.c_str());
}

TEST(ImagesFenetre, PngAndJpegFromImageMagickAreShown) {
  EXPECT_EQ(TitreImages("\"" + Essai("essai.png") + "\""),
            "essai.png - 320 x 200 points - Visionneuse d'images");
  EXPECT_EQ(TitreImages("\"" + Essai("essai.jpg") + "\""),
            "essai.jpg - 200 x 120 points - Visionneuse d'images");
  EXPECT_EQ(TitreImages("\"" + Essai("carre5000.png") + "\""),
            "carre5000.png - 5000 x 5000 points - Visionneuse d'images");
}

TEST(ImagesFenetre, SixThousandSquaredIsRefusedAsTooLarge) {
  std::string chemin = Essai("carre6000.png");
  ProgrammeLance p("images.exe", nullptr, nullptr, ("\"" + chemin + "\"").c_str());
  EXPECT_EQ(Avertissement("Visionneuse d'images"),
            "« " + chemin + " » ne s'ouvre pas : l'image est trop grande pour la mémoire libre.");
  for (int k = 0; k < 100 && !p.fenetre; k++, Sleep(50)) p.fenetre = FindWindowA("Images", nullptr);
  char titre[400] = "";
  GetWindowTextA(p.fenetre, titre, sizeof titre);
  EXPECT_STREQ(titre, "Visionneuse d'images");
}

namespace {

struct FenetreDe {
  DWORD pid;
  HWND trouvee;
};

BOOL CALLBACK ChercherFenetreDe(HWND f, LPARAM l) {
  FenetreDe *r = (FenetreDe *)l;
  DWORD pid = 0;
  GetWindowThreadProcessId(f, &pid);
  char classe[16];
  GetClassNameA(f, classe, sizeof classe);
  if (pid == r->pid && strcmp(classe, "Images") == 0 && IsWindowVisible(f)) {
    r->trouvee = f;
    return FALSE;
  }
  return TRUE;
}

std::string DibDuPressePapiers() {
  std::string dib;
  if (!OpenClipboard(nullptr)) return dib;
  HANDLE donnees = GetClipboardData(CF_DIB);
  void *bloc = donnees ? GlobalLock(donnees) : nullptr;
  if (bloc) {
    dib.assign((const char *)bloc, GlobalSize(donnees));
    GlobalUnlock(donnees);
  }
  CloseClipboard();
  return dib;
}

void Touche(WORD touche, bool relachee) {
  INPUT i = {};
  i.type = INPUT_KEYBOARD;
  i.ki.wVk = touche;
  i.ki.dwFlags = relachee ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &i, sizeof i);
}

}  // namespace

TEST(ImagesFenetre, APictureCopiedInOneInstanceIsPastedInAnother) {
  std::string chemin = Temporaire("copie.bmp");
  std::string bmp = Bmp24(160, 100);
  for (size_t i = 54; i < bmp.size(); i++) bmp[i] = (char)(i * 37 % 251);
  ASSERT_EQ(EcrireFichier(chemin, bmp), 1);
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  ProgrammeLance premier("images.exe", "Images", nullptr, ("\"" + chemin + "\"").c_str());
  ASSERT_TRUE(premier.fenetre);
  // Ctrl+C typed into the first instance's window.
  SetForegroundWindow(premier.fenetre);
  Pomper(300);
  Touche(VK_CONTROL, false);
  Touche('C', false);
  Touche('C', true);
  Touche(VK_CONTROL, true);
  for (int k = 0; k < 100 && !IsClipboardFormatAvailable(CF_DIB); k++) Pomper(50);
  std::string dib = DibDuPressePapiers();
  // The DIB is the file without its 14-byte file header.
  EXPECT_TRUE(dib.size() >= bmp.size() - 14 && dib.compare(0, bmp.size() - 14, bmp, 14, std::string::npos) == 0)
      << dib.size();
  // A second instance started to paste shows it.
  ProgrammeLance second("images.exe", nullptr, nullptr, "/coller");
  FenetreDe f = {second.processus.dwProcessId, nullptr};
  for (int k = 0; k < 100 && !f.trouvee; k++, Sleep(50)) EnumWindows(ChercherFenetreDe, (LPARAM)&f);
  ASSERT_TRUE(f.trouvee);
  second.fenetre = f.trouvee;
  char titre[400] = "";
  GetWindowTextA(f.trouvee, titre, sizeof titre);
  EXPECT_NE(std::string(titre).find("160 x 100 points"), std::string::npos) << titre;
  Photographier(f.trouvee, "images-colle.bmp");
  DeleteFileA(chemin.c_str());
}
