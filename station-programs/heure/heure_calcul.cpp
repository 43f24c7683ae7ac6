/* The UTC clock's calendar, FT8 periods, DX times, repaint pacing and frame composition. */
#include "heure_calcul.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "commun.h"
#include "radio.h"

// Bit i lights the rectangle at index i in ComposerChiffre, so this table and the order of the
// rows there must change together.
const uint8_t SegmentsChiffres[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

const RegionDx RegionsDx[NombreRegionsDx] = {
    {"Los Angeles", "W6", -480}, {"Denver", "W0", -420},   {"New York", "W2", -300}, {"Rio de Janeiro", "PY", -180},
    {"Londres", "G", 0},         {"Le Cap", "ZS", 120},    {"Moscou", "UA", 180},    {"New Delhi", "VU", 330},
    {"Pékin", "BY", 480},        {"Tokyo", "JA", 540},     {"Sydney", "VK2", 600},   {"Auckland", "ZL", 720},
};

static const char *const JoursSemaine[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
static const char *const Mois[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                     "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
static const char *const MoisCourts[12] = {"JAN", "FEV", "MAR", "AVR", "MAI", "JUN",
                                           "JUL", "AOU", "SEP", "OCT", "NOV", "DEC"};
// Counts for a common year; JourAnnee adds the leap day itself from March on.
static const int JoursAvantMois[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// These month terms suit a year that starts in March, which is why JourSemaine moves January and
// February into the previous year.
static const int DecalageSemaine[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};

// Turns a month of 1 to 12 into a table index. Anything outside falls back to January, which keeps
// the month tables from being read out of bounds.
static int MoisValide(int mois) { return mois >= 1 && mois <= 12 ? mois - 1 : 0; }

int JourSemaine(int annee, int mois, int jour) {
  // With January and February counted in the previous year, a leap day comes last in its year and
  // needs no special case. For 29 February 2024, y is 2023 and the sum is 2023 + 505 - 20 + 5 + 3
  // + 29 = 2545, whose remainder by 7 is 4, a Thursday.
  int y = mois < 3 ? annee - 1 : annee;
  return (y + y / 4 - y / 100 + y / 400 + DecalageSemaine[MoisValide(mois)] + jour) % 7;
}

int JourAnnee(int annee, int mois, int jour) {
  bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return JoursAvantMois[MoisValide(mois)] + jour + (mois >= 3 && bissextile ? 1 : 0);
}

int EcartUtcDepuisZone(int zone, long biais, long biaisStandard, long biaisEte) {
  if (zone == 0) return 0;
  // The bias is what must be added to local time to reach UTC, hence the change of sign below. A
  // bias of 300 with -60 for daylight time gives 240 and so -4.
  long b = biais + (zone == 2 ? biaisEte : biaisStandard);
  // The division drops part hours towards zero: a bias of -330 gives 5.
  return (int)-(b / 60);
}

void TexteHeureDecimale(char *sortie, int taille, double heures) {
  // Rounding to the nearest minute comes before the wrap, so 23.9999 hours becomes 1440 minutes
  // and then 00:00, not 24:00.
  long minutes = (long)(heures * 60 + 0.5) % 1440;
  // The remainder keeps the sign of a negative time, so one day is added to bring it into range.
  if (minutes < 0) minutes += 1440;
  snprintf(sortie, taille, Traduire("%02d:%02d"), (int)(minutes / 60), (int)(minutes % 60));
}

// Works in place: the caller's buffer holds the cleaned text afterwards, and it is that text which
// is checked.
int PreparerLocator(char *locator) {
  NettoyerAscii(locator);
  return LocatorValide(locator);
}

void CalculerLigneDx(const RegionDx *r, int heureUtc, int minuteUtc, LigneDx *ligne) {
  int t = heureUtc * 60 + minuteUtc + r->decalage;
  // The second addition makes the remainder positive for times before midnight. At 03:00 UTC with
  // an offset of -480, t is -300 and local is 1140, or 19:00, marked as the day before. The
  // table's offsets run from -480 to 720, so t strays at most one day either way and three marks
  // suffice.
  int local = ((t % 1440) + 1440) % 1440;
  ligne->jourMarque = t < 0 ? -1 : (t >= 1440 ? 1 : 0);
  const char *marque = ligne->jourMarque < 0 ? Traduire("hier") : ligne->jourMarque > 0 ? Traduire("demain") : "";
  char decalage[16];
  // The hours carry the sign and the minutes are made positive, so 330 prints as +5:30.
  int heures = r->decalage / 60, minutes = (r->decalage < 0 ? -r->decalage : r->decalage) % 60;
  if (minutes == 0)
    snprintf(decalage, sizeof decalage, Traduire("UTC%+d"), heures);
  else
    snprintf(decalage, sizeof decalage, Traduire("UTC%+d:%02d"), heures, minutes);
  snprintf(ligne->texte, sizeof ligne->texte, Traduire("%-3s %-9s %02d:%02d %s"), r->prefixe, decalage, local / 60,
           local % 60, marque);
  ligne->principal = local >= 360 && local < 1200;
}

void CalculerPeriodeFt8(int seconde, int sousSeconde, PeriodeFt8 *p) {
  p->periode = seconde / 15;
  // Second 27 with 640 ms is period 1, 12640 ms in, with 2360 ms left and a bar 616 pixels wide.
  // The 732 in the width is the inside of the frame that ComposerFt8 draws from 24 to 756.
  p->ecoule = (seconde % 15) * 1000 + sousSeconde;
  p->restant = 15000 - p->ecoule;
  p->largeur = p->ecoule * 732 / 15000;
  // An FT8 transmission lasts 12.64 s of the 15.
  if (p->ecoule > 12640)
    p->couleur = CouleurSecondaire;
  else
    p->couleur = p->periode % 2 == 0 ? CouleurTitre : CouleurJour;
}

// Estimates the milliseconds within a second as the time since the caller's second was last seen
// to change, so the result restarts at 0 with each new second.
int LireSousSeconde(SousSeconde *s, int seconde, uint32_t maintenant) {
  if (seconde != s->seconde) {
    s->seconde = seconde;
    s->depuis = maintenant;
    return 0;
  }
  // Unsigned subtraction stays right when the millisecond count wraps. The cap at 999 holds the
  // value if the second changes late, keeping CalculerPeriodeFt8 inside its period.
  uint32_t ms = maintenant - s->depuis;
  return ms > 999 ? 999 : (int)ms;
}

void InitialiserRepeinte(ControleRepeinte *c) {
  memset(c, 0, sizeof *c);
  // No real second equals -1, so the first DoitRepeindre asks for a repaint.
  c->seconde = -1;
}

void MesurerIntervalle(ControleRepeinte *c, uint32_t maintenant) {
  // FinRepeinte sets this flag and the next tick consumes it, so each repaint yields at most one
  // measurement: the gap from its end to the following tick.
  if (!c->repeint) return;
  uint32_t intervalle = maintenant - c->fin;
  c->repeint = 0;
  // Such a long gap leaves the average as it was, though the flag is already cleared. It also
  // keeps the casts below within int.
  if (intervalle >= 5000) return;
  // A longer gap replaces the average at once, while a shorter one moves it by a quarter of the
  // difference. From 16, a gap of 8 gives (48 + 8) / 4 = 14. The pace thus drops quickly under
  // load and recovers gradually.
  if ((int)intervalle <= c->moyenne)
    c->moyenne = (3 * c->moyenne + (int)intervalle) / 4;
  else
    c->moyenne = (int)intervalle;
}

int DoitRepeindre(ControleRepeinte *c, int seconde, uint32_t maintenant) {
  // A new second repaints whatever the pace. Within the same second, a repaint needs an average of
  // 60 ms or less and at least 100 ms since the last one started, so a slow timer gets one frame a
  // second. Call MesurerIntervalle first so that the average is current.
  if (seconde == c->seconde && !(c->moyenne <= 60 && maintenant - c->debut >= 100)) return 0;
  c->seconde = seconde;
  c->debut = maintenant;
  return 1;
}

void FinRepeinte(ControleRepeinte *c, uint32_t maintenant) {
  c->repeint = 1;
  c->fin = maintenant;
}

const SoleilHorloge SoleilRadio = {lever_coucher_soleil, position_soleil, hauteur_soleil};

// ---- Composition ----

static void Rectangle(ListeDessin *l, int gauche, int haut, int droite, int bas, uint32_t couleur) {
  // A full list drops further operations silently instead of writing past its end.
  if (l->nombre >= OperationsMax) return;
  OperationDessin &o = l->operations[l->nombre++];
  o.texte = 0;
  o.gauche = gauche;
  o.haut = haut;
  o.droite = droite;
  o.bas = bas;
  o.couleur = couleur;
  o.chaine[0] = 0;
}

static void Texte(ListeDessin *l, int x, int y, uint32_t couleur, const char *format, ...) {
  if (l->nombre >= OperationsMax) return;
  OperationDessin &o = l->operations[l->nombre++];
  o.texte = 1;
  o.gauche = x;
  o.haut = y;
  o.droite = o.bas = 0;
  o.couleur = couleur;
  va_list a;
  va_start(a, format);
  // The format itself is looked up for translation, so a translated one must keep the same
  // conversions in the same order as the arguments. Text longer than the buffer is cut.
  vsnprintf(o.chaine, sizeof o.chaine, Traduire(format), a);
  va_end(a);
}

static void Titre(ListeDessin *l, int x, int y, int droite, const char *texte) {
  // The title goes in as an argument, not as the format, so a percent sign in it prints as it is.
  Texte(l, x, y, CouleurTitre, "%s", Traduire(texte));
  Rectangle(l, x, y + 18, droite, y + 19, CouleurRegle);
}

void ComposerChiffre(ListeDessin *l, int x, int w, int h, int t, int chiffre) {
  // Length left for each half once the three horizontal bars are taken off: height 104 and
  // thickness 10 give (104 - 30) / 2 = 37.
  int s = (h - 3 * t) / 2;
  // A value outside 0 to 9 lights nothing, yet its seven segments are still drawn in the unlit
  // colour.
  int motif = chiffre >= 0 && chiffre <= 9 ? SegmentsChiffres[chiffre] : 0;
  // Order: top, upper right, lower right, bottom, lower left, upper left, middle. The offsets of 2
  // leave small gaps where the bars would otherwise touch.
  const int r[7][4] = {
      {x + t + 2, 42, x + w - t - 2, 42 + t},
      {x + w - t, 44 + t, x + w, 40 + t + s},
      {x + w - t, 44 + 2 * t + s, x + w, 40 + 2 * t + 2 * s},
      {x + t + 2, 42 + h - t, x + w - t - 2, 42 + h},
      {x, 44 + 2 * t + s, x + t, 40 + 2 * t + 2 * s},
      {x, 44 + t, x + t, 40 + t + s},
      {x + t + 2, 42 + t + s, x + w - t - 2, 42 + 2 * t + s},
  };
  for (int i = 0; i < 7; i++)
    Rectangle(l, r[i][0], r[i][1], r[i][2], r[i][3], (motif >> i) & 1 ? CouleurAllume : CouleurEteint);
}

static void ComposerSoleil(ListeDessin *l, const InstantUtc *u, int ecartUtc, const StationHorloge *st,
                           const SoleilHorloge *soleil) {
  // Returning here means the sun functions are not called without a usable position.
  if (!st->valide) {
    Texte(l, 24, 212, CouleurSecondaire, "%s",
          Traduire("Indiquez votre locator dans Paramètres (par exemple JN36bm) pour afficher"));
    Texte(l, 24, 230, CouleurSecondaire, "%s", Traduire("le lever et le coucher du Soleil à votre station."));
    return;
  }
  double lever = 0, coucher = 0, latSoleil = 0, lonSoleil = 0;
  int resultat = soleil->leverCoucher(u->annee, u->mois, u->jour, st->latitude, st->longitude, &lever, &coucher);
  soleil->position(u->annee, u->mois, u->jour, u->heure + u->minute / 60.0 + u->seconde / 3600.0, &latSoleil,
                   &lonSoleil);
  double hauteur = soleil->hauteur(st->latitude, st->longitude, latSoleil, lonSoleil);
  if (resultat == 1) {
    // Brings the hour into one day, whether it arrives below 0 or above 24; the length of day
    // below relies on that.
    lever = fmod(fmod(lever, 24.0) + 24.0, 24.0);
    coucher = fmod(fmod(coucher, 24.0) + 24.0, 24.0);
    char h[4][16];
    TexteHeureDecimale(h[0], sizeof h[0], lever);
    TexteHeureDecimale(h[1], sizeof h[1], lever + ecartUtc);
    TexteHeureDecimale(h[2], sizeof h[2], coucher);
    TexteHeureDecimale(h[3], sizeof h[3], coucher + ecartUtc);
    double d = coucher - lever;
    // Sunset can fall after midnight UTC: a rise at 20 and a set at 6 give -14, corrected to 10
    // hours.
    if (d < 0) d += 24;
    int heures = (int)d;
    Texte(l, 24, 212, CouleurTexte,
          "À %s : lever %s UTC (%s locale), coucher %s UTC (%s locale), jour de %d h %02d", st->locator, h[0], h[1],
          h[2], h[3], heures, (int)((d - heures) * 60));
    char g[4][16];
    TexteHeureDecimale(g[0], sizeof g[0], lever - 0.5);
    TexteHeureDecimale(g[1], sizeof g[1], lever + 0.5);
    TexteHeureDecimale(g[2], sizeof g[2], coucher - 0.5);
    TexteHeureDecimale(g[3], sizeof g[3], coucher + 0.5);
    Texte(l, 24, 230, CouleurSecondaire, "Ligne grise (DX sur les bandes basses) : %s-%s et %s-%s UTC", g[0], g[1],
          g[2], g[3]);
  } else {
    Texte(l, 24, 212, CouleurTexte, "À %s : %s aujourd'hui.", st->locator,
          Traduire(resultat == 2 ? "le Soleil ne se couche pas (jour polaire)"
                                 : "le Soleil ne se lève pas (nuit polaire)"));
  }
  // Tested from high to low with strict comparisons, so exactly -6 is already "crépuscule" and
  // exactly -18 is "nuit".
  const char *moment = hauteur > 0 ? "jour" : hauteur > -6 ? "crépuscule civil" : hauteur > -18 ? "crépuscule" : "nuit";
  Texte(l, 24, 248, hauteur > 0 ? CouleurJour : CouleurSecondaire, "En ce moment : %s, Soleil à %+.1f° de hauteur.",
        Traduire(moment), hauteur);
}

static void ComposerFt8(ListeDessin *l, const InstantUtc *u, int sousSeconde) {
  PeriodeFt8 p;
  CalculerPeriodeFt8(u->seconde, sousSeconde, &p);
  Texte(l, 24, 304, CouleurTexte, "Période en cours : %02d:%02d:%02d (%s)   -   prochaine période dans %2d,%d s",
        u->heure, u->minute, 15 * p.periode, Traduire(p.periode % 2 == 0 ? "paire, « 1re »" : "impaire, « 2e »"),
        p.restant / 1000, (p.restant % 1000) / 100);
  // Order matters: the white trough, then the coloured part over it, then the frame and ticks on
  // top.
  Rectangle(l, 24, 328, 756, 352, CouleurBlanc);
  Rectangle(l, 24, 328, 24 + p.largeur, 352, p.couleur);
  Rectangle(l, 23, 327, 757, 328, CouleurCadre);
  Rectangle(l, 23, 352, 757, 353, CouleurCadre);
  Rectangle(l, 23, 327, 24, 353, CouleurCadre);
  Rectangle(l, 756, 327, 757, 353, CouleurCadre);
  for (int j = 1; j <= 14; j++) {
    // The fourteen inner ticks mark whole seconds; j = 5 gives 24 + 244 = 268.
    int x = 24 + 732 * j / 15;
    Rectangle(l, x, j % 5 == 0 ? 340 : 346, x + 1, 352, CouleurCadre);
  }
  Texte(l, 24, 356, CouleurSecondaire, "%s", Traduire("0 s"));
  Texte(l, 540, 356, CouleurSecondaire, "%s", Traduire("fin d'émission 12,6 s"));
  Texte(l, 724, 356, CouleurSecondaire, "%s", Traduire("15 s"));
}

void ComposerHorloge(ListeDessin *l, const InstantUtc *u, int sousSeconde, int heureLocale, int minuteLocale,
                     int secondeLocale, int ecartUtc, const StationHorloge *station, const SoleilHorloge *soleil) {
  // The list is reused from frame to frame, so it is emptied first, and the background must be its
  // first entry or it would cover the rest. A frame takes at most 190 of the 256 entries.
  l->nombre = 0;
  Rectangle(l, 0, 0, SurfaceLargeur, SurfaceHauteur, CouleurFond);
  Titre(l, 20, 10, 500, "Temps universel coordonné (UTC)");
  const int grandsX[6] = {24, 96, 190, 262, 356, 428};
  // Shared by both clocks; the small one takes just the first four digits, hours and minutes.
  const int chiffres[6] = {u->heure / 10, u->heure % 10, u->minute / 10, u->minute % 10, u->seconde / 10, u->seconde % 10};
  for (int i = 0; i < 6; i++) ComposerChiffre(l, grandsX[i], 60, 104, 10, chiffres[i]);
  for (int x : {96, 262}) {
    Rectangle(l, x + 72, 71, x + 82, 81, CouleurAllume);
    Rectangle(l, x + 72, 106, x + 82, 116, CouleurAllume);
  }

  int mois = MoisValide(u->mois);
  const char *jour = Traduire(JoursSemaine[JourSemaine(u->annee, u->mois, u->jour)]);
  char initiale = MajusculeAscii(jour[0]);
  // An empty translation has no second character, so the test on jour[0] avoids pointing past its
  // terminator.
  Texte(l, 24, 156, CouleurTexte, "%c%s %d %s %d  -  jour %d de l'année", initiale, jour[0] ? jour + 1 : "", u->jour,
        Traduire(Mois[mois]), u->annee, JourAnnee(u->annee, u->mois, u->jour));

  Titre(l, 524, 10, 760, "Heure Z (concours, journal)");
  const int petitsX[4] = {528, 571, 614, 657};
  for (int i = 0; i < 4; i++) ComposerChiffre(l, petitsX[i], 34, 62, 6, chiffres[i]);
  Rectangle(l, 704, 42, 738, 49, CouleurZ);
  Rectangle(l, 704, 97, 738, 104, CouleurZ);
  // The diagonal is 48 strips one pixel high and 9 wide. The shift o runs from 1175 / 47 = 25 at
  // the top to 0 at the bottom, so the ends line up with the right and left edges of the two bars.
  for (int n = 0; n < 48; n++) {
    int o = (1175 - 25 * n) / 47;
    Rectangle(l, 704 + o, 49 + n, 713 + o, 50 + n, CouleurZ);
  }
  Texte(l, 528, 114, CouleurTexte, "%02d %s %d", u->jour, MoisCourts[mois], u->annee);
  Texte(l, 528, 134, CouleurSecondaire, "%04d-%02d-%02d  %02d%02dZ", u->annee, u->mois, u->jour, u->heure, u->minute);
  Texte(l, 528, 156, CouleurTexte, "Locale (UTC%+d) : %02d:%02d:%02d", ecartUtc, heureLocale, minuteLocale,
        secondeLocale);

  Titre(l, 20, 186, 760, "Soleil");
  ComposerSoleil(l, u, ecartUtc, station, soleil);
  Titre(l, 20, 278, 760, "Périodes FT8 (15 secondes)");
  ComposerFt8(l, u, sousSeconde);
  Titre(l, 20, 386, 760, "Heure dans quelques régions DX (heure standard, sans heure d'été)");
  for (int k = 0; k < NombreRegionsDx; k++) {
    LigneDx ligne;
    CalculerLigneDx(&RegionsDx[k], u->heure, u->minute, &ligne);
    // Even entries go left and odd ones right, filling row by row: entry 11 lands at x 404, y 412
    // + 90 = 502.
    int y = 412 + 18 * (k / 2), x = k % 2 == 0 ? 24 : 404;
    uint32_t couleur = ligne.principal ? CouleurTexte : CouleurSecondaire;
    Texte(l, x, y, couleur, "%s", Traduire(RegionsDx[k].ville));
    Texte(l, x + 120, y, couleur, "%s", ligne.texte);
  }
}
