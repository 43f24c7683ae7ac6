// fichiers: the file explorer's window, its listing, keys, mouse and menus, and the operations
// on the selected entry.
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"
#include "fichiers_fenetre.h"
#include "fichiers_systeme.h"
#include "listes.h"

namespace {

const char Classe[] = "Fichiers";
const char Protege[] =
    "Ce dossier sert au système et aux logiciels installés : il ne se déplace pas, ne se renomme pas et ne se supprime "
    "pas d'ici.";
// Buttons, the filter list and the context menu all end in Commande through WM_COMMAND, so the
// control numbers and the menu numbers from 200 must not overlap.
enum {
  CmdOuvrir = 31, CmdSupprimer = 32, CmdActualiser = 33, IdStatut = 34, CmdRenommer = 35, CmdCopierVers = 36,
  CmdRaccourci = 37, IdFiltre = 38, CmdParent = 39,
  MenuOuvrir = 200, MenuCouper, MenuCopier, MenuColler, MenuRaccourci, MenuRenommer, MenuSupprimer, MenuProprietes,
  MenuActualiser, MenuNouveauDossier
};
// Platform functions looked up by name when needed; the lookup can give null. The first two return
// 0 on success, the shortcut one returns non-zero on success.
typedef int(QLR_CC *QlrCorbeilleJetteFn)(const char *);
typedef int(QLR_CC *QlrEffaceFn)(const char *);
typedef int(QLR_CC *QlrRaccourciFn)(const char *, int);

// The state of the one explorer window, shared by the functions below. selection and haut are
// indexes into liste and have to be put right whenever the list is read again.
struct Explorateur {
  HWND fenetre, statut, filtreListe, parent;
  ListeFichiers liste;
  // selection is -1 when nothing is selected, haut is the first row shown, filtre is the index
  // chosen in filtreListe, and the two sizes are those of the client area from WM_SIZE.
  int selection, haut, filtre, largeur, hauteur;
  // depart is the current directory at startup. montre is the folder shown in the title and the
  // last column, empty while origins are shown there instead. coupe is the full path of the entry
  // cut from here, drawn in grey, or empty.
  char depart[260], montre[260], coupe[260];
  // 1 when the command line gave a folder that could be opened; montre then stays filled even in
  // depart.
  int dossierDonne;
  // Tick count of the last click on a row, 0 when the next click cannot complete a double click.
  DWORD dernierClic;
  UINT formatEffet;
};
Explorateur appli;

// Loads a string resource and translates it. Four static buffers are used in turn, so a format
// from Chaine is still whole when Boite loads its caption; a pointer kept over four more calls is
// overwritten. A missing string gives an empty text.
const char *Chaine(UINT n) {
  static char tampons[4][200];
  static int suivant;
  char *t = tampons[suivant++ % 4];
  if (!LoadStringA(GetModuleHandleA(nullptr), n, t, 200)) t[0] = 0;
  return Traduire(t);
}

// A message box captioned string 1 (or legende); the format and the result translated.
int Boite(const char *texte, UINT style, const char *legende = nullptr) {
  return MessageBoxA(appli.fenetre, Traduire(texte), legende ? Traduire(legende) : Chaine(1), style);
}
// The format receives nom, then suffixe. A format with a single %s simply leaves the second
// argument unused.
int BoiteAvec(const char *format, const char *nom, UINT style, const char *suffixe = "") {
  char texte[1200];
  snprintf(texte, sizeof texte, Traduire(format), nom, suffixe);
  return Boite(texte, style);
}

int Visibles() { return LignesVisibles(appli.hauteur); }

// Resolves nom against the current directory, so the result stays meaningful after the user
// changes folder. chemin must hold 260 bytes.
void CheminComplet(const char *nom, char *chemin) {
  if (!GetFullPathNameA(nom, 260, chemin, nullptr)) snprintf(chemin, 260, "%s", nom);
}

// Reads the current folder again under the filter, selects nom if it is listed, and refreshes the
// status line and the window. A null nom leaves nothing selected. The selected row is not scrolled
// into view here; SelectionnerLigne does that.
void ChargerDossier(const char *nom) {
  appli.selection = -1;
  ListerDossier(appli.filtre, &appli.liste);
  if (nom) appli.selection = ChercherEntree(&appli.liste, nom, ComparerSansCasse);
  // The new list may be shorter than the old one, so the former scroll position is brought back
  // into range.
  appli.haut = BornerHaut(appli.haut, appli.liste.nombre, Visibles());
  char format[200], texte[300], n[24];
  // The total can pass 32 bits, so it is printed as a text from Decimal64 and the format is
  // adapted to take one.
  FormatNombres64(Chaine(2), format, sizeof format);
  snprintf(texte, sizeof texte, format, appli.liste.nombre, Decimal64(SommeTailles(&appli.liste), n));
  DefinirTexte(appli.statut, texte);
  InvalidateRect(appli.fenetre, nullptr, TRUE);
}

void MettreTitre(const char *dossier) {
  char titre[400];
  if (dossier[0])
    snprintf(titre, sizeof titre, "%s - %s", Chaine(1), dossier);
  else
    snprintf(titre, sizeof titre, "%s", Chaine(1));
  DefinirTexte(appli.fenetre, titre);
}

// To be called after each change of current directory: it derives the title, the last column and
// the parent button from the new folder, then lists it from the top without selection.
void ActualiserDossier() {
  char courant[260];
  GetCurrentDirectoryA(sizeof courant, courant);
  // Back in the startup folder montre is emptied and the last column shows origins again, unless
  // that folder came from the command line.
  if (appli.dossierDonne || lstrcmpiA(courant, appli.depart) != 0)
    snprintf(appli.montre, sizeof appli.montre, "%s", courant);
  else
    appli.montre[0] = 0;
  MettreTitre(appli.montre);
  EnableWindow(appli.parent, strlen(courant) > 3);
  appli.haut = 0;
  ChargerDossier(nullptr);
}

// Accepts an index out of range and clamps it, which lets the keys add and subtract freely: with
// 10 entries, 12 selects 9 and -2 selects 0. An empty list gives -1. The list then scrolls just as
// HautPourSelection decides.
void SelectionnerLigne(int ligne) {
  if (appli.liste.nombre == 0) {
    appli.selection = -1;
    return;
  }
  if (ligne < 0) ligne = 0;
  if (ligne > appli.liste.nombre - 1) ligne = appli.liste.nombre - 1;
  appli.selection = ligne;
  appli.haut = HautPourSelection(ligne, appli.haut, Visibles());
  InvalidateRect(appli.fenetre, nullptr, TRUE);
}

void DossierParent() {
  char courant[260];
  GetCurrentDirectoryA(sizeof courant, courant);
  if (strlen(courant) <= 3) return;
  // The name of the folder being left is kept so that it can be selected in its parent: from
  // C:\Temp\notes, venu is "notes".
  const char *barre = strrchr(courant, '\\');
  char venu[260];
  snprintf(venu, sizeof venu, "%s", barre ? barre + 1 : courant);
  SetCurrentDirectoryA("..");
  ActualiserDossier();
  int i = ChercherEntree(&appli.liste, venu, ComparerSansCasse);
  // Under a filter that hides folders the name is not found, and the selection stays empty.
  if (i >= 0) SelectionnerLigne(i);
}

// Copies the selected name for an operation, or shows string 5 and returns 0 so that the caller
// just leaves. The callers give a buffer of 64 bytes.
int NomSelectionne(char *nom) {
  if (appli.selection < 0 || appli.selection >= appli.liste.nombre) {
    Boite(Chaine(5), MB_ICONINFORMATION);
    return 0;
  }
  strcpy(nom, appli.liste.entrees[appli.selection].nom);
  return 1;
}

// Needs a valid selection, since it indexes the list without a test: callers check it first,
// through NomSelectionne or by themselves. The length of the current path is passed along with the
// name, so the answer can depend on where the entry lies.
int ProtegeSelection() {
  char courant[260];
  GetCurrentDirectoryA(sizeof courant, courant);
  const EntreeFichier *e = &appli.liste.entrees[appli.selection];
  return NomProtege(e->nom, e->genre == GenreDossier, strlen(courant));
}

// ---- Dialogs ----
struct Visionnage {
  // Borrowed pointers: the caller keeps the text alive until the modal dialog has closed.
  const char *titre, *texte;
  size_t longueur;
};

INT_PTR CALLBACK VisionneuseTexte(HWND boite, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    const Visionnage *v = (const Visionnage *)l;
    DefinirTexte(boite, v->titre);
    HWND edition = GetDlgItem(boite, 20);
    SendMessageA(edition, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), 0);
    SetWindowTextA(edition, v->texte);
    char format[100], texte[200], a[24], b[24];
    FormatNombres64(Chaine(7), format, sizeof format);
    // The count is a 64-bit text too: the format's %d becomes the line count's text.
    for (char *p = format; *p; p++)
      if (p[0] == '%' && p[1] == 'd') p[1] = 's';
    // Two number buffers, because both texts must exist at the same time for this one call.
    snprintf(texte, sizeof texte, format, Decimal64(v->longueur, a), Decimal64(CompterLignes(v->texte, v->longueur), b));
    DefinirTexte(GetDlgItem(boite, 21), texte);
    return TRUE;
  }
  // 1 and 2 are IDOK and IDCANCEL, which Enter and Escape also send; both just close the viewer.
  if (message == WM_COMMAND && (LOWORD(w) == 1 || LOWORD(w) == 2)) {
    EndDialog(boite, 0);
    return TRUE;
  }
  return FALSE;
}

struct DemandeNom {
  const char *invite;
  // In and out: the name first proposed, then the accepted one. It must hold 64 bytes, the size
  // DemanderNom copies from.
  char *nom;
};

INT_PTR CALLBACK DemanderNom(HWND boite, UINT message, WPARAM w, LPARAM l) {
  // The parameter comes with WM_INITDIALOG alone, so it is kept for the OK button. One static is
  // enough as the dialog is modal and does not open itself again.
  static DemandeNom *d;
  if (message == WM_INITDIALOG) {
    d = (DemandeNom *)l;
    DefinirTexte(boite, "Explorateur de fichiers");
    DefinirTexte(GetDlgItem(boite, 21), d->invite);
    HWND edition = GetDlgItem(boite, 22);
    SetWindowTextA(edition, d->nom);
    // The whole name is selected, so typing replaces it.
    SendMessageA(edition, EM_SETSEL, 0, -1);
    DefinirTexte(GetDlgItem(boite, 1), "OK");
    DefinirTexte(GetDlgItem(boite, 2), "Annuler");
    SetFocus(edition);
    // FALSE tells the dialog manager that the focus was set by hand; TRUE would move it to the
    // default control.
    return FALSE;
  }
  if (message == WM_COMMAND && LOWORD(w) == 1) {
    char nom[64];
    GetDlgItemTextA(boite, 22, nom, sizeof nom);
    // A refused name keeps the dialog open with the text as typed. Reserved names get their own
    // message.
    if (!NomValable(nom)) {
      MessageBoxA(boite, Chaine(NomReserve(nom) ? 16 : 12), Chaine(1), MB_ICONWARNING);
      return TRUE;
    }
    // The caller's buffer changes only after the checks, so a cancelled dialog leaves it as it
    // was.
    strcpy(d->nom, nom);
    EndDialog(boite, 1);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(w) == 2) {
    EndDialog(boite, 2);
    return TRUE;
  }
  return FALSE;
}

// ---- Operations ----
void MontrerContenu(const char *nom, int genre) {
  size_t longueur;
  // The whole file is held in memory and owned here until the free at the end.
  char *octets = LireFichierEntier(nom, &longueur);
  if (!octets) {
    BoiteAvec(Chaine(6), nom, MB_ICONWARNING);
    return;
  }
  // Contents that are not text are described in a box by name, size and kind instead of being
  // shown.
  if (!EstTexte(octets, longueur)) {
    char format[300], texte[600], n[24];
    FormatNombres64(Chaine(4), format, sizeof format);
    // Name, size (as text), kind: the %s of the size is the second one.
    snprintf(texte, sizeof texte, format, nom, Decimal64(longueur, n), Traduire(NomDuGenre(genre)));
    MessageBoxA(appli.fenetre, Traduire(texte), nom, MB_ICONINFORMATION);
  } else {
    Visionnage v = {nom, octets, longueur};
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(10), appli.fenetre, VisionneuseTexte, (LPARAM)&v);
  }
  // DialogBoxParamA returns once the viewer is closed, so nothing uses the bytes any more.
  free(octets);
}

// A folder becomes the current directory. A file of kind 1 goes straight to the built-in viewer;
// the others are offered to their associated program first, and the viewer is the fallback except
// for kind 0.
void OuvrirEntree() {
  char nom[64];
  if (!NomSelectionne(nom)) return;
  if (appli.liste.entrees[appli.selection].genre == GenreDossier) {
    if (!SetCurrentDirectoryA(nom)) {
      BoiteAvec("Le dossier %s ne s'ouvre pas.", nom, MB_ICONWARNING);
      return;
    }
    // The filter goes back to 0 so that the folder just entered shows its whole contents.
    // CB_SETCURSEL sends no CBN_SELCHANGE, hence the field is set by hand and the folder is listed
    // once, below.
    if (appli.filtre != 0) {
      appli.filtre = 0;
      SendMessageA(appli.filtreListe, CB_SETCURSEL, 0, 0);
    }
    ActualiserDossier();
    return;
  }
  int genre = GenreSelonExtension(nom);
  if (genre != 1) {
    // ShellExecuteA reports success by a value above 32; 32 and less are errors.
    if ((INT_PTR)ShellExecuteA(appli.fenetre, "open", nom, nullptr, nullptr, SW_SHOWNORMAL) > 32) return;
    if (genre == 4) {
      char chemin[260], parametre[270];
      if (GetFullPathNameA(nom, sizeof chemin, chemin, nullptr)) {
        // The quotes keep a path with spaces as one argument; with them and the zero, a path of up
        // to 259 characters needs 262 bytes.
        snprintf(parametre, sizeof parametre, "\"%s\"", chemin);
        if ((INT_PTR)ShellExecuteA(appli.fenetre, "open", "images.exe", parametre, nullptr, SW_SHOWNORMAL) > 32) return;
      }
    } else if (genre == 0) {
      // Kind 0 ends with a message; the other kinds fall through to MontrerContenu.
      BoiteAvec(Chaine(6), nom, MB_ICONWARNING);
      return;
    }
  }
  MontrerContenu(nom, genre);
}

// Picks one of three ways after the checks: direct deletion for origin 1, overwriting when Shift
// is held, and the recycle bin otherwise. Each asks first, and a refusal leaves the list
// untouched.
void SupprimerEntree() {
  char nom[64];
  if (!NomSelectionne(nom)) return;
  const EntreeFichier e = appli.liste.entrees[appli.selection];
  if (ProtegeSelection()) {
    Boite(Protege, MB_ICONINFORMATION);
    return;
  }
  if (e.origine == 2) {
    char chemin[260], racine[4];
    DWORD drapeaux = 0;
    // Only a path with a drive letter can be checked: a network path has a backslash in second
    // place and counts as not readable.
    int lisible = GetFullPathNameA(nom, sizeof chemin, chemin, nullptr) && chemin[1] == ':';
    if (lisible) {
      // Three characters and the zero fill racine exactly, as in "D:\".
      snprintf(racine, sizeof racine, "%c:\\", chemin[0]);
      lisible = GetVolumeInformationA(racine, nullptr, 0, nullptr, nullptr, &drapeaux, nullptr, 0);
    }
    // A volume that cannot be queried is treated like a read-only one, so nothing is attempted on
    // it.
    if (!lisible || (drapeaux & FILE_READ_ONLY_VOLUME)) {
      BoiteAvec("Le fichier %s est sur un disque en lecture seule : il ne peut pas être supprimé.", nom,
                MB_ICONINFORMATION);
      return;
    }
  }
  if (e.origine == 1) {
    // The second button is the default, so pressing Enter by reflex answers No.
    if (BoiteAvec(Chaine(8), nom, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    DeleteFileA(nom);
  } else if (GetKeyState(VK_SHIFT) < 0) {
    if (BoiteAvec("Supprimer définitivement le fichier %s ?\n\nSon contenu sera recouvert sur le disque : il ne pourra "
                  "plus être retrouvé.",
                  nom, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
    // A missing function is handled like one that failed.
    QlrEffaceFn efface = FonctionBureau<QlrEffaceFn>("QlrEfface");
    if (!efface || efface(nom) != 0) {
      // Deleted all the same, and the user told that nothing was overwritten.
      DeleteFileA(nom);
      BoiteAvec("Le fichier %s a été supprimé, mais son contenu n'a pas pu être recouvert sur le disque.", nom,
                MB_ICONINFORMATION);
    }
  } else {
    const char *question = e.genre == GenreDossier ? "Mettre le dossier %s et tout ce qu'il contient à la Corbeille ?"
                                                   : "Mettre le fichier %s à la Corbeille ?";
    if (BoiteAvec(question, nom, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    QlrCorbeilleJetteFn jette = FonctionBureau<QlrCorbeilleJetteFn>("QlrCorbeilleJette");
    // When the function is missing, code 50 takes the place of its result, so the failure message
    // below appears all the same.
    int code = jette ? jette(nom) : 50;
    if (code != 0) {
      char texte[400];
      snprintf(texte, sizeof texte, Traduire("Le fichier %s n'a pas pu être mis à la Corbeille (erreur %d)."), nom, code);
      Boite(texte, MB_ICONWARNING);
    }
  }
  // The list is read again even after a failure, to show what the disk really holds.
  ChargerDossier(nullptr);
}

// Puts the full path on the clipboard, since the paste may happen in another folder. The cut mark
// changes only once the list was put: a cut sets it, a copy clears it.
void MettreAuPressePapiers(const char *nom, int couper) {
  char chemin[260];
  CheminComplet(nom, chemin);
  if (!MettreListeFichiers(appli.fenetre, chemin, couper, appli.formatEffet)) return;
  if (couper)
    strcpy(appli.coupe, chemin);
  else
    appli.coupe[0] = 0;
  InvalidateRect(appli.fenetre, nullptr, TRUE);
}

// The unused first parameter gives this the callback form that ChoisirNomCopie and
// ChoisirNouveauDossier take. Folders count as existing too.
int Existe(void *, const char *nom) { return GetFileAttributesA(nom) != INVALID_FILE_ATTRIBUTES; }

// Used after a successful move: the path on the clipboard no longer exists, and a second paste
// would fail.
void ViderPressePapiers() {
  if (OpenClipboard(appli.fenetre)) {
    EmptyClipboard();
    CloseClipboard();
  }
  appli.coupe[0] = 0;
}

// Pastes the first path of the clipboard into the current folder. The target name is settled
// first, then folders and files each have a move and a copy branch, and finally the list is read
// again with the pasted name selected.
void CollerFichier() {
  char source[260];
  int deplacer;
  if (!LireListePressePapiers(appli.fenetre, appli.formatEffet, source, sizeof source, &deplacer)) return;
  const char *barre = strrchr(source, '\\');
  // The last part of the path: C:\Temp\notes.txt gives notes.txt. n0 points into source and keeps
  // the original name for the messages, while nom may change.
  const char *n0 = barre ? barre + 1 : source;
  char nom[260], cible[260];
  snprintf(nom, sizeof nom, "%s", n0);
  CheminComplet(nom, cible);
  int remplacer = 0;
  // Pasting where the entry already is: a cut has nothing to do, and a copy needs a new free name.
  if (lstrcmpiA(cible, source) == 0) {
    if (deplacer) return;
    if (!ChoisirNomCopie(n0, Existe, nullptr, nom, sizeof nom)) {
      BoiteAvec("Le fichier %s a déjà 99 copies ici : effacez-en une avant de coller encore.", n0, MB_ICONINFORMATION);
      return;
    }
    CheminComplet(nom, cible);
  } else if (Existe(nullptr, cible)) {
    if (BoiteAvec(Chaine(11), nom, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Used by the file move alone: CopierFichier replaces its target anyway, and CopierDossier
    // copies into a folder that exists.
    remplacer = 1;
  }
  // A source that has vanished gives no attributes, takes the file branch and is reported when the
  // move or copy fails.
  DWORD attributs = GetFileAttributesA(source);
  if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY)) {
    // A folder copied below itself would meet its own copy while being read, and go deeper at each
    // level.
    if (DossierDansLuiMeme(source, cible, ComparerSansCasse)) {
      Boite("Un dossier ne peut pas être collé dans lui-même.", MB_ICONINFORMATION);
      return;
    }
    if (deplacer) {
      if (MoveFileA(source, cible))
        ViderPressePapiers();
      else
        BoiteAvec("Le dossier %s n'a pas pu être déplacé ici.%s", n0, MB_ICONWARNING, Traduire(SuffixeErreur(GetLastError())));
    } else {
      HCURSOR avant = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      // Starts at 0 because CopierDossier can refuse for depth or length without writing an error.
      DWORD erreur = 0;
      if (!CopierDossier(source, cible, 0, &erreur))
        BoiteAvec("Le dossier %s n'a pas pu être copié en entier.%s", n0, MB_ICONWARNING, Traduire(SuffixeErreur(erreur)));
      SetCursor(avant);
    }
  } else if (deplacer) {
    // Across volumes MoveFileEx copies, and removes the source only once the target is whole.
    if (MoveFileExA(source, cible, MOVEFILE_COPY_ALLOWED | (remplacer ? MOVEFILE_REPLACE_EXISTING : 0)))
      ViderPressePapiers();
    else
      BoiteAvec("Le fichier %s n'a pas pu être collé ici.%s", n0, MB_ICONWARNING, Traduire(SuffixeErreur(GetLastError())));
  } else {
    DWORD erreur = 0;
    if (!CopierFichier(source, cible, &erreur))
      BoiteAvec("Le fichier %s n'a pas pu être collé ici.%s", n0, MB_ICONWARNING, Traduire(SuffixeErreur(erreur)));
  }
  ChargerDossier(nom);
}

// Shares the name dialog and the checks between renaming (1) and copying a file under another name
// (0).
void RenommerOuCopier(int renommer) {
  char nom[64];
  if (!NomSelectionne(nom)) return;
  const EntreeFichier e = appli.liste.entrees[appli.selection];
  if (renommer && ProtegeSelection()) {
    Boite(Protege, MB_ICONINFORMATION);
    return;
  }
  if (!renommer && e.genre == GenreDossier) {
    Boite("Pour copier un dossier : Copier (Ctrl+C), puis Coller (Ctrl+V) là où on le veut.", MB_ICONINFORMATION);
    return;
  }
  char nouveau[64];
  strcpy(nouveau, nom);
  // The dialog edits nouveau in place; nom keeps the old name for the operation.
  DemandeNom d = {Chaine(renommer ? 9 : 10), nouveau};
  if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(11), appli.fenetre, DemanderNom, (LPARAM)&d) != 1) return;
  char ancienChemin[260], nouveauChemin[260];
  CheminComplet(nom, ancienChemin);
  CheminComplet(nouveau, nouveauChemin);
  // Without this a copy could have its own source as target. The full paths are compared as well
  // because two different texts can resolve to one file. A change of case alone also ends here.
  if (lstrcmpiA(nouveau, nom) == 0 || lstrcmpiA(nouveauChemin, ancienChemin) == 0) return;
  int remplacer = 0;
  if (Existe(nullptr, nouveau)) {
    if (BoiteAvec(Chaine(11), nouveau, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    remplacer = 1;
  }
  // Only a rename reaches this with a folder, as copying one was turned away above.
  if (e.genre == GenreDossier) {
    if (!MoveFileA(nom, nouveau)) BoiteAvec("Le dossier %s n'a pas pu être renommé.", nom, MB_ICONWARNING);
  } else if (renommer) {
    if (!MoveFileExA(nom, nouveau, remplacer ? MOVEFILE_REPLACE_EXISTING : 0)) BoiteAvec(Chaine(6), nom, MB_ICONWARNING);
  } else {
    DWORD erreur;
    if (!CopierFichier(nom, nouveau, &erreur)) BoiteAvec(Chaine(6), nom, MB_ICONWARNING);
  }
  // The new name is looked up in the fresh list; if the operation failed and no such entry exists,
  // nothing is selected.
  ChargerDossier(nouveau);
}

void CreerRaccourci() {
  char nom[64];
  if (!NomSelectionne(nom)) return;
  // Kind 1 is judged by the extension, so a folder whose name ends in the same way has to be let
  // through.
  if (GenreSelonExtension(nom) == 1 && appli.liste.entrees[appli.selection].genre != GenreDossier) {
    Boite(Chaine(15), MB_ICONINFORMATION);
    return;
  }
  QlrRaccourciFn raccourci = FonctionBureau<QlrRaccourciFn>("QlrRaccourci");
  // A missing platform function gives ok = 0 and so the failure message.
  int ok = raccourci && raccourci(nom, 0) != 0;
  BoiteAvec(Chaine(ok ? 13 : 14), nom, MB_ICONINFORMATION);
}

// Creates the folder under a free name at once, then opens the rename dialog on it. Cancelling
// that dialog keeps the folder with its first name.
void NouveauDossier() {
  char nom[64];
  ChoisirNouveauDossier(Existe, nullptr, nom, sizeof nom);
  if (!CreateDirectoryA(nom, nullptr)) {
    char texte[400];
    snprintf(texte, sizeof texte, Traduire("Le dossier n'a pas pu être créé ici.%s"), Traduire(SuffixeErreur(GetLastError())));
    Boite(texte, MB_ICONWARNING);
    return;
  }
  // A filter could hide the new folder, and the rename below needs it selected.
  if (appli.filtre != 0) {
    appli.filtre = 0;
    SendMessageA(appli.filtreListe, CB_SETCURSEL, 0, 0);
  }
  ChargerDossier(nom);
  // The entry can be absent from the list, which holds a limited number; then the rename is
  // skipped.
  if (appli.selection >= 0) {
    SelectionnerLigne(appli.selection);
    // RenommerOuCopier works on the selection, so the new folder must be selected by now.
    RenommerOuCopier(1);
  }
}

void Proprietes() {
  char nom[64];
  if (!NomSelectionne(nom)) return;
  const EntreeFichier e = appli.liste.entrees[appli.selection];
  char chemin[260], date[80] = "", n[24];
  CheminComplet(nom, chemin);
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(nom, &d);
  if (h != INVALID_HANDLE_VALUE) {
    // The search served to fetch the times; d stays filled after the handle is closed.
    FindClose(h);
    FILETIME local;
    SYSTEMTIME t;
    // The time is shown in local time. A year up to 1980, the first one FAT can store, leaves the
    // line out.
    if (FileTimeToLocalFileTime(&d.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t) && t.wYear > 1980)
      snprintf(date, sizeof date, Traduire("\nModifié le :\t%02u.%02u.%u à %02u:%02u"), t.wDay, t.wMonth, t.wYear, t.wHour,
               t.wMinute);
  }
  const char *origine = NomOrigine(e.origine);
  char format[300], texte[1200];
  FormatNombres64(Traduire("Nom :\t\t%s\nType :\t\t%s\nEmplacement :\t%s\nTaille :\t\t%u octets%s%s%s"), format,
                  sizeof format);
  // date and the two origin texts are empty when unknown, so one format serves with or without
  // those lines.
  snprintf(texte, sizeof texte, format, nom, Traduire(NomDuGenre(e.genre)), chemin, Decimal64(e.taille, n), date,
           origine[0] ? Traduire("\nRangé sur :\t") : "", Traduire(origine));
  Boite(texte, MB_ICONINFORMATION, "Propriétés");
}

// ---- Painting ----
void Remplir(HDC dc, int l, int t, int r, int b, COLORREF c) {
  // FillRect leaves out the right column and the bottom row, so r and b are one past the last
  // painted pixel.
  RECT x_ = {l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &x_, br);
  DeleteObject(br);
}

void TexteDansRectangle(HDC dc, const char *texte, int l, int t, int r, int b, UINT format) {
  RECT rect = {l, t, r, b};
  // DT_NOPREFIX shows an ampersand in a file name as it is instead of underlining the next letter.
  DessinerTexteRect(dc, Traduire(texte), -1, &rect, format | DT_SINGLELINE | DT_NOPREFIX);
}

// Draws the icon from filled rectangles, later ones covering earlier ones: a white area laid one
// pixel inside a coloured one leaves a border. y is the row's reference line from SurPeinture, and
// the drawing stays between y - 5 and y + 9.
void Pictogramme(HDC dc, int y, int genre) {
  if (genre == GenreDossier) {
    Remplir(dc, 21, y - 4, 27, y - 1, RGB(214, 148, 20));
    Remplir(dc, 21, y - 2, 35, y + 8, RGB(214, 148, 20));
    Remplir(dc, 21, y, 35, y + 8, RGB(248, 202, 80));
  } else if (genre == 0) {
    Remplir(dc, 20, y - 4, 36, y + 8, CouleurDuGenre(0));
    Remplir(dc, 21, y, 35, y + 7, RGB(255, 255, 255));
  } else {
    COLORREF c = CouleurDuGenre(genre);
    Remplir(dc, 22, y - 5, 34, y + 9, RGB(138, 143, 152));
    Remplir(dc, 23, y - 4, 33, y + 8, RGB(255, 255, 255));
    Remplir(dc, 25, y - 1, 31, y, c);
    Remplir(dc, 25, y + 2, 31, y + 3, c);
    Remplir(dc, 25, y + 5, 29, y + 6, c);
  }
}

void SurPeinture() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(appli.fenetre, &ps);
  // The columns on the right are placed from W, so they follow the right edge and the name column
  // takes the remaining width.
  int W = appli.largeur, v = Visibles();
  HGDIOBJ police = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(70, 80, 92));
  char courant[260];
  GetCurrentDirectoryA(sizeof courant, courant);
  TexteDansRectangle(dc, courant, 148, 53, W - 364, 73, DT_PATH_ELLIPSIS);
  DessinerTraduit(dc, W - 352, 54, "Montrer");
  // The white rectangle one pixel inside the grey one leaves the frame of the list; the header
  // band is then painted over its top.
  Remplir(dc, 12, 88, W - 12, v * 24 + 116, RGB(198, 198, 198));
  Remplir(dc, 13, 89, W - 13, v * 24 + 115, RGB(255, 255, 255));
  Remplir(dc, 13, 89, W - 13, 112, RGB(233, 237, 242));
  DessinerTraduit(dc, 44, 92, "Nom");
  DessinerTraduit(dc, W - 348, 92, "Type");
  DessinerTraduit(dc, W - 236, 92, "Taille");
  DessinerTraduit(dc, W - 164, 92, "Emplacement");
  for (int i = 0; i < v && appli.haut + i < appli.liste.nombre; i++) {
    // Row i covers y - 10 to y + 14, that is 114 + 24 * i to 138 + 24 * i. LigneSous relies on
    // these numbers, so both must change together. For i = 2, y is 172 and the row goes from 162
    // to 186.
    int ligne = appli.haut + i, y = 124 + 24 * i;
    const EntreeFichier *e = &appli.liste.entrees[ligne];
    int choisie = ligne == appli.selection;
    // The highlight stops at W - 22 to leave the scroll bar, drawn from W - 20, uncovered.
    if (choisie) Remplir(dc, 14, y - 10, W - 22, y + 14, RGB(0, 103, 192));
    Pictogramme(dc, y, e->genre);
    // The full path is compared with coupe, because an entry of the same name in another folder
    // must not turn grey.
    char complet[260];
    CheminComplet(e->nom, complet);
    SetTextColor(dc, choisie ? RGB(255, 255, 255)
                             : (appli.coupe[0] && lstrcmpiA(complet, appli.coupe) == 0 ? RGB(160, 165, 172) : RGB(26, 26, 26)));
    TexteDansRectangle(dc, e->nom, 44, y - 6, W - 356, y + 14, DT_END_ELLIPSIS);
    SetTextColor(dc, choisie ? RGB(255, 255, 255) : RGB(96, 96, 96));
    DessinerTraduit(dc, W - 348, y - 6, NomDuGenre(e->genre));
    if (e->genre != GenreDossier) {
      char taille[40];
      TexteTaille(e->taille, taille, sizeof taille);
      DessinerTraduitADroite(dc, W - 180, y - 6, taille);
    }
    // In a shown folder the column repeats its path; otherwise it tells the origin of the entry.
    DessinerTraduit(dc, W - 164, y - 6, appli.montre[0] ? appli.montre : NomOrigine(e->origine));
  }
  // The bar is drawn by hand only when rows are hidden; Ascenseur gives its height h and its top
  // d.
  if (appli.liste.nombre > v) {
    int h, d;
    Ascenseur(v, appli.liste.nombre, appli.haut, &h, &d);
    Remplir(dc, W - 20, d, W - 16, d + h, RGB(154, 154, 154));
  }
  if (appli.liste.nombre == 0) {
    SetTextColor(dc, RGB(96, 96, 96));
    DessinerTraduit(dc, 44, 120, "(aucun fichier ici)");
  }
  // The former font goes back into the device context before EndPaint releases it.
  SelectObject(dc, police);
  EndPaint(appli.fenetre, &ps);
}

// ---- Mouse, keys, menus ----
int LigneSous(int y) {
  int v = Visibles();
  if (y < 112 || y > v * 24 + 113) return -1;
  // The two pixels above 114 still give row 0, as the division rounds toward zero. With v = 10 the
  // lowest accepted y is 253, and (253 - 114) / 24 gives 5, to which haut is added.
  int ligne = (y - 114) / 24 + appli.haut;
  return ligne >= 0 && ligne < appli.liste.nombre ? ligne : -2;
}

// Offers the actions on an entry when one is selected and those on the folder otherwise. The right
// button's press has set the selection just before.
void MenuContextuel() {
  POINT p;
  GetCursorPos(&p);
  HMENU m = CreatePopupMenu();
  UINT coller = MF_STRING | (IsClipboardFormatAvailable(CF_HDROP) ? 0 : MF_GRAYED);
  if (appli.selection >= 0 && appli.selection < appli.liste.nombre) {
    const EntreeFichier *e = &appli.liste.entrees[appli.selection];
    AppendMenuA(m, MF_STRING, MenuOuvrir, Traduire("Ouvrir"));
    SetMenuDefaultItem(m, MenuOuvrir, FALSE);
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, MenuCouper, Traduire("Couper\tCtrl+X"));
    AppendMenuA(m, MF_STRING, MenuCopier, Traduire("Copier\tCtrl+C"));
    AppendMenuA(m, coller, MenuColler, Traduire("Coller\tCtrl+V"));
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING | (e->genre == 1 || e->genre == GenreDossier ? MF_GRAYED : 0), MenuRaccourci,
                Traduire("Créer un raccourci sur le bureau"));
    AppendMenuA(m, MF_STRING, MenuRenommer, Traduire("Renommer\tF2"));
    AppendMenuA(m, MF_STRING, MenuSupprimer, Traduire("Supprimer\tSuppr"));
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, MenuProprietes, Traduire("Propriétés"));
  } else {
    AppendMenuA(m, coller, MenuColler, Traduire("Coller\tCtrl+V"));
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, MenuNouveauDossier, Traduire("Nouveau dossier"));
    AppendMenuA(m, MF_STRING, MenuActualiser, Traduire("Actualiser\tF5"));
  }
  // TPM_RETURNCMD gives the chosen number back instead of posting it, and 0 when the menu is
  // dismissed. It is then sent as WM_COMMAND, so menu and buttons share Commande.
  int choix = TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, appli.fenetre, nullptr);
  DestroyMenu(m);
  if (choix) SendMessageA(appli.fenetre, WM_COMMAND, (WPARAM)choix, 0);
}

void Couper() {
  if (appli.selection < 0 || appli.selection >= appli.liste.nombre) return;
  // A cut leads to a move at the next paste, so protected entries are stopped here already.
  if (ProtegeSelection()) {
    Boite(Protege, MB_ICONINFORMATION);
    return;
  }
  MettreAuPressePapiers(appli.liste.entrees[appli.selection].nom, 1);
}

void Copier() {
  if (appli.selection >= 0 && appli.selection < appli.liste.nombre) MettreAuPressePapiers(appli.liste.entrees[appli.selection].nom, 0);
}

// The arrow and page keys pass an index that may lie outside the list and count on
// SelectionnerLigne to clamp it. From no selection (-1), Down gives 0 and Up gives -2, which also
// becomes 0.
void Touche(WPARAM touche) {
  int ctrl = GetKeyState(VK_CONTROL) < 0, v = Visibles();
  switch (touche) {
    case VK_BACK: DossierParent(); break;
    case VK_RETURN: OuvrirEntree(); break;
    case VK_UP: SelectionnerLigne(appli.selection - 1); break;
    case VK_DOWN: SelectionnerLigne(appli.selection + 1); break;
    case VK_PRIOR: SelectionnerLigne(appli.selection - v); break;
    case VK_NEXT: SelectionnerLigne(appli.selection + v); break;
    case VK_HOME: SelectionnerLigne(0); break;
    case VK_END: SelectionnerLigne(appli.liste.nombre - 1); break;
    case VK_DELETE: SupprimerEntree(); break;
    case VK_F2: RenommerOuCopier(1); break;
    case VK_F5:
      ChargerDossier(appli.selection >= 0 && appli.selection < appli.liste.nombre ? appli.liste.entrees[appli.selection].nom : nullptr);
      break;
    // The virtual key code of a letter is its capital, so this matches with or without Shift.
    case 'C':
      if (ctrl) Copier();
      break;
    case 'X':
      if (ctrl) Couper();
      break;
    case 'V':
      if (ctrl) CollerFichier();
      break;
  }
}

void Commande(int id, int notification) {
  char nom[64];
  switch (id) {
    case CmdOuvrir:
    case MenuOuvrir: OuvrirEntree(); break;
    case CmdSupprimer:
    case MenuSupprimer: SupprimerEntree(); break;
    case CmdActualiser:
      Touche(VK_F5);
      break;
    case CmdRenommer:
    case MenuRenommer: RenommerOuCopier(1); break;
    case CmdCopierVers: RenommerOuCopier(0); break;
    case CmdRaccourci:
    case MenuRaccourci: CreerRaccourci(); break;
    case CmdParent: DossierParent(); break;
    case IdFiltre:
      // The list box sends other notifications too, on opening or taking the focus, which must not
      // reload the folder.
      if (notification == CBN_SELCHANGE) {
        appli.filtre = (int)SendMessageA(appli.filtreListe, CB_GETCURSEL, 0, 0);
        appli.haut = 0;
        ChargerDossier(nullptr);
      }
      // Leaves without SetFocus, so the keyboard stays in the filter list while the user goes
      // through its choices.
      return;
    case MenuCouper: Couper(); break;
    case MenuCopier:
      if (NomSelectionne(nom)) MettreAuPressePapiers(nom, 0);
      break;
    case MenuColler: CollerFichier(); break;
    case MenuProprietes: Proprietes(); break;
    case MenuActualiser: ChargerDossier(nullptr); break;
    case MenuNouveauDossier: NouveauDossier(); break;
    default: return;
  }
  // A clicked button takes the focus and would swallow the arrows and shortcuts; the main window
  // has to get it back to receive WM_KEYDOWN.
  SetFocus(appli.fenetre);
}

// Makes the child controls during WM_CREATE. The buttons have fixed places, while the filter list
// and the status line get theirs from WM_SIZE.
void SurCreation() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  struct Bouton {
    const char *texte;
    int id, x, largeur;
  } boutons[] = {{"Ouvrir", CmdOuvrir, 12, 84},           {"Supprimer", CmdSupprimer, 102, 96},
                 {"Renommer", CmdRenommer, 204, 96},      {"Copier vers...", CmdCopierVers, 306, 124},
                 {"Raccourci", CmdRaccourci, 436, 96},    {"Actualiser", CmdActualiser, 538, 96}};
  for (const Bouton &b : boutons)
    CreateWindowExA(0, "BUTTON", Traduire(b.texte), WS_CHILD | WS_VISIBLE | (b.id == CmdOuvrir ? BS_DEFPUSHBUTTON : 0),
                    b.x, 10, b.largeur, 30, appli.fenetre, (HMENU)(INT_PTR)b.id, instance, nullptr);
  appli.parent = CreateWindowExA(0, "BUTTON", Traduire("Dossier parent"), WS_CHILD | WS_VISIBLE, 12, 47, 124, 28, appli.fenetre,
                             (HMENU)CmdParent, instance, nullptr);
  // For a drop-down list the height of 200 includes the opened part.
  appli.filtreListe = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 49, 268,
                                  200, appli.fenetre, (HMENU)IdFiltre, instance, nullptr);
  // The position of each text becomes the filter number that ListerDossier receives, so the order
  // of TextesFiltres matters.
  for (const char *t : TextesFiltres) AjouterChoix(appli.filtreListe, t);
  SendMessageA(appli.filtreListe, CB_SETCURSEL, (WPARAM)appli.filtre, 0);
  appli.statut = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 14, 0, 100, 20, appli.fenetre, (HMENU)IdStatut, instance,
                             nullptr);
  char courant[260];
  GetCurrentDirectoryA(sizeof courant, courant);
  EnableWindow(appli.parent, strlen(courant) > 3);
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // Set before SurCreation, which needs it as the parent of the controls: CreateWindowExA has
      // not returned yet.
      appli.fenetre = fenetre;
      SurCreation();
      return 0;
    case WM_SIZE:
      appli.largeur = LOWORD(l);
      appli.hauteur = HIWORD(l);
      MoveWindow(appli.filtreListe, appli.largeur - 280, 49, 268, 200, TRUE);
      MoveWindow(appli.statut, 14, appli.hauteur - 24, appli.largeur - 28, 20, TRUE);
      // A lower window shows fewer rows, so the selected one is scrolled back into view. At the
      // first WM_SIZE the list is still empty and this is skipped.
      if (appli.liste.nombre > 0) SelectionnerLigne(appli.selection >= 0 ? appli.selection : appli.haut);
      return 0;
    case WM_PAINT:
      SurPeinture();
      return 0;
    case WM_KEYDOWN:
      Touche(w);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(fenetre);
      // The casts to short keep negative coordinates, possible with several screens, from becoming
      // large positive ones.
      int xs = (short)LOWORD(l), y = (short)HIWORD(l), v = Visibles();
      if (y < 112 || y > v * 24 + 113) return 0;
      if (xs >= appli.largeur - 26 && appli.liste.nombre > v) {
        // A click on the strip at the right moves by one page, down from the lower half and up
        // from the upper half. With v = 10 the limit is 231; BornerHaut then corrects a step too
        // far.
        appli.haut += y > v * 12 + 111 ? v : -v;
        appli.haut = BornerHaut(appli.haut, appli.liste.nombre, v);
        InvalidateRect(fenetre, nullptr, TRUE);
        return 0;
      }
      int ligne = LigneSous(y);
      if (ligne < 0) return 0;
      DWORD maintenant = GetTickCount();
      // The double click is recognised here: same row, less than 500 ms apart. The unsigned
      // subtraction stays right when GetTickCount wraps to 0.
      if (ligne == appli.selection && appli.dernierClic && maintenant - appli.dernierClic < 500) {
        // Cleared so that a third quick click does not open another entry.
        appli.dernierClic = 0;
        OuvrirEntree();
        return 0;
      }
      appli.dernierClic = maintenant;
      SelectionnerLigne(ligne);
      return 0;
    }
    case WM_RBUTTONDOWN: {
      SetFocus(fenetre);
      int ligne = LigneSous((short)HIWORD(l));
      // Pressing outside the entries clears the selection, which makes the menu at release the one
      // for the folder.
      appli.selection = ligne >= 0 ? ligne : -1;
      InvalidateRect(fenetre, nullptr, TRUE);
      return 0;
    }
    case WM_RBUTTONUP:
      if ((short)HIWORD(l) >= 88) MenuContextuel();
      return 0;
    case WM_MOUSEWHEEL: {
      short delta = (short)HIWORD(w);
      // Turning the wheel forward gives a positive delta and goes up three rows. The selection
      // stays where it is, even out of sight.
      appli.haut = BornerHaut(appli.haut + (delta <= 0 ? 3 : -3), appli.liste.nombre, Visibles());
      InvalidateRect(fenetre, nullptr, TRUE);
      return 0;
    }
    case WM_COMMAND:
      Commande(LOWORD(w), HIWORD(w));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

// Prepares the state, enters the folder asked for, then creates the window and fills it. Returns
// null if the class or the window cannot be made. The order matters: the filter must be known when
// SurCreation selects it.
HWND OuvrirExplorateur(HINSTANCE instance, const char *ligne, int affichage) {
  memset(&appli, 0, sizeof appli);
  appli.selection = -1;
  appli.formatEffet = RegisterClipboardFormatA("Preferred DropEffect");
  char dossier[260];
  AnalyserCommandeFichiers(ligne, &appli.filtre, dossier, sizeof dossier);
  if (dossier[0]) {
    // A folder that cannot be entered is ignored, and the explorer opens on the current one.
    if (SetCurrentDirectoryA(dossier)) {
      appli.dossierDonne = 1;
      strcpy(appli.montre, dossier);
    }
  }
  // Taken after the change above, so depart is the folder from the command line when there was
  // one.
  GetCurrentDirectoryA(sizeof appli.depart, appli.depart);
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc)) return nullptr;
  char titre[400];
  if (appli.montre[0])
    snprintf(titre, sizeof titre, "%s - %s", Chaine(1), appli.montre);
  else
    snprintf(titre, sizeof titre, "%s", Chaine(1));
  HWND fenetre = CreateWindowExA(0, Classe, Traduire(titre), WS_OVERLAPPEDWINDOW, 280, 70, 720, 520, nullptr, nullptr,
                                 instance, nullptr);
  if (!fenetre) return nullptr;
  ShowWindow(fenetre, affichage);
  // Listed after the window exists and is shown: ChargerDossier writes to the status line and
  // needs the height received with WM_SIZE.
  ChargerDossier(nullptr);
  UpdateWindow(fenetre);
  return fenetre;
}
