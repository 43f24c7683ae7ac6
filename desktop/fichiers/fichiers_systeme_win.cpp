/*
 * Reads the current folder into a sorted list, copies files and folders, and carries one path
 * through the clipboard. CoucheWindows puts the Win32 file calls in a table of callbacks, which
 * LireFichierEntier and CopierFichier hand to shared routines with the table itself as context, so
 * that a failing Creer or Ecrire can leave its error code there. CopierDossier walks a tree and
 * gives its files to CopierFichier. The two clipboard functions leave the layout of the blocks to
 * helpers and keep to allocation, locking and ownership.
 */
#include "fichiers_systeme.h"

#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"
#include "listes.h"

typedef int(QLR_CC *QlrOrigineFn)(const char *nom);

int ComparerSansCasse(const char *a, const char *b) { return lstrcmpiA(a, b); }

void ListerDossier(int filtre, ListeFichiers *liste) {
  liste->nombre = 0;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("*", &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    int dossier = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // This test comes before the copy because strcpy below relies on it to have dropped names too
    // long for e.nom.
    if (EntreeEcartee(d.cFileName, dossier, filtre)) continue;
    EntreeFichier e = {};
    strcpy(e.nom, d.cFileName);
    e.genre = dossier ? GenreDossier : GenreSelonExtension(d.cFileName);
    e.taille = dossier ? 0 : ((uint64_t)d.nFileSizeHigh << 32 | d.nFileSizeLow);
    QlrOrigineFn origine = FonctionBureau<QlrOrigineFn>("QlrOrigine");
    // Without the platform function the origin is 0, so the listing still works but the filters by
    // origin keep nothing.
    e.origine = origine ? OrigineValide(origine(d.cFileName)) : 0;
    if (!FiltreGarde(filtre, e.genre, e.origine, dossier)) continue;
    // A refused insertion ends the scan: a folder of 302 entries gives a list of 256.
    if (!InsererEntree(liste, &e, ComparerSansCasse)) break;
  } while (FindNextFileA(h, &d));
  FindClose(h);
}

namespace {

void *Ouvrir(void *, const char *nom) {
  HANDLE f = CreateFileA(nom, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return f == INVALID_HANDLE_VALUE ? nullptr : f;
}
// The context is the table itself, as its users set it: the error is kept there before another
// call can change GetLastError.
void *Creer(void *c, const char *nom) {
  HANDLE f = CreateFileA(nom, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    ((CoucheFichiers *)c)->erreur = GetLastError();
    return nullptr;
  }
  return f;
}
int Taille(void *, void *f, uint64_t *t) {
  LARGE_INTEGER l;
  if (!GetFileSizeEx((HANDLE)f, &l)) return 0;
  *t = (uint64_t)l.QuadPart;
  return 1;
}
long Lire(void *, void *f, void *tampon, unsigned long n) {
  DWORD lu = 0;
  return ReadFile((HANDLE)f, tampon, (DWORD)n, &lu, nullptr) ? (long)lu : -1;
}
int Ecrire(void *c, void *f, const void *octets, unsigned long n) {
  DWORD ecrit = 0;
  if (WriteFile((HANDLE)f, octets, (DWORD)n, &ecrit, nullptr) && ecrit == n) return 1;
  ((CoucheFichiers *)c)->erreur = GetLastError();
  return 0;
}
int Fermer(void *, void *f) { return CloseHandle((HANDLE)f) ? 1 : 0; }
int Supprimer(void *, const char *nom) { return DeleteFileA(nom) ? 1 : 0; }

}  // namespace

CoucheFichiers CoucheWindows(void) {
  CoucheFichiers c = {Ouvrir, Creer, Taille, Lire, Ecrire, Fermer, Supprimer, nullptr, 0};
  return c;
}

char *LireFichierEntier(const char *nom, size_t *longueur) {
  CoucheFichiers c = CoucheWindows();
  // Set here and not in CoucheWindows, which returns its table by value: a pointer to its local
  // one would be dead.
  c.contexte = &c;
  return LireEntier(&c, nom, longueur);
}

int CopierFichier(const char *source, const char *cible, DWORD *erreur) {
  CoucheFichiers c = CoucheWindows();
  c.contexte = &c;
  int ok = CopierParBlocs(&c, source, cible);
  if (erreur) *erreur = ok ? 0 : c.erreur;
  return ok;
}

int CopierDossier(const char *source, const char *cible, int profondeur, DWORD *erreur) {
  // Depths 0 to 16 make the 17 levels. This refusal leaves *erreur untouched, so the first caller
  // sets it beforehand.
  if (profondeur >= 17 || strlen(source) > 255 || strlen(cible) > 255) return 0;
  if (!CreateDirectoryA(cible, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    if (erreur) *erreur = GetLastError();
    return 0;
  }
  char motif[300];
  wsprintfA(motif, "%s\\*", source);
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(motif, &d);
  // Only an empty folder counts as done; a folder that cannot be read fails the copy.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
  int ok = 1;
  do {
    if (strcmp(d.cFileName, ".") == 0 || strcmp(d.cFileName, "..") == 0) continue;
    size_t n = strlen(d.cFileName);
    // With 257 characters for both parts, the backslash and the zero make 259 bytes, within the
    // 300 of s and t.
    if (strlen(source) + n > 257 || strlen(cible) + n > 257) {
      ok = 0;
      break;
    }
    char s[300], t[300];
    wsprintfA(s, "%s\\%s", source, d.cFileName);
    wsprintfA(t, "%s\\%s", cible, d.cFileName);
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopierDossier(s, t, profondeur + 1, erreur);
    else
      ok = CopierFichier(s, t, erreur);
  } while (ok && FindNextFileA(h, &d));
  // If ok is still 1, the loop ended on a failed FindNextFileA, and a code other than the end of
  // the folder means entries were missed.
  if (ok && GetLastError() != ERROR_NO_MORE_FILES) ok = 0;
  FindClose(h);
  return ok;
}

int MettreListeFichiers(HWND fenetre, const char *chemin, int couper, UINT formatEffet) {
  size_t taille = TailleListeFichiers(chemin);
  HGLOBAL liste = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, taille);
  HGLOBAL effet = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 4);
  // Both blocks are allocated before the clipboard is emptied, so a failure up to here keeps its
  // former contents.
  if (!liste || !effet || !OpenClipboard(fenetre)) {
    if (liste) GlobalFree(liste);
    if (effet) GlobalFree(effet);
    return 0;
  }
  ConstruireListeFichiers(chemin, (unsigned char *)liste, taille);
  *(uint32_t *)effet = couper ? 2 : 1;
  EmptyClipboard();
  // Once accepted, a block belongs to the system; only a refused one is freed here.
  if (!SetClipboardData(CF_HDROP, liste)) GlobalFree(liste);
  if (!SetClipboardData(formatEffet, effet)) GlobalFree(effet);
  CloseClipboard();
  return 1;
}

namespace {
int VersAnsi(const uint16_t *large, size_t unites, char *sortie, int taille) {
  // The explicit length brings no final zero, hence taille - 1 and the zero added below. A name
  // that does not fit gives 0.
  int n = WideCharToMultiByte(CP_ACP, 0, (LPCWCH)large, (int)unites, sortie, taille - 1, nullptr, nullptr);
  if (n <= 0) return 0;
  sortie[n] = 0;
  return n;
}
}  // namespace

int LireListePressePapiers(HWND fenetre, UINT formatEffet, char *chemin, int taille, int *deplacer) {
  if (!IsClipboardFormatAvailable(CF_HDROP) || !OpenClipboard(fenetre)) return 0;
  int ok = 0;
  // The handles belong to the clipboard: they are locked and read within GlobalSize but not freed,
  // and must not be used after CloseClipboard.
  HANDLE liste = GetClipboardData(CF_HDROP);
  const unsigned char *bloc = liste ? (const unsigned char *)GlobalLock(liste) : nullptr;
  if (bloc) {
    ok = LireListeFichiers(bloc, GlobalSize(liste), VersAnsi, chemin, taille);
    GlobalUnlock(liste);
  }
  *deplacer = 0;
  HANDLE effet = GetClipboardData(formatEffet);
  const unsigned char *e = effet ? (const unsigned char *)GlobalLock(effet) : nullptr;
  if (e) {
    *deplacer = EffetDeplacer(e, GlobalSize(effet));
    GlobalUnlock(effet);
  }
  CloseClipboard();
  return ok;
}
