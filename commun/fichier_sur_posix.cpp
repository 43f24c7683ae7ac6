// Putting a file on the disk and replacing it in one step, on the Linux builds.
#include "fichier_sur.h"

#include <stdio.h>
#include <unistd.h>

int SynchroniserFichier(FILE *fichier) { return fsync(fileno(fichier)) == 0; }

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return rename(temporaire, fichier) == 0;
}
