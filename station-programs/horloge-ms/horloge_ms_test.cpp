#include "horloge_ms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// A simulated machine: true time in microseconds drives the tick count, the counter and the clock.
struct Machine {
  int compteurPresent = 1;
  double ticksParMs = 2400.0;
  uint64_t us = 0;              // true time since the start
  uint32_t ticksDepart = 1000000;
  int granulariteTicks = 1;     // GetTickCount moves in steps of this many ms
  int64_t decalageHorloge = 0;  // seconds added to the system clock (a clock set by hand)
  uint64_t decalageCompteur = 5000000000ull;
  int64_t sautCompteur = 0;     // added to the counter (a reset or another core)
  int secondeDepart = 3600 * 23 + 59 * 60 + 57;  // just before midnight
  int appelsHeure = 0;

  uint32_t Ticks() const {
    uint64_t ms = us / 1000;
    ms -= ms % granulariteTicks;
    return ticksDepart + (uint32_t)ms;
  }
};

int Present(void *c) { return static_cast<Machine *>(c)->compteurPresent; }
uint32_t Ticks(void *c) { return static_cast<Machine *>(c)->Ticks(); }
uint64_t Compteur(void *c) {
  Machine *m = static_cast<Machine *>(c);
  return m->decalageCompteur + (uint64_t)((double)m->us * m->ticksParMs / 1000.0) + m->sautCompteur;
}
int Heure(void *c, int *secondeDuJour) {
  Machine *m = static_cast<Machine *>(c);
  m->appelsHeure++;
  int64_t s = (int64_t)m->secondeDepart + (int64_t)(m->us / 1000000) + m->decalageHorloge;
  int jour = (int)(((s % 86400) + 86400) % 86400);
  *secondeDuJour = jour;
  return jour % 60;
}

struct Horloge {
  Machine m;
  EtatHorlogeMs etat;
  SourcesHorlogeMs sources;
  Horloge() {
    InitialiserHorlogeMs(&etat);
    sources = {&m, Present, Ticks, Compteur, Heure};
  }
  uint32_t Lire() { return LireHorlogeMs(&etat, &sources); }
  // Reads every pas_ms for duree_ms of true time; returns the last value.
  uint32_t Courir(uint64_t dureeMs, uint64_t pasMs) {
    uint32_t v = Lire();
    for (uint64_t fait = 0; fait < dureeMs; fait += pasMs) {
      m.us += pasMs * 1000;
      v = Lire();
    }
    return v;
  }
  // Milliseconds of true time since the start, in the tick count's time base.
  uint32_t Attendu() const { return m.ticksDepart + (uint32_t)(m.us / 1000); }
};

}  // namespace

TEST(HorlogeMs, WithoutCounterEveryCallIsTheTickCountAndTheClockIsNeverRead) {
  Horloge h;
  h.m.compteurPresent = 0;
  for (int i = 0; i < 5000; i++) {
    EXPECT_EQ(h.Lire(), h.m.Ticks());
    h.m.us += 1700;
  }
  EXPECT_EQ(h.etat.supportCompteur, 0);
  EXPECT_EQ(h.m.appelsHeure, 0);
}

TEST(HorlogeMs, StatesFromUncalibratedToCalibrated) {
  // rows: counter rate, ms of true time, calibrated afterwards
  struct Cas {
    double taux;
    uint64_t dureeMs;
    int calibre;
  } cas[] = {
      {2400.0, 1500, 0},    // within the first two seconds
      {2400.0, 2990, 0},    // the anchor waits for the first second change
      {2400.0, 3000, 1},    // the second change 2 s after the anchor
      {1000.0, 20000, 0},   // 1000 ticks per ms or less: never
      {999.0, 20000, 0},
      {1000.5, 20000, 1},
  };
  for (const Cas &c : cas) {
    Horloge h;
    h.m.ticksParMs = c.taux;
    h.m.secondeDepart = 100;  // anchor set at second 101, true time 1 s
    h.m.us = 0;
    h.Courir(c.dureeMs, 10);
    EXPECT_EQ(h.etat.calibre, c.calibre) << c.taux << " " << c.dureeMs;
    if (!c.calibre) {
      EXPECT_EQ(h.Lire(), h.m.Ticks());
    }
  }
}

TEST(HorlogeMs, FirstSecondsGiveTheTickCount) {
  Horloge h;
  h.m.granulariteTicks = 16;
  h.m.secondeDepart = 0;
  for (int i = 0; i < 190; i++) {
    EXPECT_EQ(h.Lire(), h.m.Ticks());
    h.m.us += 10000;
  }
}

TEST(HorlogeMs, CalibrationKeepsTheValueContinuousAndThenCountsMilliseconds) {
  Horloge h;
  h.m.granulariteTicks = 16;
  h.m.ticksParMs = 2993.4;
  uint32_t precedent = h.Lire();
  int calibreA = -1;
  for (int i = 1; i <= 10000; i++) {
    h.m.us += 1000;
    uint32_t v = h.Lire();
    // Never backwards, and never more than the step plus one tick of the system count.
    EXPECT_GE((int32_t)(v - precedent), 0) << i;
    EXPECT_LE((int32_t)(v - precedent), 17) << i;
    if (h.etat.calibre && calibreA < 0)
      calibreA = i;
    precedent = v;
  }
  ASSERT_GT(calibreA, 0);
  // Once calibrated, 1 ms of true time is 1 ms of output (to a tick of the old count).
  uint32_t a = h.Lire();
  h.m.us += 7000;
  uint32_t b = h.Lire();
  EXPECT_NEAR((double)(uint32_t)(b - a), 7.0, 1.0);
  EXPECT_NEAR((double)(int32_t)(b - h.Attendu()), 0.0, 20.0);
}

TEST(HorlogeMs, ClockSetBackMakesNoCalibrationFromThatInterval) {
  Horloge h;
  h.m.secondeDepart = 40000;
  h.Courir(1200, 10);
  h.m.decalageHorloge = -3600;  // an hour back: 82800 s modulo a day
  h.Courir(5000, 10);
  EXPECT_EQ(h.etat.calibre, 1);  // calibrated again only from a renewed anchor
  EXPECT_NEAR(h.etat.ticksParMs, h.m.ticksParMs, h.m.ticksParMs * 0.02);
}

TEST(HorlogeMs, CounterReadingLowerGoesOnWithoutJumpAndCalibratesAgain) {
  Horloge h;
  h.Courir(10000, 10);
  ASSERT_EQ(h.etat.calibre, 1);
  uint32_t avant = h.Lire();
  h.m.sautCompteur = -(int64_t)(h.m.decalageCompteur / 2);  // counter reads far lower now
  h.m.us += 10000;
  uint32_t apres = h.Lire();
  // No wrap of the unsigned difference: the value holds, it does not leap by days.
  EXPECT_GE((int32_t)(apres - avant), 0);
  EXPECT_LE((int32_t)(apres - avant), 10);
  uint32_t v = h.Courir(30000, 10);
  EXPECT_EQ(h.etat.ancreCompteur < h.m.decalageCompteur, true);
  EXPECT_EQ(h.etat.calibre, 1);
  // Only the 10 ms of the reset are lost; the rate is measured again from the new anchor.
  EXPECT_NEAR((double)(int32_t)(v - h.Attendu()), -10.0, 25.0);
}

TEST(HorlogeMs, StaysRightForWeeksOfUptime) {
  Horloge h;
  h.m.ticksParMs = 3312.25;
  h.m.secondeDepart = 12345;
  h.m.ticksDepart = 0xF0000000u;  // the tick count wraps on the way
  h.m.granulariteTicks = 16;
  // 30 days of a program that reads the clock every 10 ms: one reading just after each second
  // change, at a random point of its 10 ms, and one in the middle of the second.
  uint32_t alea = 12345;
  h.m.us = 500000;
  uint32_t precedent = h.Lire();
  int64_t pire = 0;
  for (uint64_t s = 1; s <= 30ull * 86400ull; s++) {
    alea = alea * 1103515245u + 12345u;
    for (uint64_t dans : {(uint64_t)((alea >> 8) % 10000), (uint64_t)500000}) {
      h.m.us = s * 1000000ull + dans;
      uint32_t v = h.Lire();
      ASSERT_GE((int32_t)(v - precedent), 0) << s;
      ASSERT_LE((int32_t)(v - precedent), 600) << s;
      int64_t ecart = (int32_t)(v - h.Attendu());
      if (ecart < 0) ecart = -ecart;
      if (ecart > pire) pire = ecart;
      precedent = v;
    }
  }
  EXPECT_LE(pire, 250);
  EXPECT_NEAR(h.etat.ticksParMs, h.m.ticksParMs, h.m.ticksParMs * 1e-6);
  uint32_t a = h.Lire();
  h.m.us += 250000;
  uint32_t b = h.Lire();
  EXPECT_NEAR((double)(uint32_t)(b - a), 250.0, 1.0);
}

TEST(HorlogeMs, SystemClockRunsForward) {
  uint32_t a = HorlogeMs();
  uint32_t b = HorlogeMs();
  EXPECT_GE((int32_t)(b - a), 0);
  EXPECT_LE((int32_t)(b - a), 1000);
}
