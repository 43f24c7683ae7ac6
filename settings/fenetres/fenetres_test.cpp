// The window helpers under Wine, with the stand-in platform library translating.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "commun.h"
#include "fenetres.h"
#include "test/fenetre.h"

namespace {

// Both paths are defined ahead of environnement on purpose: objects of one source file are built
// in the order of their definitions, and the constructor below already uses the two strings.
const std::string Fixture = Temporaire("fenetres_test_fixture.txt");
const std::string Journal = Temporaire("fenetres_test_journal.txt");

// A single static object whose constructor runs before main, so the fixture and the environment
// variables are in place before a test first reaches the library.
struct Environnement {
  Environnement() {
    // The "langue" line has to stay first, because Langue rewrites its digit by position. The last
    // line answers 1 to the question "accord".
    EcrireFichier(Fixture,
                  "langue\t1\ntraduction\tFermer\tClose\ntraduction\tLe travail n'a pas pu commencer.\tThe job could "
                  "not start.\nQlrReleve\taccord\t=>\t1\n");
    DeleteFileA(Journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN", Fixture.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", Journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
    // Loading this library registers the RichEdit20A class; without it that window could not be
    // created and the class rule test would stop there.
    LoadLibraryA("riched20.dll");
  }
} environnement;

// Switches translation by rewriting one byte of the fixture: "langue" fills bytes 0 to 5, the tab
// is byte 6 and the digit byte 7. OublierLangueActive comes after the write, since the tests
// expect the new value at once.
void Langue(int active) {
  std::string f = LireFichier(Fixture);
  f[7] = active ? '1' : '0';
  EcrireFichier(Fixture, f);
  OublierLangueActive();
}

TEST(CreerFenetre, TranslatesByTheClassRuleAndOnlyWhileTranslationIsActive) {
  struct Cas {
    const char *classe;
    bool traduit;
  } cas[] = {{"BUTTON", true}, {"STATIC", true}, {"EDIT", false}, {"edit", false}, {"RichEdit20A", false}};
  // Goes from 1 down to 0, so translation is off when the loop ends and has to be put back before
  // the atom case.
  for (int active = 1; active >= 0; active--) {
    Langue(active);
    for (const Cas &c : cas) {
      // For a child window the menu argument carries the control id, which is why 7 comes back
      // from GetDlgCtrlID.
      HWND f = CreerFenetre(WS_EX_CLIENTEDGE, c.classe, "Fermer", WS_CHILD, 1, 2, 100, 30, Parent(),
                            reinterpret_cast<HMENU>(7), nullptr);
      ASSERT_NE(f, nullptr) << c.classe;
      // "Close" needs both conditions: BUTTON gives it with active 1 and keeps "Fermer" with
      // active 0, while EDIT keeps "Fermer" both times.
      EXPECT_EQ(TexteFenetre(f), c.traduit && active ? u"Close" : u"Fermer") << c.classe << active;
      EXPECT_EQ(GetDlgCtrlID(f), 7);
      EXPECT_TRUE(GetWindowLongPtrA(f, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      DestroyWindow(f);
      // The overload without an extended style must pass 0, so the client edge seen on the first
      // window must be absent here.
      HWND g = CreerFenetre(c.classe, "Fermer", WS_CHILD, 0, 0, 50, 20, Parent(), nullptr, nullptr);
      EXPECT_EQ(TexteFenetre(g), c.traduit && active ? u"Close" : u"Fermer") << c.classe;
      EXPECT_FALSE(GetWindowLongPtrA(g, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      DestroyWindow(g);
    }
  }
  Langue(1);
  // A class given as an atom is translated.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ClasseAtome";
  ATOM atome = RegisterClassA(&wc);
  // MAKEINTATOM gives a pointer value of 0xFFFF or less, which ClasseTraduite must accept without
  // reading it as a string.
  HWND a = CreerFenetre(MAKEINTATOM(atome), "Fermer", WS_CHILD, 0, 0, 50, 20, Parent(), nullptr, nullptr);
  EXPECT_EQ(TexteFenetre(a), u"Close");
  DestroyWindow(a);
  EXPECT_EQ(CreerFenetre("ClasseInexistante", "Fermer", WS_CHILD, 0, 0, 1, 1, Parent(), nullptr, nullptr), nullptr);
}

TEST(CreerFenetrePolice, MakesAVisibleChildWithItsIdAndFont) {
  Langue(1);
  HFONT police = PoliceFixe();
  // The style passed here holds neither WS_CHILD nor WS_VISIBLE, so finding both on the window
  // shows that the helper added them.
  HWND f = CreerFenetrePolice(Parent(), "BUTTON", "Fermer", BS_PUSHBUTTON, 3, 4, 80, 24, 42, police);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(TexteFenetre(f), u"Close");
  EXPECT_EQ(GetDlgCtrlID(f), 42);
  EXPECT_TRUE(GetWindowLongPtrA(f, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(GetWindowLongPtrA(f, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(f, WM_GETFONT, 0, 0)), police);
  HWND e = CreerFenetrePolice(Parent(), "EDIT", "Fermer", 0, 3, 4, 80, 24, 43, police);
  EXPECT_EQ(TexteFenetre(e), u"Fermer");
  DestroyWindow(f);
  DestroyWindow(e);
}

TEST(AjouterLigne, TranslatesUnlessTheListKeepsValues) {
  Langue(1);
  // Three kinds of list: a plain one that stores strings, an owner-drawn one that stores the bare
  // pointer, and an owner-drawn one that stores strings because of LBS_HASSTRINGS.
  HWND texte = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, Parent(), nullptr, nullptr, nullptr);
  HWND valeurs = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, Parent(), nullptr,
                                 nullptr, nullptr);
  HWND avecTextes = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 100, 100,
                                    Parent(), nullptr, nullptr, nullptr);
  // Static because the owner-drawn list without strings keeps this very address as its item data.
  static const char ligne[] = "Fermer";
  EXPECT_EQ(AjouterLigne(texte, ligne), 0);
  EXPECT_EQ(AjouterLigne(valeurs, ligne), 0);
  EXPECT_EQ(AjouterLigne(avecTextes, ligne), 0);
  WCHAR b[64];
  SendMessageW(texte, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(b)), u"Close");
  // Getting the same address back proves that no translation took place, although translation is
  // active at this point.
  EXPECT_EQ(SendMessageA(valeurs, LB_GETITEMDATA, 0, 0), reinterpret_cast<LRESULT>(ligne));
  SendMessageW(avecTextes, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(b)), u"Close");
  Langue(0);
  AjouterLigne(texte, ligne);
  // Index 1 is the row just added. Row 0 was translated when it was inserted and is not affected
  // by the switch.
  SendMessageW(texte, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t *>(b)), u"Fermer");
  Langue(1);
  DestroyWindow(texte);
  DestroyWindow(valeurs);
  DestroyWindow(avecTextes);
}

TEST(ReleveSimple, AsksTheQuestionWithoutABufferAndReturnsTheAnswer) {
  // Starts from an empty journal, so the comparison at the end sees the two calls of this test and
  // nothing from earlier ones.
  DeleteFileA(Journal.c_str());
  EXPECT_EQ(ReleveSimple("accord"), 1);
  // The fixture has no line for this question, hence 0. The journal's last column shows the buffer
  // size of 0 that was passed.
  EXPECT_EQ(ReleveSimple("accord non"), 0);
  EXPECT_EQ(LireFichier(Journal), "QlrReleve\taccord\t0\nQlrReleve\taccord non\t0\n");
}

// Stands for a program that owns a job. It is global because the button callback takes no argument
// and must find the counters by itself.
struct Programme {
  char etat[EtatTravailTaille];
  int activations = 0;
  int occupeVu = -1;
  Travail travail;
} programme;

// Notes the value of occupe at the moment of the call; after several calls occupeVu holds what the
// last one saw.
void Activer(void) {
  programme.activations++;
  programme.occupeVu = programme.travail.occupe;
}

HANDLE Refuser(LPTHREAD_START_ROUTINE, void *) { return nullptr; }

// Posts before it returns, so the message is already queued once AttendreTravail has seen the
// thread end. The value 3 is what the test looks for in wParam.
DWORD WINAPI Job(LPVOID p) {
  Sleep(100);
  PostMessageA(static_cast<HWND>(p), MessageFinTravail, 3, 0);
  return 0;
}

void Preparer(HWND fenetre) {
  programme.activations = 0;
  programme.travail = Travail{};
  programme.travail.etat = programme.etat;
  programme.travail.tailleEtat = sizeof programme.etat;
  programme.travail.fenetre = fenetre;
  programme.travail.activerBoutons = Activer;
}

// Two activations are expected: the first with occupe at 1 when the job is announced, the second
// after the refusal with occupe back at 0.
TEST(LancerTravail, AFailedThreadStartLeavesTheProgramIdleWithItsMessage) {
  Preparer(Parent());
  DefinirCreationFil(Refuser);
  LancerTravail(&programme.travail, Job, "Recherche...");
  // Puts CreateThread back before the checks, so the next test starts a real thread.
  DefinirCreationFil(nullptr);
  EXPECT_EQ(programme.travail.occupe, 0);
  EXPECT_STREQ(programme.etat, "Le travail n'a pas pu commencer.");
  EXPECT_EQ(programme.activations, 2);
  EXPECT_EQ(programme.occupeVu, 0);
  AttendreTravail(&programme.travail);  // nothing runs: returns at once
}

TEST(LancerTravail, RunsTheRoutineOnAThreadThatPostsItsEnd) {
  Preparer(Parent());
  std::string long_(300, 'x');
  LancerTravail(&programme.travail, Job, Parent(), long_.c_str());
  EXPECT_EQ(programme.travail.occupe, 1);
  EXPECT_EQ(programme.occupeVu, 1);
  // The 300 characters are cut to 219, leaving one byte of the 220 for the terminator.
  EXPECT_EQ(strlen(programme.etat), static_cast<size_t>(EtatTravailTaille - 1));
  AttendreTravail(&programme.travail);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, Parent(), MessageFinTravail, MessageFinTravail, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST(CadreBlanc, PaintsWhiteInsideAFrameOnePixelOutside) {
  Toile t(40, 40);
  RECT r = {10, 10, 30, 30};
  HBRUSH noir = CreateSolidBrush(0);
  RECT tout = {0, 0, 40, 40};
  // A black ground makes untouched pixels read as 0, distinct from both the frame and the white
  // area.
  FillRect(t.dc, &tout, noir);
  DeleteObject(noir);
  CadreBlanc(t.dc, &r);
  // 0xCD, 0xD6 and 0xE2 are 205, 214 and 226. With an edge at 10 the frame falls on 9, and with an
  // edge at 30, itself outside the rectangle, it falls on 30.
  EXPECT_EQ(t.Pixel(9, 9), 0xCDD6E2u);
  EXPECT_EQ(t.Pixel(30, 30), 0xCDD6E2u);
  EXPECT_EQ(t.Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(t.Pixel(29, 29), 0xFFFFFFu);
  EXPECT_EQ(t.Pixel(8, 8), 0u);
  EXPECT_EQ(t.Pixel(31, 31), 0u);
}

SIZE imageVue;
// Reads the size of the bitmap selected in the context it receives, which is the memory image and
// not the window.
void Dessin(HWND, HDC dc) {
  BITMAP b = {};
  GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof b, &b);
  imageVue = {b.bmWidth, b.bmHeight};
}
LRESULT CALLBACK ProcedureDouble(HWND f, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PeindreDouble(f, Dessin);
    return 0;
  }
  return DefWindowProcA(f, m, w, l);
}

TEST(PeindreDouble, HandsTheRoutineABitmapAsLargeAsTheClientArea) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ProcedureDouble;
  wc.lpszClassName = "EssaiDouble";
  RegisterClassA(&wc);
  HWND f = CreateWindowExA(0, "EssaiDouble", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
  // Cleared just before UpdateWindow, so the size compared below comes from the paint that this
  // call forces.
  imageVue = {0, 0};
  UpdateWindow(f);
  RECT c;
  GetClientRect(f, &c);
  EXPECT_EQ(imageVue.cx, c.right);
  EXPECT_EQ(imageVue.cy, c.bottom);
  DestroyWindow(f);
}

TEST(AfficherMessage, StoresTheTrimmedTextAndLeavesAMissingWindowAlone) {
  LigneEtat l = {};
  // The tab case shows where trimming ends: "Onglet\t" keeps its tab, while five spaces leave an
  // empty text.
  struct Cas {
    const char *texte, *attendu;
  } cas[] = {{"Fait.\r\n  ", "Fait."}, {"", ""}, {"     ", ""}, {"Onglet\t", "Onglet\t"}};
  for (const Cas &c : cas) {
    AfficherMessage(&l, c.texte);
    EXPECT_STREQ(l.texte, c.attendu);
  }
  std::string long_(600, 'y');
  AfficherMessage(&l, long_.c_str());
  EXPECT_EQ(strlen(l.texte), 419u);
  // With a real window the invalidating branch runs too; the stored text is what gets checked.
  l.fenetre = Parent();
  l.rect = {0, 0, 10, 10};
  AfficherMessage(&l, "Prêt");
  EXPECT_STREQ(l.texte, "Prêt");
}

}  // namespace
