/*
 * Turns raw task, processor and network readings into the rows, percentages, texts and graph
 * coordinates of a task manager, and prints two console reports from them. System access comes
 * through the function pointers in FonctionsTaches, and some of these may be null. Rates are
 * differences between two readings: the caller keeps the earlier table or Etat structure and
 * passes it back, so a first reading only sets a baseline. The console reports run the same
 * builders and send each line through a caller's callback.
 */
#include "gestionnaire_logique.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "champs.h"
#include "commun.h"

namespace {

void Ecrire(EcrireConsole ecrire, void *contexte, const char *format, ...) __attribute__((format(printf, 3, 4)));
void Ecrire(EcrireConsole ecrire, void *contexte, const char *format, ...) {
  // Longer output is cut to 799 characters plus the terminator.
  char ligne[800];
  va_list a;
  va_start(a, format);
  vsnprintf(ligne, sizeof ligne, format, a);
  va_end(a);
  ecrire(contexte, ligne);
}

}  // namespace

int LireLigneTache(char *ligne, LigneTache *t) {
  char *champs[6];
  if (DecouperChamps(ligne, champs, 6) < 6) return 0;
  // Clearing comes after the field check, so a short line leaves the entry untouched, and the
  // detail fields stay zero when no detail is read later.
  memset(t, 0, sizeof *t);
  t->pid = LireNombre(champs[0]);
  t->parent = LireNombre(champs[1]);
  CopierCoupe(t->nom, sizeof t->nom, champs[2]);
  CopierCoupe(t->genre, sizeof t->genre, champs[3]);
  t->memoireKo = LireNombre(champs[4]);
  t->tempsCs = LireNombre(champs[5]);
  return 1;
}

int LireDetailTache(char *ligne, LigneTache *t) {
  char *champs[4];
  if (DecouperChamps(ligne, champs, 4) < 4) return 0;
  t->fils = LireNombre(champs[0]);
  t->descripteurs = LireNombre(champs[1]);
  t->ageS = LireNombre(champs[2]);
  CopierCoupe(t->chemin, sizeof t->chemin, champs[3]);
  return 1;
}

// The table being built must be separate from the live one, which is still searched for earlier
// times while rows are written.
int ConstruireTaches(const FonctionsTaches *f, const LigneTache *vivante, int nombreVivante, LigneTache *nouvelle) {
  int n = 0;
  if (!f->tache) return 0;
  char ligne[256], detail[516];
  for (int i = 1; n < TachesMax; i++) {
    ligne[0] = 0;
    if (f->tache(i, ligne, sizeof ligne) <= 0) break;
    ligne[sizeof ligne - 1] = 0;
    LigneTache *t = &nouvelle[n];
    // A malformed line uses up an index but no row: the next valid line overwrites this slot.
    if (!LireLigneTache(ligne, t)) continue;
    // A task with no earlier match starts with equal times, so its first processor share is 0.
    t->tempsPrecedentCs = t->tempsCs;
    // Both pid and name must match, so a pid reused by another program does not inherit the old
    // time.
    for (int j = 0; j < nombreVivante; j++)
      if (vivante[j].pid == t->pid && strcmp(vivante[j].nom, t->nom) == 0) t->tempsPrecedentCs = vivante[j].tempsCs;
    detail[0] = 0;
    if (f->detail && f->detail(t->pid, detail, sizeof detail) != 0) {
      detail[sizeof detail - 1] = 0;
      LireDetailTache(detail, t);
    }
    n++;
  }
  return n;
}

uint32_t PartProcesseur(const LigneTache *t, uint32_t intervalle) {
  if (intervalle == 0) return 0;
  // The interval is in hundredths of a second, like the times: going from 50 to 100 over 200 gives
  // 25 %.
  uint32_t part = (t->tempsCs - t->tempsPrecedentCs) * 100u / intervalle;
  return part > 100 ? 100 : part;
}

void TexteMemoire(uint32_t ko, char *sortie, int taille) {
  // The decimal is the remainder in tenths, rounded down: 10752 Ko gives 10 and 512 * 5 / 512 = 5,
  // so "10,5 Mo".
  if (ko > 10239)
    snprintf(sortie, (size_t)taille, Traduire("%u,%u Mo"), (unsigned)(ko / 1024), (unsigned)((ko % 1024) * 5 / 512));
  else
    snprintf(sortie, (size_t)taille, Traduire("%u Ko"), (unsigned)ko);
}

void FormaterDuree(uint32_t s, char *sortie, int taille) {
  if (s < 60)
    snprintf(sortie, (size_t)taille, Traduire("%u s"), (unsigned)s);
  else if (s < 3600)
    snprintf(sortie, (size_t)taille, Traduire("%u min %02u"), (unsigned)(s / 60), (unsigned)(s % 60));
  else
    snprintf(sortie, (size_t)taille, Traduire("%u h %02u"), (unsigned)(s / 3600), (unsigned)(s % 3600 / 60));
}

void TexteTempsProcesseur(uint32_t cs, char *sortie, int taille) {
  snprintf(sortie, (size_t)taille, Traduire("%u,%02u s"), (unsigned)(cs / 100), (unsigned)(cs % 100));
}

int DecouperTache(const char *saisie, char *programme, int tailleProgramme, char *arguments, int tailleArguments) {
  char ligne[300];
  // Both outputs are emptied first, so blank input returns 0 with two empty strings.
  programme[0] = arguments[0] = 0;
  while (*saisie == ' ') saisie++;
  snprintf(ligne, sizeof ligne, "%s", saisie);
  if (!ligne[0]) return 0;
  char *espace = strchr(ligne, ' ');
  const char *suite = "";
  if (espace) {
    *espace = 0;
    suite = espace + 1;
    while (*suite == ' ') suite++;
  }
  // A first word without a dot gets ".exe": "scribel  a.txt" gives "scribel.exe" and "a.txt". The
  // length limit keeps the extended name within 300 bytes.
  if (!strchr(ligne, '.') && strlen(ligne) <= 294)
    snprintf(programme, (size_t)tailleProgramme, "%s.exe", ligne);
  else
    snprintf(programme, (size_t)tailleProgramme, "%s", ligne);
  snprintf(arguments, (size_t)tailleArguments, "%s", suite);
  return 1;
}

int ChargeProcesseur(EtatProcesseur *e, int ok, uint64_t inactif, uint64_t noyau, uint64_t utilisateur) {
  if (!ok) return 0;
  uint64_t total = noyau + utilisateur;
  int charge = 0;
  // Without an earlier total, or if the total has not grown, the charge stays 0, which also avoids
  // dividing by zero.
  if (e->totalPrecedent != 0 && total > e->totalPrecedent) {
    // Kernel time must include idle time here. If the total grows by 200 and idle by 150, the
    // charge is 100 - 75 = 25.
    long long c = 100 - (long long)(inactif - e->inactifPrecedent) * 100 / (long long)(total - e->totalPrecedent);
    charge = c < 0 ? 0 : c > 100 ? 100 : (int)c;
  }
  e->inactifPrecedent = inactif;
  e->totalPrecedent = total;
  return charge;
}

uint32_t DebitReseau(EtatReseau *e, const FonctionsTaches *f) {
  uint32_t recus = 0, envoyes = 0;
  if (!f->debit || f->debit(&recus, &envoyes) == 0) return 0;
  uint32_t ko = 0;
  // Unsigned subtraction survives counter wraparound, and 512 rounds to the nearest 1024: 3000
  // more bytes give 3. The result covers the time since the last successful call, not one second.
  if (e->lu) ko = (recus + envoyes + 512u - e->recus - e->envoyes) >> 10;
  e->recus = recus;
  e->envoyes = envoyes;
  e->lu = 1;
  return ko;
}

int ChargeCoeurs(EtatCoeurs *e, const FonctionsTaches *f, uint8_t charges[CoeursMax]) {
  uint32_t inactif[CoeursMax] = {}, tops = 0;
  int nombre = f->coeurs ? f->coeurs(inactif, CoeursMax, &tops) : 0;
  if (nombre <= 0) {
    // Forgetting the core count makes the next successful reading a new baseline.
    e->nombre = 0;
    return -1;
  }
  if (nombre > CoeursMax) nombre = CoeursMax;
  uint32_t dt = tops - e->tops;
  int precedent = e->nombre > 0;
  long long somme = 0;
  for (int i = 0; i < nombre; i++) {
    uint32_t di = inactif[i] - e->inactif[i];
    int charge = 0;
    // The strict comparison also rules out dt == 0 before the division below.
    if (precedent && di < dt) {
      // Rounded busy share: dt = 200 and di = 150 give (5000 + 100) / 200 = 25.
      charge = (int)(((uint64_t)(dt - di) * 100 + dt / 2) / dt);
      somme += charge;
    }
    charges[i] = (uint8_t)charge;
    e->inactif[i] = inactif[i];
  }
  e->nombre = nombre;
  e->tops = tops;
  return precedent ? (int)((somme + nombre / 2) / nombre) : -1;
}

void AjouterEchantillon(HistoriqueMesures *h, int processeur, int memoire, int reseau, int coeurs) {
  int p = h->n;
  // Once full, every series drops its oldest sample so that they keep sharing one index. The
  // caller fills h->courant beforehand.
  if (h->n == EchantillonsMax) {
    memmove(h->processeur, h->processeur + 1, sizeof(int) * (EchantillonsMax - 1));
    memmove(h->memoire, h->memoire + 1, sizeof(int) * (EchantillonsMax - 1));
    memmove(h->reseau, h->reseau + 1, sizeof(int) * (EchantillonsMax - 1));
    for (int c = 0; c < coeurs && c < CoeursMax; c++) memmove(h->coeurs[c], h->coeurs[c] + 1, EchantillonsMax - 1);
    p = EchantillonsMax - 1;
  } else {
    h->n++;
  }
  h->processeur[p] = processeur;
  h->memoire[p] = memoire;
  h->reseau[p] = reseau;
  for (int c = 0; c < coeurs && c < CoeursMax; c++) h->coeurs[c][p] = h->courant[c];
}

int HautGraphe(const int *echantillons, int n, int fixe) {
  if (fixe) return fixe;
  int haut = 16;
  // The scale doubles from 16 until it covers the largest sample, so 100 gives 128; the 1 << 30
  // bound prevents int overflow.
  for (int i = 0; i < n; i++)
    while (haut < echantillons[i] && haut < (1 << 30)) haut *= 2;
  return haut;
}

// The newest sample sits on the right edge and older ones step left by w / 59, so 60 samples span
// the width. Values above haut are clipped to the top, and haut must not be zero.
void PointGraphe(int x, int y, int w, int h, int n, int i, int valeur, int haut, int *px, int *py) {
  *px = x + w - ((n - 1 - i) * w) / 59;
  *py = y + h - 1 - (int)((long long)(valeur < haut ? valeur : haut) * (h - 2) / haut);
}

// Lower is better: cells three wide by two high score 0, and empty cells add a penalty. Four cores
// in 300 by 200 score 0 with two columns, but 450 with four.
int ScoreGrille(int c, int k, int largeur, int hauteur) {
  int r = (c + k - 1) / k;
  return abs(2 * (largeur / k) - 3 * (hauteur / r)) + (k * r - c) * 400 / c;
}

void GrilleCoeurs(int c, int largeur, int hauteur, int *colonnes, int *rangees) {
  int meilleur = 1, score = 0;
  for (int k = 1; k <= c; k++) {
    int s = ScoreGrille(c, k, largeur, hauteur);
    // The strict comparison keeps the smaller column count on a tie.
    if (k == 1 || s < score) {
      score = s;
      meilleur = k;
    }
  }
  *colonnes = meilleur;
  *rangees = c > 0 ? (c + meilleur - 1) / meilleur : 0;
}

int ConsoleListe(const FonctionsTaches *f, EcrireConsole ecrire, void *contexte) {
  // Static storage keeps the large table off the stack, but calls share it and must not overlap.
  static LigneTache table[TachesMax];
  int n = ConstruireTaches(f, nullptr, 0, table);
  for (int i = 0; i < n; i++) {
    const LigneTache *t = &table[i];
    Ecrire(ecrire, contexte, Traduire("%u\t%s\tparent %u\t%u fil(s)\t%u descripteur(s)\t%u Ko\t%u s\t%s\r\n"),
           (unsigned)t->pid, t->nom, (unsigned)t->parent, (unsigned)t->fils, (unsigned)t->descripteurs,
           (unsigned)t->memoireKo, (unsigned)t->ageS, t->chemin);
  }
  uint32_t r, e;
  int compte = f->debit && f->debit(&r, &e) != 0;
  // The total leaves one entry out of the rows printed, and stays at 0 for an empty list.
  Ecrire(ecrire, contexte, Traduire("%d programme(s) ; reseau : %s\r\n"), n > 0 ? n - 1 : 0,
         compte ? "compte" : "sans carte");
  return 0;
}

int ConsoleCharge(const FonctionsTaches *f, void (*attendre)(int ms), EcrireConsole ecrire, void *contexte) {
  EtatCoeurs etat = {};
  uint8_t charges[CoeursMax];
  // This first call only records the baseline; the loads come from the second, two seconds later.
  // If that one fails, the report shows 0 cores and an average of -1.
  ChargeCoeurs(&etat, f, charges);
  attendre(2000);
  int moyenne = ChargeCoeurs(&etat, f, charges);
  for (int k = 0; k < etat.nombre; k++) Ecrire(ecrire, contexte, Traduire("coeur %d : %d %%\r\n"), k + 1, charges[k]);
  Ecrire(ecrire, contexte, Traduire("%d coeur(s), moyenne %d %%\r\n"), etat.nombre, moyenne);
  return 0;
}
