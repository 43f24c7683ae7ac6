/* Texts the traffic log window shows and the reading of the transceiver's answers. No window code. */
#ifndef QUILOR_JOURNAL_TEXTES_H
#define QUILOR_JOURNAL_TEXTES_H

#include "journal.h"

enum { TexteLigneMax = 256, EtatColonnes = 76 /* of the status line */ };

/* The list: header, one row, the placeholder of an empty view (null when the view is not empty). */
void TexteEnteteListe(char *texte, int taille);
void TexteLigneContact(const ContactJournal *c, char *texte, int taille);
const char *TexteListeVide(const Journal *journal);

/* The two detail lines of the selected contact (or the hint without one). ownLocator may be empty. */
void TextesDetail(const Journal *journal, const char *locatorStation, char *ligne1, char *ligne2, int taille);
/* The two statistics lines. */
void TextesStatistiques(const Journal *journal, char *ligne1, char *ligne2, int taille);

/* The date line: now, or the date of the selected contact. */
void TexteDateHeure(const Journal *journal, const HeureUtc *maintenant, char *texte, int taille);
/* The timer's hint on a typed call: 1 with a status text, 0 when the status stays. */
int TexteIndicatif(const Journal *journal, const char *indicatif, char *texte, int taille);

/* The status text of an import (plein: the contact limit stopped it). A file name too long for
   the status line shows only its end, after "...", so that the counts always show. */
void TexteEtatImport(const char *nom, int ajoutes, int ignores, int plein, char *texte, int taille);

/* The transceiver's answers: the hertz of a "FA" answer (longer than 11 characters, not zero),
   the mode letter of an "MD0" answer (longer than 4, a letter of ModeCat). 1 or 0. */
int FrequencePoste(const char *reponse, long *hertz);
int LettrePoste(const char *reponse, char *lettre);
/* Index in ModesJournal of the log mode of a mode letter, or -1. */
int ModeJournalDeLettre(char lettre);
/* Whether the mode list, showing the mode shown (-1: none), takes the letter's log mode. */
int PosteChangeMode(int modeMontre, int modePoste);

#endif
