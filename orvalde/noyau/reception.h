// The receiver's side of a link: one record's dispatch, the dirty rectangle it shares with
// the window, and the loop the receiver thread runs.
#pragma once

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

// Application messages posted to the main window (WM_APP + n).
enum { AppEcranChange = 1, AppFinLiaison = 2, AppPressePapiers = 3, AppMicro = 4, AppFichierOffert = 5, AppEtat = 6 };

// The text the window shows for an end reason.
const char16_t* TexteFinLiaison(uintptr_t raison);

// Handles one opened record; ReceptionContinue, or the reason that ends the link.
int TraiterMessage(const uint8_t* message, size_t n, TamponsLiaison* tampons);

// Under the clipboard lock: grows the dirty rectangle, or takes and empties it.
void AgrandirRectangleSale(const RectangleEcran& r);
RectangleEcran PrendreRectangleSale(void);

// Runs until the link ends, then posts AppFinLiaison with the reason and returns it.
int BoucleReception(void);

// Posts a copy of a non-empty text as AppEtat; the window frees it.
void AfficherEtat(const char16_t* texte);
