// DecoderEcran on arbitrary bytes: the first two bytes pick the screen size (64..319).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ecran.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    if (n < 2) return 0;
    uint32_t w = 64 + donnees[0], h = 64 + donnees[1];
    std::vector<uint32_t> image((size_t)w * h);
    RectangleEcran r;
    if (DecoderEcran(donnees + 2, n - 2, image.data(), w, h, &r) && r.gauche < r.droite) {
        if (r.gauche < 0 || r.haut < 0 || (uint32_t)r.droite > w || (uint32_t)r.bas > h) abort();
    }
    return 0;
}
