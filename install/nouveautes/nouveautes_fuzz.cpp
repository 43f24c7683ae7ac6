// Any what's-new file through the parser, the wrap and the pagination, in both languages.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "nouveautes_texte.h"

namespace {
// Invented but repeatable widths: 3 to 13 per byte, one more in bold, so lines break at uneven
// places.
int Mesure(void*, const char* s, int n, int gras) {
  int l = 0;
  for (int i = 0; i < n; i++) l += 3 + (static_cast<unsigned char>(s[i]) % 11) + gras;
  return l;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  for (int anglais = 0; anglais < 2; anglais++) {
    std::vector<char> texte(data + 1, data + size);
    // Zeros become blanks so that the text does not end before the input does.
    for (char& c : texte)
      if (!c) c = ' ';
    texte.push_back('\n');
    texte.push_back(0);
    auto n = std::make_unique<Nouveautes>();
    // The first byte holds the choices: 0xE5 gives 5 from its low three bits, 3 from its top two
    // and 1 from bit 5.
    LireNouveautes(texte.data(), ChoixRevisions{data[0] % 8u, data[0] / 64u, data[0] >> 5 & 1, anglais}, *n);
    for (int i = 0; i < n->nombreEntrees; i++) {
      EntreeNouveaute& e = n->entrees[i];
      CouperEntree(e, Mesure, nullptr);
      int longueur = static_cast<int>(std::strlen(e.texte));
      if (e.lignes < 1 || e.lignes > kLignesMax || e.longueurTitre > longueur) __builtin_trap();
      // The first line starts at 0 without being stored, so debuts[0] must be above 0, each later
      // start above the one before, and all inside the text.
      for (int l = 1; l < e.lignes; l++)
        if (e.debuts[l - 1] <= (l > 1 ? e.debuts[l - 2] : 0) || e.debuts[l - 1] >= longueur) __builtin_trap();
    }
    PaginerNouveautes(*n);
    if (n->nombrePages > kPagesMax) __builtin_trap();
    for (int p = 0; p < n->nombrePages; p++)
      if (n->pages[p].nombre < 1 || n->pages[p].nombre > kEntreesParPage) __builtin_trap();
  }
  return 0;
}
