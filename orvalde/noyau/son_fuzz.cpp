// Record sequences through the remote-sound admission on a fake output and clock: every
// record is accepted or refused, no slot holds more than one block's frames, and closing
// leaves nothing behind. Input: {u8 flags, u16 length, record} repeated; flag 1 plays what is
// queued, 2 moves the clock 3 s on, 4 makes the next opens fail, 8 the next writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "reception.h"
#include "son.h"

namespace {

struct Entete {
    int prepare, enFile;
};
Entete* enFile[SlotsSon * 4];
int nombreEnFile, ouvertureRefusee, ecritureRefusee, appareil;
uint32_t horloge;

uint32_t Horloge(void) { return horloge; }
void* Ouvrir(uint32_t, uint32_t, void*) { return ouvertureRefusee ? nullptr : &appareil; }
int Preparer(void*, void* e, void*, uint32_t)
{
    *(Entete*)e = {1, 0};
    return 1;
}
int Depreparer(void*, void* e)
{
    ((Entete*)e)->prepare = 0;
    return 1;
}
int Donner(void*, void* e)
{
    if (ecritureRefusee || nombreEnFile == SlotsSon * 4) return 0;
    ((Entete*)e)->enFile = 1;
    enFile[nombreEnFile++] = (Entete*)e;
    return 1;
}
void Jouer(void)
{
    for (int i = 0; i < nombreEnFile; i++) enFile[i]->enFile = 0;
    nombreEnFile = 0;
}
int Reinitialiser(void*)
{
    Jouer();
    return 1;
}
int Fermer(void*) { return 1; }
int EstPrepare(const void* e) { return ((const Entete*)e)->prepare; }
int EstRendu(const void* e) { return !((const Entete*)e)->enFile; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    PiloteSortieSon = {sizeof(Entete), Ouvrir, Preparer, Depreparer, Donner, nullptr, Reinitialiser, Fermer,
                       EstPrepare,     EstRendu, nullptr, nullptr};
    HorlogeSon = Horloge;
    horloge = 1000;
    nombreEnFile = ouvertureRefusee = ecritureRefusee = 0;
    DemarrerSonDistant();
    size_t p = 0;
    while (n - p >= 3) {
        uint8_t drapeaux = donnees[p];
        size_t longueur = (size_t)(donnees[p + 1] | donnees[p + 2] << 8);
        p += 3;
        if (longueur > n - p) longueur = n - p;
        if (drapeaux & 1) Jouer();
        if (drapeaux & 2) horloge += 3000;
        ouvertureRefusee = (drapeaux & 4) != 0;
        ecritureRefusee = (drapeaux & 8) != 0;
        if (longueur) {
            uint8_t* record = (uint8_t*)malloc(longueur);
            memcpy(record, donnees + p, longueur);
            record[0] = 8;
            int r = RecevoirSonDistant(record, longueur);
            free(record);
            if (r != ReceptionContinue && r != FinSonFaux) abort();
            for (uint32_t t : SortieSonDistant.trames)
                if (t > 4096) abort();
        }
        p += longueur;
    }
    FermerSortieSon(&SortieSonDistant);
    if (SortieSonDistant.appareil || SortieSonDistant.memoire) abort();
    return 0;
}
