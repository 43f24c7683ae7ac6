// Putting a file on the disk, replacing it in one step and removing it, on the Linux builds.
#include "fichier_sur.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

int SynchroniserFichier(FILE *fichier) { return fsync(fileno(fichier)) == 0; }

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return rename(temporaire, fichier) == 0;
}

int EffacerFichier(const char *chemin) { return unlink(chemin) == 0 || errno == ENOENT; }
