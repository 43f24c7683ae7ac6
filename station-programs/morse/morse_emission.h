/* The trainer's emission engine: the element list played as sound, on the transceiver's DTR
   line and on the lamp and tape, paced by a 10 ms timer. Times are HorlogeMs values; every
   comparison of two times is a signed difference, so the 32-bit wrap does no harm. */
#ifndef QUILOR_MORSE_EMISSION_H
#define QUILOR_MORSE_EMISSION_H

#include <stdint.h>

#include "morse_code.h"
#include "morse_son.h"

/* What the engine needs of the wave output device. */
struct SortieSon {
  void *contexte;
  /* Opens the device and prepares the buffers: 1 done, 0 no device. */
  int (*ouvrir)(void *contexte);
  /* Stops the device; every queued buffer comes back done. */
  void (*reinitialiser)(void *contexte);
  /* 1 when the device has finished with the buffer (or never had it). */
  int (*fini)(void *contexte, int tampon);
  int16_t *(*echantillons)(void *contexte, int tampon);
  /* Queues the buffer for playing. */
  void (*envoyer)(void *contexte, int tampon);
};

enum {
  BandeLargeur = 852,
  BandeHauteur = 56,
  BandeSlots = 1024,
  BandeColonnes = 780,   /* slots shown, one column per 10 ms */
  BandeRattrapageMax = 1000,
  AnimationApresArretMs = 9000
};

struct BandeMorse {
  uint8_t bande[BandeSlots];   /* slot s at s mod 1024: 1 key down */
  uint32_t dernierSlot;
  uint32_t dernierRedessin;
  int latence;                 /* ms between the end of a redraw and the next tick */
  int mesure;
  uint32_t tempsApresRedessin;
};

struct MoteurMorse {
  ListeElements liste;
  int enCours;
  int elementCourant;
  uint32_t debutElement;
  int etatCle;
  int manipulation;            /* 1 when the transceiver is keyed (through the CAT link's DTR) */
  uint32_t animerJusque;
  /* sound */
  SortieSon son;
  int appareil;
  int joue;
  int tamponSuivant;
  SyntheseMorse synthese;
  BandeMorse bande;
};

void InitialiserMoteur(MoteurMorse *m, const SortieSon *son, uint32_t maintenant);
/* Starts the emission of the present list; a start while running begins again from element 0. */
void DemarrerSon(MoteurMorse *m, uint32_t maintenant);
/* Stops the emission and releases the key line; the caller shows its message. */
void ArreterEmission(MoteurMorse *m, uint32_t maintenant);
/* The key state at time t, walking the current element forward. */
int EtatManipulateur(MoteurMorse *m, uint32_t t);
/* Key up, and DTR dropped when keying; then DTR dropped again when the port is open. */
void LibererCle(MoteurMorse *m);

enum {
  TickTermine = 1,      /* the key walk passed the last element: show the end message */
  TickCleChangee = 2,
  TickRedessiner = 4    /* draw the picture, then call FinRedessin */
};

/* First step of a tick: the latency measured since the last redraw. */
void MesurerLatence(BandeMorse *b, uint32_t maintenant);
/* The rest of the tick at time maintenant; returns TickXxx flags. */
int TickMoteur(MoteurMorse *m, uint32_t maintenant);
/* After a redraw: the time taken just after it. */
void FinRedessin(BandeMorse *b, uint32_t maintenant);
/* Fills the tape up to slot (at most the last 1000 slots); returns the number of slots written. */
int RemplirBande(MoteurMorse *m, uint32_t slot);

/* The lamp and tape: BandeLargeur x BandeHauteur pixels 0x00RRGGBB, rows top-down. */
void PeindreBande(const BandeMorse *b, int etatCle, uint32_t *pixels);

/* The transceiver's name from its answer to "ID;", or null when the answer does not end in ';'. */
const char *NomPosteCat(const char *reponse);

#endif
