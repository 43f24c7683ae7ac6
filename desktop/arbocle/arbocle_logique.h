// arbocle, the registry viewer: the text of a value by its type, and the paths of sub-keys.
#ifndef QUILOR_ARBOCLE_LOGIQUE_H
#define QUILOR_ARBOCLE_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

enum { DonneesMax = 2046, TexteValeurMax = 700, CheminCleMax = 598 };

// The type name and data text of a value of longueur bytes (at most DonneesMax are given; a
// larger value is named by its type and shown as too long). texte holds TexteValeurMax bytes.
const char *FormaterValeur(uint32_t type, const unsigned char *donnees, size_t longueur, char *texte);
// The path of a sub-key: "parent\nom", or nom under a root; 0 when it would pass 598 characters.
int CheminSousCle(const char *parent, const char *nom, char *chemin, size_t taille);
// "Ordinateur\RACINE\chemin".
void LigneChemin(const char *racine, const char *chemin, char *sortie, size_t taille);

#endif
