// Checks of the contact form, in the order the user is told about them.
#include "formulaire.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

namespace {

// Cleaned, then cut to garde characters (the destination holds garde + 1 bytes).
void Lire(char *destination, const char *texte, int garde) {
  char tampon[200];
  // A null text counts as an empty field.
  CopierNettoye(tampon, sizeof tampon, texte ? texte : "", texte ? (int)strlen(texte) : 0);
  // The cut comes after the cleaning, so leading blanks do not use up the allowed length.
  if ((int)strlen(tampon) > garde) tampon[garde] = 0;
  memcpy(destination, tampon, strlen(tampon) + 1);
}

// The result is 0 in every case, so a check can report its fault and leave in a single return.
int Faute(char *message, int *champ, int id, const char *texte) {
  snprintf(message, MessageFormulaireMax, "%s", texte);
  *champ = id;
  return 0;
}

int Chiffre(char c, char bas, char haut) { return c >= bas && c <= haut; }

}  // namespace

int RapportValide(const char *r, const char *mode) {
  // A mode outside the table passes with any report, even an empty one, so a contact that keeps
  // its own mode can still be saved.
  if (IndiceMode(mode) < 0) return 1;
  if (strcmp(mode, "FT8") == 0 || strcmp(mode, "FT4") == 0) {
    int negatif = r[0] == '-';
    const char *p = (r[0] == '+' || r[0] == '-') ? r + 1 : r;
    size_t n = strlen(p);
    // After the optional sign come one or two digits: "+" alone fails with n = 0 and "123" with n
    // = 3.
    if (n < 1 || n > 2 || !Chiffre(p[0], '0', '9') || (n == 2 && !Chiffre(p[1], '0', '9'))) return 0;
    int valeur = n == 2 ? (p[0] - '0') * 10 + (p[1] - '0') : p[0] - '0';
    // The range is -30 to +49: "-30" and "49" pass, "-31" and "+50" do not.
    return valeur <= 49 && (!negatif || valeur <= 30);
  }
  if (strcmp(mode, "CW") == 0 || strcmp(mode, "RTTY") == 0)
    return strlen(r) == 3 && Chiffre(r[0], '1', '5') && Chiffre(r[1], '1', '9') && Chiffre(r[2], '1', '9');
  // Zero is refused in the second place, so "59" passes and "50" fails.
  return strlen(r) == 2 && Chiffre(r[0], '1', '5') && Chiffre(r[1], '1', '9');
}

int FrequenceSaisie(const char *texte, double *mhz, double *khz) {
  double v = 0;
  if (!LireDecimal(texte, &v)) return 0;
  // "1296.200", as the field shows a chosen 23cm contact, is MHz: only a whole number can be kHz.
  int entier = strchr(texte, '.') == nullptr && strchr(texte, ',') == nullptr;
  // "14074" is whole and at least 1000, so it gives 14.074 MHz; "145" stays MHz and gives 145000
  // kHz. The outputs are left untouched when the text does not read.
  int enKhz = entier && v >= 1000;
  *khz = enKhz ? v : v * 1000.0;
  *mhz = enKhz ? v / 1000.0 : v;
  return 1;
}

// The first fault ends the checks, so their order decides which message the user sees. The mode
// must be settled before the reports, whose rule and hint depend on it.
int ValiderFormulaire(const ChampsFormulaire *f, ContactJournal *c, char *message, int *champ) {
  memset(c, 0, sizeof *c);
  message[0] = 0;
  *champ = 0;
  char t[200];

  // Reading up to 63 characters, far more than the 13 allowed, lets an overlong call be refused
  // instead of being silently cut to a valid one.
  Lire(t, f->indicatif, 63);
  if (t[0] == 0) return Faute(message, champ, IdIndicatif, "Entrez d'abord l'indicatif du correspondant.");
  MajusculesAscii(t);
  int faute = FauteIndicatif(t);
  if (faute == 1)
    return Faute(message, champ, IdIndicatif,
                 "L'indicatif ne peut contenir que des lettres, des chiffres et la barre /.");
  if (faute == 2)
    return Faute(message, champ, IdIndicatif,
                 "Indicatif invalide : il faut 3 à 13 caractères, avec au moins une lettre et un chiffre\n"
                 "(exemples : F4ABC, DL1XYZ, HB9ABC/P).");
  snprintf(c->indicatif, sizeof c->indicatif, "%s", t);

  Lire(t, f->frequence, 63);
  // The kept band holds only while the frequency is empty or unchanged; the comparison uses the
  // cleaned text, so blanks around it do not matter. Any other frequency goes through the full
  // check below and decides the band anew.
  if (f->bandeGardee && (t[0] == 0 || (f->frequenceGardee && strcmp(t, f->frequenceGardee) == 0))) {
    snprintf(c->frequence, sizeof c->frequence, "%s", t);
    snprintf(c->bande, sizeof c->bande, "%s", f->bandeGardee);
  } else if (t[0]) {
    double mhz = 0, khz = 0;
    if (!FrequenceSaisie(t, &mhz, &khz) || mhz <= 0)
      return Faute(message, champ, IdFrequence,
                   "Fréquence invalide. Exemples : 14.074 (en MHz) ou 14074 (en kHz).\n"
                   "Laissez le champ vide pour ne noter que la bande.");
    // The band comes from the frequency and the row chosen in the list is ignored: 14.074 gives
    // 20m even with 160m selected.
    int b = BandeDeKhz(khz);
    if (b < 0)
      return Faute(message, champ, IdFrequence,
                   "Cette fréquence n'est dans aucune bande amateur (Région 1).\n"
                   "Corrigez-la, ou videz le champ et choisissez la bande.");
    char texte[FormatMhzTaille];
    FormatMhz(texte, mhz);
    snprintf(c->frequence, sizeof c->frequence, "%.13s", texte);
    snprintf(c->bande, sizeof c->bande, "%s", BandesJournal[b].nom);
  } else {
    if (f->bande < 0 || f->bande >= JournalBandes)
      return Faute(message, champ, IdFrequence, "Choisissez la bande, ou entrez la fréquence.");
    snprintf(c->bande, sizeof c->bande, "%s", BandesJournal[f->bande].nom);
  }

  if (f->modeGardee) {
    snprintf(c->mode, sizeof c->mode, "%s", f->modeGardee);
  } else {
    // Field id 0 tells the caller to leave the focus where it is.
    if (f->mode < 0 || f->mode >= JournalModes) return Faute(message, champ, 0, "Choisissez le mode.");
    snprintf(c->mode, sizeof c->mode, "%s", ModesJournal[f->mode].nom);
  }

  Lire(c->rstEnvoye, f->rstEnvoye, 7);
  Lire(c->rstRecu, f->rstRecu, 7);
  const char *indice = strcmp(c->mode, "FT8") == 0 || strcmp(c->mode, "FT4") == 0
                           ? "Attendu : un rapport en dB, par exemple -12 ou +03."
                       : strcmp(c->mode, "CW") == 0 || strcmp(c->mode, "RTTY") == 0
                           ? "Attendu : trois chiffres, par exemple 599."
                           : "Attendu : deux chiffres, par exemple 59.";
  const char *rapports[2] = {c->rstEnvoye, c->rstRecu};
  for (int i = 0; i < 2; i++) {
    if (RapportValide(rapports[i], c->mode)) continue;
    int ecrit = snprintf(message, MessageFormulaireMax, Traduire("RST %s invalide pour le mode %s.\n"),
                         Traduire(i == 0 ? "envoyé" : "reçu"), c->mode);
    // The hint is added only if the first part fitted whole; otherwise the remaining size would be
    // zero or negative.
    if (ecrit > 0 && ecrit < MessageFormulaireMax)
      snprintf(message + ecrit, (size_t)(MessageFormulaireMax - ecrit), "%s", Traduire(indice));
    *champ = i == 0 ? IdRstEnvoye : IdRstRecu;
    return 0;
  }

  Lire(c->nom, f->nom, 31);
  Lire(c->qth, f->qth, 31);
  Lire(c->commentaire, f->commentaire, 63);

  Lire(t, f->locator, 63);
  if (t[0] && !LocatorValide(t))
    return Faute(message, champ, IdLocator,
                 "Locator invalide : 4 ou 6 caractères, par exemple JN36 ou JN36bm.\n"
                 "Laissez le champ vide s'il est inconnu.");
  // Copied from t after the check, which also puts the letters in their usual case: "jn36BM" is
  // stored as "JN36bm".
  snprintf(c->locator, sizeof c->locator, "%s", t);
  return 1;
}
