/*
 * Turns the platform's text answer into a ListeDisques and builds the French texts shown for it.
 * LireListeDisques reads the image line itself and hands the lines after it to LireDisque, which
 * fills the next free row. The status texts build on one another: TexteImage writes the whole
 * status, CouperIntroduction keeps its first sentence, and DecrireDisque joins that sentence to
 * what the chosen row says about D:. Texts go through snprintf into a fixed or caller-sized
 * buffer, so one that is too long is cut.
 */
#include "implanto_disques.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commun.h"

namespace {

// The same hint that ends TexteImage's status. CouperIntroduction cuts it off with the rest after
// the first CR LF, and DecrireDisque puts it back from here.
const char* const kConsigne =
    "Choisissez le disque, puis cliquez sur \"Installer\". Le système vous demandera de confirmer.";

// A state word that matches neither known one counts as data present, so an unexpected word leads
// to the stronger warning.
const char* TexteEtat(const char* mot) {
  if (std::strcmp(mot, "vide") == 0) return "disque vide";
  if (std::strcmp(mot, "travail") == 0) return "disque neuf (servait aux fichiers de C:, sera effacé)";
  return "CONTIENT DES DONNÉES (seront effacées)";
}

// Splits one line in a local copy, so the answer itself stays intact. *pris goes up only for an
// accepted row; a rejected line leaves the slot for the next one.
void LireDisque(const char* debut, size_t longueur, DisqueCible* d, int* pris) {
  char ligne[200];
  if (longueur > 199) longueur = 199;
  std::memcpy(ligne, debut, longueur);
  ligne[longueur] = 0;
  const char* champs[7] = {};
  int n = 0;
  // Stops at the seventh field or at the last TAB. The TAB after a seventh field is also zeroed,
  // so an eighth field cannot spoil the comparison with "limite".
  for (char* p = ligne; n < 7;) {
    champs[n++] = p;
    char* tab = std::strchr(p, '\t');
    if (!tab) break;
    *tab = 0;
    p = tab + 1;
  }
  // Also drops empty lines, such as the one found after the answer's final LF.
  if (n < 5) return;
  d->id = std::atoi(champs[0]);
  d->tailleD = n > 5 ? std::atoi(champs[5]) : 0;
  d->limite = n > 6 && std::strcmp(champs[6], "limite") == 0;
  char tailleD[32] = "";
  if (d->tailleD) TexteTaille(d->tailleD, tailleD);
  std::snprintf(d->ligne, sizeof d->ligne, "%s  -  %d Mo  -  %s  -  %s%s%s", champs[1], std::atoi(champs[2]), champs[3],
                Traduire(TexteEtat(champs[4])), d->tailleD ? "  -  D: " : "", tailleD);
  (*pris)++;
}

}  // namespace

void LireListeDisques(const char* reponse, ListeDisques* liste) {
  std::memset(liste, 0, sizeof *liste);
  const char* fin = std::strchr(reponse, '\n');
  size_t premiere = fin ? static_cast<size_t>(fin - reponse) : std::strlen(reponse);
  liste->tailleImage = std::atoi(reponse);
  // The search is limited to the first line: a TAB in a disk row must not be taken for the image's
  // kind.
  const char* tab = static_cast<const char*>(std::memchr(reponse, '\t', premiere));
  if (tab) liste->sorteImage = std::strncmp(tab + 1, "seul", 4) == 0 ? 2 : 1;
  liste->deuxiemeLigne = fin != nullptr;
  for (const char* p = fin ? fin + 1 : nullptr; p && liste->nombre < kDisquesMax;) {
    const char* suivante = std::strchr(p, '\n');
    size_t longueur = suivante ? static_cast<size_t>(suivante - p) : std::strlen(p);
    LireDisque(p, longueur, &liste->disques[liste->nombre], &liste->nombre);
    p = suivante ? suivante + 1 : nullptr;
  }
}

// Tenths are cut, not rounded: 1536 MB gives 512 * 5 / 512 = 5, so "1,5 Go", and 10239 MB gives
// "9,9 Go". Multiplying before dividing keeps the tenth.
void TexteTaille(int mo, char* tampon) {
  if (mo <= 1023)
    std::snprintf(tampon, 32, Traduire("%d Mo"), mo);
  else if (mo <= 10239)
    std::snprintf(tampon, 32, Traduire("%d,%d Go"), mo / 1024, (mo % 1024) * 5 / 512);
  else if (mo <= 1048575)
    std::snprintf(tampon, 32, Traduire("%d Go"), mo / 1024);
  else
    std::snprintf(tampon, 32, Traduire("%d,%d To"), mo / 1048576, (mo % 1048576) * 5 / 524288);
}

void TexteImage(const ListeDisques& liste, char* sortie, size_t taille) {
  const char* suffixe = liste.sorteImage == 1   ? ", avec ses logiciels radio déjà installés"
                        : liste.sorteImage == 2 ? ", système seul : vous installerez ensuite vos logiciels avec « Installer un programme »"
                                                : "";
  char format[400];
  // Copied through "%s" so that the %d and %s stay in the text for the next call to fill; a
  // translation must keep them in that order.
  std::snprintf(format, sizeof format, "%s", Traduire("L'image de QUILOR OS (%d Mo%s) va être copiée sur le disque choisi.\r\n"
                                                      "Choisissez le disque, puis cliquez sur \"Installer\". Le système vous "
                                                      "demandera de confirmer."));
  std::snprintf(sortie, taille, format, liste.tailleImage, *suffixe ? Traduire(suffixe) : "");
}

void CouperIntroduction(const char* statut, char* introduction, size_t taille) {
  std::snprintf(introduction, taille < 400 ? taille : 400, "%s", statut);
  char* crlf = std::strstr(introduction, "\r\n");
  if (crlf) *crlf = 0;
}

void DecrireDisque(const char* introduction, const DisqueCible& disque, char* sortie, size_t taille) {
  char phrase[160];
  if (disque.tailleD) {
    char t[32];
    TexteTaille(disque.tailleD, t);
    std::snprintf(phrase, sizeof phrase, Traduire("Le disque des logiciels (D:) prendra toute la place : %s%s."), t,
                  disque.limite ? Traduire(" (limite de 2 To)") : "");
  } else {
    std::snprintf(phrase, sizeof phrase, "%s", Traduire("Le disque des logiciels (D:) gardera la taille qu'il a sur l'image."));
  }
  char texte[700];
  // strlen counts bytes. The sentence without a suffix stays under 100 and gets the hint; either
  // suffix takes it past 100.
  int court = std::strlen(introduction) < 100;
  std::snprintf(texte, sizeof texte, "%s\r\n%s%s%s", introduction, phrase, court ? "\r\n" : "",
                court ? Traduire(kConsigne) : "");
  std::snprintf(sortie, taille, "%s", texte);
}

// A step name from the platform replaces the percentage; without one, 457 is shown as 45,7 %.
void TexteProgression(int milliemes, const char* etape, char* sortie, size_t taille) {
  char texte[200];
  if (etape && *etape)
    std::snprintf(texte, sizeof texte, Traduire("%s  -  n'éteignez pas la machine."), etape);
  else
    std::snprintf(texte, sizeof texte, Traduire("Installation en cours : %d,%d %%  -  n'éteignez pas la machine."),
                  milliemes / 10, milliemes % 10);
  std::snprintf(sortie, taille, "%s", texte);
}

// Only kind 1 names the radio programs; kinds 0 and 2 share the plain sentence.
void TexteTermine(int sorteImage, char* sortie, size_t taille) {
  char texte[600];
  std::snprintf(texte, sizeof texte,
                Traduire("%s\n\nVos réglages et vos fichiers y seront gardés d'un démarrage à l'autre.\n\nÉteignez la "
                         "machine, retirez le CD ou la clé USB (ou l'image ISO de la machine virtuelle),\npuis redémarrez : "
                         "elle démarrera sur son disque."),
                Traduire(sorteImage == 1 ? "QUILOR OS et ses logiciels radio sont installés." : "QUILOR OS est installé."));
  std::snprintf(sortie, taille, "%s", texte);
}
