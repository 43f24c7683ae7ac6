/* The clock's arithmetic, on whatever sources it is given. */
#include "horloge_ms.h"

#include <cmath>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

void InitialiserHorlogeMs(EtatHorlogeMs *etat) {
  *etat = EtatHorlogeMs{};
  etat->supportCompteur = -1;
  etat->derniereSeconde = -1;
}

static void PoserAncre(EtatHorlogeMs *etat, uint64_t t, int seconde, uint32_t ticks) {
  etat->ancreCompteur = t;
  etat->ancreSeconde = seconde;
  etat->ancreTicks = ticks;
  etat->ancre = 1;
  etat->releve = 0;
}

uint32_t LireHorlogeMs(EtatHorlogeMs *etat, const SourcesHorlogeMs *s) {
  if (etat->supportCompteur < 0)
    etat->supportCompteur = s->compteurPresent(s->contexte) ? 1 : 0;
  if (!etat->supportCompteur)
    return s->ticks(s->contexte);

  uint64_t t = s->compteur(s->contexte);
  uint32_t ticks = s->ticks(s->contexte);
  uint32_t resultat;
  double exact;
  if (etat->calibre) {
    if (t < etat->calibrationCompteur) {
      // Another core or a reset: go on from the last value instead of wrapping.
      etat->calibrationCompteur = t;
      etat->calibrationMs = etat->dernierResultat;
    }
    exact = etat->calibrationMs + (double)(t - etat->calibrationCompteur) / etat->ticksParMs;
    // Kept to 32 bits like the result; the fraction stays, so calibrations once a second do not
    // lose half a millisecond each.
    exact = std::fmod(exact, 4294967296.0);
    resultat = (uint32_t)exact;
  } else {
    resultat = ticks;
    exact = ticks;
  }

  int secondeDuJour = 0;
  int seconde = s->heure(s->contexte, &secondeDuJour);
  // The anchor is taken at a second change, not at the first call: a first call late in its
  // second would make the first rates wrong by up to half.
  if (seconde != etat->derniereSeconde && etat->derniereSeconde != -1) {
    if (!etat->ancre || t < etat->ancreCompteur) {
      PoserAncre(etat, t, secondeDuJour, ticks);
    } else {
      int dt = ((secondeDuJour - etat->ancreSeconde) % 86400 + 86400) % 86400;
      // The seconds are modular: a day of uptime or a clock set by hand would pass for a short
      // interval, so the tick count must agree with it.
      int64_t ecart = (int64_t)(uint32_t)(ticks - etat->ancreTicks) - (int64_t)dt * 1000;
      if (ecart > HorlogeEcartTicksMax || ecart < -HorlogeEcartTicksMax) {
        PoserAncre(etat, t, secondeDuJour, ticks);
      } else if (dt >= HorlogeIntervalleMin && dt <= HorlogeIntervalleMax) {
        double rate = (double)(t - etat->ancreCompteur) / (dt * 1000.0);
        if (rate > 1000.0) {
          etat->calibrationCompteur = t;
          etat->calibrationMs = exact;
          etat->calibre = 1;
          etat->ticksParMs = rate;
        }
        if (dt >= HorlogePasserReleve && etat->releve) {
          PoserAncre(etat, etat->releveCompteur, etat->releveSeconde, etat->releveTicks);
          dt = HorlogePrendreReleve;
        }
        if (dt >= HorlogePrendreReleve && !etat->releve) {
          etat->releve = 1;
          etat->releveCompteur = t;
          etat->releveSeconde = secondeDuJour;
          etat->releveTicks = ticks;
        }
      }
    }
  }
  etat->derniereSeconde = seconde;
  etat->dernierResultat = resultat;
  return resultat;
}

int CompteurProcesseurPresent(void) {
#if defined(__i386__) || defined(__x86_64__)
  // On i686 __get_cpuid_max first checks that the ID flag can be toggled.
  unsigned int maximum = __get_cpuid_max(0, nullptr);
  if (maximum == 0)
    return 0;
  unsigned int a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d))
    return 0;
  return (d >> 4) & 1;
#else
  return 0;
#endif
}
