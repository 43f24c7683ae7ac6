/*
 * Builds a Bluetooth device's list line from its fixed-size record, reading each text within its
 * field's width and passing the kind and state words through Traduire.
 */
#include "bluetooth_logique.h"

#include <stdio.h>

#include "commun.h"

namespace {

std::string Champ(const char *c, size_t largeur) {
  size_t n = 0;
  while (n < largeur && c[n]) n++;
  return std::string(c, n);
}

}  // namespace

std::string NomAppareil(const AppareilBt &a) {
  std::string nom = Champ(a.nom, sizeof a.nom);
  return nom.empty() ? Champ(a.adresse, sizeof a.adresse) : nom;
}

std::string LigneAppareil(const AppareilBt &a) {
  char t[200];
  // Relie is tested before Appaire, so a device with both bits shows the connected wording alone.
  snprintf(t, sizeof t, "%s   ·   %s%s%s%s", NomAppareil(a).c_str(), Traduire(Champ(a.sorte, sizeof a.sorte).c_str()),
           a.drapeaux & BasseConsommation ? Traduire(" (basse consommation)") : "",
           a.drapeaux & Relie     ? Traduire("   ·   relié")
           : a.drapeaux & Appaire ? Traduire("   ·   appairé")
                                  : "",
           "");
  return t;
}
