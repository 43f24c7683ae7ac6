// nouveautes [--auto]: the what's-new file shown page by page, with the consent box and the
// link to the update page.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "adresses.h"
#include "commun.h"
#include "fenetres.h"
#include "nouveautes_texte.h"

namespace {

// The values stay clear of IDOK, which WM_COMMAND handles in the same switch.
enum { IdPrecedent = 10, IdSuivant = 11, IdOk = 12, IdActiver = 13 };
constexpr int kLargeurClient = 620, kHauteurClient = 500;
constexpr COLORREF kBleu = RGB(0, 103, 192), kEncre = RGB(26, 26, 26);
// Indexed by the sorte of an entry, like kEtiquettes, so both must keep the order that SorteEntree
// returns.
const COLORREF kCouleurs[3] = {RGB(16, 124, 16), RGB(0, 103, 192), RGB(196, 43, 28)};
const char* const kEtiquettes[3] = {"Nouveau", "Correctif", "Échec — réglé dans la prochaine mise à jour"};
// Indexed by mois - 1; the parser sets a year only with a month from 1 to 12.
const char* const kMois[12] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août",
                               "septembre", "octobre", "novembre", "décembre"};

// The state shared by WinMain, the window procedure and the measuring callback. The entries in n
// point into fichier, so that buffer has to stay allocated as long as the window can paint.
struct Programme {
  HWND fenetre;
  uint32_t enService, vue;
  int modeAuto;
  char* fichier;  // the what's-new file with LF and NUL added; null when none was read
  std::unique_ptr<Nouveautes> n = std::make_unique<Nouveautes>();
  int pageAffichee;
  // The last answer to "accord"; 1 hides the button and changes the text of the consent box.
  int accord;
  HFONT normale, semiGras, soulignee, titre;
  HWND legende, texteePage, precedent, suivant, activer;
  // Client rectangle of the link, set by each paint; empty before the first one, so no point can
  // hit it.
  RECT lien;
  char titreFenetre[160];
};
Programme g;

// Returns a malloc'd text, or null when the file can't be opened, is empty or exceeds 1048575
// bytes.
char* LireFichierNouveautes(const char* chemin) {
  FILE* f = std::fopen(chemin, "rb");
  if (!f) return nullptr;
  char* texte = nullptr;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long taille = std::ftell(f);
    if (taille > 0 && taille <= 1048575 && std::fseek(f, 0, SEEK_SET) == 0) {
      // Two bytes more for the LF and NUL that LireNouveautes relies on.
      texte = static_cast<char*>(std::malloc(static_cast<size_t>(taille) + 2));
      if (texte) {
        size_t lus = std::fread(texte, 1, static_cast<size_t>(taille), f);
        if (lus != static_cast<size_t>(taille)) lus = 0;  // a failed read leaves an empty text
        texte[lus] = '\n';
        texte[lus + 1] = 0;
      }
    }
  }
  std::fclose(f);
  return texte;
}

// Records the revision in service as seen, which becomes the lower bound of the next --auto run.
// The stored number never goes down: with 43 stored and 42 in service, 43 stays. An unknown
// revision writes nothing.
void MemoriserRevision() {
  if (!g.enService) return;
  // A bare file name makes the profile functions use the Windows directory; WinMain reads the same
  // key.
  UINT stockee = GetPrivateProfileIntA("Systeme", "Nouveautes", 0, "quilor.ini");
  if (stockee < g.enService) {
    char texte[16];
    std::snprintf(texte, sizeof texte, "%u", g.enService);
    WritePrivateProfileStringA("Systeme", "Nouveautes", texte, "quilor.ini");
  }
}

HFONT Police(int hauteur, int graisse, int souligne) {
  // Callers pass a negative height, which CreateFont takes as the character height without the
  // internal leading.
  return CreateFontA(hauteur, 0, 0, 0, graisse, FALSE, souligne, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI");
}

// Carries the device context through the void* contexte of MesureTexte.
struct Mesure {
  HDC dc;
};

// The MesureTexte callback of CouperEntree, also used while painting so that both agree on widths.
// It leaves its font selected; the callers put the earlier one back.
int MesurerMot(void* contexte, const char* s, int n, int gras) {
  HDC dc = static_cast<Mesure*>(contexte)->dc;
  SelectObject(dc, gras ? g.semiGras : g.normale);
  WCHAR large[1024];
  int u = Utf8VersUtf16(s, n, large, 1024);
  SIZE taille{};
  GetTextExtentPoint32W(dc, large, u, &taille);
  return taille.cx;
}

// Brings the caption, the page counter and the two buttons in line with g.pageAffichee. Whoever
// changes that index must call this.
void AfficherPage() {
  char legende[160] = "", page[64];
  if (g.n->nombrePages) {
    const PageNouveautes& p = g.n->pages[g.pageAffichee];
    const RevisionNouveautes& r = g.n->revisions[p.revision];
    int n = std::snprintf(legende, sizeof legende, Traduire("Révision %u"), r.numero);
    // Year 0 means no usable date, and the caption then shows the revision alone.
    if (r.annee && n > 0) {
      // French writes the first of the month as "1er" and the other days as plain numbers.
      if (r.jour == 1)
        n += std::snprintf(legende + n, sizeof legende - n, Traduire(" · 1er %s %d"), Traduire(kMois[r.mois - 1]), r.annee);
      else
        n += std::snprintf(legende + n, sizeof legende - n, Traduire(" · %d %s %d"), r.jour, Traduire(kMois[r.mois - 1]),
                           r.annee);
    }
    // snprintf returns the length it wanted, not what it wrote, so n is checked against the buffer
    // before it serves as an offset.
    if (p.suite && n > 0 && static_cast<size_t>(n) < sizeof legende)
      std::snprintf(legende + n, sizeof legende - n, "%s", Traduire(" (suite)"));
    std::snprintf(page, sizeof page, Traduire("Page %d sur %d"), g.pageAffichee + 1, g.n->nombrePages);
  } else {
    std::snprintf(page, sizeof page, "%s", Traduire("Page 1 sur 1"));
  }
  DefinirTexte(g.legende, legende);
  DefinirTexte(g.texteePage, page);
  // Without pages both tests fail (0 > 0, 1 < 0) and both buttons are greyed.
  EnableWindow(g.precedent, g.pageAffichee > 0);
  EnableWindow(g.suivant, g.pageAffichee + 1 < g.n->nombrePages);
  // Only the entries depend on the page, so the blue band and the consent box aren't redrawn.
  RECT zone = {0, 102, kLargeurClient, 328};
  InvalidateRect(g.fenetre, &zone, TRUE);
}

// Runs inside CreateWindowExA, once WinMain has parsed the file. The fonts come first because the
// controls and the measuring use them; then the entries are cut, paged and the first page shown.
void SurCreation(HWND f) {
  g.fenetre = f;
  g.normale = Police(-14, 400, 0);
  g.semiGras = Police(-14, 600, 0);
  g.soulignee = Police(-14, 400, 1);
  g.titre = Police(-19, 600, 0);
  g.legende = CreerFenetrePolice(f, "STATIC", "", 0, 24, 76, 572, 22, 0, g.semiGras);
  g.accord = ReleveSimple("accord");
  g.activer = CreerFenetrePolice(f, "BUTTON", "Activer les rapports", WS_TABSTOP, 430, 355, 154, 32, IdActiver, g.normale);
  if (g.accord == 1) ShowWindow(g.activer, SW_HIDE);
  g.precedent = CreerFenetrePolice(f, "BUTTON", "‹ Précédent", WS_TABSTOP, 24, 452, 112, 32, IdPrecedent, g.normale);
  g.suivant = CreerFenetrePolice(f, "BUTTON", "Suivant ›", WS_TABSTOP, 144, 452, 112, 32, IdSuivant, g.normale);
  g.texteePage = CreerFenetrePolice(f, "STATIC", "", 0, 272, 459, 180, 20, 0, g.normale);
  HWND ok = CreerFenetrePolice(f, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 496, 452, 100, 32, IdOk, g.normale);
  SetFocus(ok);
  // Widths depend on the real fonts, so the wrap waits for a window and its device context.
  Mesure m{GetDC(f)};
  HGDIOBJ avant = SelectObject(m.dc, g.normale);
  for (int i = 0; i < g.n->nombreEntrees; i++) CouperEntree(g.n->entrees[i], MesurerMot, &m);
  // The earlier font goes back before the context is released.
  SelectObject(m.dc, avant);
  ReleaseDC(f, m.dc);
  PaginerNouveautes(*g.n);
  AfficherPage();
}

// A negative n means a NUL-ended text; otherwise only n bytes of it count, as for one line of an
// entry.
void Texte(HDC dc, int x, int y, HFONT police, COLORREF couleur, const char* texte, int n = -1) {
  SelectObject(dc, police);
  SetTextColor(dc, couleur);
  if (n < 0) n = static_cast<int>(std::strlen(texte));
  // n goes by address, and the value it holds afterwards is the length drawn.
  const char* t = TraduireN(texte, &n);
  TexteUtf8(dc, x, y, t, n);
}

void Trait(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Draws a coloured disc with a white sign, a plus, a tick or an exclamation mark by kind, then the
// kind's label beside it.
void EnTeteSorte(HDC dc, int sorte, int y) {
  HBRUSH brosse = CreateSolidBrush(kCouleurs[sorte]);
  HPEN contour = CreatePen(PS_SOLID, 1, kCouleurs[sorte]);
  HGDIOBJ b = SelectObject(dc, brosse), p = SelectObject(dc, contour);
  Ellipse(dc, 24, y + 2, 42, y + 20);
  HPEN blanc = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  SelectObject(dc, blanc);
  if (sorte == 0) {
    Trait(dc, 29, y + 11, 37, y + 11);
    Trait(dc, 33, y + 7, 33, y + 15);
  } else if (sorte == 1) {
    MoveToEx(dc, 29, y + 11, nullptr);
    LineTo(dc, 32, y + 14);
    LineTo(dc, 37, y + 8);
  } else {
    Trait(dc, 33, y + 6, 33, y + 12);
    Trait(dc, 33, y + 15, 33, y + 16);
  }
  // GDI can't delete an object that is still selected, so the earlier brush and pen return first.
  SelectObject(dc, b);
  SelectObject(dc, p);
  DeleteObject(brosse);
  DeleteObject(contour);
  DeleteObject(blanc);
  Texte(dc, 50, y + 2, g.semiGras, kCouleurs[sorte], kEtiquettes[sorte]);
}

void PeindreEntree(HDC dc, const EntreeNouveaute& e, int y) {
  RECT carre = {36, y + 7, 42, y + 13};
  HBRUSH brosse = CreateSolidBrush(kCouleurs[e.sorte]);
  FillRect(dc, &carre, brosse);
  DeleteObject(brosse);
  int longueur = static_cast<int>(std::strlen(e.texte));
  for (int l = 0; l < e.lignes; l++) {
    // A line runs from its own offset to the next line's, the last one to the end of the text. The
    // blanks at the break are then dropped.
    int debut = l ? e.debuts[l - 1] : 0, fin = l + 1 < e.lignes ? e.debuts[l] : longueur;
    while (fin > debut && e.texte[fin - 1] == ' ') fin--;
    int x = 50;
    // A line may begin in the title and end outside it. "Carte — nette" with a title of 5 draws
    // "Carte" in semibold, then " — nette" in the normal font from the measured end.
    if (debut < e.longueurTitre) {
      int finTitre = e.longueurTitre < fin ? e.longueurTitre : fin;
      Texte(dc, x, y + 19 * l, g.semiGras, kEncre, e.texte + debut, finTitre - debut);
      Mesure m{dc};
      x += MesurerMot(&m, e.texte + debut, finTitre - debut, 1);
      debut = finTitre;
    }
    if (fin > debut) Texte(dc, x, y + 19 * l, g.normale, kEncre, e.texte + debut, fin - debut);
  }
}

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  HGDIOBJ avant = SelectObject(dc, g.normale);
  SetBkMode(dc, TRANSPARENT);
  RECT bande = {0, 0, kLargeurClient, 64};
  HBRUSH bleu = CreateSolidBrush(kBleu);
  FillRect(dc, &bande, bleu);
  DeleteObject(bleu);
  Texte(dc, 24, 10, g.titre, RGB(255, 255, 255), g.titreFenetre);
  Texte(dc, 24, 37, g.normale, RGB(205, 226, 255),
        g.modeAuto ? "Ce qui a changé depuis la dernière fois, en quelques petites pages"
                   : "Ce que les mises à jour ont apporté, en quelques petites pages");
  if (g.n->nombrePages) {
    const PageNouveautes& p = g.n->pages[g.pageAffichee];
    // Starting from -1 gives the first entry of a page its heading, even when the page continues a
    // kind. The steps of 26 and 19 * lignes + 4 must match PaginerNouveautes: a full page of 218
    // pixels ends at 324, above the box at 332.
    int y = 106, precedente = -1;
    for (int i = 0; i < p.nombre; i++) {
      const EntreeNouveaute& e = g.n->entrees[p.entrees[i]];
      if (e.sorte != precedente) {
        EnTeteSorte(dc, e.sorte, y);
        y += 26;
      }
      PeindreEntree(dc, e, y);
      y += 19 * e.lignes + 4;
      precedente = e.sorte;
    }
  } else {
    Texte(dc, 24, 106, g.normale, kEncre,
          g.fichier ? "Pas de nouveautés à montrer pour cette révision."
                    : "Le fichier des nouveautés (C:\\nouveautes.txt) n'est pas sur ce disque.");
  }
  RECT boite = {24, 332, 596, 410};
  HBRUSH fond = CreateSolidBrush(RGB(255, 244, 206)), orange = CreateSolidBrush(RGB(243, 146, 0));
  FillRect(dc, &boite, fond);
  FrameRect(dc, &boite, orange);
  RECT barre = {24, 332, 29, 410};
  FillRect(dc, &barre, orange);
  DeleteObject(fond);
  DeleteObject(orange);
  SelectObject(dc, g.normale);
  SetTextColor(dc, kEncre);
  // The text stops at 420 while the button stands at 430, and widens to 584 once the button is
  // hidden.
  RECT zone = {40, 340, g.accord == 1 ? 584 : 420, 406};
  DessinerTexteRect(dc, "Laissez les rapports techniques anonymes activés : sans eux, Elvon ne peut pas savoir ce qui ne "
                        "marche pas chez vous ni le corriger.",
                    -1, &zone, DT_WORDBREAK | DT_NOPREFIX);
  if (g.accord == 1) Texte(dc, 40, 384, g.semiGras, RGB(16, 124, 16), "Sur cet ordinateur, ils sont activés. Merci !");
  const char* avantLien = "Plus d'informations : ";
  Texte(dc, 24, 420, g.normale, kEncre, avantLien);
  Mesure m{dc};
  // Measures the translation, since that is what Texte has drawn; the link then starts right after
  // it.
  int w = MesurerMot(&m, Traduire(avantLien), static_cast<int>(std::strlen(Traduire(avantLien))), 0);
  char lien[160];
  std::snprintf(lien, sizeof lien, "%s%s", kHoteSite, " › QUILOR OS › Mises à jour");
  Texte(dc, 24 + w, 420, g.soulignee, RGB(0, 90, 170), lien);
  // Selected again so that the link's width is taken in the font it was drawn with.
  SelectObject(dc, g.soulignee);
  g.lien = {24 + w, 418, 24 + w + LargeurTexte(dc, lien, -1), 440};
  SelectObject(dc, avant);
  EndPaint(f, &ps);
}

void OuvrirPageMisesAJour(HWND f) {
  char adresse[200];
  std::snprintf(adresse, sizeof adresse, "https://%s%s", kHoteSite, "/quilor-radio-linux/quilor-os/mises-a-jour.html");
  // ShellExecute reports success with a value above 32. On failure the message shows the address
  // so the user can copy it down.
  if (reinterpret_cast<INT_PTR>(ShellExecuteA(f, "open", adresse, nullptr, nullptr, SW_SHOWNORMAL)) <= 32) {
    char texte[400];
    std::snprintf(texte, sizeof texte, "%s%s", Traduire("Aucun navigateur n'est installé pour ouvrir la page.\n\nSon adresse : "),
                  adresse);
    MessageBoxA(f, texte, Traduire("Nouveautés"), MB_OK | MB_ICONINFORMATION);
  }
}

LRESULT CALLBACK FenetreNouveautes(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
        case IdOk:
          // OK and the close box both record the revision, even if some pages weren't opened;
          // --auto then won't show them again.
          MemoriserRevision();
          DestroyWindow(f);
          break;
        case IdPrecedent:
          if (g.pageAffichee > 0) {
            g.pageAffichee--;
            AfficherPage();
          }
          break;
        case IdSuivant:
          if (g.pageAffichee + 1 < g.n->nombrePages) {
            g.pageAffichee++;
            AfficherPage();
          }
          break;
        case IdActiver:
          ReleveSimple("accord oui");
          // Asks again instead of assuming the request worked: the button goes away only if the
          // answer is now 1.
          g.accord = ReleveSimple("accord");
          if (g.accord == 1) {
            ShowWindow(g.activer, SW_HIDE);
            // The whole window, because the consent text widens and a line is added under it.
            InvalidateRect(f, nullptr, TRUE);
          }
          break;
      }
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(w) == f && LOWORD(l) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(f, &p);
        if (PtInRect(&g.lien, p)) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          // Returning 1 keeps DefWindowProc from putting the class cursor back.
          return 1;
        }
      }
      break;
    case WM_LBUTTONUP: {
      // The casts to short keep the sign of the coordinates.
      POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (PtInRect(&g.lien, p)) OuvrirPageMisesAJour(f);
      return 0;
    }
    case WM_CLOSE:
      MemoriserRevision();
      DestroyWindow(f);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  // One window at a time: a second start brings the first to the front and ends.
  HWND existante = FindWindowA("Nouveautes", nullptr);
  if (existante) {
    SetForegroundWindow(existante);
    return 0;
  }
  g.modeAuto = std::strstr(ligne, "--auto") != nullptr;
  InfoMaj info;
  QuilorMajInfo(&info);
  // Without a size in the answer the revision counts as unknown: manual mode then lists
  // everything, --auto nothing.
  g.enService = info.taille ? info.revisionEnService : 0;
  g.vue = GetPrivateProfileIntA("Systeme", "Nouveautes", 0, "quilor.ini");
  g.fichier = LireFichierNouveautes("C:\\nouveautes.txt");
  // The second try is relative to the current directory.
  if (!g.fichier) g.fichier = LireFichierNouveautes("nouveautes.txt");
  if (g.fichier) LireNouveautes(g.fichier, ChoixRevisions{g.enService, g.vue, g.modeAuto, LangueActive()}, *g.n);
  // Nothing new to tell: the automatic start records the revision and ends without a window. A
  // manual start goes on and shows a message instead.
  if (g.modeAuto && g.n->nombreEntrees == 0) {
    MemoriserRevision();
    return 0;
  }
  if (g.enService)
    std::snprintf(g.titreFenetre, sizeof g.titreFenetre, Traduire("Nouveautés de QUILOR OS — révision %u"), g.enService);
  else
    std::snprintf(g.titreFenetre, sizeof g.titreFenetre, "%s", Traduire("Nouveautés de QUILOR OS"));
  if (!EnregistrerClasseProgramme(instance, "Nouveautes", FenetreNouveautes)) return 1;
  DWORD style = WS_CAPTION | WS_SYSMENU;
  RECT r = {0, 0, kLargeurClient, kHauteurClient};
  AdjustWindowRect(&r, style, FALSE);
  int largeur = r.right - r.left, hauteur = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - largeur) / 2;
  int ecart = GetSystemMetrics(SM_CYSCREEN) - 48 - hauteur;
  // Centres the window above a 48-pixel strip at the bottom. On a screen 480 high ecart is
  // negative, and y = 0 keeps the caption visible.
  int y = ecart <= 1 ? 0 : ecart / 2;
  HWND f = CreateWindowExA(0, "Nouveautes", g.titreFenetre, style, x, y, largeur, hauteur, nullptr, nullptr, instance,
                           nullptr);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
