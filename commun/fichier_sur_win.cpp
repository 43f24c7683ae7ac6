// Putting a file on the disk and replacing it in one step, written through before it returns.
#include "fichier_sur.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

int SynchroniserFichier(FILE *fichier) { return _commit(_fileno(fichier)) == 0; }

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return MoveFileExA(temporaire, fichier, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}
