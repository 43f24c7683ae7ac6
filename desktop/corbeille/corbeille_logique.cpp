/*
 * Turns the recycle bin library's text records into a table, formats that table for display, and
 * runs the console commands. Library functions are reached through the pointers of
 * FonctionsCorbeille, which are tested before use because they may be null. Console output goes
 * through the ecrire callback with its context, so the same code can write to different targets.
 * CommandeCorbeille ties these together and returns the exit code, 0 or 1.
 */
#include "corbeille_logique.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "champs.h"
#include "commun.h"

namespace {

// 2000 is a leap year, 1900 is not.
int Bissextile(unsigned annee) { return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0; }

// Lets the compiler check the arguments, from the fifth on, against the format in fourth place.
void Ecrire(void (*ecrire)(void *, const char *), void *contexte, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void Ecrire(void (*ecrire)(void *, const char *), void *contexte, const char *format, ...) {
  char ligne[600];
  va_list a;
  va_start(a, format);
  vsnprintf(ligne, sizeof ligne, format, a);
  va_end(a);
  ecrire(contexte, ligne);
}

// "corbeille MOT : fait" or the error line, and the exit code.
int Resultat(const char *mot, int code, void (*ecrire)(void *, const char *), void *contexte) {
  char ligne[200];
  if (code == 0)
    snprintf(ligne, sizeof ligne, Traduire("corbeille %s : fait\r\n"), mot);
  else
    snprintf(ligne, sizeof ligne, Traduire("corbeille %s : erreur %d\r\n"), mot, code);
  ecrire(contexte, ligne);
  return code == 0 ? 0 : 1;
}

}  // namespace

// Reads one record of six fields. With fewer it returns 0 and leaves *e untouched, so the caller
// can reuse the slot.
int LireElementCorbeille(char *ligne, ElementCorbeille *e) {
  char *champs[6];
  if (DecouperChamps(ligne, champs, 6) < 6) return 0;
  e->lettre = champs[0][0];
  e->numero = LireNombre(champs[1]);
  e->taille = LireNombre(champs[2]);
  e->supprime = LireNombre(champs[3]);
  e->dossier = (int)LireNombre(champs[4]);
  CopierCoupe(e->chemin, sizeof e->chemin, champs[5]);
  return 1;
}

int ChargerCorbeille(const FonctionsCorbeille *f, ElementCorbeille *table) {
  int nombre = 0;
  if (!f->liste) return 0;
  char ligne[420];
  // n numbers the library's entries from 1 and nombre counts the records kept. If entry 2 is
  // malformed, entries 1 and 3 fill table[0] and table[1]. An answer of 0 or less ends the scan,
  // as does a full table.
  for (int n = 1; nombre < CorbeilleMax; n++) {
    ligne[0] = 0;
    if (f->liste(n, ligne, sizeof ligne) <= 0) break;
    // Ends the text even if the library filled the whole buffer.
    ligne[sizeof ligne - 1] = 0;
    if (LireElementCorbeille(ligne, &table[nombre])) nombre++;
  }
  return nombre;
}

// Counts entries without parsing them, so malformed ones that ChargerCorbeille skips are included.
// The text is not used, hence the short buffer.
int CompterCorbeille(const FonctionsCorbeille *f) {
  if (!f->liste) return 0;
  char ligne[40];
  int n = 0;
  while (n < CorbeilleComptageMax && f->liste(n + 1, ligne, sizeof ligne) > 0) n++;
  return n;
}

// Converts seconds since 1970 by removing whole years, then whole months, with no time zone
// applied. For 951782400 there are 11016 days; 10957 bring the year to 2000, January takes 31 of
// the remaining 59, and 28 is less than the 29 days of that February: 29.02.2000 00:00.
void DateCorbeille(uint32_t secondes, char *sortie, int taille) {
  uint32_t jours = secondes / 86400, reste = secondes % 86400;
  unsigned annee = 1970;
  for (;;) {
    unsigned l = Bissextile(annee) ? 366 : 365;
    if (jours < l) break;
    jours -= l;
    annee++;
  }
  static const unsigned longueurs[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned mois = 0;
  // December needs no test: the days left are already fewer than a year holds.
  for (; mois < 11; mois++) {
    unsigned l = longueurs[mois] + (mois == 1 && Bissextile(annee));
    if (jours < l) break;
    jours -= l;
  }
  snprintf(sortie, (size_t)taille, "%02u.%02u.%u %02u:%02u", (unsigned)jours + 1, mois + 1, annee,
           (unsigned)(reste / 3600), (unsigned)(reste % 3600 / 60));
}

// Ko are rounded to the nearest, so 1536 bytes show as 2 Ko; the tenths of Mo are cut, and 1572864
// bytes show as 1,5 Mo.
void TailleCorbeille(uint32_t octets, char *sortie, int taille) {
  if (octets < 1024)
    snprintf(sortie, (size_t)taille, Traduire("%u octets"), (unsigned)octets);
  else if (octets <= 1048575)
    snprintf(sortie, (size_t)taille, Traduire("%u Ko"), (unsigned)((octets + 512) / 1024));
  else
    snprintf(sortie, (size_t)taille, Traduire("%u,%u Mo"), (unsigned)(octets / 1048576),
             (unsigned)((uint64_t)(octets % 1048576) * 10 / 1048576));
}

void ResumeCorbeille(const ElementCorbeille *table, int nombre, char *sortie, int taille) {
  if (nombre <= 0) {
    snprintf(sortie, (size_t)taille, "%s", "La Corbeille est vide.");
    return;
  }
  uint32_t somme = 0;
  for (int i = 0; i < nombre; i++) somme += table[i].taille;
  char texteTaille[40];
  TailleCorbeille(somme, texteTaille, sizeof texteTaille);
  snprintf(sortie, (size_t)taille,
           Traduire("%d élément%s, %s. Ce qui est supprimé d'ici est recouvert de zéros sur le disque : il n'en "
                    "reste pas de trace."),
           nombre, nombre > 1 ? "s" : "", texteTaille);
}

// The result points into chemin and is valid as long as it is.
const char *NomElement(const char *chemin) {
  const char *barre = strrchr(chemin, '\\');
  return barre ? barre + 1 : chemin;
}

// Keeps the final backslash: "C:\Documents\a.txt" gives "C:\Documents\". A path without one gives
// an empty text.
void DossierElement(const char *chemin, char *sortie, int taille) {
  const char *barre = strrchr(chemin, '\\');
  int n = barre ? (int)(barre - chemin) + 1 : 0;
  snprintf(sortie, (size_t)taille, "%.*s", n, chemin);
}

// These are Windows error codes; any other code gets the general sentence.
const char *TexteErreurCorbeille(int code) {
  switch (code) {
    case 3: return "Son dossier d'origine n'existe plus.";
    case 32: return "Le fichier est ouvert par un programme.";
    case 183: return "Un autre fichier porte déjà ce nom à cet endroit.";
  }
  return "L'opération n'a pas pu être faite.";
}

// Splits the line at the first space into a word and an argument. The argument keeps its inner
// spaces, so paths need no quotes.
int CommandeCorbeille(const char *ligne, const FonctionsCorbeille *f,
                      void (*ecrire)(void *contexte, const char *texte), void *contexte) {
  char mot[64];
  const char *espace = strchr(ligne, ' ');
  size_t n = espace ? (size_t)(espace - ligne) : strlen(ligne);
  snprintf(mot, sizeof mot, "%.*s", (int)n, ligne);
  const char *argument = espace ? espace : "";
  while (*argument == ' ') argument++;
  if (strcmp(mot, "liste") == 0) {
    // Static to keep the table off the stack; each call refills the same one.
    static ElementCorbeille table[CorbeilleMax];
    int nombre = ChargerCorbeille(f, table);
    for (int i = 0; i < nombre; i++)
      Ecrire(ecrire, contexte, Traduire("%c %u %u %s %s\r\n"), table[i].lettre, (unsigned)table[i].numero,
             (unsigned)table[i].taille, table[i].dossier ? "dossier" : "fichier", table[i].chemin);
    Ecrire(ecrire, contexte, Traduire("Corbeille : %d element(s)\r\n"), nombre);
    return 0;
  }
  if (strcmp(mot, "vider") == 0) {
    Ecrire(ecrire, contexte, Traduire("Corbeille videe : %d element(s) detruit(s)\r\n"), f->vide ? f->vide() : 0);
    return 0;
  }
  // Tested after the two words that need no argument: here a lone word, known or not, gets the
  // usage line.
  if (!espace) {
    ecrire(contexte,
           "corbeille liste | vider | jeter CHEMIN | effacer CHEMIN | restaurer LETTRE NUMERO | detruire LETTRE "
           "NUMERO\r\n");
    return 1;
  }
  // 50 is the error reported when the library does not offer the function.
  if (strcmp(mot, "jeter") == 0) return Resultat(mot, f->jette ? f->jette(argument) : 50, ecrire, contexte);
  if (strcmp(mot, "effacer") == 0) return Resultat(mot, f->efface ? f->efface(argument) : 50, ecrire, contexte);
  if (strcmp(mot, "restaurer") == 0 || strcmp(mot, "detruire") == 0) {
    // Only two words reach this point, so the first letter tells them apart.
    QlrCorbeilleActionFn action = mot[0] == 'r' ? f->restaure : f->detruit;
    const char *suite = strchr(argument, ' ');
    // "detruire D 12" passes D and 12; without a second space the number is 0.
    uint32_t numero = suite ? LireNombre(suite + 1) : 0;
    return Resultat(mot, action ? action((signed char)argument[0], numero) : 50, ecrire, contexte);
  }
  ecrire(contexte, "commande inconnue\r\n");
  return 1;
}
