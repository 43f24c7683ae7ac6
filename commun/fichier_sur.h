/* Files replaced whole through a temporary neighbour, so a failed write never costs the old file. */
#ifndef QUILOR_COMMUN_FICHIER_SUR_H
#define QUILOR_COMMUN_FICHIER_SUR_H

#include <stdio.h>

/* Writes fichier through "fichier.tmp": ecrire puts the content into the open file (1 or 0).
   1 when every write, the flush to the disk and the close succeeded and the temporary file took
   the old one's place in one step; else 0, the temporary file removed and the old file whole.
   A temporary file left by an earlier failed save is removed first. */
int EcrireParTemporaire(const char *fichier, int (*ecrire)(void *contexte, FILE *f), void *contexte);
/* The last two steps of writing the temporary file, which a test can make fail: 1 when done (the
   file is closed by fermer whatever it returns). */
struct OperationsFichier {
  int (*vider)(FILE *fichier); /* buffers flushed and the data on the disk */
  int (*fermer)(FILE *fichier);
};
int EcrireParTemporaireAvec(const OperationsFichier *operations, const char *fichier,
                            int (*ecrire)(void *contexte, FILE *f), void *contexte);
/* Puts a written file's data on the disk: 1 or 0. */
int SynchroniserFichier(FILE *fichier);
/* Replaces the file by the temporary one in one step: 1 or 0. */
int RemplacerFichier(const char *temporaire, const char *fichier);
/* Removes a file, read-only or not (never a folder): 1 when it is gone or was never there. */
int EffacerFichier(const char *chemin);

#endif
