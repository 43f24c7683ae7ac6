// The stream of an attached lent card: the playback ring fed by the remote side's OUT URBs, the
// recording ring that feeds its IN URBs, URB completion at this computer's audio clock, and the
// card thread's pass over the devices (any device layer, any clock: tests inject both).
#pragma once

#include <cstddef>
#include <cstdint>

#include "carte_son.h"
#include "usbip.h"

enum {
    AnneauTrames = 9600,
    EnregistrementMaxTrames = 2880,
    UrbsFileMax = 16,
    PaquetsUrbMax = 64,
    TamponsSortie = 8,
    TamponsEntree = 6,
    TramesTampon = 480,
    OctetsTampon = 1920,
};

enum StatutSon { SonPasDemande = 0, SonOuvert = 1, SonRefuse = 2, SonIntrouvable = 3, SonEnPanne = 4, SonEmballe = 5 };

struct Anneau {
    uint8_t octets[AnneauTrames * 4];
    uint32_t lecture, remplissage;
};
// Writes frames (silence when donnees is null); past the limit the oldest frames go, and a write
// longer than the limit keeps only its last limite frames.
void EcrireAnneau(Anneau* a, const uint8_t* donnees, uint32_t trames, uint32_t limite);
// Reads at most trames frames (into sortie when not null); the number read.
uint32_t LireAnneau(Anneau* a, uint8_t* sortie, uint32_t trames);

struct UrbSon {
    uint32_t seqnum, nPaquets;
    uint64_t du;  // due frame count (OUT) or frames asked (IN)
    DescripteurIso paquets[PaquetsUrbMax];
};

// One direction's device and watchdog.
struct SensSon {
    uintptr_t appareil;
    int ouvert;
    uint32_t prochain, enFile;
    uint64_t ouvertLe, dernierRendu, reessai, tempsCompte;
    int64_t compte;
    uint32_t recul;
    Rythme rythme;
    uint8_t statut, autreNom;
    uint32_t code, ouvertures, pannes, fermeturesRefusees;
    bool blocGarde;  // a refused close: the system may still use the buffers
};

struct FluxCarteSon {
    uint8_t altLecture, altEnregistrement, muetLecture, muetEnregistrement;
    Anneau lecture;
    int demarre;
    uint64_t seuil, premiereDonnee, dernierSousDebit, dernierAjustement;
    UrbSon sortie[UrbsFileMax];
    uint32_t nSortie;
    UrbSon entree[UrbsFileMax];
    uint32_t nEntree;
    uint64_t tramesJouees, dernierDu;
    Anneau enregistrement;
    uint64_t dernierIn;
    uint8_t tamponsSortie[TamponsSortie][OctetsTampon];
    uint8_t tamponsEntree[TamponsEntree][OctetsTampon];
    SensSon sens[2];  // 0 playback, 1 recording
    uint32_t tousRendus, tamponsGardes, fermeturesRefusees;
};
enum { SensLecture = 0, SensEnregistrement = 1 };

// A new stream (zeroed; threshold 8000 µs, times at now, buffers kept = SonTampons); null when
// there is no memory. Freed by LibererFluxCarteSon unless a refused close kept its buffers.
FluxCarteSon* NouveauFluxCarteSon(uint64_t maintenant);
void LibererFluxCarteSon(FluxCarteSon* flux);
void CopierDernierPret(CarteSon* carte);

// Under the device lock.
void AjouterUrbSortie(CarteSon* carte, const EnteteUrb& entete, const uint8_t* charge, uint32_t nCharge, uint64_t maintenant);
void AjouterUrbEntree(CarteSon* carte, const EnteteUrb& entete, const uint8_t* charge, uint32_t nCharge, uint64_t maintenant);
void RendreUrbSortie(CarteSon* carte);
void RendreUrbEntree(CarteSon* carte);
void PrendreLecture(CarteSon* carte, uint8_t* tampon, uint32_t trames, uint64_t maintenant);
// SET_INTERFACE on a streaming interface: queued URBs answered, the ring emptied.
void ChangerAlternanceLecture(CarteSon* carte, uint8_t alternance);
void ChangerAlternanceEnregistrement(CarteSon* carte, uint8_t alternance);

// The devices of this computer as the card thread uses them; each open fills the handle, the
// error code and the other-name flag and returns a StatutSon (1 open, 2 refused, 3 no device).
struct AppareilsSon {
    int (*OuvrirLecture)(const char16_t* nom, uint8_t (*tampons)[OctetsTampon], int nTampons, uintptr_t* appareil,
                         uint32_t* code, uint8_t* autreNom);
    int (*EcrireLecture)(uintptr_t appareil, int tampon);  // 1 queued
    int (*LectureRendue)(uintptr_t appareil, int tampon);  // 1 when the device is done with it
    int (*FermerLecture)(uintptr_t appareil);              // 0 when the system refused
    int (*OuvrirEnregistrement)(const char16_t* nom, uint8_t (*tampons)[OctetsTampon], int nTampons, uintptr_t* appareil,
                                uint32_t* code, uint8_t* autreNom);
    int (*RendreEnregistrement)(uintptr_t appareil, int tampon);  // 1 given back to the device
    // Bytes recorded when the buffer is done, else -1.
    int32_t (*EnregistrementRendu)(uintptr_t appareil, int tampon);
    int (*FermerEnregistrement)(uintptr_t appareil);
};

// One pass of the card thread at now; 1 when it did some work. PasseFinale closes both
// devices, copies the last lending and clears the entry's stream (the caller then frees it).
int PasseCarteSon(CarteSon* carte, const AppareilsSon* appareils, uint64_t maintenant);
void PasseFinale(CarteSon* carte, const AppareilsSon* appareils);
