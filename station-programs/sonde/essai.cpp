/*
 * Reads the command line of the console test and runs it against the transceiver.
 * LireArgumentsSonde fills the arguments and refuses an unusable frequency before any port is
 * opened. ExecuterSonde then opens the port, requires an answer to ID;, tunes if asked, and reads
 * back frequency and mode. The opening and closing functions come from the caller, while the
 * exchanges go through CatCommande, so the opener must have set up the link it uses.
 */
#include "essai.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cat.h"

namespace {

const int Capacite = 64;
// The order must match the letters in ExecuterSonde: a mode's position there is its index here.
const char NomsModes[][10] = {"?", "LSB", "USB", "CW", "FM", "AM", "RTTY-LSB", "CW-R", "DATA-LSB",
                              "RTTY-USB", "DATA-FM", "FM-N", "DATA-USB", "AM-N"};

void Ecrire(std::string *sortie, const char *format, ...) {
  char ligne[256];
  va_list args;
  va_start(args, format);
  vsnprintf(ligne, sizeof ligne, format, args);
  va_end(args);
  *sortie += ligne;
}

// Evaluation stops at the first mismatch, so a text shorter than three characters is not read past
// its end.
bool CommencePort(const char *t) {
  return (t[0] == 'C' || t[0] == 'c') && (t[1] == 'O' || t[1] == 'o') && (t[2] == 'M' || t[2] == 'm');
}

}  // namespace

const char UsageSonde[] =
    "Usage : sonde [PORT] [HERTZ]\n"
    "        PORT  : COM1, COM2... (sinon le port CAT des Parametres)\n"
    "        HERTZ : frequence a regler, de 1 a 999999999 Hz\n"
    "Exemple : sonde COM4 7074000\n";

long LireEntierSonde(const char *texte) {
  const char *p = texte;
  while (*p == ' ' || *p == '\t') p++;
  int signe = 1;
  if (*p == '+' || *p == '-') signe = *p++ == '-' ? -1 : 1;
  // long is 32 bits on Windows: anything past the largest frequency reads as one more than it.
  long valeur = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    valeur = valeur * 10 + (*p - '0');
    if (valeur > SondeHertzMax) {
      valeur = SondeHertzMax + 1;
      while (p[1] >= '0' && p[1] <= '9') p++;
    }
  }
  return signe * valeur;
}

int LireArgumentsSonde(int argc, const char *const *argv, ArgumentsSonde *a) {
  memset(a, 0, sizeof *a);
  // Index where HERTZ is expected: it stays 1 without a port, so "sonde 14074000" tunes directly.
  int suivant = 1;
  if (argc > 1 && CommencePort(argv[1])) {
    a->portDonne = 1;
    snprintf(a->port, sizeof a->port, "%s", argv[1]);
    suivant = 2;
  }
  if (argc > suivant) {
    a->hertzDonne = 1;
    a->hertz = LireEntierSonde(argv[suivant]);
    // The fields are already filled when the value is refused, so the caller must heed the return
    // value.
    if (a->hertz < SondeHertzMin || a->hertz > SondeHertzMax) return 0;
  }
  return 1;
}

int ExecuterSonde(const ArgumentsSonde &a, const char *port, int vitesse, const PortSonde &p, std::string *sortie) {
  // A port that failed to open is not closed; after a successful opening, both exits call fermer.
  if (!p.ouvrir(port, vitesse)) {
    Ecrire(sortie, "Impossible d'ouvrir %s.\n", port);
    return SondePortFerme;
  }
  Ecrire(sortie, "Port %s a %d bauds.\n", port, vitesse);
  char reponse[Capacite];
  if (!CatCommande("ID;", reponse, sizeof reponse)) {
    Ecrire(sortie, "Le poste ne repond pas (cable, vitesse CAT, alimentation ?).\n");
    p.fermer();
    return SondeMuet;
  }
  Ecrire(sortie, "Identification : %s %s\n", reponse, strcmp(reponse, "ID0650;") == 0 ? "(Yaesu FT-891)" : "(autre modele)");
  if (a.hertzDonne) {
    char commande[24];
    CommandeFrequenceCat(a.hertz, commande, sizeof commande);
    // The outcome is not looked at here; the FA; read that follows shows the frequency the
    // transceiver reports afterwards.
    CatCommande(commande, nullptr, 0);
    Ecrire(sortie, "Frequence demandee : %s\n", commande);
  }
  // Only the length of the answers counts, whatever the exchange returned.
  reponse[0] = 0;
  CatCommande("FA;", reponse, sizeof reponse);
  long hertz;
  // The remainder is padded to three digits: 7074000 gives 7074 and 0, printed as 7074.000 kHz.
  if (FrequenceReponseCat(reponse, &hertz))
    Ecrire(sortie, "Frequence VFO-A  : %ld.%03ld kHz\n", hertz / 1000, hertz % 1000);
  // Emptied again so that the frequency answer cannot be taken for a mode if the exchange writes
  // nothing.
  reponse[0] = 0;
  CatCommande("MD0;", reponse, sizeof reponse);
  // The mode is the fourth character, so MD0C; gives C, found at index 12: DATA-USB. A character
  // not in the list falls back to index 0, "?".
  if (strlen(reponse) > 4) {
    const char *lettres = "?123456789ABCD";
    const char *trouve = strchr(lettres, reponse[3]);
    Ecrire(sortie, "Mode             : %s\n", NomsModes[trouve ? trouve - lettres : 0]);
  }
  p.fermer();
  return SondeRepond;
}
