// Cost of a cache hit of Traduire: texts are translated at every paint and timer tick.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "commun_interne.h"

// Stands in for the library's translator: "a" becomes "[a]", so byte 1 of a result is the text's
// first byte.
static int QLR_CC Traduit(const char *francais, char *sortie, int taille) {
  return snprintf(sortie, static_cast<size_t>(taille), "[%s]", francais);
}
static int Active(void) { return 1; }
static QlrTraduitFn Lien(void) { return Traduit; }

int main() {
  static const PlateformeTraduction service = {Active, Lien};
  DefinirPlateformeTraduction(&service);
  std::vector<std::string> textes;
  for (int i = 0; i < 200; i++) textes.push_back("Texte de fenêtre numéro " + std::to_string(i));
  // This first pass fills the cache, so the timed loop meets only texts already translated.
  for (const std::string &t : textes) Traduire(t.c_str());
  const int tours = 20000;
  // The sum, printed at the end, gives every timed call a used result.
  size_t somme = 0;
  auto debut = std::chrono::steady_clock::now();
  for (int r = 0; r < tours; r++)
    for (const std::string &t : textes) somme += static_cast<size_t>(Traduire(t.c_str())[1]);
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - debut).count();
  // The divisor is 20000 rounds of 200 texts, 4000000 calls.
  printf("Traduire, cache hit, texts of about 28 bytes: %.1f ns (%zu)\n", ns / (tours * textes.size()), somme % 7);
  return 0;
}
