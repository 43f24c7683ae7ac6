// A lent card's playback stream under Wine: frames the remote side sees completed per second
// over 10 s, on the pacing clock (Wine has no sound device). 48000 is the card's rate.
#include <stdio.h>

#include "essai_cartes_son.h"

using namespace essai_carte;

int main()
{
    if (BrancherCarte() != 320u) {
        printf("la carte de l'essai n'a pas pu etre branchee\n");
        return 1;
    }
    // Half a second to settle, then ten seconds measured on the same clock the card thread uses.
    NourrirLecture(500000, [](uint64_t) {});
    const uint32_t auDebut = completes.load();
    const uint64_t debut = HorlogeMicro();
    NourrirLecture(10000000, [](uint64_t) {});
    const uint64_t duree = HorlogeMicro() - debut;
    const uint32_t paquets = completes.load() - auDebut;
    printf("carte pretee, lecture : %u paquets de 48 trames en %.3f s, %.0f trames par seconde (48000 attendues)\n",
           paquets, duree / 1e6, paquets * 48.0 * 1e6 / (double)duree);
    return DetacherCarte() ? 0 : 1;
}
