// Any sequence of URBs into an attached card's slot, with card-thread passes between them on a
// device layer that never opens: no crash, every answer within its URB's packets and buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "carte_son.h"
#include "flux_son.h"

namespace {

void Iso(int, uint32_t, int32_t, const DescripteurIso*, uint32_t n, const uint8_t*, uint32_t longueur)
{
    if (n > PaquetsUrbMax || longueur > EnregistrementMaxTrames * 4) abort();
}
void Urb(int, uint32_t, int32_t, const uint8_t*, uint32_t longueur)
{
    if (longueur > 65535) abort();
}
void Unlink(int, uint32_t, int32_t) {}
void Import(int, const uint8_t*, uint32_t) {}
int Demarrer(CarteSon*) { return 1; }
uint64_t temps;
uint64_t Maintenant() { return temps; }

int Absent(const char16_t*, uint8_t (*)[OctetsTampon], int, uintptr_t*, uint32_t*, uint8_t*) { return SonIntrouvable; }
int Jamais(uintptr_t, int) { return 0; }
int Fermer(uintptr_t) { return 1; }
int32_t Rien(uintptr_t, int) { return -1; }
const AppareilsSon Aucun = {Absent, Jamais, Jamais, Fermer, Absent, Jamais, Rien, Fermer};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static Verrou verrou;
    static bool fait = false;
    if (!fait) VerrouInitialiser(&verrou), fait = true;
    VerrouAppareilsCartes = &verrou;
    TunnelSon = {Urb, Iso, Unlink, Import, Demarrer, Maintenant};
    memset(CartesSon, 0, sizeof CartesSon);
    NombreCartesSon = 0;
    CarteSon* c = NouvelleCarteSon();
    RemplirCarteSon(c, u"Casque", taille && (donnees[0] & 1) ? u"Micro (Casque)" : u"");
    c->prete = 1;
    temps = 1000000;
    if (!BrancherCarteSon(0, 101)) abort();
    // Records: a 48-byte header, two bytes of payload length, the payload.
    size_t i = taille ? 1 : 0;
    while (i + TailleEnteteUrb + 2 <= taille) {
        EnteteUrb e;
        LireEnteteUrb(donnees + i, &e);
        size_t n = donnees[i + TailleEnteteUrb] | donnees[i + TailleEnteteUrb + 1] << 8;
        i += TailleEnteteUrb + 2;
        if (n > taille - i) n = taille - i;
        if (!UrbCarteSon(0, e, donnees + i, (uint32_t)n)) break;
        i += n;
        temps += 1000 + (e.seqnum & 0xFFFF) * 10;
        PasseCarteSon(c, &Aucun, temps);
    }
    FluxCarteSon* f = c->flux;
    PasseFinale(c, &Aucun);
    LibererFluxCarteSon(f);
    return 0;
}
