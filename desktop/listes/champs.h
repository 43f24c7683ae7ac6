// The platform library answers one record per line, fields separated by TAB.
#ifndef QUILOR_DESKTOP_CHAMPS_H
#define QUILOR_DESKTOP_CHAMPS_H

#include <stddef.h>
#include <stdint.h>

// Cuts ligne in place at its first max - 1 TABs; the last field keeps any further TAB.
// Returns the number of fields found (0 for an empty line).
int DecouperChamps(char *ligne, char **champs, int max);
// Copies at most taille - 1 bytes of source and terminates the copy.
void CopierCoupe(char *destination, size_t taille, const char *source);
// The decimal value of a field (strtoul base 10); past 32 bits it saturates at 0xFFFFFFFF.
uint32_t LireNombre(const char *champ);

#endif
