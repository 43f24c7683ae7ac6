// The device manager under Wine against a scripted stand-in: the summary, and which categories
// open in normal and in "sans" mode.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "essais.h"
#include "programme.h"

namespace {

// For each top-level item, whether it is expanded.
std::vector<bool> Developpees(HWND arbre) {
  // TVGN_ROOT gives the first top-level item and TVGN_NEXT its siblings, so devices are not
  // visited. The messages carry handles and flags rather than pointers, which lets them reach a
  // tree in another process.
  std::vector<bool> d;
  for (HTREEITEM i = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_ROOT, 0); i;
       i = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i))
    d.push_back((SendMessageA(arbre, TVM_GETITEMSTATE, (WPARAM)i, TVIS_EXPANDED) & TVIS_EXPANDED) != 0);
  return d;
}

std::string Texte(HWND f) {
  char t[400] = "";
  // WM_GETTEXT is sent because GetWindowTextA does not read a control's text in another process.
  SendMessageA(f, WM_GETTEXT, sizeof t, (LPARAM)t);
  return t;
}

}  // namespace

TEST(PeripheriquesFenetre, SansModeOpensOnlyCategoriesWithADeviceWithoutDriver) {
  std::string fixture = Temporaire("peripheriques_fenetre.quilor.txt");
  ASSERT_EQ(EcrireFichier(fixture,
                          "QlrMateriel\t1\t=>\t1\tAffichage\t0\tCarte\tx\n"
                          "QlrMateriel\t2\t=>\t1\tRéseau\t6\tWi-Fi\ty\n"
                          "QlrMateriel\t3\t=>\t1\tSon\t1\tHDMI\tz\n"
                          "QlrMateriel\t*\t=>\t0\n"),
            1);
  // Set before the launches, since a process gets its environment when it is created.
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  // State 6 masks to 2, no driver, so "SANS" leaves just the second category, Réseau, expanded.
  // States 0 and 1 keep the other two closed.
  struct Cas {
    const char *arguments;
    std::vector<bool> developpees;
  } cas[] = {{nullptr, {true, true, true}}, {"SANS", {false, true, false}}};
  for (const Cas &c : cas) {
    ProgrammeLance p("peripheriques.exe", "Peripheriques", nullptr, c.arguments);
    ASSERT_TRUE(p.fenetre);
    EXPECT_EQ(Developpees(GetDlgItem(p.fenetre, 10)), c.developpees) << (c.arguments ? c.arguments : "");
    // The summary label has no control id, so the window's direct children are searched for its
    // text.
    bool resume = false;
    for (HWND e = GetWindow(p.fenetre, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT))
      resume = resume || Texte(e) == "3 appareils, dont 1 sans pilote (triangle jaune) : ils ne servent pas encore.";
    EXPECT_TRUE(resume);
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
}
