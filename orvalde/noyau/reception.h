// The receiver's side of a link: one record's dispatch, the dirty rectangle it shares with
// the window, and the loop the receiver thread runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ecran.h"
#include "liaison.h"

enum {
    FinNormale = 0,
    FinImageFausse = 1,
    FinSonFaux = 2,
    FinFichierFaux = 3,
    FinImagePresseFausse = 4,
    ReceptionContinue = -1,
};

// The text the window shows for an end reason.
const char16_t* TexteFinLiaison(uintptr_t raison);

// Handles one opened record; ReceptionContinue, or the reason that ends the link.
int TraiterMessage(const uint8_t* message, size_t n, TamponsLiaison* tampons);

// Under the clipboard lock: grows the dirty rectangle, or takes and empties it.
void AgrandirRectangleSale(const RectangleEcran& r);
RectangleEcran PrendreRectangleSale(void);

// The receiver runs while the current generation equals its own; teardown sets it to 0, so a
// receiver that outlived its wait never reads a later link's socket nor ends that link.
extern std::atomic<uint32_t> GenerationReception;
uint32_t NouvelleGenerationReception(void);  // never 0

// Runs until the link ends, then posts AppFinLiaison with the reason (unless its generation was
// retired meanwhile) and returns it.
int BoucleReception(uint32_t generation);
