/* The contact form: what the fields hold, checked and cleaned into a contact. No window code. */
#ifndef QUILOR_JOURNAL_FORMULAIRE_H
#define QUILOR_JOURNAL_FORMULAIRE_H

#include "journal.h"

/* Control ids of the form's fields, as the window numbers them. */
enum {
  IdIndicatif = 10, IdFrequence = 11, IdBande = 12, IdMode = 13, IdRstEnvoye = 14, IdRstRecu = 15,
  IdNom = 16, IdQth = 17, IdLocator = 18, IdCommentaire = 19, IdRecherche = 20, IdImport = 21
};

/* The texts as typed (at most 199 characters each) and the selected rows (-1: none). When a
   contact being changed has a band or mode that the lists do not offer, and the user left that
   list alone, its own values stand in for the list's (null: the list's): its band, with its
   frequency while the frequency field still holds it (or is empty), and its mode. */
struct ChampsFormulaire {
  const char *indicatif, *frequence, *rstEnvoye, *rstRecu, *nom, *qth, *locator, *commentaire;
  int bande, mode;
  const char *bandeGardee, *frequenceGardee, *modeGardee;
};

enum { MessageFormulaireMax = 400 };

/* 1 with the contact filled; else 0 with the message of the first fault (to be translated as a
   whole when shown) and the id of the field to focus (0: the focus stays). The contact is zeroed
   first and holds what was read before the fault. */
int ValiderFormulaire(const ChampsFormulaire *champs, ContactJournal *contact, char *message, int *champ);

/* 1 when the report suits the mode (FT8 and FT4 in dB, CW and RTTY RST of 3 digits, others 2).
   A mode the form does not offer takes no check. */
int RapportValide(const char *rapport, const char *mode);

/* A typed frequency: a whole number of 1000 or more is kHz; any other value (one with a decimal
   point or comma whatever its size) is MHz. 1 with both values, 0 when it does not read. */
int FrequenceSaisie(const char *texte, double *mhz, double *khz);

#endif
