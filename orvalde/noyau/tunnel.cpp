/*
 * Carries USB/IP connections inside the link's messages, each on a numbered slot, with a third
 * byte of 0 for open, 1 for data and 2 for close. RecevoirTunnel opens a slot, and Collecter
 * gathers its first request, which is answered with a device list or ties the slot to a usbipd
 * socket or an emulated device; later data goes straight there. A slot's generation is nonzero
 * while it is open, and whoever swaps it to zero does the release, so competing threads release it
 * once. InitialiserVerrousTunnel must run before any of the locks is used.
 */
#include "tunnel.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "liaison.h"

Emplacement Emplacements[EmplacementsMax];
// The lent sound cards take GenresEmules[GenreCarte].
extern const GenreEmule GenrePortCom;
// Indexed by a slot's genre; where an entry is null, RepondreListe skips the kind and Importer
// refuses its devices.
const GenreEmule* GenresEmules[4] = {nullptr, nullptr, &GenrePortCom, nullptr};
std::atomic<uint32_t> CompteurGenerations{0};
Verrou VerrouAppareils;
// Kept up to date by ThreadGuetUsbipd, so that ListerReels does not try to connect when usbipd did
// not answer the last probe.
std::atomic<int> UsbipdPresent{0};
uint16_t PortUsbipd = 3240;

namespace {

// verrouTunnel guards messageTunnel and verrouReponse guards reponseUrb. RepondreUrb takes
// verrouReponse first and verrouTunnel inside it; the opposite order elsewhere could deadlock.
Verrou verrouTunnel, verrouReponse;
uint8_t messageTunnel[3 + TunnelDonneesMax];
uint8_t reponseUrb[TailleEnteteUrb + DonneesReponseMax];
// Guarded by the device lock.
uint8_t reponseIso[TailleEnteteUrb + DonneesReponseMax + PaquetsIsoMax * TailleDescripteurIso];

int EnvoyerMessageParDefaut(const uint8_t* message, size_t n)
{
    return EnvoyerMessage(message, n);
}

int PretParDefaut(void)
{
    return LaLiaison.pretCoche;
}

int DemarrerTacheParDefaut(void (*tache)(void*), void* parametre)
{
    try {
        std::thread(tache, parametre).detach();
        return 1;
    } catch (...) {
        // std::thread throws when no thread can be started. On 0 the parameter still belongs to
        // the caller, who has to free it.
        return 0;
    }
}

uint32_t NouvelleGeneration(void)
{
    uint32_t g;
    // 0 stands for a closed slot, so it is skipped when the counter wraps: after 4294967295 the
    // next generation is 1.
    do g = ++CompteurGenerations;
    while (g == 0);
    return g;
}

void EnvoyerAvis(int emplacement, uint8_t genre)
{
    const uint8_t avis[3] = {9, (uint8_t)emplacement, genre};
    EnvoyerMessageTunnel(avis, 3);
}

// What the slot's kind holds, once its generation has been taken.
void Liberer(int emplacement)
{
    Emplacement& e = Emplacements[emplacement];
    // Swapping the genre and then the socket hands each to one caller; a second call finds
    // GenreLibre and does nothing.
    int genre = e.genre.exchange(GenreLibre);
    if (genre == GenreReel) {
        Prise p = e.prise.exchange(PriseInvalide);
        if (p != PriseInvalide) PriseFermer(p);
    } else if ((genre == GenrePort || genre == GenreCarte) && GenresEmules[genre] && GenresEmules[genre]->Detacher) {
        GenresEmules[genre]->Detacher(emplacement);
    }
}

// A stream socket may deliver less than asked, so this loops until n bytes are there; an error or
// a closed peer gives 0.
int RecevoirExactement(Prise p, uint8_t* tampon, int n)
{
    for (int pris = 0; pris < n;) {
        int r = PriseRecevoir(p, tampon + pris, n - pris);
        if (r <= 0) return 0;
        pris += r;
    }
    return 1;
}

int EnvoyerTout(Prise p, const uint8_t* octets, size_t n, const Emplacement* tant_que)
{
    while (n) {
        // A slot closed during the sending counts as success, because its release is already in
        // other hands. The pieces of at most 65536 bytes make this test come round again during
        // long data.
        if (tant_que && !tant_que->generation.load()) return 1;
        int r = PriseEnvoyer(p, octets, n > 65536 ? 65536 : (int)n);
        if (r <= 0) return 0;
        octets += r;
        n -= (size_t)r;
    }
    return 1;
}

// usbipd's own devices, without this client's emulated ones ("9-..."); the count kept.
int ListerReels(uint8_t* sortie, size_t place, size_t* ecrits)
{
    *ecrits = 0;
    if (!UsbipdPresent.load()) return 0;
    Prise p = RelierUsbipd();
    if (p == PriseInvalide) return 0;
    int gardes = 0;
    uint8_t demande[TailleReqDevlist], entete[TailleEnteteDevlist];
    EcrireReqDevlist(demande);
    if (PriseEnvoyer(p, demande, TailleReqDevlist) == TailleReqDevlist &&
        RecevoirExactement(p, entete, TailleEnteteDevlist) && EnteteDevlistValide(entete)) {
        uint32_t annonces = LireBe32(entete + 8);
        for (uint32_t i = 0; i < annonces && gardes < ReelsListeMax; i++) {
            uint8_t fiche[TailleFicheUsb + 4 * InterfacesReellesMax];
            if (!RecevoirExactement(p, fiche, TailleFicheUsb)) break;
            uint8_t nInterfaces = fiche[311];
            // The record has room for InterfacesReellesMax interfaces of 4 bytes, so the count has
            // to be checked before they are read.
            if (nInterfaces > InterfacesReellesMax) break;
            if (!RecevoirExactement(p, fiche + TailleFicheUsb, 4 * nInterfaces)) break;
            size_t taille = TailleFicheUsb + 4u * nInterfaces;
            // Skipped only after its interfaces have been read, otherwise the next record would
            // start in the middle of this one.
            if (fiche[256] == '9' && fiche[257] == '-') continue;
            // A record goes in whole or the list ends here, so the returned count always matches
            // the bytes written.
            if (*ecrits + taille > place) break;
            memcpy(sortie + *ecrits, fiche, taille);
            *ecrits += taille;
            gardes++;
        }
    }
    PriseFermer(p);
    return gardes;
}

void RepondreListe(int emplacement)
{
    uint8_t* liste = (uint8_t*)malloc(TailleListeAppareils);
    if (!liste) return;
    // Room for the header is left at the front; it is written last, when the total is known.
    size_t n = TailleEnteteDevlist, ecrits;
    uint32_t total = (uint32_t)ListerReels(liste + n, TailleListeAppareils - n, &ecrits);
    n += ecrits;
    for (int genre = GenrePort; genre <= GenreCarte; genre++) {
        const GenreEmule* g = GenresEmules[genre];
        if (!g || !g->Lister) continue;
        // Runs before the device lock is taken, unlike Lister, which runs under it.
        if (g->AvantListe) g->AvantListe();
        VerrouPrendre(&VerrouAppareils);
        total += (uint32_t)g->Lister(liste + n, TailleListeAppareils - n, &ecrits);
        VerrouRendre(&VerrouAppareils);
        n += ecrits;
    }
    EcrireEnteteDevlist(liste, total);
    EnvoyerTunnel(emplacement, liste, n);
    free(liste);
}

void RefuserImport(int emplacement)
{
    uint8_t refus[TailleRepImportRefus];
    EcrireRepImport(refus, 1);
    // The refusal must go out before the slot closes, so that the other side gets the reply ahead
    // of the close notice.
    EnvoyerTunnel(emplacement, refus, sizeof refus);
    FermerEmplacement(emplacement);
}

// Start values for one relay thread, allocated by ImporterReel and freed by the thread. The
// generation lets the thread tell its own connection from a later one on the same slot.
struct Relais {
    int emplacement;
    uint32_t generation;
    Prise prise;
};

void ThreadRelaisUsbipd(void* parametre)
{
    Relais r = *(Relais*)parametre;
    free(parametre);
    Emplacement& e = Emplacements[r.emplacement];
    uint8_t* tampon = (uint8_t*)malloc(3 + TunnelDonneesMax);
    if (tampon) {
        // The three leading bytes stay the same for the whole connection, and received data lands
        // right behind them. With a buffer of its own the thread needs neither messageTunnel nor
        // its lock.
        tampon[0] = 9;
        tampon[1] = (uint8_t)r.emplacement;
        tampon[2] = 1;
        for (;;) {
            int n = PriseRecevoir(r.prise, tampon + 3, TunnelDonneesMax);
            // If the slot was closed and opened again during the read, the numbers differ, and
            // these late bytes must not reach the new connection.
            if (n <= 0 || e.generation.load() != r.generation) break;
            if (!EnvoyerMessageTunnel(tampon, 3 + (size_t)n)) break;
        }
        free(tampon);
    }
    // Whoever takes the generation owns the socket; a slot closed meanwhile is left alone.
    uint32_t attendue = r.generation;
    // A plain exchange with 0 could close a newer connection on this slot; the comparison succeeds
    // only for the generation this thread was started with.
    if (e.generation.compare_exchange_strong(attendue, 0)) {
        e.genre.store(GenreLibre);
        Prise p = e.prise.exchange(PriseInvalide);
        if (p != PriseInvalide) PriseFermer(p);
        EnvoyerAvis(r.emplacement, 2);
    }
}

// A real device: the 40 request bytes go to usbipd, and from then on the slot is a pipe.
void ImporterReel(int emplacement, const uint8_t* reste, size_t n)
{
    Emplacement& e = Emplacements[emplacement];
    Prise p = RelierUsbipd();
    if (p == PriseInvalide) {
        FermerEmplacement(emplacement);
        return;
    }
    // Replaces the 2000 ms that RelierUsbipd sets for short exchanges, since the relay's reads may
    // wait long on a quiet device.
    PriseDelaiReception(p, 0);
    if (PriseEnvoyer(p, e.demande, TailleReqImport) != TailleReqImport) {
        PriseFermer(p);
        FermerEmplacement(emplacement);
        return;
    }
    Relais* r = (Relais*)malloc(sizeof(Relais));
    uint32_t generation = e.generation.load();
    // The socket is stored before the genre, so that a thread that sees GenreReel also finds the
    // socket to close.
    e.prise.store(p);
    e.genre.store(GenreReel);
    if (r) *r = Relais{emplacement, generation, p};
    if (!r || !DemarrerTache(ThreadRelaisUsbipd, r)) {
        free(r);
        // The slot gives up the socket before it is closed here; otherwise Liberer, called through
        // FermerEmplacement, would close it a second time.
        e.genre.store(GenreLibre);
        e.prise.store(PriseInvalide);
        PriseFermer(p);
        FermerEmplacement(emplacement);
        return;
    }
    // Bytes that came in the same message after the request already belong to the device's stream.
    if (n && !EnvoyerTout(p, reste, n, &e)) FermerEmplacement(emplacement);
}

void Importer(int emplacement, const uint8_t* reste, size_t n)
{
    Emplacement& e = Emplacements[emplacement];
    // Ends the bus id inside the request, whatever the other side put in the last byte.
    e.demande[TailleReqImport - 1] = 0;
    uint32_t numero;
    GenreImport genre = LireBusIdImport(e.demande, &numero);
    if (genre == ImportReel) {
        ImporterReel(emplacement, reste, n);
        return;
    }
    int g = genre == ImportPort ? GenrePort : GenreCarte;
    const GenreEmule* emule = genre == ImportRefuse ? nullptr : GenresEmules[g];
    if (!emule || !emule->Brancher || !emule->Brancher(emplacement, numero)) {
        RefuserImport(emplacement);
        return;
    }
    // Set only once Brancher has agreed, so closing a refused slot does not call Detacher for
    // something that was never attached.
    e.genre.store(g);
    if (n && !emule->Requete(emplacement, reste, n)) FermerEmplacement(emplacement);
}

void Collecter(int emplacement, const uint8_t* octets, size_t n)
{
    Emplacement& e = Emplacements[emplacement];
    // A request may arrive split over several messages or followed by more data, so bytes are
    // counted one by one into the slot. If a first message has 50 bytes and holds an import, 40
    // complete the request and the last 10 are handed to Importer.
    for (size_t i = 0; i < n; i++) {
        int c = e.nDemande.load();
        e.demande[c++] = octets[i];
        e.nDemande.store(c);
        // The shorter request is complete here, and its code decides: a list is answered and the
        // slot closed, an import goes on collecting, and any other code closes the slot.
        if (c == TailleReqDevlist) {
            uint16_t code = CodeDemande(e.demande);
            if (code == OpReqDevlist) {
                RepondreListe(emplacement);
                FermerEmplacement(emplacement);
                return;
            }
            if (code != OpReqImport) {
                FermerEmplacement(emplacement);
                return;
            }
        } else if (c == TailleReqImport) {
            Importer(emplacement, octets + i + 1, n - i - 1);
            return;
        }
    }
}

}  // namespace

// The code in this file calls through these three pointers, so replacing one also redirects the
// answers, notices and relay threads here.
int (*EnvoyerMessageTunnel)(const uint8_t* message, size_t n) = EnvoyerMessageParDefaut;
int (*PretAutorise)(void) = PretParDefaut;
int (*DemarrerTache)(void (*tache)(void*), void* parametre) = DemarrerTacheParDefaut;

void InitialiserVerrousTunnel(void)
{
    VerrouInitialiser(&VerrouAppareils);
    VerrouInitialiser(&verrouReponse);
    VerrouInitialiser(&verrouTunnel);
}

void RecevoirTunnel(const uint8_t* m, size_t n)
{
    if (n < 3 || m[1] >= EmplacementsMax || m[2] > 2 || !(LaLiaison.options & OptionTunnel)) return;
    int emplacement = m[1];
    Emplacement& e = Emplacements[emplacement];
    if (m[2] == 0) {
        // An open request for a slot in use, or without permission, is answered with a close
        // notice and leaves the slot's state as it was.
        if (n != 3 || e.generation.load() || !PretAutorise()) {
            EnvoyerAvis(emplacement, 2);
            return;
        }
        e.nDemande.store(0);
        e.genre.store(GenreLibre);
        e.prise.store(PriseInvalide);
        // The generation comes last because it marks the slot as open; by then the count, genre
        // and socket are already reset.
        e.generation.store(NouvelleGeneration());
        EnvoyerAvis(emplacement, 0);
        return;
    }
    if (m[2] == 2) {
        // The other side asked for the close, so no notice goes back, unlike in FermerEmplacement.
        if (n == 3 && e.generation.exchange(0)) Liberer(emplacement);
        return;
    }
    // Data can cross a close on its way; it is dropped without an answer.
    if (!e.generation.load()) return;
    const uint8_t* octets = m + 3;
    size_t reste = n - 3;
    int genre = e.genre.load();
    if (genre == GenreLibre) {
        Collecter(emplacement, octets, reste);
    } else if (genre == GenreReel) {
        Prise p = e.prise.load();
        if (p == PriseInvalide || !EnvoyerTout(p, octets, reste, &e)) FermerEmplacement(emplacement);
    } else {
        const GenreEmule* g = GenresEmules[genre];
        if (!g || !g->Requete(emplacement, octets, reste)) FermerEmplacement(emplacement);
    }
}

int EnvoyerTunnel(int emplacement, const uint8_t* octets, size_t n)
{
    if (!n) return 1;
    int bon = 1;
    // Held over all the pieces, so that two threads' answers do not mix within a slot's byte
    // stream. One byte more than TunnelDonneesMax makes two messages, the second with a single
    // data byte.
    VerrouPrendre(&verrouTunnel);
    messageTunnel[0] = 9;
    messageTunnel[1] = (uint8_t)emplacement;
    messageTunnel[2] = 1;
    while (n && bon) {
        size_t morceau = n > (size_t)TunnelDonneesMax ? (size_t)TunnelDonneesMax : n;
        memcpy(messageTunnel + 3, octets, morceau);
        bon = EnvoyerMessageTunnel(messageTunnel, 3 + morceau);
        octets += morceau;
        n -= morceau;
    }
    VerrouRendre(&verrouTunnel);
    return bon;
}

int RepondreUrb(int emplacement, uint32_t commande, uint32_t seqnum, int32_t statut, const uint8_t* donnees,
                size_t n, uint32_t longueurReelle)
{
    // Keeps the copy within reponseUrb. The header takes longueurReelle separately, so a transfer
    // can report its length without carrying data back.
    if (n > DonneesReponseMax) n = DonneesReponseMax;
    VerrouPrendre(&verrouReponse);
    EcrireRetourUrb(reponseUrb, commande, seqnum, statut, longueurReelle, 0, 0);
    if (n) memcpy(reponseUrb + TailleEnteteUrb, donnees, n);
    int r = EnvoyerTunnel(emplacement, reponseUrb, TailleEnteteUrb + n);
    VerrouRendre(&verrouReponse);
    return r;
}

uint8_t* TamponReponseIso(void)
{
    // The caller writes the input data here, straight behind the header's place, and then calls
    // RepondreUrbIso. The device lock must be held across both steps, since the buffer is shared.
    return reponseIso + TailleEnteteUrb;
}

int RepondreUrbIso(int emplacement, uint32_t seqnum, const DescripteurIso* paquets, uint32_t n, int32_t statut,
                   uint32_t longueurEntree)
{
    if (n > PaquetsIsoMax) n = PaquetsIsoMax;
    if (longueurEntree > DonneesReponseMax) longueurEntree = DonneesReponseMax;
    uint32_t total = 0;
    // The descriptors follow directly after the input data, so header, data and descriptors go out
    // as one run of bytes.
    uint8_t* d = reponseIso + TailleEnteteUrb + longueurEntree;
    for (uint32_t i = 0; i < n; i++) {
        DescripteurIso p = paquets[i];
        // A nonzero status applies to the whole transfer. With eight packets of 100 bytes, status
        // 0 gives a total of 800 and a last header value of 0; any other status gives a total of 0
        // and a last value of 8.
        if (statut) p.longueurReelle = 0;
        p.statut = statut;
        total += p.longueurReelle;
        EcrireDescripteurIso(p, d + i * TailleDescripteurIso);
    }
    EcrireRetourUrb(reponseIso, RetSubmit, seqnum, statut, total, n, statut ? n : 0);
    return EnvoyerTunnel(emplacement, reponseIso, TailleEnteteUrb + longueurEntree + n * TailleDescripteurIso);
}

int FermerEmplacement(int emplacement)
{
    // The swap decides between threads that close at the same time: one gets 1 and sends the
    // notice, the others get 0.
    if (!Emplacements[emplacement].generation.exchange(0)) return 0;
    Liberer(emplacement);
    EnvoyerAvis(emplacement, 2);
    return 1;
}

// Releases every open slot without sending close notices.
void FermerTousEmplacements(void)
{
    for (int i = 0; i < EmplacementsMax; i++)
        if (Emplacements[i].generation.exchange(0)) Liberer(i);
}

// Gives a connected socket that the caller must close, or PriseInvalide. The receive delay keeps a
// silent usbipd from blocking a listing for long.
Prise RelierUsbipd(void)
{
    Prise p = PriseOuvrir();
    if (p == PriseInvalide) return p;
    uint32_t boucle;
    ResoudreHote("127.0.0.1", &boucle);
    if (!PriseConnecter(p, boucle, PortUsbipd)) {
        PriseFermer(p);
        return PriseInvalide;
    }
    PriseSansAttente(p);
    PriseDelaiReception(p, 2000);
    return p;
}

void ThreadGuetUsbipd(void*)
{
    while (LaLiaison.relie.load()) {
        Prise p = RelierUsbipd();
        UsbipdPresent.store(p != PriseInvalide);
        if (p != PriseInvalide) PriseFermer(p);
        // Waits about ten seconds between probes, in steps of 100 ms so that the thread ends soon
        // after the link goes down.
        for (int i = 0; i < 100 && LaLiaison.relie.load(); i++) Patienter(100);
    }
}

// Returns the assembly to its start, where the next byte begins a new header. It may be repeated,
// as free accepts null, but charge must be null or a heap block on the first call.
void ViderAssemblage(AssemblageUrb* a)
{
    free(a->charge);
    a->charge = nullptr;
    a->nEntete = a->resteCharge = a->chargeRecue = 0;
}

// Rebuilds commands from a byte stream cut at arbitrary points. Progress is kept in a between
// calls, and one call may complete several commands or none. It returns 0 for a header it rejects,
// a failed allocation or a refusal by traiter, and 1 when the bytes are used up.
int AssemblerUrbs(AssemblageUrb* a, int emplacement, const uint8_t* octets, size_t n,
                  int (*traiter)(int emplacement, AssemblageUrb* a, const EnteteUrb& entete))
{
    while (n) {
        if (a->nEntete < TailleEnteteUrb) {
            size_t pris = TailleEnteteUrb - a->nEntete;
            if (pris > n) pris = n;
            memcpy(a->entete + a->nEntete, octets, pris);
            a->nEntete += (uint32_t)pris;
            octets += pris;
            n -= pris;
            if (a->nEntete < TailleEnteteUrb) return 1;
            EnteteUrb e;
            LireEnteteUrb(a->entete, &e);
            uint32_t charge = 0;
            if (e.commande == CmdSubmit) {
                uint32_t paquets = PaquetsUrb(e);
                if (e.direction > 1 || paquets > PaquetsIsoMax) return 0;
                if (e.direction == 0 && e.longueur > SortieUrbMax) return 0;
                // Output data and packet descriptors follow the header. An output of 300 bytes
                // with two packets is followed by 300 bytes and two descriptors, an input of 300
                // bytes by its descriptors alone.
                charge = (e.direction == 0 ? e.longueur : 0) + TailleDescripteurIso * paquets;
            } else if (e.commande != CmdUnlink) {
                return 0;
            }
            // The previous command's payload lives until here, so a handler that keeps the buffer
            // must set a->charge to null.
            free(a->charge);
            // malloc(0) may return null, which the next test would take for a failure.
            a->charge = (uint8_t*)malloc(charge ? charge : 1);
            if (!a->charge) return 0;
            a->resteCharge = charge;
            a->chargeRecue = 0;
        }
        // A command without payload skips this and is handled at once, even when its header used
        // up the last byte.
        if (a->resteCharge) {
            size_t pris = a->resteCharge < n ? a->resteCharge : n;
            memcpy(a->charge + a->chargeRecue, octets, pris);
            a->chargeRecue += (uint32_t)pris;
            a->resteCharge -= (uint32_t)pris;
            octets += pris;
            n -= pris;
            if (a->resteCharge) return 1;
        }
        EnteteUrb e;
        // Decoded again because the payload may have been completed in a later call than the
        // header.
        LireEnteteUrb(a->entete, &e);
        // Reset before the handler runs, so the next byte starts a new header; chargeRecue still
        // tells the handler the payload's size.
        a->nEntete = 0;
        if (!traiter(emplacement, a, e)) return 0;
    }
    return 1;
}
