// The calls into the front end, and the status texts any thread shows through them.
#include <cstdlib>
#include <cstring>

#include "systeme.h"
#include "texte.h"

AppelsClient Appels;

void AfficherEtat(const char16_t* texte)
{
    if (!texte || !texte[0]) return;
    size_t n = LongueurTexte(texte) + 1;
    char16_t* copie = (char16_t*)malloc(n * sizeof(char16_t));
    if (!copie) return;
    memcpy(copie, texte, n * sizeof(char16_t));
    if (!Appels.Poster || !Appels.Poster(AppEtat, 0, (intptr_t)copie)) free(copie);
}
