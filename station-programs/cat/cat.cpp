/* The command-and-answer exchange and the texts of the CAT commands. */
#include "cat.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char ModeCat[CatNombreModes + 1] = "123456789ABCD";

// Same order as ModeCat, whose index is used here: 'C' is at 11 and gives "DATA-USB".
static const char *const NomsModes[CatNombreModes] = {
  "LSB", "USB", "CW", "FM", "AM", "RTTY-LSB", "CW-R",
  "DATA-LSB", "RTTY-USB", "DATA-FM", "FM-N", "DATA-USB", "AM-N"
};

const char *NomModeCat(char lettre) {
  // strchr would find the terminator of ModeCat for 0 and give index 13, past the end of
  // NomsModes.
  if (lettre == 0) return nullptr;
  const char *p = strchr(ModeCat, lettre);
  return p ? NomsModes[p - ModeCat] : nullptr;
}

int CatCommandeSur(const LiaisonCat *liaison, const char *commande, char *reponse, int capacite) {
  if (!liaison) return 0;
  // A late answer to an earlier command must not be read as this one's.
  if (liaison->vider) liaison->vider(liaison->contexte);
  if (!liaison->ecrire(liaison->contexte, commande, (int)strlen(commande))) return 0;
  if (!reponse) return 1;
  // No room for one character and the terminator. The command has already gone out by now.
  if (capacite < 2) {
    if (capacite > 0) reponse[0] = 0;
    return 0;
  }
  int n = 0;
  while (n < capacite - 1) {
    char c;
    // A time-out and a failed read both end the answer. What arrived stays in reponse, terminated,
    // but the result is 0.
    if (liaison->lireOctet(liaison->contexte, &c) != 1) break;
    reponse[n++] = c;
    if (c == ';') break;
  }
  reponse[n] = 0;
  return n > 0 && reponse[n - 1] == ';';
}

// Only the pointer is kept, so whoever sets it must reset it before the record goes away.
static const LiaisonCat *liaisonProcessus = nullptr;

void DefinirLiaisonCat(const LiaisonCat *liaison) { liaisonProcessus = liaison; }

const LiaisonCat *LiaisonCatActive(void) { return liaisonProcessus; }

int CatCommande(const char *commande, char *reponse, int capacite) {
  return CatCommandeSur(liaisonProcessus, commande, reponse, capacite);
}

int LigneDtrCat(int levee) {
  if (!liaisonProcessus || !liaisonProcessus->ligneDtr) return 0;
  return liaisonProcessus->ligneDtr(liaisonProcessus->contexte, levee);
}

int FrequenceReponseCat(const char *reponse, long *hertz) {
  // A full answer such as "FA014074000;" has 12 characters. The conversion skips "FA" and stops at
  // the ';'.
  if (!reponse || strlen(reponse) <= 11) return 0;
  *hertz = strtol(reponse + 2, nullptr, 10);
  return 1;
}

int ModeReponseCat(const char *reponse, char *lettre) {
  if (!reponse || strlen(reponse) < 4) return 0;
  *lettre = reponse[3];
  return 1;
}

void CommandeFrequenceCat(long hertz, char *commande, int capacite) {
  // Nine digits with leading zeros: 7074000 becomes "FA007074000;".
  snprintf(commande, (size_t)capacite, "FA%09ld;", hertz);
}

void CommandeModeCat(char lettre, char *commande, int capacite) {
  snprintf(commande, (size_t)capacite, "MD0%c;", lettre);
}
