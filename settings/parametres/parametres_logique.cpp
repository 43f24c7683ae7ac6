/*
 * Turns stored setting strings, missing-function entries and an update record into the indexes,
 * texts and flags that a settings window shows, calling no window function directly. Results leave
 * through return values, a view structure owned by the caller, or a callback that receives one
 * line at a time. Setting lookups fall back to a usable default on null or unknown input, so a
 * damaged value still selects something. The update view is rebuilt whole from its record on each
 * call, while the engine stepper compares each run with the phase remembered in its Moteur to
 * decide whether a refresh is due.
 */
#include "parametres_logique.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "commun.h"

// Values and labels are parallel tables: the same index must name the same choice in both. Entry 0
// is also what an unknown value selects, and the lookups below pass the table sizes as literals,
// so a new entry must change those too.
const char *const SonValeurs[3] = {"QRV", "QUILOR", "non"};
const char *const SonLibelles[3] = {"Oui : « QRV » au démarrage", "Oui : « QUILOR » au démarrage", "Non, aucun son"};
const char *const ClavierCodes[9] = {"fr", "ch", "sg", "de", "be", "us", "uk", "it", "es"};
const char *const ClavierLibelles[9] = {"Français (AZERTY)",          "Suisse romand (QWERTZ)", "Suisse allemand (QWERTZ)",
                                        "Allemand (QWERTZ)",          "Belge (AZERTY)",         "Américain (QWERTY)",
                                        "Anglais, Royaume-Uni (QWERTY)", "Italien (QWERTY)",     "Espagnol (QWERTY)"};
const char *const LangueCodes[2] = {"fr", "en"};
const char *const LangueLibelles[2] = {"Français", "English"};

namespace {

char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only; accented bytes must match exactly. The loop stops at the shorter text,
// and the last comparison holds only if both ended together, so "us" differs from "usa".
int Egal(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (Minuscule(*a) != Minuscule(*b)) return 0;
  return *a == *b;
}

// n bytes of a compared without regard to ASCII case.
int EgalN(const char *a, const char *b, size_t n) {
  // Does not stop at a terminator: both texts must have n readable bytes. LignesManques ensures
  // this by comparing the Nom lengths first.
  for (size_t i = 0; i < n; i++)
    if (Minuscule(a[i]) != Minuscule(b[i])) return 0;
  return 1;
}

// 0 means either a match on the first entry or no match, and callers cannot tell which.
int Chercher(const char *valeur, const char *const *table, int nombre) {
  for (int i = 0; i < nombre; i++)
    if (Egal(valeur, table[i])) return i;
  return 0;
}

// A fixed-size text of the record, read within its width.
std::string Champ(const char *texte, size_t largeur) {
  // A field filled to its last byte has no terminator, so it must go through here before any %s.
  size_t n = 0;
  while (n < largeur && texte[n]) n++;
  return std::string(texte, n);
}

}  // namespace

int IndexSon(const char *valeur) { return Chercher(valeur ? valeur : "", SonValeurs, 3); }

int VolumeMorse(const char *valeur) {
  // Rounds to the nearest step of 25, then keeps the result within 25 to 100. "60" gives (60 + 12)
  // / 25 = 2, so 50; "63" gives 3, so 75. Null or unreadable text counts as 0 and gives 25.
  long v = strtol(valeur ? valeur : "", nullptr, 10);
  // Clamping comes before the addition because strtol returns the largest long on overflow, and
  // adding 12 to that would overflow.
  if (v > 1000) v = 1000;
  if (v < -1000) v = -1000;
  long c = (v + 12) / 25;
  long volume = c < 5 ? c * 25 : 100;
  return volume < 25 ? 25 : static_cast<int>(volume);
}

int VolumeSuivant(int volume) { return volume >= 100 ? 25 : volume + 25; }

int IndexClavier(const char *valeur) { return Chercher(valeur ? valeur : "", ClavierCodes, 9); }

const char *LibelleFond(const char *valeur) {
  return valeur && Egal(valeur, "quilor-admin") ? "QUILOR, édition admin" : "QUILOR (choix des fonds : bientôt)";
}

int BarreAGauche(const char *valeur) { return valeur && (valeur[0] == 'g' || valeur[0] == 'G'); }
int NomsDansLaBarre(const char *valeur) { return valeur && (valeur[0] == 'o' || valeur[0] == 'O'); }
int IndexLangue(const char *valeur) { return valeur && Egal(valeur, "en") ? 1 : 0; }

int OngletDemande(const char *ligne) {
  if (!ligne) return 0;
  // Tested first, so a line holding both words opens tab 2. The search is case-sensitive and
  // matches anywhere in the line.
  if (strstr(ligne, "manque")) return 2;
  return strstr(ligne, "maj") ? 1 : 0;
}

// ---- Missing functions ----

namespace {

// Length of the name and its TAB (0 when the entry has no TAB).
size_t Nom(const char *entree) {
  // Counting the TAB makes a comparison over this length cover the separator, so "Foo" never
  // matches the start of "FooBar".
  const char *tab = strchr(entree, '\t');
  return tab ? static_cast<size_t>(tab - entree) + 1 : 0;
}

// The kind, the count and the program of an entry with at least three TABs.
bool Champs(const char *entree, std::string *genre, int *nombre, std::string *programme) {
  const char *t1 = strchr(entree, '\t');
  const char *t2 = t1 ? strchr(t1 + 1, '\t') : nullptr;
  const char *t3 = t2 ? strchr(t2 + 1, '\t') : nullptr;
  // On failure the outputs are left untouched. The program is everything after the third TAB:
  // "Foo\ta\t3\tjeu.exe" gives "a", 3 and "jeu.exe".
  if (!t3) return false;
  *genre = std::string(t1 + 1, static_cast<size_t>(t2 - t1 - 1));
  *nombre = atoi(t2 + 1);
  *programme = t3 + 1;
  return true;
}

}  // namespace

void LignesManques(const char (*entrees)[ManqueTaille + 1], int nombre, void (*ajouter)(void *, const char *),
                   void *contexte) {
  // These become snprintf formats, so a translation must keep the same conversions in the same
  // order.
  const char *arrete = Traduire("      l'a arrêté %d fois :  %s");
  const char *citee = Traduire("      citée, pas appelée :  %s");
  for (int i = 0; i < nombre; i++) {
    size_t n = Nom(entrees[i]);
    if (!n) continue;
    bool vu = false;
    // A name is handled where it first appears; later entries with that name were already gathered
    // then.
    for (int j = 0; j < i && !vu; j++) vu = Nom(entrees[j]) == n && EgalN(entrees[j], entrees[i], n);
    if (vu) continue;
    std::string nom(entrees[i], n - 1);
    // The callback receives a pointer to a local text here and below, so it must copy whatever it
    // keeps.
    ajouter(contexte, nom.c_str());
    // The first pass lists the kinds starting with 'a', the second all others, whatever their
    // order in the array. An entry with fewer than three TABs still yields its name line but no
    // detail line.
    for (int passe = 0; passe < 2; passe++) {
      for (int k = i; k < nombre; k++) {
        if (Nom(entrees[k]) != n || !EgalN(entrees[k], entrees[i], n)) continue;
        std::string genre, programme;
        int fois = 0;
        if (!Champs(entrees[k], &genre, &fois, &programme)) continue;
        bool estArret = !genre.empty() && genre[0] == 'a';
        if (estArret != (passe == 0)) continue;
        char ligne[400];
        if (estArret) snprintf(ligne, sizeof ligne, arrete, fois, programme.c_str());
        else snprintf(ligne, sizeof ligne, citee, programme.c_str());
        ajouter(contexte, ligne);
      }
    }
  }
}

// ---- Updates tab ----

int PourMille(uint32_t faits, uint32_t total) {
  if (!total) return 0;
  // Widened to 64 bits because the product exceeds 32 bits once faits passes 4,294,967. More done
  // than the total is held at 1000.
  uint64_t p = static_cast<uint64_t>(faits) * 1000u / total;
  return p > 1000 ? 1000 : static_cast<int>(p);
}

void CalculerVueMaj(const InfoMaj *info, int verrou, VueMaj *v) {
  *v = VueMaj{};
  // -1 means no progress to show, as distinct from 0 for work that is just starting. It stays
  // unless the phase is 2 or 3.
  v->pourMille = -1;
  if (info->taille == 0) {
    snprintf(v->version, sizeof v->version, "%s", Traduire("Les mises à jour ne sont pas disponibles sur ce système."));
    return;
  }
  v->disponible = 1;
  static const char *const sortes[3] = {"version du support de démarrage", "mise à jour en service",
                                        "démarré sans les mises à jour (secours)"};
  std::string enService = Champ(info->versionEnService, sizeof info->versionEnService);
  std::string disponible = Champ(info->versionDisponible, sizeof info->versionDisponible);
  std::string date = Champ(info->dateDisponible, sizeof info->dateDisponible);
  std::string change = Champ(info->ceQuiChange, sizeof info->ceQuiChange);
  std::string moteur = Champ(info->messageMoteur, sizeof info->messageMoteur);
  snprintf(v->version, sizeof v->version, Traduire("Version en service : %s, révision %u (%s)"), enService.c_str(),
           info->revisionEnService, Traduire(sortes[info->sorteDemarrage % 3]));

  // The first match wins: a ready revision hides an available one, which in turn hides a change
  // planned for the next start.
  if (info->revisionPrete)
    snprintf(v->etat, sizeof v->etat, Traduire("Prête : la révision %u sera mise en service au prochain démarrage."),
             info->revisionPrete);
  else if (info->revisionDisponible)
    snprintf(v->etat, sizeof v->etat, Traduire("Disponible%s : version %s (révision %u)%s%s"),
             info->sourceDisque ? Traduire(" sur un disque") : "", disponible.c_str(), info->revisionDisponible,
             date.empty() ? "" : Traduire(" du "), date.c_str());
  else if (info->changementAuDemarrage)
    snprintf(v->etat, sizeof v->etat, "%s",
             Traduire(info->retourVersPrecedente ? "Au prochain démarrage : retour à la version précédente."
                                                 : "Au prochain démarrage : retour à la version du support."));
  else
    snprintf(v->etat, sizeof v->etat, "%s", Traduire("Aucune mise à jour en attente."));

  if (info->revisionDisponible && !info->revisionPrete && !change.empty())
    snprintf(v->change, sizeof v->change, Traduire("Ce qui change : %.200s"), change.c_str());

  // Hints go from the most blocking cause down: without a key, actions 40, 41 and 49 stay disabled
  // whatever else is true, so that hint precedes even the engine's own message.
  if (!info->cleVerification)
    snprintf(v->aide, sizeof v->aide, "%s",
             "Ce système ne contient pas encore de clé de vérification : aucune mise à jour ne peut être acceptée. "
             "(Le propriétaire du projet doit d'abord créer sa clé de signature.)");
  else if (!moteur.empty())
    snprintf(v->aide, sizeof v->aide, "%s", moteur.c_str());
  else if (!info->disqueMaj)
    snprintf(v->aide, sizeof v->aide, "%s",
             "Aucun disque où conserver une mise à jour : il faut un disque de travail, ou un volume FAT portant le "
             "fichier QUILOR.OK.");
  else if (info->revisionAbandonnee)
    snprintf(v->aide, sizeof v->aide,
             Traduire("La révision %u n'avait pas démarré correctement : le système l'a abandonnée de lui-même."),
             info->revisionAbandonnee);
  else
    snprintf(v->aide, sizeof v->aide, "%s",
             "Cliquez sur « Rechercher des mises à jour » (par le réseau) ou sur « Installer depuis un disque » "
             "(dossier MAJ copié sur un disque). Rien n'est installé sans votre accord, et rien n'est accepté sans "
             "signature valable.");

  uint32_t phase = info->phase;
  if ((phase == 2 || phase == 3) && info->octetsTotal) {
    v->pourMille = PourMille(info->octetsFaits, info->octetsTotal);
    if (phase == 3) {
      snprintf(v->progres, sizeof v->progres, "%s", Traduire("Vérification et rangement de la mise à jour..."));
      v->pourMille = 1000;
    } else {
      // The record counts files from 0 and the text from 1: 2 of 5 shows as 3. A wrapped or too
      // large result shows the last file.
      uint32_t courant = info->fichierCourant + 1u;
      if (courant < info->fichierCourant || courant > info->fichiers) courant = info->fichiers;
      snprintf(v->progres, sizeof v->progres, Traduire("%s : %u Ko sur %u Ko (fichier %u sur %u)"),
               Traduire(info->sourceDisque ? "Copie depuis le disque" : "Téléchargement"), info->octetsFaits / 1024,
               info->octetsTotal / 1024, courant, info->fichiers);
    }
  } else if (phase == 2 || phase == 3) {
    // With no total yet there is nothing to divide: phase 2 shows an empty bar, phase 3 a full
    // one.
    v->pourMille = phase == 3 ? 1000 : 0;
    snprintf(v->progres, sizeof v->progres, "%s",
             Traduire(phase == 3                ? "Vérification et rangement de la mise à jour..."
                      : info->sourceDisque ? "Préparation de la copie..."
                                           : "Préparation du téléchargement..."));
  } else if (phase == 1) {
    snprintf(v->progres, sizeof v->progres, "%s", Traduire("Recherche en cours..."));
  }

  // Any nonzero phase disables the actions that start or change something; 48 alone is forced on,
  // as the way to cancel.
  bool occupe = phase != 0;
  bool cle = info->cleVerification != 0;
  v->actif40 = !occupe && cle;
  // A revision already ready is not offered again: 12 available with 12 ready disables this, 13
  // with 12 ready leaves it possible.
  v->actif41 = !occupe && cle && info->disqueMaj && info->revisionDisponible &&
               info->revisionDisponible != info->revisionPrete;
  snprintf(v->texte41, sizeof v->texte41, "%s",
           info->sourceDisque && info->revisionDisponible ? "Installer la version trouvée" : "Télécharger et installer");
  v->actif49 = !occupe && cle;
  v->actif42 = !occupe && info->changementAuDemarrage;
  v->actif47 = !occupe && info->retourPossible;
  if (!info->retourPossible)
    snprintf(v->texte47, sizeof v->texte47, "%s", Traduire("Revenir à la version précédente"));
  else if (info->revisionPrecedente)
    snprintf(v->texte47, sizeof v->texte47, Traduire("Revenir à la version précédente (révision %u)"),
             info->revisionPrecedente);
  else
    snprintf(v->texte47, sizeof v->texte47, "%s", Traduire("Revenir à la version du support de démarrage"));
  if (occupe) {
    v->actif48 = 1;
    snprintf(v->texte48, sizeof v->texte48, "%s", "Annuler l'opération en cours");
  } else {
    v->actif48 = info->revisionPrete != 0;
    snprintf(v->texte48, sizeof v->texte48, "%s", "Annuler la mise à jour en attente");
  }
  v->coche43 = info->automatique != 0;
  // automatique has two levels: 1 ticks only 43, 2 ticks 50 as well. 50 can be changed only while
  // 43 is ticked and verrou is 0.
  v->coche50 = info->automatique == 2;
  v->actif50 = info->automatique != 0 && !verrou;
  v->coche95 = info->machineComptee != 0;
  v->phase = static_cast<int>(phase);
}

// ---- Word wrap ----

void CouperLignes(const char *texte, int largeurMax, int limite, void (*sortie)(const char *, int, void *),
                  void *contexte, int lignesMax, LargeurFn largeur, void *contexteLargeur) {
  // Translated before cutting, so widths are measured on the text actually shown.
  texte = Traduire(texte ? texte : "");
  int index = 0;
  std::string ligne;
  const char *p = texte;
  while (*p == ' ') p++;
  // Longest piece kept from an oversized word; at least 1, so the loop always advances. With
  // limite 10, a 20-letter word comes out as 8, 8 and 4 letters.
  size_t coupe = limite > 2 ? static_cast<size_t>(limite - 2) : 1;
  while (*p && index < lignesMax) {
    size_t n = 0;
    while (p[n] && p[n] != ' ') n++;
    if (n + 1 >= static_cast<size_t>(limite)) n = coupe;
    std::string mot(p, n);
    if (ligne.empty()) {
      // The first word of a line is taken without measuring its width; refusing it would retry the
      // same word forever.
      ligne = mot;
    } else {
      std::string candidat = ligne + " " + mot;
      if (candidat.size() < static_cast<size_t>(limite) && largeur(candidat.c_str(), contexteLargeur) <= largeurMax) {
        ligne = candidat;
      } else {
        sortie(ligne.c_str(), index++, contexte);
        ligne.clear();
        // p has not moved, so the same word is tried again on the empty line. Once lignesMax lines
        // are out, the remaining text is dropped.
        continue;
      }
    }
    p += n;
    while (*p == ' ') p++;
  }
  if (!ligne.empty() && index < lignesMax) sortie(ligne.c_str(), index++, contexte);
  // Small layouts always receive indexes 0 to 2: a one-line text is followed by two empty lines,
  // which overwrite what those rows held.
  if (lignesMax <= 3)
    while (index <= 2) sortie("", index++, contexte);
}

// ---- Engine slices ----

int AvancerMoteur(Moteur *m, int ongletMaj, uint32_t (*horloge)(void *), int (*avance)(void *), void *contexte) {
  // At least one slice runs, then more until the engine returns 0 or more than 39 clock units have
  // passed. The unsigned difference stays right when the clock wraps. A result of 1 asks the
  // caller to refresh.
  uint32_t debut = horloge(contexte);
  int r = avance(contexte);
  bool epuise = false;
  while (r) {
    if (horloge(contexte) - debut > 39u) {
      epuise = true;
      break;
    }
    r = avance(contexte);
  }
  if (ongletMaj) return 1;
  // Away from the update tab, only a phase change seen when time runs out, or a return to 0, asks
  // for a refresh. The new phase is not stored here, so the answer stays 1 until dernierePhase is
  // updated elsewhere.
  if (epuise && r != m->dernierePhase) return 1;
  if (!r && m->dernierePhase) return 1;
  if (!r) m->dernierePhase = 0;
  return 0;
}
