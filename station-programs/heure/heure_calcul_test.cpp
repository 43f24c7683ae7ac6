/*
 * Checks the clock's arithmetic directly and its picture through the list of drawing operations.
 * Most picture checks compose a whole frame into one shared list, then look up a text or rectangle
 * by its exact coordinates, so moving anything in the layout means changing the coordinates here
 * too. Sun results come from a stub whose answers the tests set beforehand, except where the real
 * functions are wanted. The repaint and sub-second tests pass in clock values, so nothing waits on
 * real time.
 */
#include "heure_calcul.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// Each composition overwrites this list, so a pointer obtained from it describes the new frame
// afterwards.
ListeDessin liste;

const OperationDessin *TexteA(int x, int y) {
  for (int i = 0; i < liste.nombre; i++)
    if (liste.operations[i].texte && liste.operations[i].gauche == x && liste.operations[i].haut == y)
      return &liste.operations[i];
  return nullptr;
}

// The placeholder makes a missing text show up as a readable mismatch instead of a null
// dereference.
std::string ChaineA(int x, int y) {
  const OperationDessin *o = TexteA(x, y);
  return o ? o->chaine : "(aucun texte)";
}

// Keeps the last match, the one drawn on top when several share these edges. The right edge is not
// compared.
const OperationDessin *RectangleA(int gauche, int haut, int bas) {
  const OperationDessin *trouve = nullptr;
  for (int i = 0; i < liste.nombre; i++) {
    const OperationDessin &o = liste.operations[i];
    if (!o.texte && o.gauche == gauche && o.haut == haut && o.bas == bas) trouve = &o;
  }
  return trouve;
}

// Value initialisation leaves valide at 0, which selects the hint lines.
StationHorloge SansLocator() {
  StationHorloge s{};
  return s;
}

// The local time is fixed at 13:34:56 and the offset at 1, whatever UTC instant is given, so the
// local line does not follow u.
void Composer(InstantUtc u, int ms, const StationHorloge &st, const SoleilHorloge *soleil = &SoleilRadio) {
  ComposerHorloge(&liste, &u, ms, 13, 34, 56, 1, &st, soleil);
}

// A sun that never sets, or never rises, or rises at 04:10 and sets at 19:55 at 10 degrees up.
int jourPolaire;
// Writes both times even for the polar results, where ComposerSoleil must ignore them.
int LeverCoucherEssai(int, int, int, double, double, double *lever, double *coucher) {
  *lever = 4 + 10 / 60.0;
  *coucher = 19 + 55 / 60.0;
  return jourPolaire;
}
// These values have no effect on the result, since HauteurEssai ignores its arguments.
void PositionEssai(int, int, int, double, double *lat, double *lon) {
  *lat = 23;
  *lon = 0;
}
double hauteurEssai = 10;
double HauteurEssai(double, double, double, double) { return hauteurEssai; }
const SoleilHorloge SoleilEssai = {LeverCoucherEssai, PositionEssai, HauteurEssai};

}  // namespace

TEST(Calendrier, WeekdayAndDayOfYear) {
  // 1 March separates the leap rules: day 61 in 2024 and 2000, day 60 in 2023 and in 1900, a
  // century year not divisible by 400.
  struct Cas {
    int a, m, j, semaine, jourAnnee;
  } cas[] = {{2026, 12, 19, 6, 353}, {2024, 2, 29, 4, 60}, {2024, 3, 1, 5, 61},  {2023, 3, 1, 3, 60},
             {2000, 3, 1, 3, 61},    {1900, 3, 1, 4, 60},  {2026, 1, 1, 4, 1},   {2024, 12, 31, 2, 366}};
  for (const Cas &c : cas) {
    EXPECT_EQ(JourSemaine(c.a, c.m, c.j), c.semaine) << c.a << "-" << c.m << "-" << c.j;
    EXPECT_EQ(JourAnnee(c.a, c.m, c.j), c.jourAnnee) << c.a << "-" << c.m << "-" << c.j;
  }
  Composer({2024, 2, 29, 8, 5, 0}, 0, SansLocator());
  EXPECT_EQ(ChaineA(24, 156), "Jeudi 29 février 2024  -  jour 60 de l'année");
  EXPECT_EQ(ChaineA(528, 114), "29 FEV 2024");
  EXPECT_EQ(ChaineA(528, 134), "2024-02-29  0805Z");
  EXPECT_EQ(ChaineA(528, 156), "Locale (UTC+1) : 13:34:56");
}

TEST(EcartUtc, WholeHoursOfTheZoneBias) {
  // Part hours are cut towards zero: -330 and -345 both give 5, and 570 gives -9. Zone 0 gives 0
  // whatever the biases.
  struct Cas {
    int zone;
    long biais, standard, ete;
    int ecart;
  } cas[] = {{1, -60, 0, -60, 1}, {2, -60, 0, -60, 2}, {0, -60, 0, -60, 0}, {1, -330, 0, 0, 5},
             {1, 300, 0, -60, -5}, {2, 300, 0, -60, -4}, {1, 570, 0, 0, -9}, {1, -345, 0, 0, 5}};
  for (const Cas &c : cas) EXPECT_EQ(EcartUtcDepuisZone(c.zone, c.biais, c.standard, c.ete), c.ecart) << c.biais;
}

TEST(PeriodeFt8, BoundariesOfThePeriodAndOfTheTransmission) {
  // 50 ms remain here, and tenths are cut rather than rounded, so the text reads 0,0 while the old
  // period is still shown.
  Composer({2026, 12, 19, 12, 34, 14}, 950, SansLocator());
  EXPECT_EQ(ChaineA(24, 304),
            "Période en cours : 12:34:00 (paire, « 1re »)   -   prochaine période dans  0,0 s");
  Composer({2026, 12, 19, 12, 34, 15}, 0, SansLocator());
  EXPECT_EQ(ChaineA(24, 304),
            "Période en cours : 12:34:15 (impaire, « 2e »)   -   prochaine période dans 15,0 s");
  Composer({2026, 12, 19, 12, 34, 59}, 999, SansLocator());
  EXPECT_EQ(ChaineA(24, 304),
            "Période en cours : 12:34:45 (impaire, « 2e »)   -   prochaine période dans  0,0 s");
  // 12640 ms still has the transmission colour and 12641 does not. The last millisecond of a
  // period gives 14999 * 732 / 15000 = 731, one pixel short of full width.
  struct Cas {
    int seconde, ms;
    uint32_t couleur;
    int largeur;
  } cas[] = {{12, 640, CouleurTitre, 12640 * 732 / 15000}, {12, 641, CouleurSecondaire, 12641 * 732 / 15000},
             {27, 640, CouleurJour, 12640 * 732 / 15000},  {0, 0, CouleurTitre, 0},
             {14, 999, CouleurSecondaire, 731}};
  for (const Cas &c : cas) {
    PeriodeFt8 p;
    CalculerPeriodeFt8(c.seconde, c.ms, &p);
    EXPECT_EQ(p.couleur, c.couleur) << c.seconde << "." << c.ms;
    EXPECT_EQ(p.largeur, c.largeur);
    Composer({2026, 12, 19, 12, 34, c.seconde}, c.ms, SansLocator());
    const OperationDessin *barre = nullptr;
    for (int i = 0; i < liste.nombre; i++) {
      const OperationDessin &o = liste.operations[i];
      // The white trough has the same left, top and bottom, so colour tells the two apart. At 0 ms
      // the bar is still in the list with no width, so the search succeeds there too.
      if (!o.texte && o.gauche == 24 && o.haut == 328 && o.bas == 352 && o.couleur != CouleurBlanc) barre = &o;
    }
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->couleur, c.couleur);
    EXPECT_EQ(barre->droite, 24 + c.largeur);
  }
  // Ticks: long ones at 5 and 10 seconds.
  EXPECT_NE(RectangleA(24 + 732 * 5 / 15, 340, 352), nullptr);
  EXPECT_NE(RectangleA(24 + 732 * 1 / 15, 346, 352), nullptr);
}

TEST(LignesDx, LocalTimeDayMarkOffsetAndColour) {
  // Covers both sides of the 06:00 and 20:00 limits, both day marks and a half-hour offset. The
  // format puts a space before the mark, so a line without one ends in a space.
  struct Cas {
    int region, heure, minute;
    const char *texte;
    int principal;
  } cas[] = {
      {0, 3, 0, "W6  UTC-8     19:00 hier", 1},
      {11, 12, 30, "ZL  UTC+12    00:30 demain", 0},
      {7, 0, 15, "VU  UTC+5:30  05:45 ", 0},
      {7, 0, 30, "VU  UTC+5:30  06:00 ", 1},
      {4, 19, 59, "G   UTC+0     19:59 ", 1},
      {4, 20, 0, "G   UTC+0     20:00 ", 0},
      {10, 14, 0, "VK2 UTC+10    00:00 demain", 0},
      {3, 2, 59, "PY  UTC-3     23:59 hier", 0},
  };
  for (const Cas &c : cas) {
    LigneDx l;
    CalculerLigneDx(&RegionsDx[c.region], c.heure, c.minute, &l);
    EXPECT_STREQ(l.texte, c.texte);
    EXPECT_EQ(l.principal, c.principal) << c.texte;
  }
  Composer({2026, 12, 19, 3, 0, 0}, 0, SansLocator());
  EXPECT_EQ(ChaineA(24, 412), "Los Angeles");
  EXPECT_EQ(ChaineA(144, 412), "W6  UTC-8     19:00 hier");
  EXPECT_EQ(ChaineA(404, 412), "Denver");
  // The last region is entry 11, in the right column and the sixth row; its time text starts 120
  // pixels after the name at 404.
  EXPECT_EQ(ChaineA(524, 502), "ZL  UTC+12    15:00 ");
  EXPECT_EQ(TexteA(404, 502)->couleur, CouleurTexte);
  EXPECT_EQ(TexteA(24, 412)->couleur, CouleurTexte);
  EXPECT_EQ(TexteA(24, 484)->couleur, CouleurTexte);        // Pékin at 11:00
  EXPECT_EQ(TexteA(404, 430)->couleur, CouleurSecondaire);  // Rio at 00:00
}

TEST(Soleil, LinesForAValidLocatorPolarDaysAndMissingLocator) {
  StationHorloge st{};
  strcpy(st.locator, "JN36bm");
  st.valide = 1;
  // Result 1 means a rise and a set exist. From 04:10 to 19:55 is 15.75 hours, printed as 15 h 45,
  // and the grey line spans half an hour on each side of both times.
  jourPolaire = 1;
  hauteurEssai = 10;
  Composer({2026, 6, 21, 12, 0, 0}, 0, st, &SoleilEssai);
  EXPECT_EQ(ChaineA(24, 212),
            "À JN36bm : lever 04:10 UTC (05:10 locale), coucher 19:55 UTC (20:55 locale), jour de 15 h 45");
  EXPECT_EQ(ChaineA(24, 230), "Ligne grise (DX sur les bandes basses) : 03:40-04:40 et 19:25-20:25 UTC");
  EXPECT_EQ(ChaineA(24, 248), "En ce moment : jour, Soleil à +10.0° de hauteur.");
  EXPECT_EQ(TexteA(24, 248)->couleur, CouleurJour);
  // Heights on and near the limits: -0.04 prints as -0.0 yet already counts as below the horizon,
  // while exactly -6 and -18 fall into the darker class.
  struct Cas {
    double hauteur;
    const char *ligne;
  } moments[] = {{-0.04, "En ce moment : crépuscule civil, Soleil à -0.0° de hauteur."},
                 {-6.0, "En ce moment : crépuscule, Soleil à -6.0° de hauteur."},
                 {-17.9, "En ce moment : crépuscule, Soleil à -17.9° de hauteur."},
                 {-18.0, "En ce moment : nuit, Soleil à -18.0° de hauteur."}};
  for (const Cas &c : moments) {
    hauteurEssai = c.hauteur;
    Composer({2026, 6, 21, 12, 0, 0}, 0, st, &SoleilEssai);
    EXPECT_EQ(ChaineA(24, 248), c.ligne);
    EXPECT_EQ(TexteA(24, 248)->couleur, CouleurSecondaire);
  }
  jourPolaire = 2;
  Composer({2026, 6, 21, 12, 0, 0}, 0, st, &SoleilEssai);
  EXPECT_EQ(ChaineA(24, 212), "À JN36bm : le Soleil ne se couche pas (jour polaire) aujourd'hui.");
  EXPECT_EQ(TexteA(24, 230), nullptr);  // no grey line
  jourPolaire = 0;
  Composer({2026, 12, 21, 12, 0, 0}, 0, st, &SoleilEssai);
  EXPECT_EQ(ChaineA(24, 212), "À JN36bm : le Soleil ne se lève pas (nuit polaire) aujourd'hui.");
  // Without a valid locator the hint lines replace the sun lines and radio.dll is not asked.
  SoleilHorloge refuse = {nullptr, nullptr, nullptr};
  // Calling any of these null pointers would crash the test, so reaching the checks shows that the
  // early return was taken.
  Composer({2026, 12, 21, 12, 0, 0}, 0, SansLocator(), &refuse);
  EXPECT_EQ(ChaineA(24, 212), "Indiquez votre locator dans Paramètres (par exemple JN36bm) pour afficher");
  EXPECT_EQ(ChaineA(24, 230), "le lever et le coucher du Soleil à votre station.");
  EXPECT_EQ(TexteA(24, 248), nullptr);
  // A midsummer station above the polar circle with the real library.
  StationHorloge nord{};
  // The locator is just printed; the latitude and longitude set below are what the sun functions
  // receive.
  strcpy(nord.locator, "KQ58");
  nord.latitude = 78.2;
  nord.longitude = 15.6;
  nord.valide = 1;
  Composer({2026, 6, 21, 12, 0, 0}, 0, nord);
  EXPECT_EQ(ChaineA(24, 212), "À KQ58 : le Soleil ne se couche pas (jour polaire) aujourd'hui.");
}

TEST(Locator, SettingIsCleanedAndNormalised) {
  // A null garde means the buffer is not checked after a refusal, because just the return value
  // matters there.
  struct Cas {
    const char *lu;
    int valide;
    const char *garde;
  } cas[] = {{"jn36bm", 1, "JN36bm"}, {" JN18DU ", 1, "JN18du"}, {"JN36b", 0, nullptr}, {"", 0, nullptr},
             {"jn36", 1, "JN36"},     {"JS36", 0, nullptr}};
  for (const Cas &c : cas) {
    char locator[8];
    // The buffer holds seven characters, so the padded entry loses its trailing space here and the
    // cleaning has the leading one left to remove.
    snprintf(locator, sizeof locator, "%s", c.lu);
    EXPECT_EQ(PreparerLocator(locator), c.valide) << c.lu;
    if (c.garde) {
      EXPECT_STREQ(locator, c.garde);
    }
  }
}

TEST(SousSeconde, CountsFromTheSecondChangeAndNeverPasses999) {
  SousSeconde s{-1, 0};
  EXPECT_EQ(LireSousSeconde(&s, 10, 5000), 0);
  EXPECT_EQ(LireSousSeconde(&s, 10, 5437), 437);
  EXPECT_EQ(LireSousSeconde(&s, 10, 6300), 999);  // the clock runs ahead of the system second
  EXPECT_EQ(LireSousSeconde(&s, 11, 6310), 0);
  EXPECT_EQ(LireSousSeconde(&s, 11, 6320), 10);
  // Across the 32-bit wrap of the millisecond count.
  SousSeconde w{-1, 0};
  LireSousSeconde(&w, 3, 0xFFFFFF00u);
  // 0x40 - 0xFFFFFF00 is 0x140 in 32-bit unsigned arithmetic, hence 320.
  EXPECT_EQ(LireSousSeconde(&w, 3, 0x40u), 320);
}

TEST(Repeinte, NewSecondAlwaysFastTimerTenFramesSlowTimerOne) {
  // The steps below share this record and depend on their order, each starting from the times and
  // average left by the one before.
  ControleRepeinte c;
  InitialiserRepeinte(&c);
  EXPECT_EQ(DoitRepeindre(&c, 5, 1000), 1);  // first tick
  FinRepeinte(&c, 1004);
  MesurerIntervalle(&c, 1020);  // 16 ms: higher than the average of 0, taken at once
  EXPECT_EQ(c.moyenne, 16);
  EXPECT_EQ(DoitRepeindre(&c, 5, 1020), 0);  // within 100 ms
  // 100 ms after the start at 1000, and the average of 16 is within the limit of 60, so the same
  // second repaints.
  EXPECT_EQ(DoitRepeindre(&c, 5, 1100), 1);
  FinRepeinte(&c, 1102);
  MesurerIntervalle(&c, 1110);  // 8 ms pulls it down by a quarter
  EXPECT_EQ(c.moyenne, (3 * 16 + 8) / 4);
  MesurerIntervalle(&c, 1200);  // no repaint since: unchanged
  EXPECT_EQ(c.moyenne, 14);
  // Slow timer: one frame a second.
  c.moyenne = 61;
  // 400 ms have passed since the last start, but an average of 61 is just over the limit, so the
  // same second waits.
  EXPECT_EQ(DoitRepeindre(&c, 5, 1500), 0);
  EXPECT_EQ(DoitRepeindre(&c, 6, 1510), 1);
  FinRepeinte(&c, 1600);
  MesurerIntervalle(&c, 7000);  // 5 s or more: ignored
  EXPECT_EQ(c.moyenne, 61);
  FinRepeinte(&c, 7000);
  // 4999 is the longest gap still counted, and being above the average it replaces it outright.
  MesurerIntervalle(&c, 7000 + 4999);
  EXPECT_EQ(c.moyenne, 4999);
}

TEST(Chiffres, SegmentRectanglesAndPatterns) {
  // ComposerChiffre appends without clearing, so the list must be emptied for the indices below to
  // start at 0.
  liste.nombre = 0;
  ComposerChiffre(&liste, 24, 60, 104, 10, 8);
  ASSERT_EQ(liste.nombre, 7);
  int s = (104 - 30) / 2;  // 37
  // Digit 8 lights all the segments, so one colour fits every row. The first row comes from 24 +
  // 10 + 2 = 36 and 24 + 60 - 10 - 2 = 72.
  const int attendu[7][4] = {{36, 42, 72, 52},  {74, 54, 84, 87},  {74, 101, 84, 134}, {36, 136, 72, 146},
                             {24, 101, 34, 134}, {24, 54, 34, 87}, {36, 89, 72, 99}};
  EXPECT_EQ(s, 37);
  for (int i = 0; i < 7; i++) {
    const OperationDessin &o = liste.operations[i];
    EXPECT_EQ(o.gauche, attendu[i][0]) << i;
    EXPECT_EQ(o.haut, attendu[i][1]) << i;
    EXPECT_EQ(o.droite, attendu[i][2]) << i;
    EXPECT_EQ(o.bas, attendu[i][3]) << i;
    EXPECT_EQ(o.couleur, CouleurAllume);
  }
  // allumes holds the expected segment bits; 10 and -1 lie outside the digits and must leave all
  // seven unlit.
  struct Cas {
    int chiffre;
    int allumes;
  } cas[] = {{1, 0x06}, {7, 0x07}, {0, 0x3F}, {10, 0}, {-1, 0}};
  for (const Cas &c : cas) {
    liste.nombre = 0;
    ComposerChiffre(&liste, 0, 34, 62, 6, c.chiffre);
    for (int i = 0; i < 7; i++)
      EXPECT_EQ(liste.operations[i].couleur, (c.allumes >> i) & 1 ? CouleurAllume : CouleurEteint) << c.chiffre;
  }
}

TEST(Composition, ZDiagonalAndFrameFitTheSurface) {
  Composer({2026, 12, 19, 23, 59, 58}, 500, SansLocator());
  EXPECT_NE(RectangleA(729, 49, 50), nullptr);  // strip 0: o = 25
  EXPECT_NE(RectangleA(704, 96, 97), nullptr);  // strip 47: o = 0
  // A full list would drop operations silently, so the count must stay below the limit to show
  // that nothing was lost.
  EXPECT_LT(liste.nombre, OperationsMax);
  for (int i = 0; i < liste.nombre; i++) {
    const OperationDessin &o = liste.operations[i];
    // Texts carry 0 as their right and bottom edges, so the bounds below would say nothing about
    // them.
    if (o.texte) continue;
    EXPECT_GE(o.gauche, 0);
    EXPECT_LE(o.droite, SurfaceLargeur);
    EXPECT_LE(o.bas, SurfaceHauteur);
  }
  EXPECT_EQ(ChaineA(20, 10), "Temps universel coordonné (UTC)");
  EXPECT_EQ(ChaineA(24, 356), "0 s");
}
