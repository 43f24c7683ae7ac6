// The control panel under Wine: one instance only, and a tool that cannot be found.
#include <windows.h>

#include <gtest/gtest.h>

#include "essais.h"
#include "programme.h"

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
  ProgrammeLance p("panneau.exe", "Panneau");
  ASSERT_TRUE(p.fenetre);
  // "Installer un programme" (installer.exe is not in the build): its entry in the second row,
  // right column, first line.
  RECT r;
  GetClientRect(p.fenetre, &r);
  int x = (r.right - 60) / 2 + 110, y = 92 + 128 + 26 + 5;
  PostMessageA(p.fenetre, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  PostMessageA(p.fenetre, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  EXPECT_EQ(Avertissement("Panneau de configuration"), "Cet outil est introuvable sur ce système.");
}
