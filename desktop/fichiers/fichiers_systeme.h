// fichiers on the system: the listing of the current folder, the copies on disk and the
// clipboard file list.
#ifndef QUILOR_FICHIERS_SYSTEME_H
#define QUILOR_FICHIERS_SYSTEME_H

#include <windows.h>

#include "fichiers_logique.h"

// The listing of the current folder under a filter (origins asked of quilor.dll).
void ListerDossier(int filtre, ListeFichiers *liste);
int ComparerSansCasse(const char *a, const char *b);

// The file layer on the Windows files.
CoucheFichiers CoucheWindows(void);
// The whole file with a zero after it (free it), or null: cannot be opened, read or held.
char *LireFichierEntier(const char *nom, size_t *longueur);
// The bytes of source into cible (created or replaced, normal attributes, new time stamps):
// 1, else 0 with *erreur the system error and no partial target left.
int CopierFichier(const char *source, const char *cible, DWORD *erreur);
// A folder copied whole, 17 levels at most: 1, else 0 (what was copied stays).
int CopierDossier(const char *source, const char *cible, int profondeur, DWORD *erreur);

// The clipboard file list of one path and its effect (1 copy, 2 cut): 1 when put.
int MettreListeFichiers(HWND fenetre, const char *chemin, int couper, UINT formatEffet);
// The first path of the clipboard's file list and whether it asks a move: 1, else 0.
int LireListePressePapiers(HWND fenetre, UINT formatEffet, char *chemin, int taille, int *deplacer);

#endif
