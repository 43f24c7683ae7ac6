/* The 700 Hz tone of the trainer: 22050 samples a second, 16-bit mono, integer sine. */
#ifndef QUILOR_MORSE_SON_H
#define QUILOR_MORSE_SON_H

#include <stdint.h>

#include "morse_code.h"

enum {
  FrequenceEchantillons = 22050,
  FrequenceTon = 700,
  EchantillonsTampon = 2756,  /* just under 125 ms */
  NombreTampons = 4,
  RampeEchantillons = 110     /* 5 ms rise and fall */
};

/* The tone at phase p (0..22049, in 1/22050 of a cycle): Bhaskara's approximation of
   9000 sin(2 pi p / 22050). */
int ValeurTon(int phase);

struct SyntheseMorse {
  int element;     /* element being synthesised */
  int echantillon; /* samples already produced for it */
  int phase;       /* 0..22049 */
};

/* The next EchantillonsTampon samples of the list; the phase runs on through silences. */
void RemplirTamponSon(SyntheseMorse *synthese, const ListeElements *liste, int16_t *tampon);

#endif
