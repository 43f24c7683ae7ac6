/*
 * Lends local COM ports to the remote side as emulated USB CDC ACM devices, spoken to with USB/IP
 * style requests through tunnel slots. BrancherPortCom ties a port to a slot and starts
 * ThreadPortCom, which opens the port, moves bytes in passes and closes it at the end. Incoming
 * requests reach TraiterUrbPort through RequeteCdcAcm; they fill the output ring or wait in queues
 * that ServirPortCom answers from the input ring. Both sides share the PortCom entry under
 * VerrouAppareils, which the thread releases around port reads and writes.
 */
#include "port_com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "liaison.h"

// Only the first NombrePortsCom entries count. Pointers into this array are handed to the port
// threads, so entries must not move while a port is attached.
PortCom PortsCom[PortsComMax];
int NombrePortsCom;
// One per tunnel slot; appareil is the index in PortsCom, or -1 when detached. The index alone
// proves nothing: EstBranche must confirm that the port still belongs to the slot.
AssemblageUrb AssemblagesPorts[EmplacementsMax];
AccesPort AccesPortCom;

const uint8_t DescripteurPort[TailleDescripteurPort] = {18, 1, 0x00, 0x02, 2, 0, 0, 64, 0x09, 0x12,
                                                        0x01, 0x0C, 0x00, 0x01, 1, 2, 3, 1};

const uint8_t ConfigurationPort[TailleConfigurationPort] = {
    0x09, 0x02, 0x43, 0x00, 0x02, 0x01, 0x00, 0x80, 0x32,  // configuration
    0x09, 0x04, 0x00, 0x00, 0x01, 0x02, 0x02, 0x01, 0x00,  // interface 0, abstract control model
    0x05, 0x24, 0x00, 0x10, 0x01,                          // header, CDC 1.10
    0x05, 0x24, 0x01, 0x00, 0x01,                          // call management
    0x04, 0x24, 0x02, 0x02,                                // abstract control management
    0x05, 0x24, 0x06, 0x00, 0x01,                          // union
    0x07, 0x05, 0x81, 0x03, 0x10, 0x00, 0x10,              // interrupt IN
    0x09, 0x04, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x00, 0x00,  // interface 1, data
    0x07, 0x05, 0x02, 0x02, 0x40, 0x00, 0x00,              // bulk OUT
    0x07, 0x05, 0x82, 0x02, 0x40, 0x00, 0x00,              // bulk IN
};

namespace {

const int DrapeauBinaire = 0x1, DrapeauParite = 0x2, DtrActif = 0x10, RtsActif = 0x1000;
// ReglageDepuisLigne clears every flag outside this mask, so handshake settings left in the port
// by another program do not survive.
const uint32_t DrapeauxGardes = 0xFFFF0000u | 0x80 | 0x8000;  // fTXContinueOnXoff, bit 15, the upper half
const CodageLigne LigneDefaut = {9600, 0, 0, 8};
const uint8_t SetupSortie = 0x00, SetupInterface = 0x01, SetupPoint = 0x02, SetupClasse = 0x21,
              SetupEntree = 0x80, SetupClasseEntree = 0xA1;

// Ring copies for the bulk IN answers, under the device lock.
uint8_t copieEntree[TailleEntreePort];

uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// Both tests are needed: after DetacherPortCom branche stays 1 until the thread has finished,
// while emplacement is already -1.
int EstBranche(const PortCom& p, int emplacement)
{
    return p.branche && p.emplacement == emplacement;
}

// Called with the device lock held. It also undoes a half-failed allocation, since free accepts
// null, and the counters go to zero with the pointers so that no index outlives its ring.
void LibererTampons(PortCom* p)
{
    free(p->sortie);
    free(p->entree);
    p->sortie = p->entree = nullptr;
    p->nSortie = p->debutSortie = p->nEntree = p->debutEntree = 0;
}

int Repondre(int emplacement, uint32_t seqnum, int32_t statut, const uint8_t* donnees = nullptr, size_t n = 0,
             uint32_t reel = 0)
{
    return RepondreUrb(emplacement, RetSubmit, seqnum, statut, donnees, n, reel);
}

void EnvoyerRefusImport(int emplacement)
{
    uint8_t refus[TailleRepImportRefus];
    EcrireRepImport(refus, 1);
    EnvoyerTunnel(emplacement, refus, sizeof refus);
}

// Fills donnees for a control IN request and returns 0 for one that must stall. The answer is cut
// to the length the host asked for: the 18-byte device descriptor requested with length 8 gives
// its first 8 bytes, which is not an error.
int ControleEntree(const PortCom& p, const EnteteUrb& e, uint8_t donnees[128], size_t* n)
{
    const uint8_t* s = e.setup;
    uint16_t valeur = Le16(s + 2), longueur = Le16(s + 6);
    size_t taille = 0;
    if (s[0] == SetupEntree && s[1] == 0) {
        donnees[0] = donnees[1] = 0;
        taille = 2;
    } else if (s[0] == SetupEntree && s[1] == 8) {
        donnees[0] = 1;
        taille = 1;
    } else if (s[0] == SetupEntree && s[1] == 6) {
        // The descriptor type is in the high byte and the index in the low one: 0x0302 asks for
        // string 2.
        int genre = valeur >> 8, index = valeur & 0xFF;
        if (genre == 1) {
            memcpy(donnees, DescripteurPort, taille = sizeof DescripteurPort);
        } else if (genre == 2) {
            memcpy(donnees, ConfigurationPort, taille = sizeof ConfigurationPort);
        } else if (genre == 3) {
            taille = ChaineDescripteurPort(p, index, donnees);
            if (!taille) return 0;
        } else {
            return 0;
        }
    } else if (s[0] == SetupClasseEntree && s[1] == 0x21) {
        // The rate goes out lowest byte first, in the order ControleSortie reads it back: 115200
        // is 00 C2 01 00.
        donnees[0] = (uint8_t)p.ligne.debit;
        donnees[1] = (uint8_t)(p.ligne.debit >> 8);
        donnees[2] = (uint8_t)(p.ligne.debit >> 16);
        donnees[3] = (uint8_t)(p.ligne.debit >> 24);
        donnees[4] = p.ligne.format;
        donnees[5] = p.ligne.parite;
        donnees[6] = p.ligne.bits;
        taille = 7;
    } else {
        return 0;
    }
    *n = taille < longueur ? taille : longueur;
    return 1;
}

// The OUT control requests; 0 stalls.
int ControleSortie(PortCom* p, const EnteteUrb& e, const uint8_t* charge)
{
    const uint8_t* s = e.setup;
    uint16_t valeur = Le16(s + 2), longueur = Le16(s + 6);
    // Address, configuration, interface and clear-feature requests are acknowledged without any
    // action, as the emulated device keeps no state for them.
    if (s[0] == SetupSortie) return s[1] == 5 || s[1] == 9;
    if (s[0] == SetupInterface) return s[1] == 11;
    if (s[0] == SetupPoint) return s[1] == 1;
    if (s[0] != SetupClasse) return 0;
    if (s[1] == 0x20) {
        // Only an OUT request carries data in charge, so for the other direction nothing counts as
        // received and the bytes below are not read.
        uint32_t recu = e.direction == 0 ? e.longueur : 0;
        if (recu < 7 || longueur < 7) return 0;
        CodageLigne nouvelle = {(uint32_t)charge[0] | (uint32_t)charge[1] << 8 | (uint32_t)charge[2] << 16 |
                                    (uint32_t)charge[3] << 24,
                                charge[4], charge[5], charge[6]};
        // Checked before the port is touched, so a refused value leaves both the line and the port
        // as they were.
        if (nouvelle.format > 2 || nouvelle.parite > 4 || nouvelle.bits < 5 || nouvelle.bits > 8) return 0;
        CodageLigne ancienne = p->ligne;
        p->ligne = nouvelle;
        if (AppliquerLigne(p)) return 1;
        // The port refused the new setting: the old one is put back in the entry and applied
        // again, so the two agree, and the request stalls.
        p->ligne = ancienne;
        AppliquerLigne(p);
        return 0;
    }
    if (s[1] == 0x22) {
        uint8_t lignes = (uint8_t)(valeur & 3), avant = p->lignes;
        p->lignes = lignes;
        // The XOR leaves only the lines that changed: going from 1 to 3 gives 2, so RTS is raised
        // and DTR is not touched again.
        if ((lignes ^ avant) & 1) AccesPortCom.Fonction(p->poignee, lignes & 1 ? FonctionSetDtr : FonctionClrDtr);
        if ((lignes ^ avant) & 2) AccesPortCom.Fonction(p->poignee, lignes & 2 ? FonctionSetRts : FonctionClrRts);
        return 1;
    }
    if (s[1] == 0x23) {
        if (valeur == 0xFFFF) AccesPortCom.Coupure(p->poignee, 1);
        else if (valeur == 0) AccesPortCom.Coupure(p->poignee, 0);
        return 1;
    }
    return 0;
}

void Controler(int emplacement, PortCom* p, const EnteteUrb& e, const uint8_t* charge)
{
    // The top bit of the first setup byte gives the direction; set means the host expects data.
    if (e.setup[0] & 0x80) {
        uint8_t donnees[128];
        size_t n;
        if (ControleEntree(*p, e, donnees, &n)) Repondre(emplacement, e.seqnum, 0, donnees, n, (uint32_t)n);
        else Repondre(emplacement, e.seqnum, UrbBloque);
    } else if (ControleSortie(p, e, charge)) {
        Repondre(emplacement, e.seqnum, 0, nullptr, 0, Le16(e.setup + 6));
    } else {
        Repondre(emplacement, e.seqnum, UrbBloque);
    }
}

// Takes one waiting request out by its number and keeps the order of the others, which are
// answered oldest first. Returns 0 when it is not in the queue.
int Retirer(UrbEnAttente* file, int* n, uint32_t seqnum)
{
    for (int i = 0; i < *n; i++) {
        if (file[i].seqnum != seqnum) continue;
        memmove(file + i, file + i + 1, (size_t)(*n - i - 1) * sizeof *file);
        (*n)--;
        return 1;
    }
    return 0;
}

// The emulated device has no isochronous endpoint, so each packet comes back stalled with length
// 0. The packet descriptors follow the data of an OUT request, but start the payload of an IN one.
// The packet count must not exceed PaquetsIsoMax, the room in reponse.
void RepondreIsoBloque(int emplacement, const EnteteUrb& e, const uint8_t* charge)
{
    uint32_t n = PaquetsUrb(e);
    uint8_t reponse[TailleEnteteUrb + PaquetsIsoMax * TailleDescripteurIso];
    EcrireRetourUrb(reponse, RetSubmit, e.seqnum, UrbBloque, 0, n, n);
    const uint8_t* descripteurs = charge + (e.direction == 0 ? e.longueur : 0);
    for (uint32_t i = 0; i < n; i++) {
        DescripteurIso d;
        LireDescripteurIso(descripteurs + i * TailleDescripteurIso, &d);
        d.longueurReelle = 0;
        d.statut = UrbBloque;
        EcrireDescripteurIso(d, reponse + TailleEnteteUrb + i * TailleDescripteurIso);
    }
    EnvoyerTunnel(emplacement, reponse, TailleEnteteUrb + n * TailleDescripteurIso);
}

// Runs with the device lock held and the port open, as TraiterUrbPort makes sure. Control and bulk
// OUT requests are answered at once; bulk IN and interrupt IN requests may wait in their queues
// for data or a modem change.
void TraiterCommande(int emplacement, PortCom* p, const EnteteUrb& e, const uint8_t* charge)
{
    if (e.commande == CmdUnlink) {
        p->lecture = 1;
        // In an unlink command this field holds the number of the request to cancel. UrbDelie says
        // it was still waiting; 0 says it was not, for instance because its answer had already
        // gone.
        int trouve = Retirer(p->fileVrac, &p->nVrac, e.drapeaux);
        // Retirer stands before the || so that the second queue is searched whatever the first one
        // gave.
        trouve = Retirer(p->fileInter, &p->nInter, e.drapeaux) || trouve;
        RepondreUrb(emplacement, RetUnlink, e.seqnum, trouve ? UrbDelie : 0, nullptr, 0, 0);
        return;
    }
    if (e.endpoint == 0) {
        Controler(emplacement, p, e, charge);
    } else if (e.endpoint == 2 && e.direction == 0) {
        // Comparing with the free room avoids the wrap that adding a huge length to nSortie could
        // cause. A request goes in whole or not at all, and success means the bytes are in the
        // ring, not yet written to the port.
        if (e.longueur <= TailleSortiePort - p->nSortie) {
            for (uint32_t i = 0; i < e.longueur; i++)
                p->sortie[(p->debutSortie + p->nSortie + i) % TailleSortiePort] = charge[i];
            p->nSortie += e.longueur;
            Repondre(emplacement, e.seqnum, 0, nullptr, 0, e.longueur);
        } else {
            Repondre(emplacement, e.seqnum, UrbSansPlace);
        }
    } else if (e.endpoint == 2 && e.direction == 1) {
        if (!e.longueur) {
            Repondre(emplacement, e.seqnum, 0);
        } else if (p->nVrac == FileUrbMax) {
            Repondre(emplacement, e.seqnum, UrbFilePleine);
        } else {
            // The length is capped to the ring size, which is also the size of copieEntree. Bytes
            // may already be waiting, hence the immediate call to ServirPortCom.
            p->fileVrac[p->nVrac++] = {e.seqnum, e.longueur < TailleEntreePort ? e.longueur : (uint32_t)TailleEntreePort};
            p->lecture = 1;
            ServirPortCom(p);
        }
    } else if (e.endpoint == 1 && e.direction == 1) {
        if (p->nInter == FileUrbMax) {
            Repondre(emplacement, e.seqnum, UrbFilePleine);
        } else {
            p->fileInter[p->nInter++] = {e.seqnum, e.longueur};
            ServirPortCom(p);
        }
    } else {
        Repondre(emplacement, e.seqnum, UrbBloque);
    }
}

int TraiterUrbPort(int emplacement, AssemblageUrb* a, const EnteteUrb& e)
{
    // Answered without the lock, since no port state is read.
    if (e.commande == CmdSubmit && PaquetsUrb(e)) {
        RepondreIsoBloque(emplacement, e, a->charge);
        return 1;
    }
    VerrouPrendre(&VerrouAppareils);
    int i = a->appareil;
    // ouvert stays 0 until OuvrirPortCom is done and is cleared before the handle is closed, so no
    // request uses a port that is half open or closing.
    int bon = i >= 0 && i < NombrePortsCom && EstBranche(PortsCom[i], emplacement) && PortsCom[i].ouvert.load() &&
              PortsCom[i].poignee;
    if (bon) TraiterCommande(emplacement, &PortsCom[i], e, a->charge);
    VerrouRendre(&VerrouAppareils);
    return bon;
}

// Pointers are overwritten, not freed, so the entry must have no thread and no buffers left.
void EntreeNeuve(PortCom* p, int numero)
{
    memset(p->nom, 0, sizeof p->nom);
    snprintf(p->nom, sizeof p->nom, "COM%d", numero);
    p->numero = numero;
    p->prete = p->branche = 0;
    p->emplacement = -1;
    p->ouvert.store(0);
    p->poignee = nullptr;
    p->generation = 0;
    p->nVrac = p->nInter = 0;
    p->sortie = p->entree = nullptr;
    p->debutSortie = p->nSortie = p->debutEntree = p->nEntree = 0;
    p->ligne = CodageLigne{0, 0, 0, 0};
    p->lignes = p->etatModem = p->etatNotifie = 0;
    p->notifie = p->lecture = 0;
    p->derniereLecture = 0;
    p->arret.store(0);
}

}  // namespace

const GenreEmule GenrePortCom = {ListerPortsPretes, BrancherPortCom, DetacherPortCom, RequeteCdcAcm, nullptr};

// Builds a USB string descriptor: total length, type 3, then each ASCII character as a UTF-16
// unit. "COM3" gives 2 + 2 * 4 = 10 bytes. An unknown index returns 0, which ControleEntree turns
// into a stall.
size_t ChaineDescripteurPort(const PortCom& port, int index, uint8_t sortie[128])
{
    if (index == 0) {
        const uint8_t langues[4] = {4, 3, 0x09, 0x04};
        memcpy(sortie, langues, 4);
        return 4;
    }
    char texte[64];
    if (index == 1) snprintf(texte, sizeof texte, "QUILOR");
    else if (index == 2) snprintf(texte, sizeof texte, "%s de l'autre ordinateur", port.nom);
    else if (index == 3) snprintf(texte, sizeof texte, "%s", port.nom);
    else return 0;
    size_t n = strlen(texte);
    // 62 characters take 126 bytes, within the 128 of sortie.
    if (n > 62) n = 62;
    for (size_t i = 0; i < n; i++) {
        sortie[2 + 2 * i] = (uint8_t)texte[i];
        sortie[3 + 2 * i] = 0;
    }
    sortie[0] = (uint8_t)(2 + 2 * n);
    sortie[1] = 3;
    return 2 + 2 * n;
}

// Finds or adds the entry for a port named COM1 to COM99, in either case; null for any other name
// or when the table is full. An existing entry is returned untouched, so a port in use keeps its
// state. "com07" finds the same entry as "COM7".
PortCom* InscrirePortCom(const char* nom)
{
    // The tests stop at the first mismatch, so a name shorter than four characters is never read
    // past its terminator.
    if ((nom[0] | 0x20) != 'c' || (nom[1] | 0x20) != 'o' || (nom[2] | 0x20) != 'm' || !nom[3]) return nullptr;
    int numero = 0;
    for (const char* c = nom + 3; *c; c++) {
        if (*c < '0' || *c > '9') return nullptr;
        numero = numero * 10 + (*c - '0');
        // Testing after each digit also keeps a long row of digits from overflowing the int.
        if (numero > 99) return nullptr;
    }
    if (numero < 1) return nullptr;
    for (int i = 0; i < NombrePortsCom; i++)
        if (PortsCom[i].numero == numero) return &PortsCom[i];
    if (NombrePortsCom == PortsComMax) return nullptr;
    PortCom* p = &PortsCom[NombrePortsCom++];
    EntreeNeuve(p, numero);
    return p;
}

void OublierPortsCom(void)
{
    NombrePortsCom = 0;
}

// Starts from the port's present setting and replaces what the remote side controls. Values out of
// range fall back to 9600 baud, 8 bits, no parity and one stop bit; a zero rate can come from
// ControleSortie, which does not check it.
ReglageDcb ReglageDepuisLigne(const ReglageDcb& actuel, const CodageLigne& l, uint8_t lignes)
{
    ReglageDcb r = actuel;
    r.debit = l.debit ? l.debit : 9600;
    r.bits = l.bits >= 5 && l.bits <= 8 ? l.bits : 8;
    r.parite = l.parite <= 4 ? l.parite : 0;
    r.arrets = l.format <= 2 ? l.format : 0;
    r.xon = 0x11;
    r.xoff = 0x13;
    // With even parity (2) and both lines up (3), the bits added to the kept ones are 0x1 + 0x2 +
    // 0x10 + 0x1000 = 0x1013. Leaving the line bits out would lower DTR or RTS at each change of
    // rate.
    uint32_t d = (actuel.drapeaux & DrapeauxGardes) | DrapeauBinaire;
    if (r.parite >= 1) d |= DrapeauParite;
    if (lignes & 1) d |= DtrActif;
    if (lignes & 2) d |= RtsActif;
    r.drapeaux = d;
    return r;
}

int AppliquerLigne(PortCom* p)
{
    ReglageDcb actuel;
    if (!p->poignee || !AccesPortCom.LireReglage(p->poignee, &actuel)) return 0;
    ReglageDcb r = ReglageDepuisLigne(actuel, p->ligne, p->lignes);
    return AccesPortCom.EcrireReglage(p->poignee, &r);
}

// The port number serves as device number, so COM7 is shown as "9-7" and BrancherPortCom finds it
// again by 7.
void FichePortCom(FicheUsb* f, const PortCom& p)
{
    memset(f, 0, sizeof *f);
    snprintf(f->chemin, sizeof f->chemin, "/quilor/bureau-a-distance/%s", p.nom);
    snprintf(f->busId, sizeof f->busId, "9-%d", p.numero);
    f->busNum = 9;
    f->devNum = (uint32_t)p.numero;
    f->vitesse = 2;
    f->idVendor = 0x1209;
    f->idProduct = 0x0C01;
    f->bcdDevice = 0x0100;
    f->classe = 2;
    f->configuration = 1;
    f->nConfigurations = 1;
    f->nInterfaces = 2;
}

int ListerPortsPretes(uint8_t* sortie, size_t place, size_t* ecrits)
{
    const uint8_t interfaces[8] = {2, 2, 1, 0, 0x0A, 0, 0, 0};
    int n = 0;
    *ecrits = 0;
    for (int i = 0; i < NombrePortsCom; i++) {
        const PortCom& p = PortsCom[i];
        // branche is tested besides emplacement: a detached port whose thread is still closing it
        // cannot be lent yet.
        if (!p.prete || p.emplacement >= 0 || p.branche || !AccesPortCom.Connu(p.nom)) continue;
        // Stops before a record that would not fit whole, so the count returned matches the bytes
        // written.
        if (*ecrits + TailleFicheUsb + 8 > place) break;
        FicheUsb f;
        FichePortCom(&f, p);
        EcrireFicheUsb(f, sortie + *ecrits);
        memcpy(sortie + *ecrits + TailleFicheUsb, interfaces, 8);
        *ecrits += TailleFicheUsb + 8;
        n++;
    }
    return n;
}

// Reserves the port for the slot and starts its thread; 0 means nothing was attached. A return of
// 1 does not mean the port is open: the thread sends the import answer, good or bad, once it has
// tried.
int BrancherPortCom(int emplacement, uint32_t numero)
{
    VerrouPrendre(&VerrouAppareils);
    PortCom* p = nullptr;
    for (int i = 0; i < NombrePortsCom; i++)
        if ((uint32_t)PortsCom[i].numero == numero) p = &PortsCom[i];
    int bon = p && p->prete && p->emplacement < 0 && !p->branche && AccesPortCom.Connu(p->nom);
    if (bon) {
        p->sortie = (uint8_t*)malloc(TailleSortiePort);
        p->entree = (uint8_t*)malloc(TailleEntreePort);
        p->nVrac = p->nInter = 0;
        p->debutSortie = p->nSortie = p->debutEntree = p->nEntree = 0;
        p->etatModem = p->etatNotifie = 0;
        p->notifie = 0;
        p->ouvert.store(0);
        p->arret.store(0);
        p->emplacement = emplacement;
        p->branche = 1;
        // Kept so that FinirPortCom can tell whether the slot still serves this same attachment.
        p->generation = Emplacements[emplacement].generation.load();
        AssemblageUrb* a = &AssemblagesPorts[emplacement];
        ViderAssemblage(a);
        a->appareil = (int)(p - PortsCom);
        // The entry is complete before the thread starts, and the thread first waits for the lock
        // held here. On failure everything is undone, so the port can be asked for again.
        if (!p->sortie || !p->entree || !DemarrerTache(ThreadPortCom, p)) {
            LibererTampons(p);
            p->emplacement = -1;
            p->branche = 0;
            a->appareil = -1;
            bon = 0;
        }
    }
    VerrouRendre(&VerrouAppareils);
    return bon;
}

// Only cuts the port from its slot and asks the thread to stop. Closing the handle and freeing the
// rings are left to FinirPortCom, because the thread may be using them now. Waiting requests are
// dropped without an answer.
void DetacherPortCom(int emplacement)
{
    AssemblageUrb* a = &AssemblagesPorts[emplacement];
    VerrouPrendre(&VerrouAppareils);
    int i = a->appareil;
    if (i >= 0 && i < NombrePortsCom && EstBranche(PortsCom[i], emplacement)) {
        PortCom& p = PortsCom[i];
        p.emplacement = -1;
        p.nVrac = p.nInter = 0;
        p.arret.store(1);
    }
    VerrouRendre(&VerrouAppareils);
    ViderAssemblage(a);
    a->appareil = -1;
}

int RequeteCdcAcm(int emplacement, const uint8_t* octets, size_t n)
{
    return AssemblerUrbs(&AssemblagesPorts[emplacement], emplacement, octets, n, TraiterUrbPort);
}

// Answers waiting requests as far as data allows; called when a request arrives and after each
// pass. The lock must be held, as all ports share copieEntree. With 100 bytes in the ring and two
// requests of 64, the first gets 64 and the second 36; a request is not held back until it is
// full.
void ServirPortCom(PortCom* p)
{
    while (p->nVrac && p->nEntree && p->emplacement >= 0) {
        uint32_t n = p->fileVrac[0].longueur < p->nEntree ? p->fileVrac[0].longueur : p->nEntree;
        for (uint32_t i = 0; i < n; i++) copieEntree[i] = p->entree[(p->debutEntree + i) % TailleEntreePort];
        p->debutEntree = (p->debutEntree + n) % TailleEntreePort;
        p->nEntree -= n;
        uint32_t seqnum = p->fileVrac[0].seqnum;
        memmove(p->fileVrac, p->fileVrac + 1, (size_t)(--p->nVrac) * sizeof *p->fileVrac);
        if (!Repondre(p->emplacement, seqnum, 0, copieEntree, n, n)) p->arret.store(1);
    }
    // The modem state is sent once after attaching, then only when it differs from the last one
    // sent. A request with less than the 10 bytes of the notification is left in the queue.
    if (p->nInter && p->emplacement >= 0 && (!p->notifie || p->etatModem != p->etatNotifie) &&
        p->fileInter[0].longueur >= 10) {
        const uint8_t etat[10] = {0xA1, 0x20, 0, 0, 0, 0, 0x02, 0, p->etatModem, 0};
        uint32_t seqnum = p->fileInter[0].seqnum;
        memmove(p->fileInter, p->fileInter + 1, (size_t)(--p->nInter) * sizeof *p->fileInter);
        p->etatNotifie = p->etatModem;
        p->notifie = 1;
        if (!Repondre(p->emplacement, seqnum, 0, etat, 10, 10)) p->arret.store(1);
    }
}

// Opens the port and sends the import answer; 0 sends the thread straight to FinirPortCom. The
// lock is not held while opening, so the slot may be detached meanwhile, which is why EstBranche
// is asked again before answering.
int OuvrirPortCom(PortCom* p, int emplacement)
{
    void* h = AccesPortCom.Ouvrir(p->nom);
    if (!h) {
        VerrouPrendre(&VerrouAppareils);
        p->poignee = nullptr;
        p->ligne = LigneDefaut;
        p->lignes = 0;
        if (EstBranche(*p, emplacement)) EnvoyerRefusImport(emplacement);
        VerrouRendre(&VerrouAppareils);
        return 0;
    }
    // Both lines start low to agree with lignes = 0; ControleSortie acts only on differences from
    // that value.
    AccesPortCom.Fonction(h, FonctionClrDtr);
    AccesPortCom.Fonction(h, FonctionClrRts);
    VerrouPrendre(&VerrouAppareils);
    p->poignee = h;
    p->ligne = LigneDefaut;
    p->lignes = 0;
    // The handle is already in p->poignee, so FinirPortCom closes it on this path too.
    if (!AppliquerLigne(p) || p->arret.load() || !EstBranche(*p, emplacement)) {
        if (EstBranche(*p, emplacement)) EnvoyerRefusImport(emplacement);
        VerrouRendre(&VerrouAppareils);
        return 0;
    }
    VerrouRendre(&VerrouAppareils);
    AccesPortCom.Preparer(h);
    uint8_t reponse[TailleRepImportRefus + TailleFicheUsb];
    EcrireRepImport(reponse, 0);
    FicheUsb f;
    FichePortCom(&f, *p);
    EcrireFicheUsb(f, reponse + TailleRepImportRefus);
    // Open before the answer goes: the remote side's first URB may follow it at once.
    VerrouPrendre(&VerrouAppareils);
    p->ouvert.store(1);
    p->derniereLecture = AccesPortCom.Horloge();
    p->lecture = 1;
    VerrouRendre(&VerrouAppareils);
    return EnvoyerTunnel(emplacement, reponse, sizeof reponse);
}

// One round of the port thread: write a little, read, look at the modem lines, then serve waiting
// requests. Returns 0 when the thread must stop, on request or after PassesRateesMax failed rounds
// in a row; a round without failure resets the count.
int PasserPortCom(PortCom* p, int* erreurs, int* travail)
{
    *travail = 0;
    if (p->arret.load()) return 0;
    int rate = 0;
    VerrouPrendre(&VerrouAppareils);
    // Small pieces let reading have its turn: at 9600 baud with 10 bits per byte, 32 bytes take
    // about 33 ms on the line. They are copied out because the lock is released during the write.
    uint32_t n = p->nSortie < 32 ? p->nSortie : 32;
    for (uint32_t i = 0; i < n; i++) p->brouillon[i] = p->sortie[(p->debutSortie + i) % TailleSortiePort];
    VerrouRendre(&VerrouAppareils);
    if (n) {
        uint32_t ecrits = 0;
        if (!AccesPortCom.Ecrire(p->poignee, p->brouillon, n, &ecrits)) {
            rate = 1;
            // A failed write counts as done, so its bytes are dropped instead of being tried again
            // in every round. After a short write the rest stays in the ring.
            ecrits = n;
        }
        VerrouPrendre(&VerrouAppareils);
        if (ecrits > p->nSortie) ecrits = p->nSortie;
        p->debutSortie = (p->debutSortie + ecrits) % TailleSortiePort;
        p->nSortie -= ecrits;
        VerrouRendre(&VerrouAppareils);
        *travail = 1;
    }
    VerrouPrendre(&VerrouAppareils);
    uint32_t place = TailleEntreePort - p->nEntree;
    VerrouRendre(&VerrouAppareils);
    uint32_t lus = 0;
    // With a full ring nothing is read from the port and nothing in the ring is overwritten.
    if (place) {
        if (!AccesPortCom.Lire(p->poignee, p->brouillon, place < (uint32_t)TailleBrouillonPort ? place : (uint32_t)TailleBrouillonPort, &lus)) {
            lus = 0;
            rate = 1;
        }
    }
    uint32_t modem = 0;
    if (!AccesPortCom.EtatModem(p->poignee, &modem)) modem = 0;
    *erreurs = rate ? *erreurs + 1 : 0;
    VerrouPrendre(&VerrouAppareils);
    // Only this thread adds to the ring, so the room measured above is still there.
    for (uint32_t i = 0; i < lus; i++) p->entree[(p->debutEntree + p->nEntree + i) % TailleEntreePort] = p->brouillon[i];
    p->nEntree += lus;
    if (lus) *travail = 1;
    uint32_t maintenant = AccesPortCom.Horloge();
    // While a read request waits, the timer keeps restarting. Once none has waited for more than
    // DelaiLectureMs, the received bytes are thrown away, so a later reader does not get old data.
    // The unsigned difference stays right when the clock wraps: 0x10 - 0xFFFFFFF0 is 32.
    if (p->nVrac) {
        p->derniereLecture = maintenant;
    } else if (p->lecture && maintenant - p->derniereLecture > DelaiLectureMs) {
        p->nEntree = p->debutEntree = 0;
    }
    // When the link has been silent too long, raised lines are lowered and any break ended, since
    // the remote side may no longer be there to do it. Setting lignes to 0 makes this happen once
    // and lets the next line request raise them again.
    if (p->lignes && LaLiaison.accuseEcran && maintenant - LaLiaison.dernierRecu.load() > DelaiVeilleMs) {
        if (p->lignes & 1) AccesPortCom.Fonction(p->poignee, FonctionClrDtr);
        if (p->lignes & 2) AccesPortCom.Fonction(p->poignee, FonctionClrRts);
        AccesPortCom.Coupure(p->poignee, 0);
        p->lignes = 0;
    }
    // Moves the Windows modem bits to their places in the notification: carrier and DSR both on
    // give 3. ServirPortCom compares the result with the last state sent.
    p->etatModem = (uint8_t)((modem & ModemRlsd ? 1 : 0) | (modem & ModemDsr ? 2 : 0) | (modem & ModemRing ? 8 : 0) |
                             (modem & ModemCts ? 0x80 : 0));
    ServirPortCom(p);
    VerrouRendre(&VerrouAppareils);
    return *erreurs < PassesRateesMax;
}

// Closes down in two steps. The handle and ouvert are cleared first, under the lock, so that no
// request can reach the port while it is closed outside the lock. Then the rings are freed and
// branche is cleared, which makes the port available again.
void FinirPortCom(PortCom* p, int emplacement)
{
    VerrouPrendre(&VerrouAppareils);
    void* h = p->poignee;
    p->poignee = nullptr;
    p->ouvert.store(0);
    VerrouRendre(&VerrouAppareils);
    if (h) {
        AccesPortCom.Fonction(h, FonctionClrDtr);
        AccesPortCom.Fonction(h, FonctionClrRts);
        AccesPortCom.Fermer(h);
    }
    VerrouPrendre(&VerrouAppareils);
    // False after DetacherPortCom; the slot is then no longer this port's business and no notice
    // is sent.
    int toujours = emplacement >= 0 && EstBranche(*p, emplacement);
    LibererTampons(p);
    p->branche = 0;
    if (toujours) {
        p->emplacement = -1;
        p->nVrac = p->nInter = 0;
        // The remote side sees the device go, unless the slot was closed or reused meanwhile.
        uint32_t attendue = p->generation;
        // Only the caller that changes the generation to 0 frees the slot. If it was closed or
        // given to another device, the values differ and nothing is touched.
        if (attendue && Emplacements[emplacement].generation.compare_exchange_strong(attendue, 0)) {
            Emplacements[emplacement].genre.store(GenreLibre);
            const uint8_t avis[3] = {9, (uint8_t)emplacement, 2};
            EnvoyerMessageTunnel(avis, 3);
        }
    }
    VerrouRendre(&VerrouAppareils);
}

void ThreadPortCom(void* parametre)
{
    PortCom* p = (PortCom*)parametre;
    VerrouPrendre(&VerrouAppareils);
    int emplacement = p->emplacement;
    VerrouRendre(&VerrouAppareils);
    // If the slot was detached before the thread got the lock, emplacement is -1 and opening is
    // skipped, but FinirPortCom must still run to free the rings and clear branche.
    if (emplacement >= 0 && OuvrirPortCom(p, emplacement)) {
        int erreurs = 0, travail;
        while (PasserPortCom(p, &erreurs, &travail))
            if (!travail) Patienter(2);
    }
    FinirPortCom(p, emplacement);
}

// Writes the ready ports as "COM1;COM3"; taille must be at least 1.
void ComposerPartagerCom(char* sortie, size_t taille)
{
    size_t n = 0;
    sortie[0] = 0;
    for (int i = 0; i < NombrePortsCom; i++) {
        if (!PortsCom[i].prete) continue;
        size_t nom = strlen(PortsCom[i].nom);
        // Counts separator, name and terminator, so a name is never cut. The list also stops
        // growing once it holds 180 characters.
        if (n + 20 >= 200 || n + (n ? 1 : 0) + nom + 1 > taille) break;
        if (n) sortie[n++] = ';';
        memcpy(sortie + n, PortsCom[i].nom, nom + 1);
        n += nom;
    }
}

// Replaces the set of ready ports with the list. Entries not named stay registered, and a port
// already attached keeps running, since prete is only tested when listing and attaching. Pieces
// that are no valid port name are skipped: "COM3;xyz;com4" marks 3 and 4.
void LirePartagerCom(const char* valeur)
{
    for (int i = 0; i < NombrePortsCom; i++) PortsCom[i].prete = 0;
    const char* c = valeur;
    while (*c) {
        const char* fin = strchr(c, ';');
        size_t n = fin ? (size_t)(fin - c) : strlen(c);
        char nom[16];
        size_t m = n < 15 ? n : 15;
        memcpy(nom, c, m);
        nom[m] = 0;
        PortCom* p = InscrirePortCom(nom);
        if (p) p->prete = 1;
        c += n;
        if (*c == ';') c++;
    }
}
