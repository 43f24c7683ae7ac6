// Any PartagerSON text: names within 31 units, no zero unit, and what was read escapes back
// to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "partage_son.h"

namespace {

void Verifier(void*, const char16_t* lecture, const char16_t* enregistrement)
{
    for (const char16_t* nom : {lecture, enregistrement}) {
        size_t n = 0;
        while (nom[n]) n++;
        if (n > NomCarteMax) abort();
        char texte[200] = "S:";
        if (!EchapperNom(nom, texte, sizeof texte)) abort();
        strcat(texte, "|E:;");
        char16_t relu[NomCarteMax + 1];
        const char* fin = LireNomEchappe(texte + 2, '|', relu);
        if (!fin || std::u16string(relu) != std::u16string(nom)) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    if (n > PartagerSonMax - 1) n = PartagerSonMax - 1;
    std::string texte((const char*)donnees, n);
    LirePartagerSon(texte.c_str(), Verifier, nullptr);
    return 0;
}
