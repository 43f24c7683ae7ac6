// Putting a file on the disk, replacing it in one step (written through before it returns) and
// removing it.
#include "fichier_sur.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

int SynchroniserFichier(FILE *fichier) { return _commit(_fileno(fichier)) == 0; }

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return MoveFileExA(temporaire, fichier, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

int EffacerFichier(const char *chemin) {
  DWORD attributs = GetFileAttributesA(chemin);
  if (attributs == INVALID_FILE_ATTRIBUTES) return 1;
  if (attributs & FILE_ATTRIBUTE_DIRECTORY) return 0;
  if (attributs & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(chemin, attributs & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileA(chemin) ? 1 : 0;
}
