// peripheriques: the device tree by category, with the state of each device's driver.
#include <windows.h>

#include <commctrl.h>
#include <string.h>

#include "commun.h"
#include "listes.h"
#include "peripheriques_logique.h"

namespace {

const char Classe[] = "Peripheriques", Titre[] = "Gestionnaire de périphériques";
const char Choisir[] = "Choisissez un appareil pour voir ce que le système en fait.";
enum { IdArbre = 10, IdActualiser = 11, IdManque = 12, IdFermer = 13 };

// State shared by the window procedure and its helpers. Tree items hold indices into liste, so the
// tree and liste must be refilled together.
struct Peripheriques {
  HWND fenetre, arbre, statut1, statut2, resume;
  HIMAGELIST images;
  ListeAppareils liste;
  int modeSans;
};
Peripheriques appli;

// FillRect leaves out the right and bottom edges, so r and b are one past the last pixel painted.
void Rect(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT x = {l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &x, br);
  DeleteObject(br);
}

void Disque(HDC dc, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  // NULL_PEN leaves the disc without an outline. The former brush and pen are selected back before
  // the new brush is deleted, as a brush must not be deleted while a DC holds it.
  HGDIOBJ a = SelectObject(dc, br), s = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 3, 3, 14, 14);
  SelectObject(dc, a);
  SelectObject(dc, s);
  DeleteObject(br);
}

// Draws five 16 x 16 images whose order is a contract with Charger: 0 is for categories, and 1 to
// 4 are for device states 0 to 3.
HIMAGELIST Images() {
  HIMAGELIST liste = ImageList_Create(16, 16, ILC_COLOR24, 5, 0);
  HDC ecran = GetDC(nullptr), dc = CreateCompatibleDC(ecran);
  for (int i = 0; i < 5; i++) {
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with it would have no colours.
    HBITMAP b = CreateCompatibleBitmap(ecran, 16, 16);
    HGDIOBJ avant = SelectObject(dc, b);
    // The image list has no mask, so the white background is part of the image.
    Rect(dc, 0, 0, 16, 16, RGB(255, 255, 255));
    switch (i) {
      case 0:
        Rect(dc, 1, 2, 15, 11, RGB(70, 80, 94));
        Rect(dc, 6, 11, 10, 13, RGB(70, 80, 94));
        Rect(dc, 4, 13, 12, 14, RGB(70, 80, 94));
        // Painted last, inside the first rectangle, leaving a one-pixel dark frame around the
        // blue.
        Rect(dc, 2, 3, 14, 10, RGB(58, 139, 240));
        break;
      case 1: Disque(dc, RGB(34, 160, 72)); break;
      case 2: Disque(dc, RGB(0, 103, 192)); break;
      case 3: {
        HBRUSH br = CreateSolidBrush(RGB(245, 184, 0));
        HGDIOBJ a = SelectObject(dc, br), s = SelectObject(dc, GetStockObject(NULL_PEN));
        POINT t[3] = {{8, 1}, {15, 14}, {1, 14}};
        Polygon(dc, t, 3);
        SelectObject(dc, a);
        SelectObject(dc, s);
        DeleteObject(br);
        // The bar and the dot of an exclamation mark over the yellow triangle.
        Rect(dc, 7, 5, 9, 10, RGB(40, 40, 40));
        Rect(dc, 7, 11, 9, 13, RGB(40, 40, 40));
        break;
      }
      case 4: Disque(dc, RGB(150, 156, 164)); break;
    }
    // The bitmap must leave the DC before ImageList_Add reads it. The list copies the pixels, so
    // the bitmap can then be deleted.
    SelectObject(dc, avant);
    ImageList_Add(liste, b, nullptr);
    DeleteObject(b);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, ecran);
  return liste;
}

// Appends an item as the last child of parent and returns its handle. The same image serves for
// the selected state; otherwise a selected device would show image 0, the category icon.
HTREEITEM Ajouter(HTREEITEM parent, const char *texte, int image, LPARAM parametre) {
  TVINSERTSTRUCTA i = {};
  i.hParent = parent;
  i.hInsertAfter = TVI_LAST;
  i.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  i.item.pszText = (LPSTR)texte;
  i.item.iImage = i.item.iSelectedImage = image;
  i.item.lParam = parametre;
  return (HTREEITEM)SendMessageA(appli.arbre, TVM_INSERTITEMA, 0, (LPARAM)&i);
}

// Rebuilds the tree from a new device list, both at creation and on "Actualiser".
void Charger() {
  // The old items go before liste is refilled, so none is left with an index into the former list.
  SendMessageA(appli.arbre, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  ChargerAppareils(FonctionBureau<QlrMaterielFn>("QlrMateriel"), appli.modeSans, &appli.liste);
  HTREEITEM racines[AppareilsMax];
  for (int c = 0; c < appli.liste.nombreCategories; c++) {
    const CategorieAppareils *cat = &appli.liste.categories[c];
    // -1 is outside the device indices, so selecting a category makes Selection show the prompt.
    racines[c] = Ajouter(TVI_ROOT, cat->texte, 0, -1);
    // The device's index becomes the item's parameter, and its state plus one picks the image:
    // state 2, no driver, takes image 3, the triangle.
    for (int i = cat->premier; i < cat->premier + cat->nombre; i++)
      Ajouter(racines[c], appli.liste.appareils[i].texte, (int)appli.liste.appareils[i].etat + 1, i);
  }
  // Runs once the devices are inserted, because an item without children cannot expand.
  for (int c = 0; c < appli.liste.nombreCategories; c++)
    if (appli.liste.categories[c].developpee) SendMessageA(appli.arbre, TVM_EXPAND, TVE_EXPAND, (LPARAM)racines[c]);
  char resume[300];
  ResumeAppareils(&appli.liste, resume, sizeof resume);
  DefinirTexte(appli.resume, resume);
  // The former selection went with the old items, so both status lines return to their initial
  // text.
  DefinirTexte(appli.statut1, Choisir);
  DefinirTexte(appli.statut2, "");
}

void Selection(LPARAM parametre) {
  if (parametre >= 0 && parametre < appli.liste.nombre) {
    const Appareil *a = &appli.liste.appareils[parametre];
    // nom takes at most 95 bytes and the separator 5, which leaves 299 for the translated state
    // text before the NUL.
    char texte[400];
    wsprintfA(texte, "%s  -  %s", a->nom, Traduire(TexteEtat(a->etat)));
    DefinirTexte(appli.statut1, texte);
    DefinirTexte(appli.statut2, a->detail);
  } else {
    DefinirTexte(appli.statut1, Choisir);
    DefinirTexte(appli.statut2, "");
  }
}

// Lays out the controls from the client area's bottom edge: the tree ends at H - 136, and the
// first status line starts 8 pixels lower, at H - 128.
void SurCreation() {
  RECT r;
  GetClientRect(appli.fenetre, &r);
  int W = r.right, H = r.bottom;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  appli.arbre = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            16, 14, W - 32, H - 150, appli.fenetre, (HMENU)IdArbre, instance, nullptr);
  appli.images = Images();
  SendMessageA(appli.arbre, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)appli.images);
  auto statique = [&](int x, int y, int w, int h, DWORD style) {
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, appli.fenetre, nullptr, instance,
                           nullptr);
  };
  appli.statut1 = statique(18, H - 128, W - 36, 20, 0);
  appli.statut2 = statique(18, H - 106, W - 36, 20, 0);
  statique(16, H - 80, W - 32, 2, SS_ETCHEDHORZ);
  appli.resume = statique(18, H - 72, W - 36, 20, 0);
  // Positions count from the right edge with gaps of 8: the first button ends at W - 346, the
  // second runs from W - 338 to W - 124, and the third from W - 116 to W - 16. A wider button
  // means moving those on its left.
  struct Bouton {
    const char *texte;
    int id, x, largeur;
    DWORD style;
  } boutons[] = {{"Actualiser", IdActualiser, W - 456, 110, 0},
                 {"Ce qui manque aux logiciels", IdManque, W - 338, 214, 0},
                 {"Fermer", IdFermer, W - 116, 100, BS_DEFPUSHBUTTON}};
  for (const Bouton &b : boutons)
    CreateWindowExA(0, "BUTTON", Traduire(b.texte), WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, b.x, H - 44, b.largeur,
                    30, appli.fenetre, (HMENU)(INT_PTR)b.id, instance, nullptr);
  // Comes after the controls are created, because it fills the tree and writes the three text
  // lines.
  Charger();
  SetFocus(appli.arbre);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // WM_CREATE arrives before CreateWindowExA returns, so the handle is stored here for
      // SurCreation to use.
      appli.fenetre = fenetre;
      SurCreation();
      return 0;
    case WM_NOTIFY: {
      NMHDR *n = (NMHDR *)l;
      // Either the ANSI or the Unicode code may arrive. lParam has the same offset in both
      // structures, so one cast serves both.
      if (n->idFrom == IdArbre && (n->code == TVN_SELCHANGEDA || n->code == TVN_SELCHANGEDW))
        Selection(((NMTREEVIEWA *)l)->itemNew.lParam);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdActualiser: Charger(); break;
        case IdManque: ShellExecuteA(fenetre, "open", "parametres.exe", "manque", nullptr, SW_SHOWNORMAL); break;
        // IDCANCEL is what standard dialog key handling sends for Escape.
        case IDCANCEL:
        case IdFermer: DestroyWindow(fenetre); break;
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  INITCOMMONCONTROLSEX cc = {sizeof cc, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&cc);
  // Must precede the window's creation, during which the devices are loaded and the mode is read.
  appli.modeSans = ModeSans(ligne);
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc)) return 1;
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 250, 50, 740, 590,
                                 nullptr, nullptr, instance, nullptr);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return BoucleDialogue(fenetre);
}
