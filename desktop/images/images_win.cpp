// images: the picture viewer's window, the direct BMP path, GDI+ for every other file, and the
// clipboard's CF_DIB both ways.
#include <windows.h>

#include <gdiplus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"
#include "images_logique.h"
#include "listes.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

const char Classe[] = "Images", Titre[] = "Visionneuse d'images";
const char TropGrande[] = "« %s » ne s'ouvre pas : l'image est trop grande pour la mémoire libre.";
// Ids start above 0 because TrackPopupMenu with TPM_RETURNCMD gives 0 when the menu is dismissed.
enum { CmdColler = 100, CmdCopier = 101, CmdAjuster = 102, CmdReelle = 103, CmdFermer = 104 };

// The state shared by the loaders, the paint code and the menu. A null image.bloc means there is
// nothing to show, and an empty nom beside an image means it came from the clipboard.
struct Visionneuse {
  HWND fenetre;
  ImageDib image;
  char nom[260];
  int tailleReelle;
};
Visionneuse appli;

// format must hold exactly one %s, which receives chemin; a text past 799 bytes is cut.
void Avertir(const char *format, const char *chemin) {
  char texte[800];
  snprintf(texte, sizeof texte, Traduire(format), chemin);
  MessageBoxA(appli.fenetre, Traduire(texte), Traduire(Titre), MB_ICONWARNING);
}

// Keeps what follows the last backslash: D:\Photos\mer.png gives mer.png, and a path without one
// is kept whole.
void GarderNom(const char *chemin) {
  const char *barre = strrchr(chemin, '\\');
  snprintf(appli.nom, sizeof appli.nom, "%s", barre ? barre + 1 : chemin);
}

// Returns 0 without any message, so that OuvrirFichier can still try GDI+ on the same file. The
// handle must stand at the start of the file, since the read begins at the current position and a
// short read counts as a failure.
int OuvrirBmp(HANDLE f, const char *chemin) {
  LARGE_INTEGER taille;
  if (!GetFileSizeEx(f, &taille) || (uint64_t)taille.QuadPart < BmpTailleMin || (uint64_t)taille.QuadPart > BmpTailleMax)
    return 0;
  unsigned char *octets = (unsigned char *)malloc((size_t)taille.QuadPart);
  if (!octets) return 0;
  DWORD lu = 0;
  int ok = ReadFile(f, octets, (DWORD)taille.QuadPart, &lu, nullptr) && lu == (DWORD)taille.QuadPart;
  const unsigned char *dib;
  size_t tailleDib, decalage;
  ok = ok && DibDuBmp(octets, lu, &dib, &tailleDib, &decalage) && GarderImage(&appli.image, dib, tailleDib, decalage);
  free(octets);
  if (ok) GarderNom(chemin);
  return ok;
}

// Decodes through GDI+ into a 32-bit DIB, so that painting and copying handle one form of image
// whatever the source. Each exit after a successful startup must call GdiplusShutdown, and the
// bitmap has to be disposed before it.
void OuvrirAvecGdiplus(const char *chemin) {
  const char *pasLisible =
      "« %s » ne s'ouvre pas : ce n'est pas une image que la visionneuse sait lire (BMP, PNG, JPEG, GIF, ICO), le "
      "fichier est abîmé, ou l'image dépasse 16 millions de points.";
  WCHAR large[260];
  // GDI+ takes UTF-16 paths. With -1 the terminator is converted too, so a path that needs more
  // than 260 units fails here.
  if (!MultiByteToWideChar(CP_ACP, 0, chemin, -1, large, 260)) {
    Avertir(pasLisible, chemin);
    return;
  }
  GdiplusStartupInput entree;
  ULONG_PTR jeton;
  if (GdiplusStartup(&jeton, &entree, nullptr) != Ok) {
    Avertir(pasLisible, chemin);
    return;
  }
  GpBitmap *bitmap = nullptr;
  GpStatus etat = GdipCreateBitmapFromFile(large, &bitmap);
  if (etat != Ok || !bitmap) {
    Avertir(etat == OutOfMemory ? TropGrande : pasLisible, chemin);
    GdiplusShutdown(jeton);
    return;
  }
  UINT tailleItem = 0;
  // GdipGetPropertyItem writes the structure and its value together in tailleItem bytes, hence the
  // upper bound equal to the size of tampon.
  if (GdipGetPropertyItemSize(bitmap, 0x0112, &tailleItem) == Ok && tailleItem >= 16 && tailleItem <= 64) {
    unsigned char tampon[64];
    PropertyItem *item = (PropertyItem *)tampon;
    // Type 3 is a 16-bit value, so at least two bytes must be present before it is read as an
    // unsigned short.
    if (GdipGetPropertyItem(bitmap, 0x0112, tailleItem, item) == Ok && item->type == 3 && item->length >= 2 && item->value) {
      int rotation = RotationExif(*(unsigned short *)item->value);
      if (rotation) GdipImageRotateFlip(bitmap, (RotateFlipType)rotation);
    }
  }
  // Measured after the rotation, because a quarter turn swaps width and height.
  UINT w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  int ok = 0;
  if (TailleDecodeeAcceptable(w, h)) {
    BitmapData donnees;
    GpRect tout(0, 0, (INT)w, (INT)h);
    // Asking for 32bppARGB makes GDI+ convert any source format to four bytes per pixel. Scan0 is
    // valid only until the unlock, so the conversion happens in between.
    if (GdipBitmapLockBits(bitmap, &tout, ImageLockModeRead, PixelFormat32bppARGB, &donnees) == Ok) {
      // A 40-byte header followed by the pixels: 800 x 600 takes 40 + 1,920,000 = 1,920,040 bytes.
      // The pixels therefore start at offset 40, the value given to GarderImage.
      size_t taille = 40 + (size_t)w * h * 4;
      unsigned char *dib = (unsigned char *)malloc(taille);
      if (dib) {
        ConvertirPixels((const unsigned char *)donnees.Scan0, (int)w, (int)h, donnees.Stride, dib);
        ok = GarderImage(&appli.image, dib, taille, 40);
        free(dib);
      }
      GdipBitmapUnlockBits(bitmap, &donnees);
    }
  }
  GdipDisposeImage(bitmap);
  GdiplusShutdown(jeton);
  if (ok)
    GarderNom(chemin);
  else
    Avertir(TropGrande, chemin);
}

// The first two bytes choose the path, not the extension: a PNG renamed .bmp goes straight to
// GDI+, and a BMP that OuvrirBmp refuses gets a second chance there.
void OuvrirFichier(const char *chemin) {
  HANDLE f = CreateFileA(chemin, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    Avertir("« %s » est introuvable.", chemin);
    return;
  }
  char debut[2] = {0, 0};
  DWORD lu = 0;
  int bmp = ReadFile(f, debut, 2, &lu, nullptr) && lu == 2 && debut[0] == 'B' && debut[1] == 'M';
  // The signature test moved the file position by two bytes; without this rewind OuvrirBmp would
  // come up two bytes short and fail.
  SetFilePointer(f, 0, nullptr, FILE_BEGIN);
  int fait = bmp && OuvrirBmp(f, chemin);
  CloseHandle(f);
  if (!fait) OuvrirAvecGdiplus(chemin);
}

void MettreTitreImage() {
  if (!appli.image.bloc) {
    DefinirTexte(appli.fenetre, Titre);
    return;
  }
  EnteteDib e;
  LireEnteteDib(appli.image.bloc, &e);
  char titre[400];
  // A top-down DIB has a negative height; the title shows its size, so -600 appears as 600.
  snprintf(titre, sizeof titre, Traduire("%s - %ld x %ld points - Visionneuse d'images"),
           appli.nom[0] ? appli.nom : Traduire("Image du presse-papiers"), (long)e.largeur,
           (long)(e.hauteur < 0 ? -(long long)e.hauteur : e.hauteur));
  DefinirTexte(appli.fenetre, titre);
}

void CollerImage() {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(appli.fenetre)) {
    MessageBoxA(appli.fenetre, Traduire("Il n'y a pas d'image dans le presse-papiers."), Traduire(Titre), MB_ICONINFORMATION);
    return;
  }
  // The handle still belongs to the clipboard: it is locked and unlocked here but never freed, and
  // it must be used before CloseClipboard.
  HANDLE donnees = GetClipboardData(CF_DIB);
  void *bloc = donnees ? GlobalLock(donnees) : nullptr;
  if (bloc) {
    // CF_DIB data carries no file header and so no pixel offset, hence the 0 where the file
    // loaders pass one. The name is cleared only when the image was accepted.
    if (GarderImage(&appli.image, bloc, GlobalSize(donnees), 0)) appli.nom[0] = 0;
    GlobalUnlock(donnees);
  }
  CloseClipboard();
  MettreTitreImage();
  InvalidateRect(appli.fenetre, nullptr, FALSE);
}

void CopierImage() {
  if (!appli.image.bloc) return;
  // The copy is ready before the clipboard is opened, so a failed allocation leaves the
  // clipboard's contents alone.
  HGLOBAL bloc = GlobalAlloc(GMEM_FIXED, appli.image.taille);
  if (!bloc) return;
  memcpy((void *)bloc, appli.image.bloc, appli.image.taille);
  if (!OpenClipboard(appli.fenetre)) {
    GlobalFree(bloc);
    return;
  }
  EmptyClipboard();
  // On success the system owns the block and it must not be freed; on failure it is still ours.
  if (!SetClipboardData(CF_DIB, bloc)) GlobalFree(bloc);
  CloseClipboard();
}

void SurPeinture() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(appli.fenetre, &ps);
  RECT r;
  GetClientRect(appli.fenetre, &r);
  HBRUSH fond = CreateSolidBrush(RGB(43, 47, 54));
  FillRect(dc, &r, fond);
  DeleteObject(fond);
  if (appli.image.bloc) {
    EnteteDib e;
    LireEnteteDib(appli.image.bloc, &e);
    // The client rectangle starts at 0,0, so right and bottom are its width and height.
    Affichage a = PlacerImage(e.largeur, e.hauteur, r.right, r.bottom, appli.tailleReelle);
    SetStretchBltMode(dc, COLORONCOLOR);
    // The source height must be positive here, while the header in bloc keeps its sign and tells
    // GDI the row order. Header and pixels lie in the same block, decalage bytes apart.
    StretchDIBits(dc, a.x, a.y, a.largeur, a.hauteur, 0, 0, e.largeur, e.hauteur < 0 ? -e.hauteur : e.hauteur,
                  appli.image.bloc + appli.image.decalage, (BITMAPINFO *)appli.image.bloc, DIB_RGB_COLORS, SRCCOPY);
  } else {
    const char *texte = Traduire(
        "Aucune image. Ctrl+V montre celle du presse-papiers (touche Impr écran pour copier l'écran).");
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(210, 214, 220));
    DessinerTexteRect(dc, texte, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(appli.fenetre, &ps);
}

// The mouse position arrives as two signed words in client coordinates; the short casts keep
// negative values, and TrackPopupMenu wants screen coordinates.
void MenuContextuel(LPARAM l) {
  POINT p = {(short)LOWORD(l), (short)HIWORD(l)};
  ClientToScreen(appli.fenetre, &p);
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING | (appli.image.bloc ? 0 : MF_GRAYED), CmdCopier, Traduire("Copier\tCtrl+C"));
  AppendMenuA(m, MF_STRING | (IsClipboardFormatAvailable(CF_DIB) ? 0 : MF_GRAYED), CmdColler, Traduire("Coller\tCtrl+V"));
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING | (appli.tailleReelle ? 0 : MF_CHECKED), CmdAjuster, Traduire("Ajuster à la fenêtre"));
  AppendMenuA(m, MF_STRING | (appli.tailleReelle ? MF_CHECKED : 0), CmdReelle, Traduire("Taille réelle"));
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, CmdFermer, Traduire("Fermer"));
  // TPM_RETURNCMD returns the choice directly, which is why FenetreProc has no WM_COMMAND case.
  int choix = TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, appli.fenetre, nullptr);
  DestroyMenu(m);
  switch (choix) {
    case CmdColler: CollerImage(); break;
    case CmdCopier: CopierImage(); break;
    case CmdAjuster:
    case CmdReelle:
      appli.tailleReelle = choix == CmdReelle;
      InvalidateRect(appli.fenetre, nullptr, FALSE);
      break;
    case CmdFermer: DestroyWindow(appli.fenetre); break;
  }
}

LRESULT CALLBACK FenetreProc(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    // Claims the background is erased: SurPeinture fills the whole client area itself, and a
    // separate erase would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      SurPeinture();
      return 0;
    // The placement depends on the client size, so the whole window is redrawn and not just the
    // uncovered strip.
    case WM_SIZE:
      InvalidateRect(fenetre, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (w == VK_ESCAPE) DestroyWindow(fenetre);
      // A negative GetKeyState means the key is down. Letter keys arrive as their uppercase code,
      // with or without Shift.
      if (GetKeyState(VK_CONTROL) < 0 && w == 'V') CollerImage();
      if (GetKeyState(VK_CONTROL) < 0 && w == 'C') CopierImage();
      return 0;
    case WM_RBUTTONUP:
      MenuContextuel(l);
      return 0;
    // Makes GetMessageA return 0, which ends the loop in WinMain.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

// The window is created first because the message boxes and the clipboard calls need its handle,
// but it is shown only after loading, so the first paint already has the image.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  if (!EnregistrerClasseProgramme(instance, Classe, FenetreProc, nullptr)) return 1;
  appli.fenetre = CreateWindowExA(0, Classe, Traduire(Titre), WS_OVERLAPPEDWINDOW, 180, 50, 900, 600, nullptr, nullptr,
                              instance, nullptr);
  if (!appli.fenetre) return 1;
  char fichier[260];
  switch (AnalyserCommandeImages(ligne, fichier, sizeof fichier)) {
    case 1: OuvrirFichier(fichier); break;
    case 2: CollerImage(); break;
  }
  MettreTitreImage();
  ShowWindow(appli.fenetre, affichage);
  UpdateWindow(appli.fenetre);
  MSG m;
  // GetMessageA gives 0 on WM_QUIT and -1 on an error; both must end the loop.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
