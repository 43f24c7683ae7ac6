// commun under Wine with the stand-in platform library translating (test/traductions.txt).
#include <gtest/gtest.h>

#include <string.h>

#include "commun.h"
#include "test/fenetre.h"

namespace {

// Must stay defined before environnement: objects of one source file are built in order, and that
// constructor reads this path.
const std::string Journal = Temporaire("commun_fenetres_journal.txt");

// Before any test: the language state is asked once per process.
struct Environnement {
  // Runs during static initialisation, ahead of main. The old journal is deleted so that the
  // counts made by the tests concern this run alone, and a null value removes
  // QUILOR_STANDIN_ABSENT if the caller's environment had it.
  Environnement() {
    DeleteFileA(Journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN", QUILOR_TEST_DIR "/test/traductions.txt");
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", Journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
  }
} environnement;

// The control is a child of Parent() and is not visible unless the style asks for it. The test
// that creates it destroys it.
HWND Controle(const char *classe, DWORD style = 0) {
  return CreateWindowExA(0, classe, "", WS_CHILD | style, 0, 0, 200, 100, Parent(), nullptr, nullptr, nullptr);
}

// DefWindowProcA stores and returns the window text by itself, so a class registered here can be
// checked like a real control.
void Enregistrer(const char *classe) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = classe;
  RegisterClassA(&wc);
}

// The two home-made classes mark the limits of the rule: "richeditPerso" is left alone because its
// name begins like a rich edit, whatever the case, while "EditPerso" is translated because only
// the exact name EDIT is exempt.
TEST(DefinirTexte, TranslatesCaptionsButNeverEditOrRichEditTexts) {
  // Loading this library registers the RichEdit20 classes, and msftedit.dll registers RICHEDIT50W.
  // Without them Controle would return null for those names.
  ASSERT_NE(LoadLibraryA("riched20.dll"), nullptr);
  LoadLibraryA("msftedit.dll");
  Enregistrer("richeditPerso");
  Enregistrer("EditPerso");
  struct Cas {
    const char *classe;
    bool traduit;
  } cas[] = {
      {"EDIT", false},          {"edit", false},         {"RichEdit20A", false}, {"RichEdit20W", false},
      {"RICHEDIT50W", false},   {"richeditPerso", false}, {"STATIC", true},          {"BUTTON", true},
      {"EditPerso", true},      {"COMBOBOX", true},
  };
  for (const Cas &c : cas) {
    HWND f = Controle(c.classe);
    ASSERT_NE(f, nullptr) << c.classe;
    EXPECT_TRUE(DefinirTexte(f, "Régler")) << c.classe;
    // For the combo box only the return value of DefinirTexte is checked, not the text read back.
    if (strcmp(c.classe, "COMBOBOX") != 0) {
      EXPECT_EQ(TexteFenetre(f), Utf16(c.traduit ? "Einstellen" : "Régler")) << c.classe;
    }
    EXPECT_TRUE(DefinirTexte(f, "Fréquence d'été")) << c.classe;  // untranslated: French either way
    if (strcmp(c.classe, "COMBOBOX") != 0) {
      EXPECT_EQ(TexteFenetre(f), Utf16("Fréquence d'été")) << c.classe;
    }
    DestroyWindow(f);
  }
  // A top-level window's title is a caption too; a null window is no crash.
  DefinirTexte(Parent(), "Été");
  EXPECT_EQ(TexteFenetre(Parent()), u"Sommer");
  EXPECT_FALSE(DefinirTexte(nullptr, "Été"));
}

// Five calls with the same text may leave one line in the journal, whether or not a translation
// exists: the absence of one has to be remembered too. The journal covers the whole process, so
// these counts also include requests made by tests that ran earlier.
TEST(DefinirTexte, TheServiceIsAskedOncePerText) {
  HWND f = Controle("STATIC");
  for (int i = 0; i < 5; i++) DefinirTexte(f, "Bande");
  EXPECT_EQ(TexteFenetre(f), Utf16("Bänder"));
  for (int i = 0; i < 5; i++) DefinirTexte(f, "Jamais traduit");
  EXPECT_EQ(TexteFenetre(f), u"Jamais traduit");
  DestroyWindow(f);
  std::string journal = LireFichier(Journal);
  // The tab before and the newline after make the count match the whole text, not a longer one
  // that contains it.
  EXPECT_EQ(Occurrences(journal, "QlrTraduit\tBande\n"), 1u);
  EXPECT_EQ(Occurrences(journal, "QlrTraduit\tJamais traduit\n"), 1u);
  EXPECT_EQ(Occurrences(journal, "QlrLangue\n"), 1u);
}

// CB_GETLBTEXT takes no buffer size, so the items read here must stay under 256 units. The zeroed
// buffer gives an empty string if the message fails.
std::u16string Element(HWND combo, int i) {
  WCHAR b[256] = {};
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
  return std::u16string(reinterpret_cast<const char16_t *>(b));
}

// An owner-drawn combo box without CBS_HASSTRINGS stores the pointer it is given instead of
// copying a text. Translating there would replace the caller's value, so the last two cases expect
// the pointer back unchanged.
TEST(AjouterChoix, TranslatesTextItemsAndKeepsValues) {
  struct Cas {
    DWORD style;
    bool texte;  // the combo box keeps texts
  } cas[] = {
      {CBS_DROPDOWNLIST, true},
      {CBS_DROPDOWN, true},
      {CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, true},
      {CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, true},
      {CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, false},
      {CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, false},
  };
  for (const Cas &c : cas) {
    HWND combo = Controle("COMBOBOX", c.style);
    ASSERT_NE(combo, nullptr);
    // Kept in a variable because the check below compares this very address, not the characters.
    const char *valeur = "Été";
    // The results 0, 1 and 2 are the indexes of the new items, which shows that they are appended
    // in order.
    EXPECT_EQ(AjouterChoix(combo, "Régler"), 0);
    EXPECT_EQ(AjouterChoix(combo, valeur), 1);
    EXPECT_EQ(AjouterChoix(combo, "Autre"), 2);
    if (c.texte) {
      EXPECT_EQ(Element(combo, 0), u"Einstellen") << c.style;
      EXPECT_EQ(Element(combo, 1), u"Sommer") << c.style;
      EXPECT_EQ(Element(combo, 2), u"Autre") << c.style;
    } else {
      // The item is the value given, not a translated copy.
      EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), reinterpret_cast<LRESULT>(valeur)) << c.style;
    }
    DestroyWindow(combo);
  }
}

// What each creator asks of CreateWindowEx, as a creation hook sees it.
CREATESTRUCTA demande;
// The structure is copied because its address is valid only during the call. The strings it points
// to may be gone later, so only its plain values are compared. The result of CallNextHookEx is
// passed on, since a nonzero value would prevent the creation.
LRESULT CALLBACK Crochet(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) demande = *reinterpret_cast<CBT_CREATEWNDA *>(l)->lpcs;
  return CallNextHookEx(nullptr, code, w, l);
}

TEST(Creer, ControlsHaveTheirClassStyleSizeIdAndText) {
  // Limited to the current thread, which creates the controls, so that no other window overwrites
  // demande.
  HHOOK crochet = SetWindowsHookExA(WH_CBT, Crochet, nullptr, GetCurrentThreadId());
  ASSERT_NE(crochet, nullptr);
  struct Cas {
    HWND fenetre;
    CREATESTRUCTA demande;
    const char *classe;
    LONG style;
    int hauteur, id;
    const char *texte;
  };
  Cas cas[3] = {};
  // The values in braces are evaluated from left to right: the control is created first and the
  // hook fills demande, which is then copied into the second field. Swapping these two fields
  // would record the previous creation.
  cas[0] = {CreerBouton(Parent(), "Régler", 5, 6, 120, 21), demande, "Button", WS_CHILD | WS_VISIBLE, 28, 21,
            "Einstellen"};
  cas[1] = {CreerEtiquette(Parent(), "Été", 5, 40, 90), demande, "Static", WS_CHILD | WS_VISIBLE, 20, 0, "Sommer"};
  cas[2] = {CreerSaisie(Parent(), "Été", 5, 70, 80, 22), demande, "Edit", WS_CHILD | WS_VISIBLE | WS_BORDER, 26, 22,
            "Été"};
  // Removed before the checks, because a failing ASSERT leaves the test at once and would keep the
  // hook installed.
  UnhookWindowsHookEx(crochet);
  for (const Cas &c : cas) {
    ASSERT_NE(c.fenetre, nullptr) << c.classe;
    char classe[32];
    GetClassNameA(c.fenetre, classe, sizeof classe);
    EXPECT_STREQ(classe, c.classe);
    EXPECT_EQ(c.demande.style, c.style) << c.classe;
    EXPECT_EQ(c.demande.dwExStyle, 0u) << c.classe;
    EXPECT_EQ(c.demande.hInstance, nullptr) << c.classe;
    EXPECT_EQ(c.demande.lpCreateParams, nullptr) << c.classe;
    EXPECT_EQ(c.demande.cy, c.hauteur) << c.classe;
    EXPECT_EQ(GetDlgCtrlID(c.fenetre), c.id) << c.classe;
    EXPECT_EQ(TexteFenetre(c.fenetre), Utf16(c.texte)) << c.classe;
    DestroyWindow(c.fenetre);
  }
  EXPECT_EQ(cas[0].demande.x, 5);
  EXPECT_EQ(cas[0].demande.y, 6);
  EXPECT_EQ(cas[0].demande.cx, 120);
}

// Record linked to the test window: the window itself, then the id and the sender of the last
// WM_COMMAND received.
struct EtatEssai {
  HWND fenetre;
  int commande;
  HWND source;
};

// Some messages reach a window before its record is linked, WM_GETMINMAXINFO for one, hence the
// test on e.
LRESULT CALLBACK ProcedureEssai(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  EtatEssai *e = AttacherEtat<EtatEssai>(fenetre, message, l);
  if (e && message == WM_COMMAND) {
    e->commande = LOWORD(w);
    e->source = reinterpret_cast<HWND>(l);
  }
  return DefWindowProcA(fenetre, message, w, l);
}

// The record is passed as the creation parameter, so it must outlive the window. If the second
// registration won, DefWindowProcA would handle the messages and the record would stay empty.
HWND OuvrirEssai(EtatEssai *e) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  EnregistrerClasse(instance, "EssaiPrincipale", ProcedureEssai, COLOR_BTNFACE, nullptr);
  // A second registration keeps the first procedure.
  EnregistrerClasse(instance, "EssaiPrincipale", DefWindowProcA, COLOR_WINDOW, nullptr);
  // SW_SHOWNOACTIVATE shows the window without making it the active one.
  return OuvrirFenetre(instance, "EssaiPrincipale", "Été", 10, 20, 300, 200, nullptr, e, SW_SHOWNOACTIVATE);
}

// The record is checked from both sides: it knows its window, and the window gives back its
// address.
TEST(OuvrirFenetre, ShowsTheWindowWithItsTranslatedTitleAndLinksItsRecord) {
  EtatEssai e = {};
  HWND h = OuvrirEssai(&e);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(e.fenetre, h);
  EXPECT_EQ(EtatFenetre<EtatEssai>(h), &e);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(TexteFenetre(h), Utf16("Sommer"));
  // WS_OVERLAPPEDWINDOW is a set of several bits, so the masked value is compared with the whole
  // set, not just with zero.
  EXPECT_EQ(GetWindowLongA(h, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom - r.top, 200);
  DestroyWindow(h);
  // A class that was never registered makes the creation fail, and the null window is returned
  // before any attempt to show it.
  EXPECT_EQ(OuvrirFenetre(GetModuleHandleA(nullptr), "ClasseInconnue", "Été", 0, 0, 10, 10, nullptr, nullptr, SW_HIDE),
            nullptr);
}

TEST(BoucleMessages, EnterInAChildArrivesAsTheCommandFromThatChildOnlyWhenAsked) {
  // With 0, the key goes to the edit control and the record stays at 0 and null. With 42, the loop
  // turns it into WM_COMMAND 42, with the edit control as sender.
  for (int commande : {0, 42}) {
    EtatEssai e = {};
    HWND h = OuvrirEssai(&e);
    ASSERT_NE(h, nullptr);
    HWND saisie = CreerSaisie(h, "", 5, 5, 80, 7);
    PostMessageA(saisie, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    // WM_QUIT is delivered only once the posted messages are used up, so the key is handled first
    // and the loop then returns 3.
    PostQuitMessage(3);
    EXPECT_EQ(BoucleMessages(h, commande), 3);
    EXPECT_EQ(e.commande, commande);
    EXPECT_EQ(e.source, commande ? saisie : nullptr);
    DestroyWindow(h);
  }
}

// The text of a menu's item, read back in UTF-16.
std::u16string TexteMenu(HMENU menu, int position) {
  // Holds 63 units and the zero; a longer text would be cut. A failed read gives 0 and so an empty
  // string.
  WCHAR b[64];
  int n = GetMenuStringW(menu, static_cast<UINT>(position), b, 64, MF_BYPOSITION);
  return std::u16string(reinterpret_cast<const char16_t *>(b), static_cast<size_t>(n > 0 ? n : 0));
}

// A text with id 0 opens a new menu on the bar, a null text adds a separator, and any other entry
// goes into the menu opened last. Here "Été" receives 31, a separator and 32, which makes three
// positions, and "Autre" receives 33 alone.
TEST(CreerMenus, BuildsTheBarWithTranslatedMenusItemsAndSeparators) {
  const EntreeMenu entrees[] = {{"Été", 0},        {"Régler", 31}, {nullptr, 0},
                                {"Fréquence", 32}, {"Autre", 0},   {"Bande", 33}};
  HMENU barre = CreerMenus(entrees, 6);
  ASSERT_NE(barre, nullptr);
  ASSERT_EQ(GetMenuItemCount(barre), 2);
  EXPECT_EQ(TexteMenu(barre, 0), u"Sommer");
  EXPECT_EQ(TexteMenu(barre, 1), u"Autre");
  HMENU premier = GetSubMenu(barre, 0), second = GetSubMenu(barre, 1);
  ASSERT_EQ(GetMenuItemCount(premier), 3);
  EXPECT_EQ(GetMenuItemID(premier, 0), 31u);
  EXPECT_EQ(TexteMenu(premier, 0), u"Einstellen");
  EXPECT_NE(GetMenuState(premier, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_EQ(GetMenuItemID(premier, 2), 32u);
  EXPECT_EQ(TexteMenu(premier, 2), u"Frequenz");
  ASSERT_EQ(GetMenuItemCount(second), 1);
  EXPECT_EQ(GetMenuItemID(second, 0), 33u);
  EXPECT_EQ(TexteMenu(second, 0), Utf16("Bänder"));
  // The bar belongs to no window, so it is destroyed by hand; its submenus go with it.
  DestroyMenu(barre);
}

// GetObjectA gives back the font as it was requested, not the face the system chose, so this holds
// even where Consolas is not installed.
TEST(PoliceFixe, IsMadeOnceWithItsFace) {
  HFONT police = PoliceFixe();
  ASSERT_NE(police, nullptr);
  EXPECT_EQ(PoliceFixe(), police);
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(police, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfPitchAndFamily, FF_MODERN | FIXED_PITCH);
  EXPECT_STREQ(lf.lfFaceName, "Consolas");
}

// A white bitmap to draw on, with the width of a column of the fixed font.
struct Feuille : Toile {
  Feuille() : Toile(400, 30) {}
  // In a fixed-pitch font the average width is the width of each column. The font stays selected
  // in dc, which the measuring tests rely on.
  int Colonne() {
    SelectObject(dc, PoliceFixe());
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    return tm.tmAveCharWidth;
  }
};

// The pixel at column c of row r is image[2 * r + c]: the point (4, 7) is row 2, column 0, thus
// image[4], 0x102030. Three distinct rows would reveal an image drawn upside down.
TEST(PeindreImage, CopiesTheRowsTopDownAtTheirPlace) {
  const uint32_t image[3 * 2] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0x102030, 0x405060};  // 2 wide, 3 high
  Toile t(10, 10);
  EXPECT_EQ(PeindreImage(t.dc, 4, 5, 2, 3, image), 3);
  EXPECT_EQ(t.Pixel(4, 5), 0x112233u);
  EXPECT_EQ(t.Pixel(5, 5), 0x445566u);
  EXPECT_EQ(t.Pixel(4, 7), 0x102030u);
  EXPECT_EQ(t.Pixel(5, 7), 0x405060u);
  EXPECT_EQ(t.Pixel(3, 5), 0xFFFFFFu);
  EXPECT_EQ(t.Pixel(4, 8), 0xFFFFFFu);
  // The image starts at x = 4 and is 2 wide, so the ink ends at 6.
  EXPECT_EQ(t.FinEncre(), 6);
}

// The cases cover a text shorter than its cell, an empty one and two that are too long. Each must
// fill its columns and no more.
TEST(DessinerCellule, PaintsExactlyTheColumnCountOnTheCellBackground) {
  struct Cas {
    const char *texte;
    int colonnes;
  } cas[] = {{"Été", 5}, {"", 4}, {"Régler", 3}, {"Fréquence d'été à Genève", 12}};
  for (const Cas &c : cas) {
    Feuille t;
    int colonne = t.Colonne();
    ASSERT_GT(colonne, 0);
    EXPECT_TRUE(DessinerCellule(t.dc, 0, 0, RGB(0, 0, 0), c.texte, c.colonnes)) << c.texte;
    // The grey background is not white, so it counts as ink even where the cell holds only spaces.
    // With columns of 7 pixels, 5 columns would end at 35.
    EXPECT_EQ(t.FinEncre(), c.colonnes * colonne) << c.texte;
    EXPECT_EQ(t.Pixel(c.colonnes * colonne - 1, 0), 0xF3F3F3u) << c.texte;
  }
}

// The counts are those of the text drawn: "Sommer" has 6 characters and "Einstellen" 10, while the
// last text stays in French with 16. Its accented letters take two bytes each in UTF-8, so
// decoding byte by byte would draw too many glyphs and move the end of the ink.
TEST(DessinerTexte, DrawsTheTranslationOneGlyphPerCharacter) {
  struct Cas {
    const char *texte;
    int caracteres;  // of what is drawn
  } cas[] = {{"Été", 6}, {"Régler", 10}, {"Ça règle l'œuvre", 16}};
  for (const Cas &c : cas) {
    Feuille t;
    int colonne = t.Colonne();
    EXPECT_TRUE(DessinerTexte(t.dc, 0, 0, RGB(0, 0, 0), c.texte)) << c.texte;
    int fin = t.FinEncre();
    // Transparent: the ink ends inside the last character, never past it.
    EXPECT_GT(fin, (c.caracteres - 1) * colonne) << c.texte;
    EXPECT_LE(fin, c.caracteres * colonne) << c.texte;
    EXPECT_EQ(t.Pixel(0, t.hauteur - 1), 0xFFFFFFu) << c.texte;
  }
  Feuille t;
  EXPECT_FALSE(DessinerTexte(t.dc, 0, 0, 0, nullptr));
}

// The count is in bytes: the first 3 bytes of "Régler" are R and the two bytes of é, hence 2
// columns and no translation, against 10 columns for the whole text.
TEST(DessinerTexteRect, DrawsTheTranslationInTheRectangleWithTheFormat) {
  Feuille t;
  SelectObject(t.dc, PoliceFixe());
  int colonne = t.Colonne();
  // Right-aligned on one line: the ink of the ten characters of the translation ends at the right.
  RECT r = {0, 0, t.largeur, 20};
  EXPECT_GT(DessinerTexteRect(t.dc, "Régler", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX), 0);
  // A glyph may leave a margin inside its column, so the ink has only to end somewhere in the last
  // one.
  EXPECT_GT(t.FinEncre(), t.largeur - colonne);
  EXPECT_EQ(LargeurTexte(t.dc, "Régler", -1), 10 * colonne);
  // A count that does not cover the whole text is drawn as it stands.
  EXPECT_EQ(LargeurTexte(t.dc, "Régler", 3), 2 * colonne);
  EXPECT_EQ(LargeurTexte(t.dc, "", -1), 0);
  // Word wrap: a text wider than the rectangle takes several lines.
  RECT etroit = {0, 0, 12 * colonne, 0};
  // DT_CALCRECT measures without drawing and changes the rectangle, so each width has its own. The
  // French text is 19 characters long and cannot hold on one line of 12 columns.
  int haut = DessinerTexteRect(t.dc, "Été Été Été Été Été", -1, &etroit, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  RECT large = {0, 0, 400 * colonne, 0};
  int une = DessinerTexteRect(t.dc, "Été Été Été Été Été", -1, &large, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_GE(haut, 2 * une);
  EXPECT_EQ(DessinerTexteRect(t.dc, "x", -1, nullptr, 0), 0);
}

// Goes through each wrapper with the library present, so the answers must come from it and not
// from the fallbacks.
TEST(Liaison, UsesTheLoadedLibrary) {
  HMODULE m = BibliothequeQuilor();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(BibliothequeQuilor(), m);
  EXPECT_NE(FonctionQuilor("QlrTraduit"), nullptr);
  EXPECT_EQ(FonctionQuilor("QlrInexistante"), nullptr);
  char sortie[64];
  EXPECT_NE(QuilorInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "F4QLR,JN18du");
  // sortie still holds the previous answer here; a result of 0 must leave it empty.
  EXPECT_EQ(QuilorInfo(QlrInfoProcesseur, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "");
  // The fallback counts 7 per character, 21 for these three, so 27 can only come from the library.
  EXPECT_EQ(LargeurTexteInterface("Été"), 27);
  InfoMaj info;
  QuilorMajInfo(&info);
  // QuilorMajInfo sets taille to 0 when the function is absent or the sizes disagree, so a nonzero
  // value shows that both sides use the same layout.
  EXPECT_EQ(info.taille, 736u);
  EXPECT_EQ(info.phase, 1u);
  EXPECT_STREQ(info.versionEnService, "QUILOR OS 2.1");
  char reponse[240];
  EXPECT_EQ(QuilorMajCommande("verifier", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "Aucune mise à jour");
  // The null arguments are passed on as "", which the journal shows as an empty field after the
  // second tab. As 0 is also the fallback result, only that line proves the call was made.
  EXPECT_EQ(QuilorLancer("scribel", nullptr), 0);
  EXPECT_EQ(Occurrences(LireFichier(Journal), "QlrLancer\tscribel\t\n"), 1u);
}

}  // namespace
