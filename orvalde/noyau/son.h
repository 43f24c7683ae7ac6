// Remote sound (the receiver's 64 playback slots) and the microphone thread, over a seam of
// the waveform devices, so both run natively against fake devices and a fake clock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "adpcm.h"

// One waveform device, output or input. Each call answers 1 or 0.
struct PiloteSon {
    size_t tailleEntete;  // bytes of one buffer header
    // The default device with 16-bit PCM; evenement is an input's completion signal, null for
    // an output. Null on failure.
    void* (*Ouvrir)(uint32_t taux, uint32_t canaux, void* evenement);
    // Points the header at the area and its length, then prepares it.
    int (*Preparer)(void* appareil, void* entete, void* zone, uint32_t octets);
    int (*Depreparer)(void* appareil, void* entete);
    // Output: queue for playing; input: hand back for recording.
    int (*Donner)(void* appareil, void* entete);
    int (*Demarrer)(void* appareil);  // input only
    int (*Reinitialiser)(void* appareil);
    int (*Fermer)(void* appareil);
    int (*EstPrepare)(const void* entete);
    // Done and no longer queued.
    int (*EstRendu)(const void* entete);
    uint32_t (*OctetsEnregistres)(const void* entete);
    void (*ViderEnregistre)(void* entete);
};

// What the microphone thread needs besides its device.
struct PiloteMicro {
    PiloteSon entree;
    void* (*CreerEvenement)(void);  // auto-reset
    void (*Attendre)(void* evenement, uint32_t millisecondes);
    void (*FermerEvenement)(void* evenement);
    int (*Envoyer)(const uint8_t* message, size_t n);  // EnvoyerMessage unless a test sets it
};

extern PiloteSon PiloteSortieSon;
extern PiloteMicro PiloteMicrophone;
extern uint32_t (*HorlogeSon)(void);  // Tick unless a test sets it

enum {
    SlotsSon = 64,
    ZoneSlotSon = 16384,  // 4096 stereo 16-bit frames
    SilenceSonMs = 60,
    FileSonMaximumMs = 400,
    DelaiReessaiSonMs = 5000,
};

// The receiver's playback: device, format, one zeroed allocation of 64 headers then 64 areas,
// the frames queued in each slot (0 when free), and the last failed open.
struct SortieSon {
    void* appareil;
    uint32_t taux, canaux;
    uint8_t* memoire;
    uint32_t trames[SlotsSon];
    int echec;
    uint32_t tauxEchec, canauxEchec, tickEchec;
};
extern SortieSon SortieSonDistant;

// Copies the PCM (or silence for null) into the first free slot and queues it: 1 queued, 0 no
// free slot (dropped), -1 the device refused it.
int EcrireBlocSon(SortieSon* sortie, const int16_t* pcm, uint32_t trames);
// Stops and closes the device. The allocation is freed only when the reset, every unprepare
// and the close succeeded: the device may still write into it otherwise.
void FermerSortieSon(SortieSon* sortie);
// A new receiver starts with nothing open and no failure remembered.
void DemarrerSonDistant(void);
// A SonDistant record (type byte first) while OptionSon is agreed: ReceptionContinue, or
// FinSonFaux for a bad one.
int RecevoirSonDistant(const uint8_t* message, size_t n);

enum {
    MicroTampons = 10,
    MicroZone = 1920,  // 20 ms at 48000 Hz
    MicroBloc = 483,
    MicroEchecOuverture = 1,
    MicroEchecPerte = 2,
};

struct EtatMicro {
    void* appareil;
    void* evenement;
    uint32_t taux, tramesParTampon;
    uint32_t anneau;  // the next buffer to collect
    EtatAdpcm adpcm;  // carried from block to block
    alignas(4) uint8_t zones[MicroTampons][MicroZone];
    uint8_t message[6 + MicroBloc];
    uint8_t* entetes;  // MicroTampons headers, just after this record
};

// Generation of the running microphone thread; teardown sets it to 0.
extern std::atomic<uint32_t> GenerationMicro;
uint32_t NouvelleGenerationMicro(void);  // never 0
// 1 when the device closed cleanly (reset, every prepared buffer unprepared, closed).
int FermerMicro(EtatMicro* etat);
// Runs until its generation retires; failures are posted as AppMicro (generation, 1 or 2).
int ThreadMicro(uint32_t generation);

// The window's side of AppMicro: 0 none, else the failure recorded for this link.
extern int EchecMicro;
// Records the failure when the generation is the current one and none is recorded yet; the
// note to append to the link title, or null when nothing changes.
const char16_t* NoterEchecMicro(uintptr_t generation, intptr_t genre);
// Teardown: the reason with the microphone's note into texte (400 units), or the reason itself
// when the microphone did not fail; the failure is cleared.
const char16_t* RaisonAvecNoteMicro(const char16_t* raison, char16_t* texte);
