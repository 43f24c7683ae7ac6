/*
 * Runs the emission engine in simulated time against a recording serial port and a sound device
 * whose buffers finish when the test says so. The fixture connects both to one static engine and
 * turns keying on. A test then builds an element list, starts the emission and advances the clock
 * in steps of 10 ms. Results are read from the dated DTR changes, the device's call counts, the
 * tape ring and the painted pixels.
 */
#include "morse_emission.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "cat.h"

namespace {

// The serial seam: a port whose DTR changes are recorded with the clock of the test.
struct PortEssai {
  // DTR changes are stamped with this value, so it has to be set before any call that may move the
  // line.
  uint32_t maintenant = 0;
  std::vector<std::pair<uint32_t, int>> dtr;
};
PortEssai port;

void Vider(void *) {}
int Ecrire(void *, const char *, int) { return 1; }
int LireOctet(void *, char *) { return 0; }
int Dtr(void *, int levee) {
  port.dtr.push_back({port.maintenant, levee});
  return 1;
}
const LiaisonCat liaisonEssai = {nullptr, Vider, Ecrire, LireOctet, Dtr};

// A wave device that plays a buffer in a fixed time.
struct SonEssai {
  int ouvertures = 0, reinitialisations = 0, envois = 0;
  // Every buffer starts as done, as the device contract asks for one it has never had.
  int fini[NombreTampons] = {1, 1, 1, 1};
  int16_t tampons[NombreTampons][EchantillonsTampon];
};
int Ouvrir(void *c) {
  static_cast<SonEssai *>(c)->ouvertures++;
  return 1;
}
void Reinitialiser(void *c) {
  SonEssai *s = static_cast<SonEssai *>(c);
  s->reinitialisations++;
  // A reset hands back all queued buffers, which lets the engine fill them again straight away.
  for (int &f : s->fini) f = 1;
}
int Fini(void *c, int i) { return static_cast<SonEssai *>(c)->fini[i]; }
int16_t *Echantillons(void *c, int i) { return static_cast<SonEssai *>(c)->tampons[i]; }
void Envoyer(void *c, int i) {
  SonEssai *s = static_cast<SonEssai *>(c);
  s->envois++;
  // The buffer stays busy until a test sets its flag or the device is reset.
  s->fini[i] = 0;
}

struct Banc {
  // Shared by the tests, so each fixture initialises it again. It keeps a pointer to the fixture's
  // sound device, so only one fixture may be in use at a time.
  static MoteurMorse m;
  SonEssai son;
  Banc(bool avecSon, uint32_t depart) {
    port = PortEssai{};
    port.maintenant = depart;
    SortieSon s = {&son, Ouvrir, Reinitialiser, Fini, Echantillons, Envoyer};
    SortieSon sans = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    InitialiserMoteur(&m, avecSon ? &s : &sans, depart);
    DefinirLiaisonCat(&liaisonEssai);
    m.manipulation = 1;
  }
  // The link is removed so that a later test does not find a port still connected.
  ~Banc() { DefinirLiaisonCat(nullptr); }
  int Tick(uint32_t t) {
    port.maintenant = t;
    // Same order as a real tick: measure, advance, then note the end of the redraw. With no
    // drawing time simulated, the measured latency is the 10 ms step, so the engine stays on its
    // fast path.
    MesurerLatence(&m.bande, t);
    int d = TickMoteur(&m, t);
    if (d & TickRedessiner) FinRedessin(&m.bande, t);
    return d;
  }
};
MoteurMorse Banc::m;

}  // namespace

TEST(EtatManipulateur, WalksTheElementsAndEndsPastTheLast) {
  Banc b(false, 1000);
  ConstruireElements(&b.m.liste, "A", 20, 20);  // 600 up, 60 down, 60 up, 180 down
  DemarrerSon(&b.m, 1000);
  struct Cas {
    uint32_t t;
    int etat;
    // Stays at 4, one past the last index, once the list is finished. The elements end at 1600,
    // 1660, 1720 and 1900, and each boundary belongs to the element that begins there.
    int element;
  } cas[] = {{999, 0, 0},  {1000, 0, 0}, {1599, 0, 0}, {1600, 1, 1}, {1659, 1, 1},
             {1660, 0, 2}, {1720, 1, 3}, {1899, 1, 3}, {1900, 0, 4}, {5000, 0, 4}};
  for (const Cas &c : cas) {
    EXPECT_EQ(EtatManipulateur(&b.m, c.t), c.etat) << c.t;
    EXPECT_EQ(b.m.elementCourant, c.element) << c.t;
  }
  EXPECT_EQ(b.m.enCours, 0);
}

TEST(Manipulation, DtrIsRaisedForExactlyTheKeyDownElementsEvenWithoutSound) {
  // The start lies 4096 ms before the wrap and the emission takes 4444 ms: 600 of lead-in, 1860 of
  // signs and 1984 of letter gaps.
  const uint32_t depart = 0xFFFFF000u;  // the millisecond count wraps during the emission
  Banc b(false, depart);
  int n = ConstruireElements(&b.m.liste, "PARIS", 20, 12);
  DemarrerSon(&b.m, depart);
  EXPECT_EQ(b.m.appareil, 0);
  int termines = 0;
  // Compared with != because the end value has wrapped and is smaller than the start.
  for (uint32_t t = depart; t != depart + 8000; t += 10) termines += (b.Tick(t) & TickTermine) ? 1 : 0;
  EXPECT_EQ(termines, 1);
  // Each key-down element gives one raise at its start and one drop at its end, on the tick.
  std::vector<std::pair<uint32_t, int>> attendu;
  // Rebuilds the expected changes by adding up the durations in the same wrapping 32-bit
  // arithmetic.
  uint32_t debut = depart;
  for (int i = 0; i < n; i++) {
    const ElementMorse &e = b.m.liste.elements[i];
    if (e.baisse) {
      attendu.push_back({debut, 1});
      attendu.push_back({debut + e.duree, 0});
    }
    debut += e.duree;
  }
  ASSERT_EQ(port.dtr.size(), attendu.size());
  for (size_t i = 0; i < attendu.size(); i++) {
    EXPECT_EQ(port.dtr[i].second, attendu[i].second) << i;
    int retard = (int32_t)(port.dtr[i].first - attendu[i].first);
    EXPECT_GE(retard, 0) << i;
    // The 496 ms letter gaps put later changes between two ticks, so each may come up to 9 ms late
    // but never early.
    EXPECT_LT(retard, 10) << i;
  }
}

TEST(Manipulation, StoppingWithTheKeyDownDropsDtrAtOnce) {
  Banc b(true, 5000);
  ConstruireElements(&b.m.liste, "T", 20, 12);  // a 180 ms dash after 600 ms
  DemarrerSon(&b.m, 5000);
  for (uint32_t t = 5000; t <= 5700; t += 10) b.Tick(t);
  ASSERT_EQ(b.m.etatCle, 1);
  ASSERT_EQ(port.dtr.back().second, 1);
  // The stop is called directly rather than through a tick, so the clock of the port is moved by
  // hand.
  port.maintenant = 5703;
  ArreterEmission(&b.m, 5703);
  EXPECT_EQ(port.dtr.back(), std::make_pair(5703u, 0));
  EXPECT_EQ(b.m.etatCle, 0);
  EXPECT_EQ(b.m.enCours, 0);
  EXPECT_EQ(b.son.reinitialisations, 1);
  EXPECT_EQ(b.m.animerJusque, 5703u + 9000u);
  size_t changements = port.dtr.size();
  for (uint32_t t = 5710; t <= 7000; t += 10) b.Tick(t);
  // Ticks after the stop must not raise the line again, although the dash would have lasted until
  // 5780.
  EXPECT_EQ(port.dtr.size(), changements);
}

TEST(Manipulation, WithoutKeyingOrWithoutPortDtrIsNeverTouched) {
  Banc b(false, 0);
  b.m.manipulation = 0;
  ConstruireElements(&b.m.liste, "EEE", 20, 12);
  DemarrerSon(&b.m, 0);
  for (uint32_t t = 0; t < 3000; t += 10) b.Tick(t);
  EXPECT_TRUE(port.dtr.empty());
  // Closing the window releases the line all the same when a port is open.
  LibererCle(&b.m);
  // The emission has ended and the key is already up, so this single drop comes from the
  // unconditional part of LibererCle.
  ASSERT_EQ(port.dtr.size(), 1u);
  EXPECT_EQ(port.dtr[0].second, 0);
}

TEST(DemarrerSon, EveryStartLeadsInAndARestartKeepsTheDeviceOpen) {
  Banc b(true, 100);
  ConstruireElements(&b.m.liste, "EEEEEEEEEE", 20, 12);
  DemarrerSon(&b.m, 100);
  EXPECT_EQ(b.son.ouvertures, 1);
  EXPECT_EQ(b.son.envois, 4);
  // The first dot runs from 700 to 760, so the key is down at the last tick.
  for (uint32_t t = 100; t <= 730; t += 10) b.Tick(t);
  EXPECT_EQ(b.m.etatCle, 1);
  // A new start while running: device reset, not closed; element 0 again, key up at once.
  DemarrerSon(&b.m, 765);
  EXPECT_EQ(b.son.ouvertures, 1);
  EXPECT_EQ(b.son.reinitialisations, 1);
  // Both starts queue the full set of four buffers.
  EXPECT_EQ(b.son.envois, 8);
  EXPECT_EQ(b.m.elementCourant, 0);
  EXPECT_EQ(b.m.etatCle, 0);
  EXPECT_EQ(port.dtr.back().second, 0);
  // The restarted emission gets its whole 600 ms of silence, counted from the new start.
  EXPECT_EQ(EtatManipulateur(&b.m, 765 + 599), 0);
  EXPECT_EQ(EtatManipulateur(&b.m, 765 + 600), 1);
}

TEST(DemarrerSon, BuffersAreRefilledAsTheDeviceFinishesThemUntilTheListIsSynthesised) {
  Banc b(true, 0);
  ConstruireElements(&b.m.liste, "TTT", 20, 20);  // 1500 ms: 33075 samples, 12 buffers and 3 samples
  DemarrerSon(&b.m, 0);
  EXPECT_EQ(b.m.joue, 1);
  EXPECT_EQ(b.son.envois, 4);
  b.Tick(10);
  EXPECT_EQ(b.son.envois, 4);  // nothing done yet
  b.son.fini[0] = 1;
  b.Tick(20);
  EXPECT_EQ(b.son.envois, 5);
  EXPECT_EQ(b.m.tamponSuivant, 1);
  b.son.fini[2] = 1;  // out of order: waits for buffer 1
  b.Tick(30);
  EXPECT_EQ(b.son.envois, 5);
  // Each tick can send up to four buffers, as every one is marked done beforehand. The last 3
  // samples still need a buffer of their own, which makes 13 in all.
  for (uint32_t t = 40; t < 400; t += 10) {
    for (int &f : b.son.fini) f = 1;
    b.Tick(t);
  }
  EXPECT_EQ(b.son.envois, 13);
  EXPECT_EQ(b.m.joue, 0);
}

TEST(Bande, ADotOfSixtyMillisecondsLightsSixColumns) {
  Banc b(false, 10000);
  ConstruireElements(&b.m.liste, "E", 20, 12);
  DemarrerSon(&b.m, 10000);
  for (uint32_t t = 10000; t <= 11000; t += 10) b.Tick(t);
  int allumes = 0;
  for (uint8_t v : b.m.bande.bande) allumes += v;
  EXPECT_EQ(allumes, 6);
  static uint32_t pixels[BandeLargeur * BandeHauteur];
  PeindreBande(&b.m.bande, 0, pixels);
  int colonnes = 0;
  // Row 20 lies inside the tape but off the centre line, and starting at 72 leaves out the lamp.
  for (int x = 72; x < BandeLargeur; x++) colonnes += pixels[20 * BandeLargeur + x] == 0xFFC233 ? 1 : 0;
  EXPECT_EQ(colonnes, 6);
  // The dot (slots 1060..1065) sits 35..40 slots before the newest one (11000 -> slot 1100).
  for (int k = 33; k <= 42; k++)
    EXPECT_EQ(pixels[20 * BandeLargeur + 851 - k] == 0xFFC233u, k >= 35 && k <= 40) << k;
}

TEST(Bande, APauseFillsAtMostTheLastThousandSlots) {
  Banc b(false, 0);
  ConstruireElements(&b.m.liste, "E", 20, 12);
  DemarrerSon(&b.m, 0);
  b.m.bande.dernierSlot = 0;
  // Only slots 24001 to 25000 are written; the older ones are given up.
  EXPECT_EQ(RemplirBande(&b.m, 25000), 1000);
  EXPECT_EQ(b.m.bande.dernierSlot, 25000u);
  EXPECT_EQ(RemplirBande(&b.m, 25003), 3);
  EXPECT_EQ(RemplirBande(&b.m, 25003), 0);
}

TEST(Bande, IdleEngineFreezesTheTapeAfterNineSeconds) {
  Banc b(false, 0);
  ConstruireElements(&b.m.liste, "E", 20, 12);
  DemarrerSon(&b.m, 0);
  int redessins = 0;
  for (uint32_t t = 0; t < 700; t += 10) b.Tick(t);
  ArreterEmission(&b.m, 700);
  for (uint32_t t = 700; t < 9700; t += 10) redessins += (b.Tick(t) & TickRedessiner) ? 1 : 0;
  // 900 ticks with a redraw on every third slot give about 300; the bound leaves some margin.
  EXPECT_GT(redessins, 250);
  redessins = 0;
  for (uint32_t t = 9700; t < 20000; t += 10) redessins += (b.Tick(t) & TickRedessiner) ? 1 : 0;
  EXPECT_EQ(redessins, 0);
  // The newest slot still follows the clock while idle, so a later start does not have to catch
  // up.
  EXPECT_EQ(b.m.bande.dernierSlot, 1999u);
}

// Once idle, a repaint (after "Vérifier", say) shows the key up over the whole tape, never marks
// of an emission that ended long before.
TEST(Bande, AnIdleTapePaintedLaterShowsNoOldMarks) {
  static uint32_t pixels[BandeLargeur * BandeHauteur];
  // The ring repeats every 10.24 s, so different pauses bring the old marks back at different
  // columns, visible ones among them if they were not erased.
  for (uint32_t pause = 9300; pause <= 16000; pause += 770) {
    Banc b(false, 0);
    ConstruireElements(&b.m.liste, "TTTTTTTTTTTTTTTTTTTT", 20, 20);
    DemarrerSon(&b.m, 0);
    for (uint32_t t = 0; t <= 3000; t += 10) b.Tick(t);
    ArreterEmission(&b.m, 3000);
    for (uint32_t t = 3000; t <= 3000 + pause; t += 10) b.Tick(t);
    PeindreBande(&b.m.bande, 0, pixels);
    int allumes = 0;
    for (int x = 72; x < BandeLargeur; x++) allumes += pixels[20 * BandeLargeur + x] == 0xFFC233u ? 1 : 0;
    EXPECT_EQ(allumes, 0) << pause;
  }
}

TEST(Bande, PictureHasLampRingAndSecondMarks) {
  static BandeMorse b;
  memset(&b, 0, sizeof b);
  b.dernierSlot = 5000;
  static uint32_t pixels[BandeLargeur * BandeHauteur];
  PeindreBande(&b, 1, pixels);
  EXPECT_EQ(pixels[28 * BandeLargeur + 28], 0xFFC233u);  // lamp lit
  EXPECT_EQ(pixels[28 * BandeLargeur + 28 + 24], 0x202020u);  // ring: 24^2 = 576
  // 27^2 = 729 is past the ring's limit of 676.
  EXPECT_EQ(pixels[28 * BandeLargeur + 28 + 27], 0xF3F3F3u);
  PeindreBande(&b, 0, pixels);
  EXPECT_EQ(pixels[28 * BandeLargeur + 28], 0x4A4030u);
  EXPECT_EQ(pixels[28 * BandeLargeur + 500], 0x303C4Cu);  // centre line
  EXPECT_EQ(pixels[20 * BandeLargeur + 500], 0x18202Cu);
  // These columns are 0, 100 and 700 slots old, so each carries a mark one second or a whole
  // number of seconds back from the newest slot.
  for (int x : {851, 751, 151}) {
    EXPECT_EQ(pixels[2 * BandeLargeur + x], 0x6C7888u) << x;
    EXPECT_EQ(pixels[52 * BandeLargeur + x], 0x6C7888u) << x;
    EXPECT_EQ(pixels[8 * BandeLargeur + x], 0x18202Cu) << x;
  }
  EXPECT_EQ(pixels[2 * BandeLargeur + 850], 0x18202Cu);
}

TEST(Latence, EstimateRisesAtOnceFallsByAQuarterAndIgnoresLongSamples) {
  struct Cas {
    int avant, echantillon, apres;
  } cas[] = {{0, 12, 12}, {12, 4, 10}, {40, 80, 80}, {80, 0, 60}, {30, 5000, 30}, {30, 4999, 4999}};
  // A rise is taken whole, 40 to 80, while 80 with a sample of 0 gives 240 / 4 = 60. The last two
  // cases stand on either side of the 4999 ms limit.
  for (const Cas &c : cas) {
    BandeMorse b{};
    b.latence = c.avant;
    FinRedessin(&b, 1000);
    MesurerLatence(&b, 1000 + c.echantillon);
    EXPECT_EQ(b.latence, c.apres) << c.avant << " " << c.echantillon;
    EXPECT_EQ(b.mesure, 0);
    MesurerLatence(&b, 900000);  // not measuring: unchanged
    EXPECT_EQ(b.latence, c.apres);
  }
}

TEST(Latence, SlowMachineRedrawsRarelyAndNeverJustBeforeAKeyChange) {
  Banc b(false, 0);
  ConstruireElements(&b.m.liste, "TTTTTTTTTT", 20, 20);
  DemarrerSon(&b.m, 0);
  b.m.bande.latence = 50;
  uint32_t dernier = 0;
  for (uint32_t t = 0; t < 5000; t += 10) {
    port.maintenant = t;
    // Called without the fixture's Tick, so the latency is not measured again and stays at the 50
    // ms set above.
    int d = TickMoteur(&b.m, t);
    if (d & TickRedessiner) {
      // Three times the latency of 50 ms.
      EXPECT_GE(t - dernier, 150u) << t;
      dernier = t;
      // With the emission over there is no key change ahead, and the element index no longer
      // points at an element.
      if (!b.m.enCours) continue;
      uint32_t fin = b.m.debutElement + b.m.liste.elements[b.m.elementCourant].duree;
      // 69 is the latency of 50 plus the margin of 19 that the engine demands before the element
      // ends.
      EXPECT_GT((int32_t)(fin - t), 69) << t;
    }
  }
  // Fast machine: at least every 30 ms and at each key change.
  b.m.bande.latence = 0;
  DemarrerSon(&b.m, 10000);
  int changements = 0, redessinsSurChangement = 0;
  for (uint32_t t = 10000; t < 12000; t += 10) {
    int d = TickMoteur(&b.m, t);
    if (d & TickCleChangee) {
      changements++;
      redessinsSurChangement += (d & TickRedessiner) ? 1 : 0;
    }
  }
  EXPECT_GT(changements, 0);
  EXPECT_EQ(redessinsSurChangement, changements);
}

TEST(NomPosteCat, FT891ByNameOtherModelsByTheirAnswer) {
  EXPECT_STREQ(NomPosteCat("ID0650;"), "Yaesu FT-891");
  EXPECT_STREQ(NomPosteCat("ID0670;"), "ID0670;");
  // An answer without its final semicolon is incomplete and gives no name.
  EXPECT_EQ(NomPosteCat("ID0650"), nullptr);
  EXPECT_EQ(NomPosteCat(""), nullptr);
}
