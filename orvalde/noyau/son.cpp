/*
 * Plays sound blocks received from the other side and records the local microphone, both through
 * replaceable tables of device functions. A received record is checked, decoded and queued in a
 * free playback slot, with the output opened on demand and finished slots reclaimed first. The
 * microphone thread walks a ring of buffers, encoding and sending each one for as long as
 * GenerationMicro still holds its number. Its failures are posted with that number, so the window
 * side can ignore a retired thread and add a note to the title and closing reason.
 */
#include "son.h"

#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "liaison.h"
#include "reception.h"
#include "texte.h"

// Zeroed until a driver is filled in; a null Ouvrir counts as a failed open, so sound is then
// dropped without ending the link.
PiloteSon PiloteSortieSon;
PiloteMicro PiloteMicrophone = {{}, nullptr, nullptr, nullptr, EnvoyerMessage};
uint32_t (*HorlogeSon)(void) = Tick;
SortieSon SortieSonDistant;
std::atomic<uint32_t> GenerationMicro{0};
int EchecMicro;

namespace {

uint8_t* EnteteSortie(SortieSon* sortie, int slot)
{
    return sortie->memoire + (size_t)slot * PiloteSortieSon.tailleEntete;
}

// The areas start after all 64 headers, so slot 2 lies 2 x 16384 = 32768 bytes past the last
// header.
uint8_t* ZoneSortie(SortieSon* sortie, int slot)
{
    return sortie->memoire + SlotsSon * PiloteSortieSon.tailleEntete + (size_t)slot * ZoneSlotSon;
}

void NoterEchecSortie(SortieSon* sortie, uint32_t taux, uint32_t canaux)
{
    sortie->echec = 1;
    sortie->tauxEchec = taux;
    sortie->canauxEchec = canaux;
    sortie->tickEchec = HorlogeSon();
}

// 1 with the output open in this format, 0 when the block is to be dropped.
int OuvrirSortie(SortieSon* sortie, uint32_t taux, uint32_t canaux)
{
    if (sortie->appareil && (sortie->taux != taux || sortie->canaux != canaux)) FermerSortieSon(sortie);
    if (sortie->appareil) return 1;
    // A format that just failed is not tried again for 5 seconds, while another format is tried at
    // once. The unsigned subtraction stays right when the tick count wraps.
    if (sortie->echec && sortie->tauxEchec == taux && sortie->canauxEchec == canaux &&
        HorlogeSon() - sortie->tickEchec < DelaiReessaiSonMs)
        return 0;
    const PiloteSon& p = PiloteSortieSon;
    // Zeroed because FermerSortieSon asks EstPrepare about all 64 headers, including those never
    // used.
    uint8_t* memoire = (uint8_t*)calloc(1, SlotsSon * (p.tailleEntete + ZoneSlotSon));
    void* appareil = memoire && p.Ouvrir ? p.Ouvrir(taux, canaux, nullptr) : nullptr;
    if (!appareil) {
        free(memoire);
        NoterEchecSortie(sortie, taux, canaux);
        return 0;
    }
    sortie->appareil = appareil;
    sortie->memoire = memoire;
    sortie->taux = taux;
    sortie->canaux = canaux;
    memset(sortie->trames, 0, sizeof sortie->trames);
    sortie->echec = 0;
    return 1;
}

// Frees the slots the device is done with; the frames still queued.
uint64_t Recuperer(SortieSon* sortie)
{
    uint64_t enFile = 0;
    for (int i = 0; i < SlotsSon; i++) {
        // A count of 0 marks a free slot; EcrireBlocSon sets it only once the device has accepted
        // the buffer.
        if (!sortie->trames[i]) continue;
        uint8_t* entete = EnteteSortie(sortie, i);
        if (PiloteSortieSon.EstRendu(entete)) {
            PiloteSortieSon.Depreparer(sortie->appareil, entete);
            sortie->trames[i] = 0;
        } else {
            enFile += sortie->trames[i];
        }
    }
    return enFile;
}

}  // namespace

int EcrireBlocSon(SortieSon* sortie, const int16_t* pcm, uint32_t trames)
{
    const PiloteSon& p = PiloteSortieSon;
    for (int i = 0; i < SlotsSon; i++) {
        if (sortie->trames[i]) continue;
        uint32_t octets = trames * sortie->canaux * 2;
        // The largest block, 4096 frames x 2 channels x 2 bytes, fills the 16384-byte area
        // exactly.
        if (octets > ZoneSlotSon) return -1;
        uint8_t* zone = ZoneSortie(sortie, i);
        if (pcm)
            memcpy(zone, pcm, octets);
        else
            memset(zone, 0, octets);
        uint8_t* entete = EnteteSortie(sortie, i);
        if (!p.Preparer(sortie->appareil, entete, zone, octets)) return -1;
        if (!p.Donner(sortie->appareil, entete)) {
            // The slot's count is still 0, so its header must not stay prepared: the next block
            // would reuse it.
            p.Depreparer(sortie->appareil, entete);
            return -1;
        }
        sortie->trames[i] = trames;
        return 1;
    }
    return 0;
}

void FermerSortieSon(SortieSon* sortie)
{
    if (!sortie->appareil) return;
    const PiloteSon& p = PiloteSortieSon;
    // The reset comes first because it makes the device give back queued buffers, which cannot be
    // unprepared while queued.
    int propre = p.Reinitialiser(sortie->appareil);
    for (int i = 0; i < SlotsSon; i++) {
        uint8_t* entete = EnteteSortie(sortie, i);
        if (p.EstPrepare(entete) && !p.Depreparer(sortie->appareil, entete)) propre = 0;
    }
    if (!p.Fermer(sortie->appareil)) propre = 0;
    if (propre) free(sortie->memoire);
    // Cleared even when the memory was kept, so the next open makes a fresh allocation and never
    // reuses the old one.
    sortie->appareil = nullptr;
    sortie->memoire = nullptr;
    memset(sortie->trames, 0, sizeof sortie->trames);
}

void DemarrerSonDistant(void)
{
    // Nothing is closed here: a device still open must go through FermerSortieSon first, or its
    // handle and memory are lost.
    memset(&SortieSonDistant, 0, sizeof SortieSonDistant);
}

int RecevoirSonDistant(const uint8_t* message, size_t n)
{
    // Static, so this function must not run on two threads at once.
    static int16_t echantillons[4096 * 2];
    if (n <= 5) return FinSonFaux;
    const uint32_t taux = Load16Le(message + 1), canaux = message[3], trames = Load16Le(message + 4);
    // The length must match the frame count exactly, and the 4096 limit keeps the decoded samples
    // within the static buffer.
    if (taux < 8000 || taux > 48000 || (canaux != 1 && canaux != 2) || trames < 1 || trames > 4096 ||
        n != 6 + AdpcmTaille(trames, canaux) || !AdpcmDecoder(message + 6, n - 6, trames, canaux, echantillons))
        return FinSonFaux;
    SortieSon* sortie = &SortieSonDistant;
    if (!OuvrirSortie(sortie, taux, canaux)) return ReceptionContinue;
    uint64_t enFile = Recuperer(sortie);
    // Limits the delay: at 48000 Hz the block is dropped once more than 19200 frames, 400 ms, are
    // waiting.
    if (enFile * 1000 > (uint64_t)FileSonMaximumMs * taux) return ReceptionContinue;
    int r = 1;
    // With nothing queued, 60 ms of silence goes first (2880 frames at 48000 Hz), a cushion so
    // that a slightly late next block does not leave a gap.
    if (enFile == 0) r = EcrireBlocSon(sortie, nullptr, taux * SilenceSonMs / 1000);
    if (r == 1) r = EcrireBlocSon(sortie, echantillons, trames);
    if (r < 0) {
        FermerSortieSon(sortie);
        // Noted after the close so that the same format waits 5 seconds before reopening. Device
        // trouble does not end the link; only a malformed record does.
        NoterEchecSortie(sortie, taux, canaux);
    }
    return ReceptionContinue;
}

uint32_t NouvelleGenerationMicro(void)
{
    static uint32_t derniere;
    // Skips 0 on wrap-around, since 0 means that no thread is current. Storing the new number also
    // retires the thread before it.
    if (++derniere == 0) derniere = 1;
    GenerationMicro.store(derniere);
    return derniere;
}

namespace {

uint8_t* EnteteMicro(EtatMicro* etat, int i)
{
    return etat->entetes + (size_t)i * PiloteMicrophone.entree.tailleEntete;
}

// Frees the state and its event only when the device was let go cleanly.
void LibererMicro(EtatMicro* etat, int propre)
{
    // After an unclean close the device may still write to the buffers or signal the event, so
    // both are left allocated.
    if (!propre) return;
    if (etat->evenement) PiloteMicrophone.FermerEvenement(etat->evenement);
    free(etat);
}

int Courante(uint32_t generation)
{
    return GenerationMicro.load() == generation;
}

void PosterMicro(uint32_t generation, intptr_t genre)
{
    if (Appels.Poster) Appels.Poster(AppMicro, generation, genre);
}

// Opens the first rate that records: 1, or 0 with propre telling whether every close was clean.
int OuvrirEntree(EtatMicro* etat, int* propre)
{
    static const uint32_t taux[] = {48000, 44100, 22050};
    const PiloteSon& p = PiloteMicrophone.entree;
    *propre = 1;
    for (uint32_t t : taux) {
        etat->appareil = p.Ouvrir ? p.Ouvrir(t, 1, etat->evenement) : nullptr;
        if (!etat->appareil) continue;
        etat->taux = t;
        // 20 ms of sound: 960 frames at 48000 Hz, whose 1920 bytes fill a zone exactly, 882 at
        // 44100 and 441 at 22050.
        etat->tramesParTampon = t / 50;
        int bon = 1;
        for (int i = 0; i < MicroTampons && bon; i++)
            bon = p.Preparer(etat->appareil, EnteteMicro(etat, i), etat->zones[i], etat->tramesParTampon * 2) &&
                  p.Donner(etat->appareil, EnteteMicro(etat, i));
        if (bon && p.Demarrer(etat->appareil)) return 1;
        // If the close fails, the device may still hold these buffers, so they are not offered to
        // the next rate.
        if (!FermerMicro(etat)) {
            *propre = 0;
            return 0;
        }
    }
    return 0;
}

}  // namespace

int FermerMicro(EtatMicro* etat)
{
    if (!etat->appareil) return 1;
    const PiloteSon& p = PiloteMicrophone.entree;
    int propre = p.Reinitialiser(etat->appareil);
    for (int i = 0; i < MicroTampons; i++)
        if (p.EstPrepare(EnteteMicro(etat, i)) && !p.Depreparer(etat->appareil, EnteteMicro(etat, i))) propre = 0;
    if (!p.Fermer(etat->appareil)) propre = 0;
    etat->appareil = nullptr;
    return propre;
}

int ThreadMicro(uint32_t generation)
{
    const PiloteMicro& pilote = PiloteMicrophone;
    const PiloteSon& p = pilote.entree;
    // One zeroed block holds the state and its headers; the zeroes also start the ring at buffer 0
    // and the ADPCM state from rest.
    EtatMicro* etat = (EtatMicro*)calloc(1, sizeof(EtatMicro) + MicroTampons * p.tailleEntete);
    if (etat) {
        etat->entetes = (uint8_t*)(etat + 1);
        etat->evenement = pilote.CreerEvenement ? pilote.CreerEvenement() : nullptr;
    }
    if (!etat || !etat->evenement) {
        free(etat);
        PosterMicro(generation, MicroEchecOuverture);
        return 0;
    }
    int propre;
    if (!OuvrirEntree(etat, &propre)) {
        PosterMicro(generation, MicroEchecOuverture);
        LibererMicro(etat, propre);
        return 0;
    }
    while (Courante(generation)) {
        // The 50 ms limit lets the loop notice a retired generation even when the device signals
        // nothing.
        pilote.Attendre(etat->evenement, 50);
        for (int tour = 0; tour < MicroTampons && Courante(generation); tour++) {
            uint8_t* entete = EnteteMicro(etat, (int)etat->anneau);
            // Buffers are handed over in ring order, so the first unfinished one ends this pass.
            if (!p.EstRendu(entete)) break;
            uint32_t trames = p.OctetsEnregistres(entete) / 2;
            if (trames > etat->tramesParTampon) trames = etat->tramesParTampon;
            if (trames) {
                uint8_t* m = etat->message;
                size_t taille = AdpcmCoder((const int16_t*)(const void*)etat->zones[etat->anneau], trames, 1, &etat->adpcm,
                                           m + 6, MicroBloc);
                if (taille) {
                    // Type byte, rate, channel count, frame count, then the ADPCM data from byte
                    // 6: the layout RecevoirSonDistant reads.
                    m[0] = 11;
                    Store16Le(m + 1, (uint16_t)etat->taux);
                    m[3] = 1;
                    Store16Le(m + 4, (uint16_t)trames);
                    if (!pilote.Envoyer(m, taille + 6)) {
                        // A failed send ends the link, but only the current thread may say so; a
                        // retired one just cleans up.
                        if (Courante(generation) && Appels.Poster) Appels.Poster(AppFinLiaison, FinNormale, 0);
                        LibererMicro(etat, FermerMicro(etat));
                        return 0;
                    }
                }
            }
            p.ViderEnregistre(entete);
            if (!p.Donner(etat->appareil, entete)) {
                PosterMicro(generation, MicroEchecPerte);
                LibererMicro(etat, FermerMicro(etat));
                return 0;
            }
            etat->anneau = (etat->anneau + 1) % MicroTampons;
        }
    }
    LibererMicro(etat, FermerMicro(etat));
    return 0;
}

const char16_t* NoterEchecMicro(uintptr_t generation, intptr_t genre)
{
    // Refuses 0, a retired thread's late message, and a second failure: the first one recorded
    // stands.
    if (!generation || generation != GenerationMicro.load() || EchecMicro) return nullptr;
    EchecMicro = genre == MicroEchecPerte ? MicroEchecPerte : MicroEchecOuverture;
    return EchecMicro == MicroEchecPerte ? u" — sans micro : celui de cet ordinateur s'est perdu"
                                         : u" — sans micro : celui de cet ordinateur ne s'ouvre pas";
}

const char16_t* RaisonAvecNoteMicro(const char16_t* raison, char16_t* texte)
{
    int echec = EchecMicro;
    EchecMicro = 0;
    // When raison already is texte, clearing the buffer would erase it, so it is returned without
    // the note; the failure has been cleared all the same.
    if (!echec || raison == texte) return raison;
    texte[0] = 0;
    AjouterTexte(texte, TailleTexteLiaison, raison);
    AjouterTexte(texte, TailleTexteLiaison,
                 echec == MicroEchecPerte
                     ? u"\nLe micro de cet ordinateur s'est perdu en route : la suite de la liaison s'est faite sans lui."
                     : u"\nLe micro de cet ordinateur ne s'est pas ouvert : la liaison s'est faite sans lui.");
    return texte;
}
