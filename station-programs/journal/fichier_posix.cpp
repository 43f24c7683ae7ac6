// Replacing a file in one step on the Linux builds.
#include "journal.h"

#include <stdio.h>

int RemplacerFichier(const char *temporaire, const char *fichier) {
  return rename(temporaire, fichier) == 0;
}
