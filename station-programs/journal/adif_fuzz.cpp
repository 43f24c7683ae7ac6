// Any bytes as an ADIF file: the reader stays inside the text, and what it kept is written and
// read back to the same contacts.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "journal.h"

namespace {

// A sink returns 1 for "go on"; 0 would tell the writer that the output failed.
int Ajouter(void *contexte, const char *texte, int longueur) {
  ((std::string *)contexte)->append(texte, (size_t)longueur);
  return 1;
}

bool Egaux(const ContactJournal &a, const ContactJournal &b) {
  const char *champs[][2] = {
    {a.indicatif, b.indicatif}, {a.date, b.date}, {a.heure, b.heure}, {a.bande, b.bande},
    {a.frequence, b.frequence}, {a.mode, b.mode}, {a.rstEnvoye, b.rstEnvoye}, {a.rstRecu, b.rstRecu},
    {a.nom, b.nom}, {a.qth, b.qth}, {a.locator, b.locator}, {a.commentaire, b.commentaire},
    {a.indicatifStation, b.indicatifStation}, {a.locatorStation, b.locatorStation}};
  for (auto &c : champs)
    if (strcmp(c[0], c[1]) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille) {
  static Journal premier, second;
  // Both logs are opened once and kept from one input to the next, so their counts are set back to
  // zero before each reading. If an opening fails, inputs are passed over.
  static bool ouverts = OuvrirJournal(&premier) && OuvrirJournal(&second);
  if (!ouverts) return 0;
  premier.nombre = second.nombre = 0;
  int ignores = 0;
  int n = LireAdifTexte(&premier, (const char *)donnees, (long)taille, 1, &ignores);
  if (n != premier.nombre) __builtin_trap();
  std::string texte;
  SortieTexte sortie = {&texte, Ajouter};
  HeureUtc h = {2024, 1, 2, 3, 4, 5};
  EcrireAdifSur(&premier, &h, &sortie);
  // Duplicates are allowed in this reading (0), so the count must match exactly. A record the
  // writer puts out but the reader refuses traps here.
  if (LireAdifTexte(&second, texte.data(), (long)texte.size(), 0, &ignores) != n || ignores != 0) __builtin_trap();
  for (int i = 0; i < second.nombre; i++) {
    bool trouve = false;
    // Contacts are matched by content, not by position, so the check doesn't depend on how records
    // with equal sort keys are ordered.
    for (int k = 0; k < premier.nombre && !trouve; k++) trouve = Egaux(second.contacts[i], premier.contacts[k]);
    if (!trouve) __builtin_trap();
  }
  return 0;
}
