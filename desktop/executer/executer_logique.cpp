/*
 * Cuts a typed line at its first space into the target to open and its parameters, all in the
 * caller's buffers.
 */
#include "executer_logique.h"

#include <stdio.h>
#include <string.h>

int DecouperExecuter(const char *saisie, LigneExecuter *sortie) {
  sortie->ligne[0] = sortie->cible[0] = sortie->parametres[0] = 0;
  if (!saisie) return 0;
  while (*saisie == ' ') saisie++;
  snprintf(sortie->ligne, sizeof sortie->ligne, "%s", saisie);
  if (!sortie->ligne[0]) return 0;
  const char *espace = strchr(sortie->ligne, ' ');
  size_t n = espace ? (size_t)(espace - sortie->ligne) : strlen(sortie->ligne);
  // n is at most 299, so the 305 bytes of cible also hold ".exe" and the final zero.
  memcpy(sortie->cible, sortie->ligne, n);
  sortie->cible[n] = 0;
  if (espace) {
    while (*espace == ' ') espace++;
    snprintf(sortie->parametres, sizeof sortie->parametres, "%s", espace);
  }
  if (!strchr(sortie->cible, '.') && !strstr(sortie->cible, "://")) strcat(sortie->cible, ".exe");
  return 1;
}
