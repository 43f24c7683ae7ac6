// Drawing in the program's fixed font. Texts are UTF-8 and drawn through the W functions:
// Wine's GDI decodes the A functions as cp1252 whatever the active code page.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "commun_interne.h"

namespace {

// Background behind the characters of a cell, set by DessinerCellule in OPAQUE mode.
const COLORREF FondCellule = RGB(243, 243, 243);
const int Unites = 512;  // UTF-16 units drawn without a heap buffer

// Made by PoliceFixe at its first call, then kept for the whole process.
HFONT police = nullptr;

// A negative count means the text ends at its zero byte; any other count is taken as it is, in
// bytes.
int LongueurOctets(const char *texte, int longueur) {
  return longueur < 0 ? static_cast<int>(strlen(texte)) : longueur;
}

// Windows passes small integers such as resource ids in pointer parameters, and they lie below
// 65536, as does null. Testing the value keeps them from being read as memory.
bool EstTexte(const char *texte) { return reinterpret_cast<uintptr_t>(texte) >= 65536; }

}  // namespace

// taille counts UTF-16 units with room for the final zero, and the result leaves that zero out.
// Two units in a sortie of 2 come back as 1, the last being dropped for the zero.
int Utf8VersUtf16(const char *texte, int longueur, WCHAR *sortie, int taille) {
  if (!EstTexte(texte) || !sortie || taille <= 0) return 0;
  sortie[0] = 0;
  int octets = LongueurOctets(texte, longueur);
  if (octets <= 0) return 0;
  int n = MultiByteToWideChar(CP_UTF8, 0, texte, octets, nullptr, 0);
  if (n <= 0) return 0;
  if (n < taille) {
    // A conversion with an explicit byte count writes no final zero. As n is below taille here,
    // the zero set at the end still fits.
    n = MultiByteToWideChar(CP_UTF8, 0, texte, octets, sortie, n);
  } else {
    // MultiByteToWideChar fails on a short buffer instead of cutting the text, so the whole text
    // is converted apart and then cut.
    WCHAR *tout = static_cast<WCHAR *>(malloc(static_cast<size_t>(n) * sizeof(WCHAR)));
    if (!tout) return 0;
    MultiByteToWideChar(CP_UTF8, 0, texte, octets, tout, n);
    n = taille - 1;
    // Never leave half a surrogate pair at the cut.
    if (n > 0 && tout[n - 1] >= 0xD800 && tout[n - 1] <= 0xDBFF) n--;
    memcpy(sortie, tout, static_cast<size_t>(n) * sizeof(WCHAR));
    free(tout);
  }
  if (n < 0) n = 0;
  sortie[n] = 0;
  return n;
}

// An empty text counts as drawn and gives TRUE; a pointer that is no text, or a failed allocation,
// gives FALSE.
BOOL TexteUtf8(HDC dc, int x, int y, const char *texte, int longueur) {
  if (!EstTexte(texte)) return FALSE;
  int octets = LongueurOctets(texte, longueur);
  if (octets <= 0) return TRUE;
  WCHAR local[Unites];
  WCHAR *large = local;
  int place = Unites;
  // A UTF-8 text never has more UTF-16 units than bytes.
  if (octets >= Unites) {
    // Up to 511 bytes fit in local with their zero; 512 bytes take 513 units on the heap.
    place = octets + 1;
    large = static_cast<WCHAR *>(malloc(static_cast<size_t>(place) * sizeof(WCHAR)));
    if (!large) return FALSE;
  }
  int n = Utf8VersUtf16(texte, octets, large, place);
  BOOL fait = TextOutW(dc, x, y, large, n);
  if (large != local) free(large);
  return fait;
}

// The handle is shared by every caller, so none may delete it. The negative height asks for
// characters 13 units high, without the internal leading.
HFONT PoliceFixe(void) {
  if (!police)
    police = CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN | FIXED_PITCH, "Consolas");
  return police;
}

// Leaves the font, the text colour and the background mode set in dc.
BOOL DessinerTexte(HDC dc, int x, int y, COLORREF couleur, const char *texte) {
  SelectObject(dc, PoliceFixe());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, couleur);
  const char *traduit = Traduire(texte);
  if (!EstTexte(traduit)) return FALSE;
  int longueur = static_cast<int>(strlen(traduit));
  // TraduireN takes the length by address, so the pointer and the length must be used together
  // afterwards.
  traduit = TraduireN(traduit, &longueur);
  return TexteUtf8(dc, x, y, traduit, longueur);
}

BOOL DessinerCellule(HDC dc, int x, int y, COLORREF couleur, const char *texte, int colonnes) {
  const char *traduit = Traduire(texte);
  char cellule[CelluleMax + 1];
  // A null text becomes "", so the cell is still prepared and painted instead of leaving the old
  // content on screen.
  int longueur = PreparerCellule(cellule, EstTexte(traduit) ? traduit : "", colonnes);
  SelectObject(dc, PoliceFixe());
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, FondCellule);
  SetTextColor(dc, couleur);
  const char *dessine = TraduireN(cellule, &longueur);
  return TexteUtf8(dc, x, y, dessine, longueur);
}

// Each pixel is 0x00RRGGBB, and the rows follow each other without padding, largeur pixels apart.
// Returns the number of rows copied.
int PeindreImage(HDC dc, int x, int y, int largeur, int hauteur, const uint32_t *pixels) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = largeur;
  bi.bmiHeader.biHeight = -hauteur;  // rows top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return SetDIBitsToDevice(dc, x, y, largeur, hauteur, 0, 0, 0, hauteur, pixels, &bi, DIB_RGB_COLORS);
}

namespace {

// The translated UTF-16 form of a counted UTF-8 text: in local when it fits, else on the heap.
struct TexteLarge {
  WCHAR local[Unites];
  WCHAR *texte = local;
  int unites = 0;
  TexteLarge(const char *utf8, int longueur) {
    if (!EstTexte(utf8)) return;
    if (longueur < 0) longueur = static_cast<int>(strlen(utf8));
    if (longueur <= 0) return;
    // Translated before the buffer is chosen, because longueur may change and decides between
    // local and the heap.
    utf8 = TraduireN(utf8, &longueur);
    int place = Unites;
    if (longueur >= Unites) {
      place = longueur + 1;
      texte = static_cast<WCHAR *>(malloc(static_cast<size_t>(place) * sizeof(WCHAR)));
      if (!texte) {
        // Back to local, so the destructor frees nothing; unites stays 0 and no text is drawn or
        // measured.
        texte = local;
        return;
      }
    }
    unites = Utf8VersUtf16(utf8, longueur, texte, place);
  }
  ~TexteLarge() {
    if (texte != local) free(texte);
  }
  // texte may point into the object itself or own a heap block: a copy would keep the other
  // object's buffer or free it twice.
  TexteLarge(const TexteLarge &) = delete;
  TexteLarge &operator=(const TexteLarge &) = delete;
};

}  // namespace

// Returns the height given by DrawTextW. With DT_CALCRECT, rect is changed and nothing is drawn.
int DessinerTexteRect(HDC dc, const char *texte, int longueur, RECT *rect, UINT format) {
  if (!rect) return 0;
  TexteLarge large(texte, longueur);
  // DT_MODIFYSTRING would write past the text: never passed on.
  return DrawTextW(dc, large.texte, large.unites, rect, format & ~static_cast<UINT>(DT_MODIFYSTRING));
}

// Measures the translation, as DessinerTexteRect draws it, in the font currently selected in dc.
int LargeurTexte(HDC dc, const char *texte, int longueur) {
  TexteLarge large(texte, longueur);
  SIZE taille = {0, 0};
  if (large.unites <= 0 || !GetTextExtentPoint32W(dc, large.texte, large.unites, &taille)) return 0;
  return taille.cx;
}
