// Translation of the programs' French texts through the platform library, with a per-process
// cache: texts are translated at every paint, so a hit costs two hashes and no allocation.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "commun_interne.h"

namespace {

const int CacheTaille = 512;
const int Sondes = 8;
const int TraductionMax = 2048;

struct EntreeTraduction {
  uint32_t premiere;  // FNV-1a
  uint32_t seconde;   // djb2 with bit 0 set, so a zero slot never matches
  char *traduction;   // null: untranslated, or never used
};

struct CacheTraduction {
  EntreeTraduction entrees[CacheTaille];
};

#if defined(_WIN32)
const PlateformeTraduction PlateformeDefaut = {LanguePlateforme, TraduitPlateforme};
#else
int SansLangue(void) { return 0; }
QlrTraduitFn SansTraduit(void) { return nullptr; }
const PlateformeTraduction PlateformeDefaut = {SansLangue, SansTraduit};
#endif

PlateformeTraduction plateforme = PlateformeDefaut;
int etatLangue = -1;  // not asked yet
bool traduitLie = false;
QlrTraduitFn traduit = nullptr;
CacheTraduction cache;

}  // namespace

void DefinirPlateformeTraduction(const PlateformeTraduction *p) {
  plateforme = p ? *p : PlateformeDefaut;
}

void OublierTraductions(void) {
  for (EntreeTraduction &e : cache.entrees) {
    free(e.traduction);
    e = EntreeTraduction{};
  }
  etatLangue = -1;
  traduitLie = false;
  traduit = nullptr;
}

void OublierLangueActive(void) { etatLangue = -1; }

int LangueActive(void) {
  if (etatLangue < 0) etatLangue = plateforme.langue() ? 1 : 0;
  return etatLangue;
}

const char *Traduire(const char *texte) {
  if (reinterpret_cast<uintptr_t>(texte) < 65536) return texte;
  if (!texte[0] || !LangueActive()) return texte;

  uint32_t fnv = 0x811C9DC5u, djb = 5381u;
  size_t longueur = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(texte); *p; p++) {
    if (++longueur >= static_cast<size_t>(TraductionMax)) return texte;
    fnv = (fnv ^ *p) * 0x01000193u;
    djb = djb * 33u + *p;
  }
  djb |= 1u;

  EntreeTraduction *libre = nullptr;
  for (int i = 0; i < Sondes; i++) {
    EntreeTraduction &e = cache.entrees[(fnv + static_cast<uint32_t>(i)) % CacheTaille];
    if (e.premiere == fnv && e.seconde == djb) return e.traduction ? e.traduction : texte;
    if (!libre && !e.traduction) libre = &e;
  }

  if (!traduitLie) {
    traduit = plateforme.traduit();
    traduitLie = true;
  }
  char *copie = nullptr;
  if (traduit) {
    char tampon[TraductionMax];
    int n = traduit(texte, tampon, TraductionMax);
    // An answer that claims the whole buffer or more cannot be a terminated text in it.
    if (n > 0 && n < TraductionMax) {
      copie = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
      if (copie) {
        memcpy(copie, tampon, static_cast<size_t>(n));
        copie[n] = 0;
      }
    }
  }
  if (libre) *libre = EntreeTraduction{fnv, djb, copie};
  return copie ? copie : texte;
}

const char *TraduireN(const char *texte, int *longueur) {
  if (reinterpret_cast<uintptr_t>(texte) < 65536 || !longueur || *longueur <= 0 || !LangueActive())
    return texte;
  size_t n = static_cast<size_t>(*longueur);
  if (memchr(texte, 0, n) || texte[n] != 0) return texte;
  const char *resultat = Traduire(texte);
  if (resultat != texte) *longueur = static_cast<int>(strlen(resultat));
  return resultat;
}
