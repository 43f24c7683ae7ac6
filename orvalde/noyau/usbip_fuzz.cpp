// Any TunnelUsb sequence from the server into the tunnel, with fake lent ports and a fake card
// kind: no crash, no message above 16387 bytes, no leak past the slot that asked.
// Input: messages, each a length byte then that many bytes; a length byte 0 runs the port
// threads' pending starts and one pass of each.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "liaison.h"
#include "port_com.h"
#include "tunnel.h"

namespace {

// Ports whose start was asked for through Retenir but has not run yet. A length byte 0 moves them
// to ouverts or ends them.
std::vector<PortCom*> enAttente;
std::vector<PortCom*> ouverts;

// Aborts on an outgoing message that breaks the format: 3 header bytes plus at most
// TunnelDonneesMax of data, first byte 9, a slot below EmplacementsMax, third byte 0 to 2.
int Envoyer(const uint8_t* m, size_t n)
{
    if (n < 3 || n > 3 + TunnelDonneesMax || m[0] != 9 || m[1] >= EmplacementsMax || m[2] > 2) abort();
    return 1;
}
// Queues the port instead of starting a thread, so the input decides when a start runs and one
// input replays the same way. The 1 reports a started task.
int Retenir(void (*)(void*), void* p)
{
    enAttente.push_back((PortCom*)p);
    return 1;
}
// First input byte, which picks the failures: bit 1 the open, 2 the writes, 4 the reads, 8 the DCB
// change. Modem also gives it whole as the line state, so 5 makes opens and reads fail.
uint8_t etat;
void* Ouvrir(const char*) { return etat & 1 ? nullptr : (void*)&etat; }
void Fermer(void*) {}
int Ecrire(void*, const uint8_t*, uint32_t n, uint32_t* e)
{
    *e = n;
    return !(etat & 2);
}
// Gives at most 7 bytes a call, so reads come back short. The count and bytes are filled in even
// when bit 4 reports a failure.
int Lire(void*, uint8_t* o, uint32_t n, uint32_t* l)
{
    *l = n < 7 ? n : 7;
    memset(o, 0x55, *l);
    return !(etat & 4);
}
int Modem(void*, uint32_t* m)
{
    *m = etat;
    return 1;
}
int Fonction(void*, int) { return 1; }
int Coupure(void*, int) { return 1; }
ReglageDcb dcb;
int LireDcb(void*, ReglageDcb* r)
{
    *r = dcb;
    return 1;
}
int EcrireDcb(void*, const ReglageDcb* r)
{
    dcb = *r;
    return !(etat & 8);
}
int Preparer(void*) { return 1; }
int Connu(const char*) { return 1; }
uint32_t horloge;
// Each call moves time on by 37, so timeouts can expire without any waiting.
uint32_t Horloge(void) { return horloge += 37; }

int ListerCartes(uint8_t*, size_t, size_t* e)
{
    *e = 0;
    return 0;
}
int BrancherCarte(int, uint32_t n) { return n == 101; }
void DetacherCarte(int) {}
int RequeteCarte(int, const uint8_t* o, size_t n) { return !(n && o[0] == 0xFF); }
const GenreEmule Cartes = {ListerCartes, BrancherCarte, DetacherCarte, RequeteCarte, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    static bool pret = false;
    if (!pret) {
        InitialiserVerrousLiaison();
        InitialiserVerrousTunnel();
        EnvoyerMessageTunnel = Envoyer;
        DemarrerTache = Retenir;
        AccesPortCom = AccesPort{Ouvrir, Fermer, Ecrire, Lire, Modem, Fonction, Coupure, LireDcb, EcrireDcb,
                                 Preparer, Connu, Horloge};
        GenresEmules[GenreCarte] = &Cartes;
        PortUsbipd = 1;  // no usbipd: real imports close at once
        pret = true;
    }
    LaLiaison.options = OptionTunnel;
    LaLiaison.pretCoche = 1;
    OublierPortsCom();
    for (const char* nom : {"COM1", "COM7", "COM99"}) InscrirePortCom(nom)->prete = 1;
    etat = n ? donnees[0] : 0;
    size_t i = n ? 1 : 0;
    while (i < n) {
        size_t longueur = donnees[i++];
        if (!longueur) {
            for (PortCom* p : enAttente) {
                int emplacement = p->emplacement;
                // The slot was saved before the open, so a start that fails still ends with the
                // slot that asked for it.
                if (emplacement >= 0 && OuvrirPortCom(p, emplacement)) ouverts.push_back(p);
                else FinirPortCom(p, emplacement);
            }
            enAttente.clear();
            for (PortCom* p : ouverts) {
                int erreurs = 0, travail;
                PasserPortCom(p, &erreurs, &travail);
            }
            continue;
        }
        // A length byte may promise more than is left: with n = 5 and i = 3, a length of 200
        // becomes 2.
        if (longueur > n - i) longueur = n - i;
        // The copy is exactly as long as the message, so a sanitizer catches a read past its end
        // that the larger input would hide.
        std::vector<uint8_t> m(donnees + i, donnees + i + longueur);
        if (!m.empty()) m[0] = 7;
        RecevoirTunnel(m.data(), m.size());
        i += longueur;
    }
    // Slots close first, then the waiting and running ports finish. After that no port may still
    // be attached or hold output, which the last loop checks.
    FermerTousEmplacements();
    for (PortCom* p : enAttente) FinirPortCom(p, -1);
    for (PortCom* p : ouverts) FinirPortCom(p, p->emplacement);
    enAttente.clear();
    ouverts.clear();
    for (int k = 0; k < NombrePortsCom; k++)
        if (PortsCom[k].branche || PortsCom[k].sortie) abort();
    return 0;
}
