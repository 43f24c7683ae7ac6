/*
 * Drives the transceiver link and keeps the status line in step with it. A connection opens the
 * port, asks "ID;" and then polls the frequency; a tuning sends frequency and mode, then uses the
 * same poll to see what was taken. A poll without a usable frequency closes the port, so callers
 * must look at ouvert again afterwards.
 */
#include "poste.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cat.h"
#include "commun.h"
#include "plan.h"

namespace {

const int Capacite = 32;

// With a single %s in the format, b is passed but ignored. Neither a nor b may point into p->etat,
// which is being written.
void Etat(PosteBandes *p, const char *format, const char *a, const char *b = nullptr) {
  snprintf(p->etat, sizeof p->etat, Traduire(format), a, b);
}

}  // namespace

void InitialiserPoste(PosteBandes *p, int (*ouvrir)(char *port), void (*fermer)(void)) {
  memset(p, 0, sizeof *p);
  p->ouvrir = ouvrir;
  p->fermer = fermer;
  snprintf(p->etat, sizeof p->etat, "%s", Traduire("Poste non connecté (menu Poste > Connecter)."));
}

void FermerPoste(PosteBandes *p) {
  if (p->ouvert) p->fermer();
  p->ouvert = 0;
}

// Result 1 leaves the port open, so the caller has to close it. nom is written only with result 2.
int ConnecterPoste(PosteBandes *p, char *nom, int taille) {
  FermerPoste(p);
  if (!p->ouvrir(p->port)) return 0;
  p->ouvert = 1;
  char reponse[Capacite];
  if (!CatCommande("ID;", reponse, sizeof reponse)) return 1;
  snprintf(nom, taille, "%s", strcmp(reponse, "ID0650;") == 0 ? "Yaesu FT-891" : reponse);
  return 2;
}

void DemarrerPoste(PosteBandes *p) {
  char nom[Capacite];
  if (ConnecterPoste(p, nom, sizeof nom) == 2)
    InterrogerPoste(p);
  else
    FermerPoste(p);
}

void CommandeConnecter(PosteBandes *p) {
  p->frequenceLue = 0;
  char nom[Capacite];
  switch (ConnecterPoste(p, nom, sizeof nom)) {
    case 0:
      Etat(p, "Impossible d'ouvrir le port %s (voir Paramètres).", p->port);
      break;
    case 1:
      Etat(p, "Le poste ne répond pas sur %s (câble, vitesse CAT, alimentation ?).", p->port);
      FermerPoste(p);
      break;
    default:
      InterrogerPoste(p);
      break;
  }
}

void CommandeDeconnecter(PosteBandes *p) {
  FermerPoste(p);
  p->frequenceLue = 0;
  snprintf(p->etat, sizeof p->etat, "%s", Traduire("Poste déconnecté."));
}

void InterrogerPoste(PosteBandes *p) {
  char reponse[Capacite];
  long hertz = 0;
  // A full answer such as "FA014074000;" has 12 characters, and strtol stops at the semicolon.
  // Anything shorter leaves hertz at 0, which counts as no answer.
  if (CatCommande("FA;", reponse, sizeof reponse) && strlen(reponse) > 11 && strncmp(reponse, "FA", 2) == 0)
    hertz = strtol(reponse + 2, nullptr, 10);
  if (hertz == 0) {
    FermerPoste(p);
    p->frequenceLue = 0;
    Etat(p, "Le poste ne répond plus sur %s : déconnecté.", p->port);
    return;
  }
  p->frequenceLue = hertz;
  int n = snprintf(p->etat, sizeof p->etat, Traduire("Poste sur %s : %ld.%03ld.%03ld Hz"), p->port, hertz / 1000000,
                   (hertz / 1000) % 1000, hertz % 1000);
  // The label shows only while the transceiver is still on the frequency last tuned; turning its
  // dial removes it.
  if (hertz == p->derniereFrequence && n > 0 && n < PosteEtat)
    snprintf(p->etat + n, sizeof p->etat - n, Traduire("  (%s)"), p->derniereEtiquette);
}

void ReglerPoste(PosteBandes *p, char lettre, const char *etiquette, double kHz) {
  long hertz = static_cast<long>(kHz * 1000 + 0.5);
  char mhz[32];
  FormatFrequence(mhz, kHz);
  if (!p->ouvert) {
    Etat(p, "%s %s MHz : poste non connecté (menu Poste > Connecter).", etiquette, mhz);
    return;
  }
  char commande[16];
  CommandeFrequenceCat(hertz, commande, sizeof commande);
  CatCommande(commande, nullptr, 0);
  CommandeModeCat(lettre, commande, sizeof commande);
  CatCommande(commande, nullptr, 0);
  // Stored before the poll, which compares against it to add the label.
  p->derniereFrequence = hertz;
  snprintf(p->derniereEtiquette, sizeof p->derniereEtiquette, "%s", etiquette);
  InterrogerPoste(p);
  // If the poll closed the port, its own message must stand.
  if (p->ouvert && p->frequenceLue != hertz) {
    size_t n = strlen(p->etat);
    snprintf(p->etat + n, sizeof p->etat - n, Traduire(" - le poste n'a pas accepté %s MHz"), mhz);
  }
}
