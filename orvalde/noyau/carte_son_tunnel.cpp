// The lent sound cards as the tunnel's third emulated kind: device list entries, attach and
// detach, each slot's URB assembly, and the answers through the tunnel's own functions.
#include <cstring>

#include "carte_son.h"
#include "tunnel.h"

namespace {

// Joins the cards to the tunnel through two sets of function pointers: GenreCarteSon carries calls
// from the tunnel to the cards, and TunnelSon carries the answers back. Bytes arriving on a slot
// go through Requete into that slot's assembly here, and Traiter passes each assembled request on
// to UrbCarteSon. The assembly is emptied on both attach and detach, so a partial request does not
// outlive its card.
AssemblageUrb AssemblagesCartes[EmplacementsMax];

// Under the device lock (the tunnel holds it).
int ListerCartes(uint8_t* sortie, size_t place, size_t* ecrits)
{
    *ecrits = 0;
    int n = 0;
    for (int i = 0; i < NombreCartesSon && n < CartesSonMax; i++) {
        const CarteSon& c = CartesSon[i];
        // A card already on a slot is left out, and so is one off its slot whose stream has not
        // been freed yet.
        if (!c.prete || !c.present || c.emplacement >= 0 || c.flux) continue;
        FicheUsb fiche;
        int interfaces = FicheCarteSon(&fiche, &c);
        size_t taille = TailleFicheUsb + 4 * (size_t)interfaces;
        // The subtraction cannot wrap, because *ecrits grows only by sizes that passed this test.
        // The first entry that does not fit ends the list, so n and *ecrits still describe whole
        // entries.
        if (place - *ecrits < taille) break;
        uint8_t* p = sortie + *ecrits;
        EcrireFicheUsb(fiche, p);
        p += TailleFicheUsb;
        for (int k = 0; k < interfaces; k++, p += 4) {
            p[0] = 1;
            // In the USB audio class, interface 0 is the control one (subclass 1) and the others
            // are streaming (subclass 2).
            p[1] = k == 0 ? 1 : 2;
            p[2] = p[3] = 0;
        }
        *ecrits += taille;
        n++;
    }
    return n;
}

int Brancher(int emplacement, uint32_t bus)
{
    if (emplacement < 0 || emplacement >= EmplacementsMax) return 0;
    ViderAssemblage(&AssemblagesCartes[emplacement]);
    return BrancherCarteSon(emplacement, bus);
}

void Detacher(int emplacement)
{
    if (emplacement < 0 || emplacement >= EmplacementsMax) return;
    DetacherCarteSon(emplacement);
    ViderAssemblage(&AssemblagesCartes[emplacement]);
}

int Traiter(int emplacement, AssemblageUrb* a, const EnteteUrb& e)
{
    return UrbCarteSon(emplacement, e, a->charge, a->chargeRecue);
}

int Requete(int emplacement, const uint8_t* octets, size_t n)
{
    if (emplacement < 0 || emplacement >= EmplacementsMax) return 0;
    return AssemblerUrbs(&AssemblagesCartes[emplacement], emplacement, octets, n, Traiter);
}

void AvantListe(void)
{
    uint32_t t = Tick();
    // A tick of 0 is stored as 1, so a request made at that moment still reads as non-zero.
    DemandeListeSon.store(t ? t : 1);
    bool pretee = false;
    if (VerrouAppareilsCartes) VerrouPrendre(VerrouAppareilsCartes);
    for (int i = 0; i < NombreCartesSon; i++) pretee = pretee || CartesSon[i].prete;
    if (VerrouAppareilsCartes) VerrouRendre(VerrouAppareilsCartes);
    // Called once the lock has been given back, so the callback does not run under it.
    if (pretee && DemarrerListeSon) DemarrerListeSon();
}

const GenreEmule GenreCarteSon = {ListerCartes, Brancher, Detacher, Requete, AvantListe};

void RepondreUrbCarte(int emplacement, uint32_t seqnum, int32_t statut, const uint8_t* donnees, uint32_t longueur)
{
    // Control IN answers carry their data; OUT ones only their actual length.
    if (donnees)
        RepondreUrb(emplacement, RetSubmit, seqnum, statut, donnees, longueur, longueur);
    else
        RepondreUrb(emplacement, RetSubmit, seqnum, statut, nullptr, 0, longueur);
}

void RepondreIsoCarte(int emplacement, uint32_t seqnum, int32_t statut, const DescripteurIso* paquets, uint32_t n,
                      const uint8_t* donnees, uint32_t longueur)
{
    if (longueur > DonneesReponseMax) longueur = DonneesReponseMax;
    // RepondreUrbIso takes a length but no data pointer, so the bytes must be in this buffer
    // before the call.
    if (donnees && longueur) memcpy(TamponReponseIso(), donnees, longueur);
    RepondreUrbIso(emplacement, seqnum, paquets, n, statut, donnees ? longueur : 0);
}

void RepondreUnlinkCarte(int emplacement, uint32_t seqnum, int32_t statut)
{
    RepondreUrb(emplacement, RetUnlink, seqnum, statut, nullptr, 0, 0);
}

void RepondreImportCarte(int emplacement, const uint8_t* reponse, uint32_t longueur)
{
    EnvoyerTunnel(emplacement, reponse, longueur);
}

}  // namespace

void (*DemarrerListeSon)(void) = nullptr;

void BrancherCartesAuTunnel(void)
{
    GenresEmules[GenreCarte] = &GenreCarteSon;
    TunnelSon.RepondreUrb = RepondreUrbCarte;
    TunnelSon.RepondreUrbIso = RepondreIsoCarte;
    TunnelSon.RepondreUnlink = RepondreUnlinkCarte;
    TunnelSon.RepondreImport = RepondreImportCarte;
}
