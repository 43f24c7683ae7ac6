// The control panel under Wine: one instance only, a tool that cannot be found, and what each
// entry starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "essais.h"
#include "panneau_logique.h"
#include "programme.h"
#include "temoin.h"

TEST(PanneauFenetre, ASecondStartBringsTheFirstForwardAndExits0) {
  ProgrammeLance premier("panneau.exe", "Panneau");
  ASSERT_TRUE(premier.fenetre);
  ShowWindow(premier.fenetre, SW_MINIMIZE);
  Pomper(300);
  ProgrammeLance second("panneau.exe", nullptr);
  EXPECT_EQ(second.CodeDeSortie(10000), 0u);
  Pomper(300);
  EXPECT_FALSE(IsIconic(premier.fenetre));
}

TEST(PanneauFenetre, AMissingToolIsReported) {
  // The panel alone in a folder, so that installer.exe is not beside it.
  Temoins t("panneau-seul", {"panneau.exe"}, {});
  ProgrammeLance p(t.Chemin("panneau.exe").c_str(), "Panneau", t.dossier.c_str());
  ASSERT_TRUE(p.fenetre);
  // "Installer un programme": its entry in the second row, right column, first line.
  RECT r;
  GetClientRect(p.fenetre, &r);
  int x = (r.right - 60) / 2 + 110, y = 92 + 128 + 26 + 5;
  PostMessageA(p.fenetre, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PostMessageA(p.fenetre, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(Avertissement("Panneau de configuration"), "Cet outil est introuvable sur ce système.");
}

namespace {

// The point of entry k of category c in the panel's window.
POINT PointEntree(HWND fenetre, int categorie, int k) {
  RECT r;
  GetClientRect(fenetre, &r);
  int x, y;
  PlacerCategorie(categorie, r.right, &x, &y);
  return POINT{x + 110, y + 26 + 21 * k + 5};
}

}  // namespace

TEST(PanneauFenetre, EntriesStartTheirToolWithItsArgument) {
  Temoins t("panneau-temoins", {"panneau.exe"}, {"peripheriques.exe", "parametres.exe", "arbocle.exe", "fichiers.exe"});
  ProgrammeLance p(t.Chemin("panneau.exe").c_str(), "Panneau", t.dossier.c_str());
  ASSERT_TRUE(p.fenetre);
  struct Cas {
    int categorie, entree;
    const char *lance;
  } cas[] = {
      {2, 2, "peripheriques.exe|sans"}, {2, 0, "peripheriques.exe|"}, {0, 2, "parametres.exe|maj"},
      {3, 1, "parametres.exe|manque"},  {3, 2, "arbocle.exe|"},       {4, 1, "fichiers.exe|"},
  };
  size_t n = 0;
  for (const Cas &c : cas) {
    POINT a = PointEntree(p.fenetre, c.categorie, c.entree);
    PostMessageA(p.fenetre, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y));
    PostMessageA(p.fenetre, WM_LBUTTONUP, 0, MAKELPARAM(a.x, a.y));
    std::vector<std::string> lances = t.Lances(++n);
    ASSERT_EQ(lances.size(), n) << c.lance;
    EXPECT_EQ(lances.back(), c.lance);
  }
  Photographier(p.fenetre, "panneau-temoins.bmp");
}
