// arbocle: the registry read-only, a tree of keys loaded one level ahead and the values of the
// selected key.
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "arbocle_logique.h"
#include "commun.h"
#include "listes.h"

namespace {

const char Classe[] = "EditeurRegistre", Titre[] = "Éditeur du Registre";
enum { IdArbre = 10, IdValeurs = 11, IdActualiser = 12, IdFermer = 13, NoeudsMax = 4096 };

// One key of the tree. Its index in appli.noeuds is the lParam of the tree item, so an entry must
// keep its place until the whole tree is reset. chemin is a malloc copy relative to racine, freed
// by ReinitialiserArbre.
struct NoeudCle {
  HKEY racine;
  char *chemin;
  HTREEITEM item;
  // Set at the first attempt to read the subkeys, whether or not the key could be opened.
  int chargee;
};

struct Racine {
  HKEY cle;
  const char *nom;
};
// The order matters: these become nodes 0 to 3, and ReinitialiserArbre expands and selects node 2,
// HKEY_LOCAL_MACHINE.
const Racine Racines[4] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                           {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                           {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                           {HKEY_USERS, "HKEY_USERS"}};

struct Arbocle {
  HWND fenetre, chemin, arbre, valeurs, statut;
  NoeudCle noeuds[NoeudsMax];
  int nombre;
};
Arbocle appli;

// Adds a key at the end of the table and of its parent's children. Returns its index, or -1 when
// the table is full or memory runs out, before anything has been changed.
int AjouterNoeud(HTREEITEM parent, HKEY racine, const char *chemin, const char *texte) {
  if (appli.nombre >= NoeudsMax) return -1;
  char *copie = (char *)malloc(strlen(chemin) + 1);
  if (!copie) return -1;
  strcpy(copie, chemin);
  int i = appli.nombre++;
  TVINSERTSTRUCTA t = {};
  t.hParent = parent;
  t.hInsertAfter = TVI_LAST;
  t.item.mask = TVIF_TEXT | TVIF_PARAM;
  t.item.pszText = (LPSTR)texte;
  t.item.lParam = i;
  appli.noeuds[i] = {racine, copie, nullptr, 0};
  appli.noeuds[i].item = (HTREEITEM)SendMessageA(appli.arbre, TVM_INSERTITEMA, 0, (LPARAM)&t);
  return i;
}

// Reads the subkeys of a node once. With enAvance it also reads those of each child, so that a
// child which has subkeys can show its expand button before it is opened.
void ChargerSousCles(int noeud, int enAvance) {
  if (noeud < 0 || noeud >= appli.nombre) return;
  if (appli.noeuds[noeud].chargee) {
    if (!enAvance) return;
    // The children of a loaded node are found by asking the tree for each unloaded node's parent.
    // The recursive call raises appli.nombre during the loop, but the nodes it adds are
    // grandchildren and fail the parent test.
    for (int i = 0; i < appli.nombre; i++)
      if (!appli.noeuds[i].chargee &&
          (HTREEITEM)SendMessageA(appli.arbre, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)appli.noeuds[i].item) == appli.noeuds[noeud].item)
        ChargerSousCles(i, 0);
    return;
  }
  // Marked before the key is opened, so a key that refuses access is not tried again until the
  // tree is reset.
  appli.noeuds[noeud].chargee = 1;
  HKEY cle;
  if (RegOpenKeyExA(appli.noeuds[noeud].racine, appli.noeuds[noeud].chemin, 0, KEY_READ, &cle) != ERROR_SUCCESS) return;
  int premier = appli.nombre;
  for (DWORD k = 0; k < 2000; k++) {
    char nom[256];
    // RegEnumKeyExA replaces the size with the length of the name, so it has to be set again on
    // each turn.
    DWORD taille = sizeof nom;
    if (RegEnumKeyExA(cle, k, nom, &taille, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char chemin[700];
    // A path that does not fit skips this key alone, while a full table on the next line ends the
    // loop.
    if (!CheminSousCle(appli.noeuds[noeud].chemin, nom, chemin, sizeof chemin)) continue;
    if (AjouterNoeud(appli.noeuds[noeud].item, appli.noeuds[noeud].racine, chemin, nom) < 0) break;
  }
  RegCloseKey(cle);
  // The new children occupy premier to dernier - 1. The end is fixed before the recursion, which
  // appends their own subkeys behind them; without it the loop would go on down the whole branch.
  int dernier = appli.nombre;
  if (enAvance)
    for (int i = premier; i < dernier; i++) ChargerSousCles(i, 0);
}

// Fills the list with the values of one key. The old rows go first, so an invalid node or an
// unreadable key leaves the list empty.
void AfficherValeurs(int noeud) {
  SendMessageA(appli.valeurs, LVM_DELETEALLITEMS, 0, 0);
  if (noeud < 0 || noeud >= appli.nombre) return;
  const NoeudCle *n = &appli.noeuds[noeud];
  const char *racine = "?";
  for (const Racine &r : Racines)
    if (r.cle == n->racine) racine = r.nom;
  char ligne[800];
  LigneChemin(racine, n->chemin, ligne, sizeof ligne);
  DefinirTexte(appli.chemin, ligne);
  HKEY cle;
  if (RegOpenKeyExA(n->racine, n->chemin, 0, KEY_READ, &cle) != ERROR_SUCCESS) {
    DefinirTexte(appli.statut, "Cette clé ne peut pas être lue.");
    return;
  }
  // The call is told DonneesMax bytes, so the last two are not written and stay zero from the
  // static initialisation.
  static unsigned char donnees[DonneesMax + 2];
  int lignes = 0;
  for (DWORD i = 0; i < 1000; i++) {
    char nom[256];
    DWORD tailleNom = sizeof nom, type = 0, taille = DonneesMax;
    LONG r = RegEnumValueA(cle, i, nom, &tailleNom, nullptr, &type, donnees, &taille);
    char texte[TexteValeurMax];
    const char *nomType;
    // The value is larger than the buffer: a null pointer and a length one above the maximum make
    // a row that shows its type without its data.
    if (r == ERROR_MORE_DATA) {
      nomType = FormaterValeur(type, nullptr, DonneesMax + 1, texte);
    } else if (r == ERROR_SUCCESS) {
      nomType = FormaterValeur(type, donnees, taille, texte);
    } else {
      break;
    }
    // The default value of a key has an empty name.
    int l = InsererLigne(appli.valeurs, lignes, nom[0] ? nom : "(par défaut)", lignes);
    DefinirCellule(appli.valeurs, l, 1, nomType);
    DefinirCellule(appli.valeurs, l, 2, texte);
    lignes++;
  }
  RegCloseKey(cle);
  char statut[200];
  snprintf(statut, sizeof statut, Traduire("%d valeur%s dans cette clé. Lecture seule : rien n'est modifié."), lignes,
           lignes > 1 ? "s" : "");
  DefinirTexte(appli.statut, statut);
}

// Rebuilds the tree from the four roots, at creation and on refresh. All node indices and item
// handles held before are invalid afterwards.
void ReinitialiserArbre() {
  for (int i = 0; i < appli.nombre; i++) free(appli.noeuds[i].chemin);
  // Cleared before the items are deleted: a selection notification sent during the deletion then
  // finds no valid index, instead of a freed path.
  appli.nombre = 0;
  SendMessageA(appli.arbre, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  SendMessageA(appli.valeurs, LVM_DELETEALLITEMS, 0, 0);
  for (const Racine &r : Racines) AjouterNoeud(TVI_ROOT, r.cle, "", r.nom);
  // The roots' children and grandchildren are read at once, two levels below each root.
  for (int i = 0; i < 4; i++) ChargerSousCles(i, 1);
  SendMessageA(appli.arbre, TVM_EXPAND, TVE_EXPAND, (LPARAM)appli.noeuds[2].item);
  // The selection change comes back through WM_NOTIFY, which fills the value list.
  SendMessageA(appli.arbre, TVM_SELECTITEM, TVGN_CARET, (LPARAM)appli.noeuds[2].item);
}

// Lays the controls out from the client size, then fills them. ReinitialiserArbre has to come last
// because it sends messages to the tree and the list.
void SurCreation() {
  RECT r;
  GetClientRect(appli.fenetre, &r);
  int W = r.right, H = r.bottom;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  appli.chemin = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 10, 10,
                             W - 20, 24, appli.fenetre, nullptr, instance, nullptr);
  appli.arbre = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            10, 42, 290, H - 96, appli.fenetre, (HMENU)IdArbre, instance, nullptr);
  appli.valeurs = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 308,
                              42, W - 318, H - 96, appli.fenetre, (HMENU)IdValeurs, instance, nullptr);
  SendMessageA(appli.valeurs, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  AjouterColonne(appli.valeurs, 0, "Nom", 190, 0);
  AjouterColonne(appli.valeurs, 1, "Type", 110, 0);
  AjouterColonne(appli.valeurs, 2, "Données", 300, 0);
  appli.statut = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 12, H - 38, W - 250, 20, appli.fenetre, nullptr,
                             instance, nullptr);
  CreateWindowExA(0, "BUTTON", Traduire("Actualiser"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, W - 222, H - 44, 106, 30,
                  appli.fenetre, (HMENU)IdActualiser, instance, nullptr);
  CreateWindowExA(0, "BUTTON", Traduire("Fermer"), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, W - 108, H - 44,
                  96, 30, appli.fenetre, (HMENU)IdFermer, instance, nullptr);
  ReinitialiserArbre();
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // Stored before SurCreation, which uses it as the parent of the controls.
      appli.fenetre = fenetre;
      SurCreation();
      return 0;
    case WM_NOTIFY: {
      NMHDR *n = (NMHDR *)l;
      if (n->idFrom != IdArbre) return 0;
      NMTREEVIEWA *t = (NMTREEVIEWA *)l;
      // The ANSI and Unicode codes are both accepted; the lParam read below lies at the same place
      // in both structures.
      if (n->code == TVN_SELCHANGEDA || n->code == TVN_SELCHANGEDW) {
        ChargerSousCles((int)t->itemNew.lParam, 1);
        AfficherValeurs((int)t->itemNew.lParam);
      } else if (n->code == TVN_ITEMEXPANDINGA || n->code == TVN_ITEMEXPANDINGW || n->code == TVN_ITEMEXPANDEDA ||
                 n->code == TVN_ITEMEXPANDEDW) {
        // Opening a node makes its children visible, so their own subkeys are needed now. Repeated
        // notifications cost no second reading of a loaded key.
        ChargerSousCles((int)t->itemNew.lParam, 1);
      }
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdActualiser: ReinitialiserArbre(); break;
        // Standard dialog key handling sends IDCANCEL for Escape.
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

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // The tree and list classes must be registered before the window exists, since WM_CREATE already
  // creates both controls.
  INITCOMMONCONTROLSEX cc = {sizeof cc, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&cc);
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc)) return 1;
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 170, 50, 940, 580,
                                 nullptr, nullptr, instance, nullptr);
  if (!fenetre) return 1;
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  return BoucleDialogue(fenetre);
}
