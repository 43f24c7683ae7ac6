/*
 * Sends list-view and tab messages with their text translated on the way. The insert and cell
 * helpers fill a record on the stack, then pass through EnvoyerTraduit when LangueActive() is
 * nonzero and straight to SendMessageA otherwise. EnvoyerTraduit gets the address of the record's
 * text pointer from TexteDuMessage, so that it can swap the pointer in place. The drawing helpers
 * translate first and hand the result to TexteUtf8.
 */
#include "listes.h"

#include <commctrl.h>

#include "commun.h"

namespace {

// The text field of the record when this message carries a text, else null.
LPSTR *TexteDuMessage(UINT message, void *enregistrement) {
  if (!enregistrement) return nullptr;
  switch (message) {
    case LVM_INSERTITEMA: {
      LVITEMA *item = (LVITEMA *)enregistrement;
      return (item->mask & LVIF_TEXT) ? &item->pszText : nullptr;
    }
    // This message ignores the mask, so unlike the others its text is taken without testing a
    // flag.
    case LVM_SETITEMTEXTA:
      return &((LVITEMA *)enregistrement)->pszText;
    case LVM_INSERTCOLUMNA:
    case LVM_SETCOLUMNA: {
      LVCOLUMNA *colonne = (LVCOLUMNA *)enregistrement;
      return (colonne->mask & LVCF_TEXT) ? &colonne->pszText : nullptr;
    }
    case TCM_INSERTITEMA:
    case TCM_SETITEMA: {
      TCITEMA *onglet = (TCITEMA *)enregistrement;
      return (onglet->mask & TCIF_TEXT) ? &onglet->pszText : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

LRESULT EnvoyerTraduit(HWND fenetre, UINT message, WPARAM w, void *enregistrement) {
  LPSTR *texte = TexteDuMessage(message, enregistrement);
  // LPSTR_TEXTCALLBACKA is a marker value and not the address of a string; translating it would
  // read invalid memory.
  if (!texte || !*texte || *texte == LPSTR_TEXTCALLBACKA)
    return SendMessageA(fenetre, message, w, (LPARAM)enregistrement);
  // SendMessageA returns only once the message is handled, so the caller's pointer can be put back
  // right after it.
  LPSTR avant = *texte;
  *texte = (LPSTR)Traduire(avant);
  LRESULT r = SendMessageA(fenetre, message, w, (LPARAM)enregistrement);
  *texte = avant;
  return r;
}

LRESULT AjouterColonne(HWND liste, int colonne, const char *titre, int largeur, int format) {
  LVCOLUMNA c = {};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  // Any format other than 1 aligns left.
  c.fmt = format == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
  c.cx = largeur;
  c.pszText = (LPSTR)titre;
  if (LangueActive()) return EnvoyerTraduit(liste, LVM_INSERTCOLUMNA, (WPARAM)colonne, &c);
  return SendMessageA(liste, LVM_INSERTCOLUMNA, (WPARAM)colonne, (LPARAM)&c);
}

int InsererLigne(HWND liste, int ligne, const char *texte, LPARAM parametre) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = ligne;
  item.pszText = (LPSTR)texte;
  item.lParam = parametre;
  if (LangueActive()) return (int)EnvoyerTraduit(liste, LVM_INSERTITEMA, 0, &item);
  return (int)SendMessageA(liste, LVM_INSERTITEMA, 0, (LPARAM)&item);
}

// The row travels in wParam and the column in iSubItem.
void DefinirCellule(HWND liste, int ligne, int colonne, const char *texte) {
  LVITEMA item = {};
  item.iSubItem = colonne;
  item.pszText = (LPSTR)texte;
  if (LangueActive())
    EnvoyerTraduit(liste, LVM_SETITEMTEXTA, (WPARAM)ligne, &item);
  else
    SendMessageA(liste, LVM_SETITEMTEXTA, (WPARAM)ligne, (LPARAM)&item);
}

void DessinerTraduit(HDC dc, int x, int y, const char *texte) { TexteUtf8(dc, x, y, Traduire(texte), -1); }

void DessinerTraduitADroite(HDC dc, int x, int y, const char *texte) {
  // The translation is measured, not the original: a 40-pixel text ending at x = 200 starts at
  // 160.
  const char *t = Traduire(texte);
  TexteUtf8(dc, x - LargeurTexte(dc, t, -1), y, t, -1);
}
