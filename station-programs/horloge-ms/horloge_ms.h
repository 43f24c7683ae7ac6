/* HorlogeMs: a millisecond count in the time base of the system tick count, refined between
   ticks by the processor's time-stamp counter, calibrated against the seconds of the system
   clock. Its output never jumps: a calibration only changes its slope. */
#ifndef QUILOR_HORLOGE_MS_H
#define QUILOR_HORLOGE_MS_H

#include <stdint.h>

/* The three sources of the clock, so the arithmetic can run on injected values. */
struct SourcesHorlogeMs {
  void *contexte;
  /* 1 when the processor has a time-stamp counter (asked once). */
  int (*compteurPresent)(void *contexte);
  /* The system tick count in milliseconds (GetTickCount). */
  uint32_t (*ticks)(void *contexte);
  /* The time-stamp counter. */
  uint64_t (*compteur)(void *contexte);
  /* The system time: returns its second (0..59) and writes the second of the day. */
  int (*heure)(void *contexte, int *secondeDuJour);
};

/* Process-wide state of the clock; all zero but the fields set by InitialiserHorlogeMs. */
struct EtatHorlogeMs {
  int supportCompteur;         /* -1 not yet tested, 0 none, 1 present */
  int derniereSeconde;         /* wSecond seen by the previous call, -1 at start */
  int ancre;                   /* 1 once the anchor is set */
  uint64_t ancreCompteur;
  int ancreSeconde;            /* second of the day when the anchor was set */
  uint32_t ancreTicks;         /* tick count when the anchor was set */
  int releve;                  /* 1 when the next anchor below is set */
  uint64_t releveCompteur;     /* the next anchor, taken half-way through the window */
  int releveSeconde;
  uint32_t releveTicks;
  int calibre;
  uint64_t calibrationCompteur;
  double calibrationMs;        /* the value at the last calibration, with its fraction */
  double ticksParMs;
  uint32_t dernierResultat;
};

/* Calibration window, in seconds. Half-way through it a second anchor is taken; before the
   interval leaves the window that one becomes the anchor, so every calibration still measures
   over six hours or more, for any uptime. */
enum {
  HorlogeIntervalleMin = 2,
  HorlogeIntervalleMax = 43199,
  HorlogePrendreReleve = 21600,
  HorlogePasserReleve = 42600,
  /* Largest gap between the tick count and the system seconds for a true interval (ms). */
  HorlogeEcartTicksMax = 2000
};

void InitialiserHorlogeMs(EtatHorlogeMs *etat);
/* One reading of the clock with these sources. */
uint32_t LireHorlogeMs(EtatHorlogeMs *etat, const SourcesHorlogeMs *sources);

/* 1 when CPUID exists, has a leaf 1 and that leaf reports the time-stamp counter. */
int CompteurProcesseurPresent(void);

/* The clock of the process, on the system's own sources. One thread only. */
uint32_t HorlogeMs(void);

#endif
