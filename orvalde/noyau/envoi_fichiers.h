// The queue of paths waiting to be sent, guarded by the file-transfer lock. The sender takes
// from it; teardown detaches it under the lock before freeing it, and the sender treats a
// missing queue as empty, so a late sender never touches freed memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

enum { CheminsEnFileMaximum = 1000 };

// Creates the queue for a link (1), or keeps the one there.
int OuvrirFileEnvoi(void);
// Queues a heap copy of the path: 1, or 0 when there is no queue or it is full.
int MettreEnFile(const char16_t* chemin);
// The oldest path (the caller frees it), or null when the queue is empty or missing.
char16_t* PrendreProchainChemin(void);
// A send cut off by the end of the link or a failure, counted for the teardown note.
void CompterEnvoiCoupe(void);
// Teardown: under the lock, detach the queue; then free its paths. Returns the paths still
// queued plus the sends cut off.
uint32_t DetacherFileEnvoi(void);

// The end-of-link text with its notes: a received file cut short (its name, or null) and the
// files not sent in full.
void ComposerRaisonFin(const char16_t* raison, const char16_t* fichierCoupe, uint32_t nonEnvoyes, char16_t* sortie,
                       size_t capacite);

// The outcome the remote computer gives of the file being sent, guarded by VerrouFichiers:
// filled by the receiver, read by the sender. status -1: the remote computer aborted.
struct ResultatEnvoi {
    int attendu, arrive, statut;
    char16_t texte[201];
};
extern ResultatEnvoi ResultatCourant;

// The sender runs while this equals its own generation; teardown sets it to 0.
extern std::atomic<uint32_t> GenerationEnvoi;
// At login: the queue and a new current generation for ThreadEnvoiFichiers; 0 when the queue
// cannot be made.
uint32_t DemarrerEnvoiFichiers(void);
// Retires the generation and wakes the sender.
void ArreterEnvoiFichiers(void);
// Takes a heap path: 1 queued, or 0 with the path freed (no link, no queue, 1000 waiting).
int AjouterEnvoi(char16_t* chemin);
// One file: offer, chunks, end, result. 1 to go on with the queue, 0 when the link failed.
int EnvoyerFichier(uint32_t generation, const char16_t* chemin, uint8_t* tampon);
// The sender thread's loop: takes each queued path in turn while the generation is current.
void BoucleEnvoiFichiers(uint32_t generation);
// The note for k paths the queue refused.
void TexteEnvoisRefuses(uint32_t k, char16_t* texte, size_t capacite);
