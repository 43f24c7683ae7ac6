// calculette under Wine: keys typed after a click on a key button still reach the calculator, so
// the mouse and the keyboard can be mixed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "programme.h"

namespace {

void Touche(WORD touche) {
  INPUT i[2] = {};
  i[0].type = i[1].type = INPUT_KEYBOARD;
  i[0].ki.wVk = i[1].ki.wVk = touche;
  i[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, i, sizeof i[0]);
  Sleep(150);
}

// A real click in the middle of the button, as the user's mouse makes it.
void Cliquer(HWND fenetre, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(fenetre, id), &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT i[2] = {};
  i[0].type = i[1].type = INPUT_MOUSE;
  i[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  i[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, i, sizeof i[0]);
  Sleep(300);
}

std::string Affichage(HWND fenetre) {
  char texte[32] = "";
  DWORD_PTR n = 0;
  SendMessageTimeoutA(GetDlgItem(fenetre, 99), WM_GETTEXT, sizeof texte, (LPARAM)texte, SMTO_ABORTIFHUNG, 2000, &n);
  return texte;
}

}  // namespace

TEST(CalculetteFenetre, TypedKeysStillWorkAfterAClickOnAKey) {
  ProgrammeLance p("calculette.exe", "Calculette");
  ASSERT_TRUE(p.fenetre);
  SetForegroundWindow(p.fenetre);
  Sleep(500);
  Cliquer(p.fenetre, 100);  // "7"
  EXPECT_EQ(Affichage(p.fenetre), "7");
  Touche('2');
  EXPECT_EQ(Affichage(p.fenetre), "72");
  Cliquer(p.fenetre, 115);  // "+"
  Touche('3');
  Touche(VK_RETURN);
  EXPECT_EQ(Affichage(p.fenetre), "75");
  Cliquer(p.fenetre, 200);  // "C"
  Touche('4');
  EXPECT_EQ(Affichage(p.fenetre), "4");
}
