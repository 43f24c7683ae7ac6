// journal.cbr: the whole log as a Cabrillo 3.0 file.
#include "journal.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

namespace {

struct FrequenceBande {
  const char *bande;
  long khz;
};
// Used when a contact has no usable frequency. Names must match the contact's band exactly. From
// 6m up the value only has to fall in the right range of the table below: 432000 for 70cm becomes
// "432".
const FrequenceBande FrequencesCabrillo[] = {
  {"160m", 1800}, {"80m", 3500},   {"60m", 5351},   {"40m", 7000},   {"30m", 10100},
  {"20m", 14000}, {"17m", 18068},  {"15m", 21000},  {"12m", 24890},  {"10m", 28000},
  {"6m", 50000},  {"4m", 70000},   {"2m", 144000},  {"70cm", 432000}, {"23cm", 1296000},
  {"13cm", 2320000},     {"9cm", 3400000},      {"6cm", 5760000},      {"3cm", 10368000},
  {"1.25cm", 24048000},  {"6mm", 47088000},     {"4mm", 76032000},     {"2.5mm", 122250000},
  {"2mm", 134928000},    {"1mm", 241920000},
};

// From 50 MHz up a line names the band, from the kHz where each band begins; below, the kHz.
struct BandeCabrillo {
  long depuisKhz;
  const char *texte;
};
// The order must stay descending, because the first entry at or below the frequency wins: 1240000
// kHz gives "1.2G", 1239999 gives "432".
const BandeCabrillo BandesCabrillo[] = {
  {241000000, "241G"}, {134000000, "134G"}, {119980000, "123G"}, {75500000, "75G"}, {47000000, "47G"},
  {24000000, "24G"},   {10000000, "10G"},   {5650000, "5.7G"},   {3300000, "3.4G"}, {2300000, "2.3G"},
  {1240000, "1.2G"},   {430000, "432"},     {144000, "144"},     {70000, "70"},     {50000, "50"},
};

// Tests the first character, so texte must be a string, empty if need be, and not null.
const char *Sinon(const char *texte, const char *defaut) { return texte[0] ? texte : defaut; }

struct Cabrillo {
  const Journal *journal;
  const char *indicatif;
  const char *locator;
};

int Ecrire(const SortieTexte *sortie, const char *texte) {
  return sortie->ecrire(sortie->contexte, texte, (int)strlen(texte));
}

// Fits EcrireCabrilloSur to the callback EcrireFichierSur expects; contexte must point to a
// Cabrillo.
int ProduireCabrillo(void *contexte, const SortieTexte *sortie) {
  const Cabrillo *c = (const Cabrillo *)contexte;
  return EcrireCabrilloSur(c->journal, c->indicatif, c->locator, sortie);
}

}  // namespace

const char *ModeCabrillo(const char *mode) {
  if (strcmp(mode, "CW") == 0) return "CW";
  if (strcmp(mode, "RTTY") == 0) return "RY";
  if (strcmp(mode, "FM") == 0) return "FM";
  if (strcmp(mode, "SSB") == 0 || strcmp(mode, "AM") == 0) return "PH";
  // Any other mode, an empty one included, is reported as digital.
  return "DG";
}

void FrequenceCabrillo(const ContactJournal *contact, char *texte, int taille) {
  long khz = 0;
  double mhz = 0;
  // Below 1e6 MHz the kHz fit a 32-bit long.
  if (contact->frequence[0] && LireDecimal(contact->frequence, &mhz) && mhz > 0 && mhz < 1e6)
    khz = (long)(mhz * 1000.0 + 0.5);
  // Zero stands for "no frequency", so an empty, unreadable or out-of-range one falls back on the
  // band, as does one below 0.0005 MHz, which rounds to 0. A band missing from the table leaves 0,
  // and "0" is written.
  if (khz == 0) {
    for (const FrequenceBande &f : FrequencesCabrillo)
      if (strcmp(f.bande, contact->bande) == 0) khz = f.khz;
  }
  for (const BandeCabrillo &b : BandesCabrillo) {
    if (khz >= b.depuisKhz) {
      snprintf(texte, (size_t)taille, "%s", b.texte);
      return;
    }
  }
  snprintf(texte, (size_t)taille, Traduire("%ld"), khz);
}

int EcrireCabrilloSur(const Journal *journal, const char *indicatif, const char *locator,
                      const SortieTexte *sortie) {
  // Stands in the header and also in each QSO line whose contact has no station call of its own.
  const char *appel = Sinon(indicatif, "NOCALL");
  char texte[1024];
  snprintf(texte, sizeof texte,
           Traduire("START-OF-LOG: 3.0\nCREATED-BY: QUILOR OS journal 1.0\nCONTEST: DX\nCALLSIGN: %s\n"
                    "GRID-LOCATOR: %s\nCATEGORY-OPERATOR: SINGLE-OP\nCATEGORY-BAND: ALL\nCATEGORY-MODE: MIXED\n"
                    "CATEGORY-POWER: LOW\nCLAIMED-SCORE: 0\nOPERATORS: %s\nNAME: \n"
                    "SOAPBOX: Export du journal de trafic (%d QSO)\n"),
           appel, locator, appel, journal->nombre);
  if (!Ecrire(sortie, texte)) return 0;
  for (int i = 0; i < journal->nombre; i++) {
    const ContactJournal *c = &journal->contacts[i];
    char frequence[16], echangeEnvoye[5], echangeRecu[5];
    FrequenceCabrillo(c, frequence, sizeof frequence);
    // The contact's own station locator goes first, then the one passed in, then dashes. Four
    // characters and the terminator fill the buffer: JN18du gives JN18.
    snprintf(echangeEnvoye, sizeof echangeEnvoye, "%.4s", Sinon(c->locatorStation, Sinon(locator, "----")));
    snprintf(echangeRecu, sizeof echangeRecu, "%.4s", Sinon(c->locator, "----"));
    // The precisions cut the stored texts: 20240501 becomes 2024-05-01 from offsets 0, 4 and 6,
    // and 123456 becomes 1234.
    snprintf(texte, sizeof texte,
             Traduire("QSO: %5s %s %.4s-%.2s-%.2s %.4s %-13s %-3s %-6s %-13s %-3s %-6s\n"), frequence,
             ModeCabrillo(c->mode), c->date, PartieTexte(c->date, 4),
             PartieTexte(c->date, 6), c->heure, Sinon(c->indicatifStation, appel),
             Sinon(c->rstEnvoye, "59"), echangeEnvoye, c->indicatif, Sinon(c->rstRecu, "59"), echangeRecu);
    if (!Ecrire(sortie, texte)) return 0;
  }
  return Ecrire(sortie, "END-OF-LOG:\n");
}

int EcrireCabrillo(const Journal *journal, const char *indicatif, const char *locator, const char *fichier) {
  // This structure lives on the stack, so the callback may use it only until EcrireFichierSur
  // returns.
  Cabrillo c = {journal, indicatif, locator};
  return EcrireFichierSur(fichier, ProduireCabrillo, &c);
}
