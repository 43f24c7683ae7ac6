/* The traffic log: its contacts, their order, the band and mode tables, the duplicate rules,
   the filtered view of the list and its scrolling, the statistics, and the ADIF and Cabrillo
   files. No window code: the window (journal_win.cpp) drives these functions. */
#ifndef QUILOR_JOURNAL_H
#define QUILOR_JOURNAL_H

#include "fichier_sur.h"
#include <stdint.h>
#include <stdio.h>

enum {
  JournalCapacite = 4000,
  JournalLignes = 12,          /* rows the list shows */
  JournalFiltreMax = 15,
  JournalBandes = 15,
  JournalModes = 7,
  AdifTailleMax = 8388608      /* largest file the reader takes */
};

struct ContactJournal {
  char indicatif[14];
  char date[9];                /* YYYYMMDD */
  char heure[7];               /* HHMMSS */
  char bande[8];
  char frequence[14];          /* MHz as FormatMhz writes it */
  char mode[10];
  char rstEnvoye[8];
  char rstRecu[8];
  char nom[32];
  char qth[32];
  char locator[8];
  char commentaire[64];
  char indicatifStation[14];
  char locatorStation[8];
};

struct BandeJournal {
  const char *nom;
  long basseKhz, hauteKhz;     /* inclusive */
};
extern const BandeJournal BandesJournal[JournalBandes];

struct ModeJournal {
  const char *nom;
  const char *rapport;         /* report a new contact starts with */
};
extern const ModeJournal ModesJournal[JournalModes];

/* The log and the view the list shows. */
struct Journal {
  ContactJournal *contacts;    /* JournalCapacite, allocated once */
  int nombre;
  int visibles[JournalCapacite];  /* indices, newest first */
  int nombreVisibles;
  char filtre[JournalFiltreMax + 1];
  int premiereLigne;           /* first visible position shown */
  int selection;               /* index into contacts, or -1 */
};

/* The text from its byte debut on, or "" when it is shorter (for the "%.2s" pieces of dates). */
const char *PartieTexte(const char *texte, int debut);

/* Allocates the contacts (zeroed) and empties the view: 0 when memory is short. */
int OuvrirJournal(Journal *journal);
void FermerJournal(Journal *journal);

int ComparerContacts(const ContactJournal *a, const ContactJournal *b);
void TrierJournal(Journal *journal);
/* Rebuilds the visible list from the filter and keeps the first row shown in range. */
void FiltrerContacts(Journal *journal);

/* Index of the first band enclosing the frequency in kHz, or -1. */
int BandeDeKhz(double khz);
/* Index of a band or mode by its exact name, or -1. */
int IndiceBande(const char *nom);
int IndiceMode(const char *nom);
/* Report a new contact starts with in a mode (the index may be -1: "59"). */
const char *RapportDuMode(int mode);

/* Contacts: add at the end (0 when full), replace keeping date, time and station, remove. */
int AjouterContact(Journal *journal, const ContactJournal *contact);
void RemplacerContact(Journal *journal, int indice, const ContactJournal *nouveau);
void RetirerContact(Journal *journal, int indice);
/* 1 when the index names a contact of the log. */
int SelectionValide(const Journal *journal);

/* The last contact with the same date, call, band and mode as this one, or -1. */
int DoublonFormulaire(const Journal *journal, const ContactJournal *contact);
/* 1 when one of the first `avant` contacts has the same call, date, time, band and mode (an import
   passes the whole log as it grows). */
int DoublonImport(const Journal *journal, int avant, const ContactJournal *contact);

/* Whether the form takes a call already upper-cased: 0 it does, 1 a character other than A to Z,
   0 to 9 and "/", 2 a length other than 3 to 13 or no letter or no digit. */
int FauteIndicatif(const char *indicatif);

/* Contacts with exactly this call, and the index of the last of them (-1 for none). */
int CompterIndicatif(const Journal *journal, const char *indicatif, int *dernier);

struct StatistiquesJournal {
  int parBande[JournalBandes + 1];  /* the last counter: "autres" */
  int indicatifsDistincts;
};
void CompterJournal(const Journal *journal, StatistiquesJournal *stats);

/* ---- the list and its scroll bar ---- */

/* Position of a contact in the visible list, or -1. */
int PositionVisible(const Journal *journal, int indice);
/* Selects a contact and scrolls so that it is shown. */
void ChoisirContactVue(Journal *journal, int indice);
/* Scroll-bar click at y (the bar runs from 244 to 463). */
void DefilerClic(Journal *journal, int y);
/* The contact of a click on the list at (x, y), or -1. */
int ContactClique(const Journal *journal, int x, int y);
/* 1 inside the scroll bar; 1 inside the list's rows (shown or not). */
int DansDefilement(int x, int y);
int DansListe(int x, int y);
/* Keys of the list: End, Home, Up, Down. The contact to select, or -1 when none. */
enum ToucheListe { ToucheFin, ToucheDebut, ToucheHaut, ToucheBas };
int ContactTouche(const Journal *journal, ToucheListe touche);
/* Thumb of the scroll bar: 0 when no thumb (12 or fewer visible contacts). */
int CurseurDefilement(const Journal *journal, int *haut, int *hauteur);

/* ---- files ---- */

struct HeureUtc {
  int annee, mois, jour, heure, minute, seconde;
};

/* Where a file's text goes: 1 written, 0 failed. */
struct SortieTexte {
  void *contexte;
  int (*ecrire)(void *contexte, const char *texte, int longueur);
};

/* The whole ADIF text of the log, written to the output; 0 at the first failed write. */
int EcrireAdifSur(const Journal *journal, const HeureUtc *maintenant, const SortieTexte *sortie);
/* journal.adi (or another name) written whole through a temporary file that replaces the old one
   only once every write and the close succeeded: 1, else 0 with the old file untouched. */
int EcrireAdif(const Journal *journal, const HeureUtc *maintenant, const char *fichier);
/* Reads an ADIF text (binary, any bytes) into the log: the count added; *ignores counts the
   records refused, *pleins (when given) those of them refused because the log was full.
   *endommage (when given) is -1 when the reading went to the end, else the count of records
   ended before a damaged tag stopped it with more than blanks left. */
int LireAdifTexte(Journal *journal, const char *texte, long longueur, int doublons, int *ignores,
                  int *pleins = nullptr, int *endommage = nullptr);
/* Reads an ADIF file: the count added, or -1 when it cannot be used (missing, over 8 MiB). */
int LireAdif(Journal *journal, const char *fichier, int doublons, int *ignores, int *pleins = nullptr,
             int *endommage = nullptr);

/* The Cabrillo text of the log; 0 at the first failed write. */
int EcrireCabrilloSur(const Journal *journal, const char *indicatif, const char *locator,
                      const SortieTexte *sortie);
/* journal.cbr (or another name) written the same safe way as EcrireAdif: 1 or 0. */
int EcrireCabrillo(const Journal *journal, const char *indicatif, const char *locator, const char *fichier);
/* Frequency text of a Cabrillo line ("14074", "144", "1.2G", "10G"); the mode letters ("CW", "PH"...). */
void FrequenceCabrillo(const ContactJournal *contact, char *texte, int taille);
const char *ModeCabrillo(const char *mode);

/* Writes a file through its temporary neighbour: produire writes the text to the output.
   1 when everything was written, closed and put in place, else 0 and the old file stays. */
int EcrireFichierSur(const char *fichier, int (*produire)(void *contexte, const SortieTexte *sortie),
                     void *contexte);
/* The same through the given flush and close steps (fichier_sur.h), which a test can make fail. */
int EcrireFichierAvec(const OperationsFichier *operations, const char *fichier,
                      int (*produire)(void *contexte, const SortieTexte *sortie), void *contexte);

#endif
