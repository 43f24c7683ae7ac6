// The queue of paths waiting to be sent, guarded by the file-transfer lock. The sender takes
// from it; teardown detaches it under the lock before freeing it, and the sender treats a
// missing queue as empty, so a late sender never touches freed memory.
#pragma once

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
