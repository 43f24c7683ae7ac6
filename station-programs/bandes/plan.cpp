/*
 * Holds the table of bands and does the chart arithmetic on it, both ways between kHz and pixels.
 * A band's limits come from its own segment list, and the bar position, click grid and scale step
 * all derive from those limits, so changing an outer segment moves them together. A pointer
 * position becomes a frequency and a category, from which come the mode letter and the status
 * text. The functions keep no state between calls and write into buffers the caller owns.
 */
#include "plan.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"

// Indexed by the Cat... enum, so the rows must stay in its order: CatTous is 3 and row 3 is the
// phone entry. A category added in one place only would shift labels and colours.
const Categorie CategorieBande[NombreCategories] = {
    {"CW (télégraphie)", "CW", 74, 134, 214},
    {"Modes étroits et numériques", "NUM", 72, 170, 100},
    {"Tous modes, numériques larges", "NUM+", 64, 168, 168},
    {"Tous modes (phonie SSB)", "TOUS MODES", 236, 164, 60},
    {"Balises", "BAL", 214, 80, 70},
    {"Satellites", "SAT", 150, 110, 200},
    {"FM et relais", "FM", 200, 180, 60},
};

// Segments must ascend without gaps, since the first gives the bottom of the band and the last its
// top. Unfilled slots are zeroed by aggregate initialisation, and those zeros end both lists. The
// order of the bands counts too: BandeDepart is the index of the 20 m row.
const Bande BandePlan[NombreBandes] = {
    {"160 m", "160 m  -  1,8 MHz",
     "Bande de nuit : portée locale le jour, DX les nuits d'hiver et à la ligne grise.", 0, 1,
     {{1810, 1838, CatCW, "QRP 1836"},
      {1838, 1840, CatNum, "modes étroits"},
      {1840, 1843, CatNumPlus, "tous modes, numériques"},
      {1843, 2000, CatTous, "phonie en LSB"}},
     {{"FT8", 1840}, {"WSPR", 1836.6}, {"JS8", 1842}, {"PSK31", 1838}}},
    {"80 m", "80 m  -  3,5 MHz", "Régional le jour (quelques centaines de km), Europe et DX la nuit.", 0, 1,
     {{3500, 3570, CatCW, "DX 3500-3510, concours 3510-3560, QRP 3560"},
      {3570, 3600, CatNum, "numériques ; stations automatiques 3590-3600"},
      {3600, 3620, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {3620, 3775, CatTous, "LSB ; concours SSB 3600-3650 et 3700-3775, QRP 3690, urgence 3760"},
      {3775, 3800, CatTous, "priorité aux liaisons intercontinentales"}},
     {{"FT8", 3573}, {"FT4", 3575}, {"WSPR", 3568.6}, {"JS8", 3578}, {"PSK31", 3580}}},
    {"60 m", "60 m  -  5,3 MHz",
     "Entre 80 m et 40 m : liaisons régionales de jour comme de nuit. 15 W PIRE au plus, selon les pays.", 1, 1,
     {{5351.5, 5354, CatCW, "CW et modes étroits (200 Hz)"},
      {5354, 5366, CatTous, "USB, 2,7 kHz au plus"},
      {5366, 5366.5, CatNum, "signaux faibles (20 Hz)"}},
     {{"FT8", 5357}, {"WSPR", 5364.7}}},
    {"40 m", "40 m  -  7 MHz", "Ouverte presque en permanence : Europe le jour, DX la nuit et à la ligne grise.", 1, 1,
     {{7000, 7040, CatCW, "QRP 7030"},
      {7040, 7050, CatNum, "numériques ; stations automatiques 7047-7050"},
      {7050, 7060, CatNumPlus, "tous modes, numériques ; automatiques 7050-7053"},
      {7060, 7100, CatTous, "LSB ; concours SSB, QRP 7090 (FT8 sur 7074)"},
      {7100, 7130, CatTous, "urgence Région 1 : 7110"},
      {7130, 7175, CatTous, "concours SSB"},
      {7175, 7200, CatTous, "priorité aux liaisons intercontinentales"}},
     {{"FT8", 7074}, {"FT4", 7047.5}, {"WSPR", 7038.6}, {"JS8", 7078}, {"PSK31", 7040}}},
    {"30 m", "30 m  -  10,1 MHz", "Bande étroite sans phonie ni concours : DX de jour comme de nuit, peu de bruit.", 1,
     1,
     {{10100, 10130, CatCW, "QRP 10116"}, {10130, 10150, CatNum, "modes étroits et numériques"}},
     {{"FT8", 10136}, {"FT4", 10140}, {"WSPR", 10138.7}, {"JS8", 10130}, {"PSK31", 10142}}},
    {"20 m", "20 m  -  14 MHz",
     "La bande DX principale : ouverte le jour, souvent tard le soir en été ou quand le Soleil est actif.", 1, 0,
     {{14000, 14070, CatCW, "concours 14000-14060, QRS 14055, QRP 14060"},
      {14070, 14099, CatNum, "numériques ; stations automatiques 14089-14099"},
      {14099, 14101, CatBal, "balises IBP : ne pas émettre"},
      {14101, 14112, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {14112, 14125, CatTous, "USB"},
      {14125, 14300, CatTous, "concours SSB ; DX 14195, SSTV 14230, QRP 14285"},
      {14300, 14350, CatTous, "urgence mondiale : 14300"}},
     {{"FT8", 14074}, {"FT4", 14080}, {"WSPR", 14095.6}, {"JS8", 14078}, {"PSK31", 14070}}},
    {"17 m", "17 m  -  18 MHz", "Bande de jour, proche du 20 m mais plus calme (pas de concours).", 1, 0,
     {{18068, 18095, CatCW, "QRP 18086"},
      {18095, 18109, CatNum, "numériques ; stations automatiques 18105-18109"},
      {18109, 18111, CatBal, "balises IBP : ne pas émettre"},
      {18111, 18120, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {18120, 18168, CatTous, "USB ; QRP 18130, urgence 18160"}},
     {{"FT8", 18100}, {"FT4", 18104}, {"WSPR", 18104.6}, {"JS8", 18104}, {"PSK31", 18100}}},
    {"15 m", "15 m  -  21 MHz", "Bande de jour : très bon DX quand l'activité solaire est élevée, fermée la nuit.", 1,
     0,
     {{21000, 21070, CatCW, "QRS 21055, QRP 21060"},
      {21070, 21110, CatNum, "numériques ; stations automatiques 21090-21110"},
      {21110, 21120, CatNumPlus, "tous modes sauf SSB, numériques, automatiques"},
      {21120, 21149, CatNum, "modes étroits"},
      {21149, 21151, CatBal, "balises IBP : ne pas émettre"},
      {21151, 21450, CatTous, "USB ; QRP 21285, SSTV 21340, urgence 21360"}},
     {{"FT8", 21074}, {"FT4", 21140}, {"WSPR", 21094.6}, {"JS8", 21078}, {"PSK31", 21070}}},
    {"12 m", "12 m  -  24,9 MHz", "Bande de jour sans concours ; s'ouvre avec une bonne activité solaire.", 1, 0,
     {{24890, 24915, CatCW, "QRP 24906"},
      {24915, 24929, CatNum, "numériques ; stations automatiques 24925-24929"},
      {24929, 24931, CatBal, "balises IBP : ne pas émettre"},
      {24931, 24940, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {24940, 24990, CatTous, "USB ; QRP 24950"}},
     {{"FT8", 24915}, {"FT4", 24919}, {"WSPR", 24924.6}, {"JS8", 24922}, {"PSK31", 24920}}},
    {"10 m", "10 m  -  28 MHz",
     "De jour au maximum du cycle solaire : DX mondial avec peu de puissance ; sporadique E en été.", 1, 0,
     {{28000, 28070, CatCW, "QRS 28055, QRP 28060"},
      {28070, 28190, CatNum, "numériques ; automatiques 28120-28150 ; modes étroits 28150-28190"},
      {28190, 28225, CatBal, "balises IBP : ne pas émettre"},
      {28225, 28300, CatBal, "balises"},
      {28300, 28320, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {28320, 29100, CatTous, "USB ; QRP 28360, SSTV 28680"},
      {29100, 29200, CatFM, "FM simplex (canaux de 10 kHz)"},
      {29200, 29300, CatNumPlus, "tous modes, numériques, stations automatiques"},
      {29300, 29510, CatSat, "descente des satellites"},
      {29510, 29700, CatFM, "FM : entrées relais 29520-29590, appel 29600, sorties 29620-29700"}},
     {{"FT8", 28074}, {"FT4", 28180}, {"WSPR", 28124.6}, {"JS8", 28078}, {"PSK31", 28120}}},
    {"6 m", "6 m  -  50 MHz",
     "La « bande magique » : sporadique E de mai à août, parfois F2 au maximum solaire, sinon locale.", 1, 0,
     {{50000, 50100, CatCW, "télégraphie ; appel 50050 et 50090"},
      {50100, 50200, CatTous, "SSB et CW : DX, appel intercontinental 50110, SSB 50150"},
      {50200, 50300, CatTous, "SSB et CW, usage général"},
      {50300, 50400, CatNum, "modes numériques (MGM)"},
      {50400, 50500, CatBal, "balises"},
      {50500, 52000, CatTous, "tous modes ; FM et relais vers 51 MHz selon les pays"}},
     {{"FT8", 50313}, {"FT4", 50318}, {"WSPR", 50293}, {"JS8", 50318}}},
    {"2 m", "2 m  -  144 MHz",
     "Portée optique et relais ; tropo, sporadique E (été), aurores, EME et satellites pour le DX.", 1, 1,
     {{144000, 144025, CatSat, "satellites"},
      {144025, 144100, CatCW, "télégraphie ; appel 144.050"},
      {144100, 144150, CatNum, "CW et numériques, EME"},
      {144150, 144400, CatTous, "SSB, CW, numériques ; appel SSB 144.300"},
      {144400, 144500, CatBal, "balises (WSPR 144.489)"},
      {144500, 144794, CatTous, "tous modes"},
      {144794, 144975, CatNum, "numérique ; APRS 144.800"},
      {144975, 145200, CatFM, "entrées des relais"},
      {145200, 145600, CatFM, "FM simplex ; appel 145.500"},
      {145600, 145800, CatFM, "sorties des relais"},
      {145800, 146000, CatSat, "satellites"}},
     {{"FT8", 144174}, {"FT4", 144170}, {"WSPR", 144489}}},
    {"70 cm", "70 cm  -  430 MHz",
     "Portée optique et relais ; tropo, EME et satellites. Répartition très variable selon les pays.", 1, 1,
     {{430000, 432000, CatTous, "selon les pays : relais, liaisons numériques"},
      {432000, 432100, CatCW, "télégraphie, EME ; appel 432.050"},
      {432100, 432400, CatTous, "SSB, CW, numériques ; appel SSB 432.200"},
      {432400, 432500, CatBal, "balises"},
      {432500, 433000, CatTous, "tous modes"},
      {433000, 433400, CatFM, "relais"},
      {433400, 433600, CatFM, "FM simplex ; appel 433.500"},
      {433600, 435000, CatTous, "tous modes, ATV, relais"},
      {435000, 438000, CatSat, "satellites"},
      {438000, 440000, CatTous, "ATV, relais, numérique selon les pays"}},
     {{"FT8", 432174}}},
};

// The bound is tested before the slot is read, so a list filling all SegmentsMax slots would end
// there without a zero entry.
int NombreSegments(const Bande &b) {
  int n = 0;
  while (n < SegmentsMax && b.segments[n].haut > 0) n++;
  return n;
}

int NombreNumeriques(const Bande &b) {
  int n = 0;
  while (n < NumeriquesMax && b.numeriques[n].nom) n++;
  return n;
}

double BasBande(const Bande &b) { return b.segments[0].bas; }
// Needs at least one segment, as an empty list would index slot -1.
double HautBande(const Bande &b) { return b.segments[NombreSegments(b) - 1].haut; }

// Works in whole hertz: 1836.6 kHz becomes 1836600, which gives 1 and 836, then the remainder 600
// gives the digit 6, hence "1.8366". Tens and units of hertz are dropped.
void FormatFrequence(char *texte, double kHz) {
  // Adding 0.5 rounds to the nearest hertz; a bare cast would lose one hertz whenever the product
  // falls just under a whole number.
  long hertz = static_cast<long>(kHz * 1000 + 0.5);
  int n = snprintf(texte, 32, Traduire("%ld.%03ld"), hertz / 1000000, (hertz / 1000) % 1000);
  // The digit goes in at offset n, and the test on n keeps that offset inside the 32 bytes after
  // an error or a truncation.
  if (hertz % 1000 != 0 && n > 0 && n < 31) snprintf(texte + n, 32 - n, Traduire("%ld"), (hertz % 1000) / 100);
}

// texte must hold 48 bytes. "FT8 14.074" has 10 bytes, so its width is 8 * 10 + 24 = 104 pixels.
// PuceSousPointeur uses the same figure for its hit test.
int EtiquetteNumerique(const FrequenceNumerique &f, char *texte) {
  char mhz[32];
  FormatFrequence(mhz, f.frequence);
  snprintf(texte, 48, "%s %s", f.nom, mhz);
  return 8 * static_cast<int>(strlen(texte)) + 24;
}

// Gives an offset from BarreX, not a chart x. On 20 m, 14230 gives 230 * 786 / 350 = 516.5,
// rounded to 517. The band's top gives 786, one pixel past the last that FrequenceSousPointeur
// accepts.
int PositionBarre(const Bande &b, double kHz) {
  double bas = BasBande(b), etendue = HautBande(b) - bas;
  return static_cast<int>((kHz - bas) * BarreLargeur / etendue + 0.5);
}

// Takes the finest grid at least one pixel wide, so that neighbouring pixels do not skip a grid
// value. On 20 m a pixel is 350 / 786 = 0.45 kHz, hence 0.5; on 2 m it is 2.54, just over 2.5,
// hence 5.
double GrilleBande(const Bande &b) {
  static const double grilles[] = {0.5, 1, 2.5, 5, 12.5, 25};
  double etendue = HautBande(b) - BasBande(b);
  for (double g : grilles)
    if (g >= etendue / BarreLargeur) return g;
  return 25;
}

// Takes the smallest step that cuts the band into at most 12 intervals, so the list must stay
// ascending. On 20 m, 350 / 25 = 14 is too many and 350 / 50 = 7 passes, hence 50.
double PasEchelle(const Bande &b) {
  static const double pas[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000};
  double etendue = HautBande(b) - BasBande(b);
  for (double p : pas)
    if (etendue / p <= 12) return p;
  return 2000;
}

double FrequenceSousPointeur(const Bande &b, int x, int y, int *categorie) {
  // Right and bottom edges are excluded: x runs from 14 to 799, y from 66 to 109. Off the bar,
  // categorie is left untouched.
  if (x < BarreX || x > BarreX + BarreLargeur - 1 || y < BarreHaut || y > BarreBas - 1) return -1;
  double bas = BasBande(b), etendue = HautBande(b) - bas;
  double f = bas + etendue * (x - BarreX) / BarreLargeur;
  double g = GrilleBande(b);
  // Rounds to a multiple of the grid counted from 0 kHz, not from the band's bottom. Offset 517 on
  // 20 m is 14230.22 kHz, which becomes 28460 steps of 0.5, hence 14230.
  double resultat = g * floor(f / g + 0.5);
  // Both limits are inclusive and the loop goes on after a match, so the upper segment wins on a
  // shared limit: 14070 ends the CW segment and starts the digital one, and gives CatNum.
  for (int k = 0; k < NombreSegments(b); k++)
    if (b.segments[k].bas <= resultat && resultat <= b.segments[k].haut) *categorie = b.segments[k].categorie;
  return resultat;
}

// Walks the chips from BarreX, so they must be drawn with the same widths and gap. On 20 m the
// first covers x 14 to 117, the gap up to 127 gives -1, and the second starts at 128. Only x is
// tested, so the caller has to check the row.
int PuceSousPointeur(const Bande &b, int x) {
  int gauche = BarreX;
  for (int k = 0; k < NombreNumeriques(b); k++) {
    char texte[48];
    int largeur = EtiquetteNumerique(b.numeriques[k], texte);
    if (x >= gauche && x < gauche + largeur) return k;
    gauche += largeur + PucesEcart;
  }
  return -1;
}

// CatSat has no case of its own and takes the default together with CatTous.
char LettreMode(int categorie, double kHz) {
  switch (categorie) {
    case CatCW:
    case CatBal:
      return '3';
    case CatNum:
    case CatNumPlus:
      return 'C';
    case CatFM:
      return '4';
    default:
      return kHz < 10000 ? '1' : '2';
  }
}

// The -1 of FrequenceSousPointeur ends here with an empty text, before categorie serves as an
// index; with a positive kHz it must be a valid category.
void TextePointeur(char *texte, int taille, double kHz, int categorie) {
  if (kHz <= 0) {
    texte[0] = 0;
    return;
  }
  char mhz[32];
  FormatFrequence(mhz, kHz);
  snprintf(texte, taille, Traduire("Sous le pointeur : %s MHz - %s. Un clic règle le poste."), mhz,
           Traduire(CategorieBande[categorie].etiquette));
}

// Above 6 degrees is day, below -6 is night, and both limits count as grey line. The band's flags
// decide by day and by night only; the grey line is favourable for every band, so 20 m passes at
// -3 degrees although its bonNuit is 0.
void LigneSoleil(char *texte, int taille, const Bande &b, int positionConnue, int heure, int minute, double soleil) {
  if (!positionConnue) {
    snprintf(texte, taille, "%s",
             Traduire("Indiquez votre locator dans Paramètres pour savoir s'il fait jour ou nuit chez vous."));
    return;
  }
  const char *favorable = "moment en principe favorable pour cette bande";
  const char *defavorable = "bande en principe peu favorable à cette heure";
  const char *etat, *verdict;
  if (soleil > 6) {
    etat = "jour";
    verdict = b.bonJour ? favorable : defavorable;
  } else if (soleil >= -6) {
    etat = "ligne grise (lever ou coucher)";
    verdict = favorable;
  } else {
    etat = "nuit";
    verdict = b.bonNuit ? favorable : defavorable;
  }
  // State and verdict are translated separately and inserted into a translated format, so a
  // translation must keep the conversions and their order.
  snprintf(texte, taille, Traduire("%02d:%02d UTC, chez vous : %s (Soleil %+.0f°) - %s."), heure, minute,
           Traduire(etat), soleil, Traduire(verdict));
}
