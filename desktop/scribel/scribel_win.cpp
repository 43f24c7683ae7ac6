// scribel: the editor's window, its menu and shortcuts from the resources, the file dialogs,
// printing and /p.
#include <windows.h>

#include <commdlg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"
#include "scribel_logique.h"

namespace {

// Runs a one-document text editor: a frame window around one EDIT control, both kept in appli with
// the path and the modified mark. Menu and shortcut commands reach FenetreProc, which passes them
// to Commande; that opens, saves or prints through the functions above it, and MettreTitre follows
// when the path or the mark changes. DemanderEnregistrement comes before New, Open and closing,
// which would drop the text. Printing gives the EDIT text to DecouperLignes, which calls
// ImprimerLigne back for the lines. When the command line asks for printing, WinMain loads and
// prints without showing the window.
const char Classe[] = "Scribel";
enum {
  IdEdition = 20, CmdNouveau = 100, CmdOuvrir = 101, CmdEnregistrer = 102, CmdEnregistrerSous = 103, CmdQuitter = 104,
  CmdImprimer = 105, CmdAPropos = 110
};

struct Scribel {
  HWND fenetre, edition;
  char chemin[260];
  int modifie;
  int chargement;  // EN_CHANGE from our own SetWindowText does not mark the document
};
Scribel appli;

// A string-table text, translated, in one of four rotating buffers.
const char *Chaine(UINT numero) {
  // Rotation keeps one text usable while others are fetched: MettreTitre may need strings 2 and 1
  // in a single snprintf, and one buffer would hold only the later. A text lying in these buffers
  // is overwritten by the fourth call after its own.
  static char tampons[4][200];
  static int suivant;
  char *t = tampons[suivant++ % 4];
  if (!LoadStringA(GetModuleHandleA(nullptr), numero, t, 200)) t[0] = 0;
  return Traduire(t);
}

void MessageErreurFichier(UINT numero, const char *chemin) {
  char texte[600];
  snprintf(texte, sizeof texte, Chaine(numero), chemin);
  MessageBoxA(appli.fenetre, Traduire(texte), Chaine(1), MB_ICONWARNING);
}

void MettreTitre() {
  char titre[400];
  snprintf(titre, sizeof titre, "%s%s - %s", appli.chemin[0] ? appli.chemin : Chaine(2), appli.modifie ? " *" : "", Chaine(1));
  DefinirTexte(appli.fenetre, titre);
}

void MettreTexte(const char *texte) {
  appli.chargement = 1;
  SetWindowTextA(appli.edition, texte);
  appli.chargement = 0;
}

// Returns 1 once the file is the current document. When it cannot be read, the message is shown
// and text, path and mark stay as they were, so a failed Open keeps the document in the window.
int ChargerFichier(const char *chemin) {
  char *octets;
  size_t longueur;
  if (!LireDocument(chemin, &octets, &longueur)) {
    MessageErreurFichier(4, chemin);
    return 0;
  }
  MettreTexte(octets);
  free(octets);
  snprintf(appli.chemin, sizeof appli.chemin, "%s", chemin);
  appli.modifie = 0;
  MettreTitre();
  return 1;
}

int EnregistrerFichier(const char *chemin) {
  int longueur = GetWindowTextLengthA(appli.edition);
  char *texte = (char *)malloc((size_t)longueur + 1);
  if (!texte) return 0;
  // The length asked for first may exceed the real one, so n, the count actually copied, is what
  // gets written.
  int n = GetWindowTextA(appli.edition, texte, longueur + 1);
  int ok = EcrireDocument(chemin, texte, (size_t)n, nullptr);
  free(texte);
  if (!ok) {
    MessageErreurFichier(5, chemin);
    return 0;
  }
  // When saving under the current path, chemin is appli.chemin itself; the test keeps snprintf
  // from copying a buffer onto itself, which is undefined.
  if (chemin != appli.chemin) snprintf(appli.chemin, sizeof appli.chemin, "%s", chemin);
  appli.modifie = 0;
  MettreTitre();
  return 1;
}

int ChoisirFichier(char *nom, int enregistrer) {
  char filtre[200];
  snprintf(filtre, sizeof filtre, "%s", Chaine(6));
  // Turns the '|' separators into the NULs the dialog expects between label and pattern:
  // "Texte|*.txt|" becomes two strings, and the last '|' with the terminator gives the double NUL
  // that ends the list.
  for (char *p = filtre; *p; p++)
    if (*p == '|') *p = 0;
  OPENFILENAMEA o = {};
  o.lStructSize = sizeof o;
  o.hwndOwner = appli.fenetre;
  o.lpstrFilter = filtre;
  o.lpstrFile = nom;
  // The size of the caller's buffer: both callers pass char nom[260], and its content on entry is
  // the name first proposed.
  o.nMaxFile = 260;
  o.lpstrDefExt = "txt";
  o.Flags = OFN_HIDEREADONLY | (enregistrer ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  return enregistrer ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o);
}

int EnregistrerSous() {
  char nom[260];
  snprintf(nom, sizeof nom, "%s", appli.chemin);
  return ChoisirFichier(nom, 1) && EnregistrerFichier(nom);
}

// Answers whether the caller may drop the text: 1 when nothing changed, on No, or after a
// successful save; 0 on Cancel, and also when the save fails or its file dialog is cancelled.
int DemanderEnregistrement() {
  if (!appli.modifie) return 1;
  int r = MessageBoxA(appli.fenetre, Chaine(3), Chaine(1), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (r == IDCANCEL) return 0;
  if (r == IDNO) return 1;
  return appli.chemin[0] ? EnregistrerFichier(appli.chemin) : EnregistrerSous();
}

struct Impression {
  HDC dc;
  HFONT police;
  int marge, ok, pageOuverte;
};

void ImprimerLigne(void *contexte, const char *texte, int longueur, int nouvellePage, int y) {
  Impression *i = (Impression *)contexte;
  if (nouvellePage) {
    // No page is open at the first call, so EndPage is skipped; the last page is closed by
    // ImprimerTexte. A failure only clears ok, and later lines are still sent.
    if (i->pageOuverte && EndPage(i->dc) <= 0) i->ok = 0;
    if (StartPage(i->dc) <= 0) i->ok = 0;
    i->pageOuverte = 1;
    // Set again for each page because StartPage can reset the device context to its defaults, as
    // on Windows 95 and 98.
    SelectObject(i->dc, i->police);
    SetBkMode(i->dc, TRANSPARENT);
  }
  TextOutA(i->dc, i->marge, y, texte, longueur);
}

int ImprimerTexte(int sansDialogue) {
  PRINTDLGA p = {};
  p.lStructSize = sizeof p;
  p.hwndOwner = appli.fenetre;
  p.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | (sansDialogue ? PD_RETURNDEFAULT : 0);
  HDC dc = nullptr;
  char imprimante[64] = "";
  if (PrintDlgA(&p)) {
    dc = p.hDC;
    if (!dc && p.hDevNames) {
      DEVNAMES *n = (DEVNAMES *)GlobalLock(p.hDevNames);
      dc = CreateDCA((char *)n + n->wDriverOffset, (char *)n + n->wDeviceOffset, nullptr, nullptr);
      GlobalUnlock(p.hDevNames);
    }
  } else {
    DWORD e = CommDlgExtendedError();
    // Code 0 means the user cancelled, which needs no message. Other errors go on with dc null and
    // end in message 7, except a missing default printer when the dialog was used.
    if (e == 0 || (!sansDialogue && e == PDERR_NODEFAULTPRN)) return 0;
  }
  if (p.hDevNames) {
    DEVNAMES *n = (DEVNAMES *)GlobalLock(p.hDevNames);
    snprintf(imprimante, sizeof imprimante, "%s", (char *)n + n->wDeviceOffset);
    GlobalUnlock(p.hDevNames);
  }
  int ok = 0;
  if (dc) {
    int ppp = GetDeviceCaps(dc, LOGPIXELSX), pppV = GetDeviceCaps(dc, LOGPIXELSY);
    int marge = MargeDixiemesMm(GetDeviceCaps(dc, HORZRES), ppp);
    // Margins are in tenths of a millimetre, 254 to the inch: 200 at 600 dots per inch gives 200 *
    // 600 / 254, rounded to 472. Each axis uses its own resolution.
    Impression i = {dc, nullptr, MulDiv(marge, ppp, 254), 1, 0};
    int margeV = MulDiv(marge, pppV, 254);
    i.police = CreateFontA(-(10 * pppV / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ avant = SelectObject(dc, i.police);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SetTextColor(dc, RGB(0, 0, 0));
    PageImpression page = {GetDeviceCaps(dc, VERTRES), margeV, margeV, tm.tmHeight + tm.tmExternalLeading};
    int colonnes = ColonnesParLigne(GetDeviceCaps(dc, HORZRES), i.marge, tm.tmAveCharWidth);
    int longueur = GetWindowTextLengthA(appli.edition);
    char *texte = (char *)malloc((size_t)longueur + 1);
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = appli.chemin[0] ? appli.chemin : Chaine(2);
    if (texte && StartDocA(dc, &doc) > 0) {
      int n = GetWindowTextA(appli.edition, texte, longueur + 1);
      // A return of 0 is taken to mean that ImprimerLigne began no page; one is started here so
      // that the EndPage below has a page to close.
      if (DecouperLignes(texte, (size_t)n, colonnes, &page, ImprimerLigne, &i) == 0) {
        StartPage(dc);
      }
      if (EndPage(dc) <= 0) i.ok = 0;
      // EndDoc stands first in the test so that the job is closed even when a page failed.
      ok = EndDoc(dc) > 0 && i.ok;
    }
    free(texte);
    // A font must not be deleted while it is selected in a device context, so the former one goes
    // back first.
    SelectObject(dc, avant);
    DeleteObject(i.police);
    DeleteDC(dc);
  }
  if (p.hDevMode) GlobalFree(p.hDevMode);
  if (p.hDevNames) GlobalFree(p.hDevNames);
  if (!ok) {
    MessageErreurFichier(7, "");
    return 0;
  }
  if (!sansDialogue) {
    char texte[300];
    snprintf(texte, sizeof texte, Chaine(8), imprimante);
    MessageBoxA(appli.fenetre, Traduire(texte), Chaine(1), MB_ICONINFORMATION);
  }
  return 1;
}

void TraduireMenu(HMENU menu) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; i++) {
    char texte[256];
    MENUITEMINFOA m = {};
    m.cbSize = sizeof m;
    m.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
    m.dwTypeData = texte;
    m.cch = sizeof texte;
    if (!GetMenuItemInfoA(menu, (UINT)i, TRUE, &m)) continue;
    if (m.hSubMenu) TraduireMenu(m.hSubMenu);
    if (m.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW) || !texte[0]) continue;
    const char *t = Traduire(texte);
    char nouveau[600];
    // The whole text is tried first, shortcut included. Failing that, only the part before the tab
    // is translated: "Ouvrir\tCtrl+O" is looked up as "Ouvrir", then joined again with its
    // "\tCtrl+O".
    if (t != texte && strcmp(t, texte) != 0) {
      snprintf(nouveau, sizeof nouveau, "%s", t);
    } else {
      char *tab = strchr(texte, '\t');
      if (!tab) continue;
      *tab = 0;
      const char *avant = Traduire(texte);
      if (strcmp(avant, texte) == 0) continue;
      snprintf(nouveau, sizeof nouveau, "%s\t%s", avant, tab + 1);
    }
    MENUITEMINFOA e = {};
    e.cbSize = sizeof e;
    e.fMask = MIIM_STRING;
    e.dwTypeData = nouveau;
    SetMenuItemInfoA(menu, (UINT)i, TRUE, &e);
  }
}

INT_PTR CALLBACK APropos(HWND boite, UINT message, WPARAM w, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (LangueActive()) {
      char texte[512];
      GetWindowTextA(boite, texte, sizeof texte);
      if (strcmp(Traduire(texte), texte) != 0) SetWindowTextA(boite, Traduire(texte));
      for (HWND e = GetWindow(boite, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT)) {
        GetWindowTextA(e, texte, sizeof texte);
        if (texte[0] && strcmp(Traduire(texte), texte) != 0) DefinirTexte(e, texte);
      }
    }
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(boite, 0);
    return TRUE;
  }
  return FALSE;
}

void Commande(int id) {
  switch (id) {
    case CmdNouveau:
      if (!DemanderEnregistrement()) break;
      MettreTexte("");
      appli.chemin[0] = 0;
      appli.modifie = 0;
      MettreTitre();
      break;
    case CmdOuvrir: {
      if (!DemanderEnregistrement()) break;
      char nom[260] = "";
      if (ChoisirFichier(nom, 0)) ChargerFichier(nom);
      break;
    }
    case CmdEnregistrer:
      if (appli.chemin[0])
        EnregistrerFichier(appli.chemin);
      else
        EnregistrerSous();
      break;
    case CmdEnregistrerSous: EnregistrerSous(); break;
    case CmdQuitter: SendMessageA(appli.fenetre, WM_CLOSE, 0, 0); break;
    case CmdImprimer: ImprimerTexte(0); break;
    case CmdAPropos: DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(10), appli.fenetre, APropos, 0); break;
  }
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // Stored here because WM_CREATE arrives before CreateWindowExA returns. The edit control
      // starts at 0 by 0 and takes its size from WM_SIZE.
      appli.fenetre = fenetre;
      appli.edition = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                      ES_WANTRETURN,
                                  0, 0, 0, 0, fenetre, (HMENU)IdEdition, GetModuleHandleA(nullptr), nullptr);
      SendMessageA(appli.edition, WM_SETFONT, (WPARAM)GetStockObject(ANSI_FIXED_FONT), 0);
      SendMessageA(appli.edition, EM_SETLIMITTEXT, 0, 0);
      return 0;
    case WM_SIZE:
      MoveWindow(appli.edition, 0, 0, LOWORD(l), HIWORD(l), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(appli.edition);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == IdEdition && HIWORD(w) == EN_CHANGE) {
        if (!appli.modifie && !appli.chargement) {
          appli.modifie = 1;
          MettreTitre();
        }
        return 0;
      }
      Commande(LOWORD(w));
      SetFocus(appli.edition);
      return 0;
    case WM_CLOSE:
      // The message is not passed on to DefWindowProcA, so after Cancel the window stays open.
      if (DemanderEnregistrement()) DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc, (HBRUSH)(COLOR_WINDOW + 1))) return 1;
  HWND fenetre = CreateWindowExA(0, Classe, "", WS_OVERLAPPEDWINDOW, 330, 70, 640, 460, nullptr,
                                 LoadMenuA(instance, MAKEINTRESOURCEA(1)), instance, nullptr);
  if (!fenetre) return 1;
  if (LangueActive()) TraduireMenu(GetMenu(fenetre));
  DrawMenuBar(fenetre);
  HACCEL raccourcis = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(1));
  MettreTitre();
  CommandeScribel commande;
  AnalyserCommandeScribel(ligne, &commande);
  if (commande.imprimer) {
    // The window is not shown, but it must exist: the text is printed from its EDIT control. Exit
    // code 0 means that loading and printing both succeeded.
    int ok = commande.fichier[0] && ChargerFichier(commande.fichier) && ImprimerTexte(1);
    DestroyWindow(fenetre);
    return ok ? 0 : 1;
  }
  ShowWindow(fenetre, affichage);
  UpdateWindow(fenetre);
  if (commande.fichier[0] && !ChargerFichier(commande.fichier)) {
    MettreTexte("");
    appli.chemin[0] = 0;
    MettreTitre();
  }
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // A keystroke that is a shortcut becomes a WM_COMMAND and must not be dispatched too, or it
    // would also reach the edit control.
    if (TranslateAcceleratorA(fenetre, raccourcis, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
