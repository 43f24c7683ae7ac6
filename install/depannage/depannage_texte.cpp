/*
 * Holds the parts of the program that need no window: choosing the mode from the command line,
 * computing the report window's layout, and wording the consent state and the test result. Each
 * function depends on its arguments alone.
 */
#include "depannage_texte.h"

#include <cstdio>
#include <cstring>

ModeDepannage LireModeDepannage(const char* ligne) {
  // The order decides when several options are given: --essai-envoi wins over --question, and that
  // over --voir.
  if (std::strstr(ligne, "--essai-envoi")) return ModeEssaiEnvoi;
  if (std::strstr(ligne, "--question")) return ModeQuestion;
  if (std::strstr(ligne, "--voir")) return ModeVoir;
  return ModeRapport;
}

DispositionRapport DisposerRapport(int l, int h) {
  // A narrow window raises the two left buttons by a row.
  int b = l < 1060 ? 38 : 0;
  // At a width of 1060 the left pair ends at 430 and Actualiser starts at 468; below 1022 they
  // would overlap on one row.
  DispositionRapport d;
  d.vue = {12, 12, l - 24, h - b - 100};
  d.statut = {12, h - b - 82, l - 24, 34};
  d.boutons[0] = {l - 592, h - 42, 120, 30};     // Actualiser
  d.boutons[1] = {l - 462, h - 42, 120, 30};     // Tout copier
  d.boutons[2] = {l - 332, h - 42, 190, 30};     // Ouvrir dans le Scribel
  d.boutons[3] = {l - 132, h - 42, 120, 30};     // Fermer
  d.boutons[4] = {12, h - b - 42, 180, 30};      // Voir ce qui est envoyé
  d.boutons[5] = {200, h - b - 42, 230, 30};     // Envoyer le journal maintenant
  return d;
}

const char* TexteAccord(int accord) {
  if (accord == 1) return "Envoi automatique : accepté (Paramètres, page « Ce qui manque », pour changer d'avis).";
  if (accord == 0) return "Envoi automatique : refusé. Rien ne part sans vous.";
  // Any other value, such as -1, counts as undecided.
  return "Envoi automatique : pas encore décidé. Rien ne part sans vous.";
}

void LigneEssaiEnvoi(int etat, int rapport, int accord, const char* message, char* sortie, size_t taille) {
  // Only state 2 counts as received; a line too long for sortie is cut to taille.
  std::snprintf(sortie, taille, "DEPANNAGE-ENVOI %s etat=%d rapport=%d accord=%d message=[%s]\r\n",
                etat == 2 ? "RECU" : "RATE", etat, rapport, accord, message);
}
