// Replacing a file in one step, written through to the disk before it returns.
#include "journal.h"

#include <windows.h>

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return MoveFileExA(temporaire, fichier, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}
