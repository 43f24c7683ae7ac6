/*
 * Carries sound between the URBs of a remote USB sound card and the local audio devices, at 48
 * frames of 4 bytes per millisecond. Playback URBs fill the ring lecture, from which
 * PrendreLecture feeds the device buffers; recorded buffers fill the ring enregistrement, which
 * RendreUrbEntree shares out to waiting URBs. PasseCarteSon drives both directions and, when a
 * device is missing, a pacing clock takes its place so that URBs still come back on time. The
 * rings and URB queues are touched under the device lock, while device calls run outside it.
 * PasseFinale closes the devices before the flux is detached.
 */
#include "flux_son.h"

#include <cstdlib>
#include <cstring>

namespace {

// The lock is reached through a pointer that may be null, in which case no locking takes place.
void Prendre(void)
{
    if (VerrouAppareilsCartes) VerrouPrendre(VerrouAppareilsCartes);
}

void Rendre(void)
{
    if (VerrouAppareilsCartes) VerrouRendre(VerrouAppareilsCartes);
}

// Without a slot or a tunnel function the answer is dropped; callers still take the URB off their
// queue.
void Repondre(CarteSon* c, UrbSon& u, const uint8_t* donnees, uint32_t longueur)
{
    if (c->emplacement >= 0 && TunnelSon.RepondreUrbIso)
        TunnelSon.RepondreUrbIso(c->emplacement, u.seqnum, 0, u.paquets, u.nPaquets, donnees, longueur);
}

// Needs at least one entry, since *n - 1 is unsigned. The others move up, so the queue stays in
// order of arrival.
void Retirer(UrbSon* file, uint32_t* n)
{
    memmove(&file[0], &file[1], (*n - 1) * sizeof(UrbSon));
    (*n)--;
}

// 96000 frames past a second, else one and a half times real time.
int64_t Marge(uint64_t maintenant, uint64_t depuis)
{
    uint64_t ecoule = maintenant - depuis;
    // Times are in microseconds: 100 ms gives 7200 frames, against the 4800 of real time.
    return ecoule > 1000000 ? 96000 : (int64_t)(ecoule * 72 / 1000);
}

}  // namespace

// Adds frames, or silence when donnees is null, and never holds more than limite: the oldest give
// way to the newest. With a limit of 100 and 90 held, writing 30 drops 20 old ones and ends at
// 100.
void EcrireAnneau(Anneau* a, const uint8_t* donnees, uint32_t trames, uint32_t limite)
{
    if (limite > AnneauTrames) limite = AnneauTrames;
    if (trames > limite) {
        // More than the limit in one write: only the last limite frames are kept.
        if (donnees) donnees += (size_t)(trames - limite) * 4;
        trames = limite;
    }
    if (a->remplissage + trames > limite) {
        uint32_t perdues = a->remplissage + trames - limite;
        a->lecture = (a->lecture + perdues) % AnneauTrames;
        a->remplissage -= perdues;
    }
    uint32_t ecriture = (a->lecture + a->remplissage) % AnneauTrames;
    // Two turns at most: up to the end of the storage, then from its start.
    for (uint32_t fait = 0; fait < trames;) {
        uint32_t morceau = AnneauTrames - ecriture;
        if (morceau > trames - fait) morceau = trames - fait;
        if (donnees)
            memcpy(a->octets + (size_t)ecriture * 4, donnees + (size_t)fait * 4, (size_t)morceau * 4);
        else
            memset(a->octets + (size_t)ecriture * 4, 0, (size_t)morceau * 4);
        fait += morceau;
        ecriture = (ecriture + morceau) % AnneauTrames;
    }
    a->remplissage += trames;
}

// Takes what is there, up to trames, and returns how much that was. A null sortie drops the frames
// but moves the ring on just the same.
uint32_t LireAnneau(Anneau* a, uint8_t* sortie, uint32_t trames)
{
    uint32_t n = trames < a->remplissage ? trames : a->remplissage;
    for (uint32_t fait = 0; fait < n;) {
        uint32_t morceau = AnneauTrames - a->lecture;
        if (morceau > n - fait) morceau = n - fait;
        if (sortie) memcpy(sortie + (size_t)fait * 4, a->octets + (size_t)a->lecture * 4, (size_t)morceau * 4);
        fait += morceau;
        a->lecture = (a->lecture + morceau) % AnneauTrames;
    }
    a->remplissage -= n;
    return n;
}

FluxCarteSon* NouveauFluxCarteSon(uint64_t maintenant)
{
    FluxCarteSon* f = (FluxCarteSon*)calloc(1, sizeof(FluxCarteSon));
    if (!f) return nullptr;
    // Microseconds to wait after the first data before playing, 8 ms at the start;
    // AjouterUrbSortie adjusts it.
    f->seuil = 8000;
    f->dernierIn = f->dernierAjustement = maintenant;
    f->tamponsGardes = SonTampons < 3 ? 3 : SonTampons > 8 ? 8 : SonTampons;
    return f;
}

void LibererFluxCarteSon(FluxCarteSon* f)
{
    // After a refused close the system may still write into the buffers: they stay.
    if (f && !f->sens[0].blocGarde && !f->sens[1].blocGarde) free(f);
}

// The figures are copied into the card itself, so they can still be read after PasseFinale has
// detached the flux.
void CopierDernierPret(CarteSon* c)
{
    const FluxCarteSon* f = c->flux;
    if (!f) return;
    DernierPret& d = c->dernier;
    d.enMarche = 1;
    d.statutLecture = f->sens[0].statut, d.statutEnregistrement = f->sens[1].statut;
    d.autreNomLecture = f->sens[0].autreNom, d.autreNomEnregistrement = f->sens[1].autreNom;
    d.codeLecture = f->sens[0].code, d.codeEnregistrement = f->sens[1].code;
    d.ouverturesLecture = f->sens[0].ouvertures, d.ouverturesEnregistrement = f->sens[1].ouvertures;
    d.pannesLecture = f->sens[0].pannes, d.pannesEnregistrement = f->sens[1].pannes;
    d.tousRendus = f->tousRendus;
    d.tamponsGardes = f->tamponsGardes;
    d.fermeturesRefusees = f->fermeturesRefusees;
}

void RendreUrbSortie(CarteSon* c)
{
    FluxCarteSon* f = c->flux;
    // The oldest URB goes back when the frames taken come within tamponsGardes - 1 buffers of its
    // due point. With 3 buffers kept that is two buffers early, which leaves the remote side time
    // to send more.
    while (f->nSortie && f->tramesJouees + (uint64_t)(f->tamponsGardes - 1) * TramesTampon >= f->sortie[0].du) {
        Repondre(c, f->sortie[0], nullptr, 0);
        Retirer(f->sortie, &f->nSortie);
    }
}

void RendreUrbEntree(CarteSon* c)
{
    FluxCarteSon* f = c->flux;
    // One for every card: the device lock, which every caller holds, guards it.
    static uint8_t donnees[EnregistrementMaxTrames * 4];
    // For recording, du is the number of frames the URB wants, and it waits until the ring holds
    // them all. AjouterUrbEntree caps it at EnregistrementMaxTrames, so the ring can always reach
    // it and donnees has room for it.
    while (f->nEntree && c->emplacement >= 0 && f->enregistrement.remplissage >= f->entree[0].du) {
        UrbSon& u = f->entree[0];
        uint32_t octets = 0;
        for (uint32_t i = 0; i < u.nPaquets; i++) {
            uint32_t trames = u.paquets[i].longueurReelle / 4;
            LireAnneau(&f->enregistrement, donnees + octets, trames);
            octets += trames * 4;
        }
        Repondre(c, u, donnees, octets);
        Retirer(f->entree, &f->nEntree);
    }
}

void AjouterUrbSortie(CarteSon* c, const EnteteUrb& e, const uint8_t* charge, uint32_t, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    UrbSon& u = f->sortie[f->nSortie++];
    u.seqnum = e.seqnum;
    u.nPaquets = e.nPaquets;
    // The ring is filling anew. The wait before playing adapts here: an underrun in the last 50 ms
    // adds 4 ms, up to 40 ms, and a minute without a change takes 4 ms off, down to 8 ms.
    if (f->lecture.remplissage == 0 && !f->demarre) {
        f->premiereDonnee = maintenant;
        if (f->dernierSousDebit && maintenant - f->dernierSousDebit <= 50000) {
            // An underrun just now: wait longer before playing.
            if (f->seuil <= 39999) {
                f->seuil += 4000;
                f->dernierAjustement = maintenant;
            }
        } else if (maintenant - f->dernierAjustement > 60000000 && f->seuil > 8000) {
            f->seuil -= 4000;
            f->dernierAjustement = maintenant;
        }
        // Cleared so that one underrun raises the wait once.
        f->dernierSousDebit = 0;
    }
    // The packet descriptors come after the sound data.
    const uint8_t* paquets = charge + e.longueur;
    for (uint32_t i = 0; i < e.nPaquets; i++) {
        DescripteurIso& d = u.paquets[i];
        LireDescripteurIso(paquets + i * TailleDescripteurIso, &d);
        uint32_t n = 0;
        if (PaquetIsoDansTampon(d, e.longueur)) {
            n = e.longueur - d.offset;
            // At most 49 frames from one packet, one above the usual 48; a packet of 200 bytes is
            // cut to 196.
            if (n > 196) n = 196;
            if (n > d.longueur) n = d.longueur;
            EcrireAnneau(&f->lecture, charge + d.offset, n / 4, AnneauTrames);
        }
        d.longueurReelle = n;
        d.statut = 0;
    }
    // Due points follow one another, so small delays do not add up. Past 1152 frames (24 ms) of
    // lag the count restarts from the frames played: with a last due of 10000 and 11000 played,
    // ten packets are due at 10480, but with 11153 played at 11633.
    uint64_t base = f->tramesJouees >= f->dernierDu + 1153 ? f->tramesJouees : f->dernierDu;
    u.du = base + 48ull * e.nPaquets;
    f->dernierDu = u.du;
    RendreUrbSortie(c);
}

void AjouterUrbEntree(CarteSon* c, const EnteteUrb& e, const uint8_t* charge, uint32_t, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    // Nothing has asked for sound for over 100 ms, so what was recorded meanwhile is stale and is
    // dropped.
    if (!f->nEntree && maintenant - f->dernierIn > 100000) f->enregistrement.remplissage = 0;
    f->dernierIn = maintenant;
    UrbSon& u = f->entree[f->nEntree++];
    u.seqnum = e.seqnum;
    u.nPaquets = e.nPaquets;
    uint64_t total = 0;
    uint32_t reste = e.longueur;
    for (uint32_t i = 0; i < e.nPaquets; i++) {
        DescripteurIso& d = u.paquets[i];
        LireDescripteurIso(charge + i * TailleDescripteurIso, &d);
        // A packet gets 48 frames at most: 200 bytes asked give 48, and 100 bytes give 25. The
        // lines below also keep the sum within the URB's length and the recording limit.
        uint32_t trames = d.longueur > 195 ? 48 : d.longueur / 4;
        if (trames > reste / 4) trames = reste / 4;
        if (total + trames > EnregistrementMaxTrames) trames = (uint32_t)(EnregistrementMaxTrames - total);
        reste -= trames * 4;
        total += trames;
        d.longueurReelle = trames * 4;
        d.statut = 0;
    }
    u.du = total;
    // The ring may already hold enough, in which case the URB goes back at once.
    RendreUrbEntree(c);
}

void PrendreLecture(CarteSon* c, uint8_t* tampon, uint32_t trames, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    // Playing starts once the first data has waited longer than seuil, so that some stock absorbs
    // uneven arrival.
    if (!f->demarre && f->lecture.remplissage && maintenant - f->premiereDonnee > f->seuil) f->demarre = 1;
    uint32_t lu = 0;
    if (f->demarre) {
        // Without a buffer (the pacing clock) the frames are read and dropped, in chunks.
        if (tampon) {
            lu = LireAnneau(&f->lecture, tampon, trames);
        } else {
            lu = LireAnneau(&f->lecture, nullptr, trames);
        }
        // An underrun: playing stops until the wait has been served again. 0 stands for no
        // underrun, so a time of 0 is stored as 1.
        if (lu < trames) {
            f->demarre = 0;
            f->dernierSousDebit = maintenant ? maintenant : 1;
        }
    }
    if (tampon) {
        // Muting still reads the ring, so the timing of the URBs stays the same and the whole
        // buffer becomes silence.
        if (f->muetLecture) lu = 0;
        memset(tampon + (size_t)lu * 4, 0, (size_t)(trames - lu) * 4);
    }
    // Silent frames count too: URBs come back by elapsed sound time, whether or not there was
    // data.
    f->tramesJouees += trames;
    RendreUrbSortie(c);
    if (!f->nSortie && f->tramesJouees > f->dernierDu + 2304) f->dernierDu = f->tramesJouees - 2304;
}

void ChangerAlternanceLecture(CarteSon* c, uint8_t alternance)
{
    FluxCarteSon* f = c->flux;
    // The waiting URBs are answered before the queue is emptied, so the remote side is not left
    // waiting for them.
    for (uint32_t i = 0; i < f->nSortie; i++) Repondre(c, f->sortie[i], nullptr, 0);
    f->altLecture = alternance;
    f->nSortie = 0;
    f->lecture.remplissage = 0;
    f->demarre = 0;
    f->dernierSousDebit = 0;
    // Due points start again from the frames already played.
    f->dernierDu = f->tramesJouees;
}

void ChangerAlternanceEnregistrement(CarteSon* c, uint8_t alternance)
{
    FluxCarteSon* f = c->flux;
    for (uint32_t i = 0; i < f->nEntree; i++) {
        UrbSon& u = f->entree[i];
        // No sound goes with these answers, so the packet lengths must say zero.
        for (uint32_t k = 0; k < u.nPaquets; k++) u.paquets[k].longueurReelle = 0;
        Repondre(c, u, nullptr, 0);
    }
    f->altEnregistrement = alternance;
    f->nEntree = 0;
    f->enregistrement.remplissage = 0;
}

namespace {

void Fermer(FluxCarteSon* f, int sens, const AppareilsSon* a)
{
    SensSon& s = f->sens[sens];
    if (!s.ouvert) return;
    int bon = sens == SensLecture ? a->FermerLecture(s.appareil) : a->FermerEnregistrement(s.appareil);
    if (!bon) {
        s.fermeturesRefusees++;
        f->fermeturesRefusees++;
        // From here on LibererFluxCarteSon keeps the memory, because the system may still hold the
        // buffers.
        s.blocGarde = true;
    }
    // The direction counts as closed even when the system refused.
    s.appareil = 0;
    s.ouvert = 0;
    s.enFile = 0;
}

void Panne(FluxCarteSon* f, int sens, const AppareilsSon* a, uint64_t maintenant)
{
    Fermer(f, sens, a);
    SensSon& s = f->sens[sens];
    s.statut = SonEnPanne;
    s.pannes++;
    // Two seconds before Ouvrir is tried again.
    s.reessai = maintenant + 2000000;
}

// The account of frames given back against real time; 1 when it ran away (closed).
bool Emballe(FluxCarteSon* f, int sens, const AppareilsSon* a, uint64_t maintenant, uint32_t trames)
{
    SensSon& s = f->sens[sens];
    // The allowance earned since the last call comes off the account, never below zero. With 10000
    // frames counted and 100 ms gone, 2800 remain before the new ones are added.
    int64_t reste = s.compte - Marge(maintenant, s.tempsCompte);
    s.compte = trames + (reste > 0 ? reste : 0);
    s.tempsCompte = maintenant;
    s.dernierRendu = maintenant;
    // 24000 frames are half a second of sound beyond the allowance: the device is giving buffers
    // back without playing or recording them in time.
    if (s.compte <= 24000) return false;
    Fermer(f, sens, a);
    s.statut = SonEmballe;
    s.pannes++;
    // The delay doubles with each runaway: 5, 10, 20, then 40 seconds at most.
    s.reessai = maintenant + (5000000ull << (s.recul < 3 ? s.recul : 3));
    s.recul++;
    return true;
}

void Ouvrir(CarteSon* c, int sens, const AppareilsSon* a, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    SensSon& s = f->sens[sens];
    // Set before the attempt, so a refusal is also tried again after two seconds rather than at
    // each pass.
    s.reessai = maintenant + 2000000;
    // Never again once the system refused three closes of this direction.
    if (s.fermeturesRefusees >= 3) return;
    uintptr_t appareil = 0;
    uint32_t code = 0;
    uint8_t autreNom = 0;
    int r = sens == SensLecture
                ? a->OuvrirLecture(c->lecture, f->tamponsSortie, TamponsSortie, &appareil, &code, &autreNom)
                : a->OuvrirEnregistrement(c->enregistrement, f->tamponsEntree, TamponsEntree, &appareil, &code, &autreNom);
    if (r != SonOuvert) {
        s.statut = (uint8_t)r;
        s.code = code;
        return;
    }
    s.appareil = appareil;
    s.ouvert = 1;
    s.statut = SonOuvert;
    s.code = 0;
    s.ouvertures++;
    s.enFile = 0;
    s.prochain = 0;
    // Starting dernierRendu here gives a new device a full second before it is taken for stuck.
    s.ouvertLe = s.dernierRendu = s.tempsCompte = maintenant;
    s.compte = 0;
    s.autreNom = autreNom;
}

bool PasseLecture(CarteSon* c, const AppareilsSon* a, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    SensSon& s = f->sens[SensLecture];
    // The lock is held just to read what the user or the remote side may change; opening and
    // closing happen without it.
    Prendre();
    const bool veut = f->altLecture == 1 && c->lecture[0];
    Rendre();
    bool travail = false;
    if (!veut) {
        Fermer(f, SensLecture, a);
        s.rythme.demarre = false;
        return false;
    }
    if (!s.ouvert && maintenant >= s.reessai) Ouvrir(c, SensLecture, a, maintenant);
    if (s.ouvert) {
        uint32_t rendus = 0;
        // Buffers come back in the order they were written, and prochain is the oldest one out.
        while (s.enFile && a->LectureRendue(s.appareil, (int)s.prochain)) {
            s.prochain = (s.prochain + 1) % TamponsSortie;
            s.enFile--;
            rendus++;
        }
        if (rendus) {
            travail = true;
            if (!Emballe(f, SensLecture, a, maintenant, rendus * TramesTampon)) {
                // Two seconds of normal running clear the runaway delay.
                if (maintenant - s.ouvertLe > 2000000) s.recul = 0;
                // Every buffer was back at once, so the device had nothing left to play.
                if (!s.enFile) f->tousRendus++;
            }
        }
        while (s.ouvert && s.enFile < f->tamponsGardes) {
            // The first free buffer follows those still out.
            int i = (int)((s.prochain + s.enFile) % TamponsSortie);
            Prendre();
            PrendreLecture(c, f->tamponsSortie[i], TramesTampon, maintenant);
            Rendre();
            if (!a->EcrireLecture(s.appareil, i)) {
                Panne(f, SensLecture, a, maintenant);
                break;
            }
            s.enFile++;
            travail = true;
        }
        // All buffers are out and none came back for a second: the device is stuck.
        if (s.ouvert && s.enFile >= f->tamponsGardes && maintenant - s.dernierRendu > 1000000)
            Panne(f, SensLecture, a, maintenant);
    }
    if (!s.ouvert) {
        // No device: the pacing clock takes the remote side's audio as silence, at real speed.
        uint32_t n = HorlogeRythme(&s.rythme, maintenant);
        if (n) {
            Prendre();
            PrendreLecture(c, nullptr, n, maintenant);
            Rendre();
            travail = true;
        }
    } else {
        s.rythme.demarre = false;
    }
    return travail;
}

bool PasseEnregistrement(CarteSon* c, const AppareilsSon* a, uint64_t maintenant)
{
    FluxCarteSon* f = c->flux;
    SensSon& s = f->sens[SensEnregistrement];
    Prendre();
    const bool veut = f->altEnregistrement == 1 && c->enregistrement[0];
    Rendre();
    bool travail = false;
    if (!veut) {
        Fermer(f, SensEnregistrement, a);
        s.rythme.demarre = false;
        return false;
    }
    if (!s.ouvert && maintenant >= s.reessai) Ouvrir(c, SensEnregistrement, a, maintenant);
    // One round of the buffers at most, so a device that returns them instantly cannot hold the
    // pass.
    for (int k = 0; s.ouvert && k < TamponsEntree; k++) {
        int i = (int)s.prochain;
        int32_t octets = a->EnregistrementRendu(s.appareil, i);
        if (octets < 0) break;
        uint32_t trames = (uint32_t)octets / 4;
        if (trames > TramesTampon) trames = TramesTampon;
        Prendre();
        // Copied out before RendreEnregistrement below gives the buffer back to be filled again.
        // Muting records silence, so the URBs keep their pace.
        EcrireAnneau(&f->enregistrement, f->muetEnregistrement ? nullptr : f->tamponsEntree[i], trames, EnregistrementMaxTrames);
        RendreUrbEntree(c);
        Rendre();
        travail = true;
        // Counts a full buffer whatever it held, so a device returning empty ones quickly is
        // caught too.
        if (Emballe(f, SensEnregistrement, a, maintenant, TramesTampon)) break;
        if (!a->RendreEnregistrement(s.appareil, i)) {
            Panne(f, SensEnregistrement, a, maintenant);
            break;
        }
        s.prochain = (s.prochain + 1) % TamponsEntree;
    }
    if (s.ouvert && maintenant - s.dernierRendu > 1000000) Panne(f, SensEnregistrement, a, maintenant);
    if (!s.ouvert) {
        uint32_t n = HorlogeRythme(&s.rythme, maintenant);
        if (n) {
            Prendre();
            // Without a device, silence enters at real speed, and waiting URBs are still served.
            EcrireAnneau(&f->enregistrement, nullptr, n, EnregistrementMaxTrames);
            RendreUrbEntree(c);
            Rendre();
            travail = true;
        }
    } else {
        s.rythme.demarre = false;
    }
    return travail;
}

}  // namespace

int PasseCarteSon(CarteSon* c, const AppareilsSon* a, uint64_t maintenant)
{
    bool travail = PasseLecture(c, a, maintenant);
    // The call stands before the || so that recording is handled even when playback had work.
    travail = PasseEnregistrement(c, a, maintenant) || travail;
    FluxCarteSon* f = c->flux;
    Prendre();
    // A waiting URB counts as a request up to now, so the recorded sound stays fresh. The
    // comparison keeps dernierIn from moving back.
    if (f->nEntree && maintenant > f->dernierIn)
        f->dernierIn = maintenant;
    else if (!f->nEntree && maintenant - f->dernierIn > 100000)
        f->enregistrement.remplissage = 0;
    CopierDernierPret(c);
    Rendre();
    return travail;
}

// The devices close first, while their buffers are still attached to the card. The flux is
// detached here but not freed, so the caller must have kept its pointer for LibererFluxCarteSon.
void PasseFinale(CarteSon* c, const AppareilsSon* a)
{
    Fermer(c->flux, SensLecture, a);
    Fermer(c->flux, SensEnregistrement, a);
    Prendre();
    CopierDernierPret(c);
    c->flux = nullptr;
    Rendre();
}
