/*
 * Converts the USB/IP byte layouts to structs and back, big-endian at fixed offsets, and takes the
 * small decisions that rest on those bytes: which request came, what a bus id names, whether an
 * isochronous packet fits its buffer. Nothing here does I/O or keeps state, so callers must pass
 * buffers of the full declared size. HorlogeRythme stands apart: it turns elapsed microseconds
 * into frames owed, with its state in the caller's Rythme.
 */
#include "usbip.h"

#include <cstring>

void EcrireReqDevlist(uint8_t sortie[TailleReqDevlist])
{
    EcrireBe16(sortie, VersionUsbip);
    EcrireBe16(sortie + 2, OpReqDevlist);
    EcrireBe32(sortie + 4, 0);
}

void EcrireEnteteDevlist(uint8_t sortie[TailleEnteteDevlist], uint32_t nombre)
{
    EcrireBe16(sortie, VersionUsbip);
    EcrireBe16(sortie + 2, OpRepDevlist);
    EcrireBe32(sortie + 4, 0);
    EcrireBe32(sortie + 8, nombre);
}

bool EnteteDevlistValide(const uint8_t entete[TailleEnteteDevlist])
{
    return entete[2] == 0 && entete[3] == 5 && !LireBe32(entete + 4);
}

// Gives 0 for an unknown request. Only the high byte of the version is compared, so 0x0111 and
// 0x0106 both pass, and the status is not looked at.
uint16_t CodeDemande(const uint8_t demande[8])
{
    if (demande[0] != 0x01) return 0;
    uint16_t code = LireBe16(demande + 2);
    return code == OpReqDevlist || code == OpReqImport ? code : 0;
}

void EcrireRepImport(uint8_t sortie[TailleRepImportRefus], uint32_t statut)
{
    EcrireBe16(sortie, VersionUsbip);
    EcrireBe16(sortie + 2, OpRepImport);
    EcrireBe32(sortie + 4, statut);
}

void EcrireFicheUsb(const FicheUsb& f, uint8_t s[TailleFicheUsb])
{
    // Clearing first pads the text fields with zeros; the caps of 255 and 31 bytes keep a final
    // NUL in each.
    memset(s, 0, TailleFicheUsb);
    memcpy(s, f.chemin, strnlen(f.chemin, 255));
    memcpy(s + 256, f.busId, strnlen(f.busId, 31));
    EcrireBe32(s + 288, f.busNum);
    EcrireBe32(s + 292, f.devNum);
    EcrireBe32(s + 296, f.vitesse);
    EcrireBe16(s + 300, f.idVendor);
    EcrireBe16(s + 302, f.idProduct);
    EcrireBe16(s + 304, f.bcdDevice);
    s[306] = f.classe;
    s[307] = f.sousClasse;
    s[308] = f.protocole;
    s[309] = f.configuration;
    s[310] = f.nConfigurations;
    s[311] = f.nInterfaces;
}

void LireFicheUsb(const uint8_t s[TailleFicheUsb], FicheUsb* f)
{
    memcpy(f->chemin, s, 255);
    f->chemin[255] = 0;
    memcpy(f->busId, s + 256, 31);
    f->busId[31] = 0;
    f->busNum = LireBe32(s + 288);
    f->devNum = LireBe32(s + 292);
    f->vitesse = LireBe32(s + 296);
    f->idVendor = LireBe16(s + 300);
    f->idProduct = LireBe16(s + 302);
    f->bcdDevice = LireBe16(s + 304);
    f->classe = s[306];
    f->sousClasse = s[307];
    f->protocole = s[308];
    f->configuration = s[309];
    f->nConfigurations = s[310];
    f->nInterfaces = s[311];
}

// "1-4" is a real device, "9-7" gives port 7 and "9-101" card 101. On a refusal numero stays 0.
GenreImport LireBusIdImport(const uint8_t demande[TailleReqImport], uint32_t* numero)
{
    *numero = 0;
    const uint8_t* b = demande + 8;  // 32 bytes, the last one taken as NUL
    if (b[0] != '9' || b[1] != '-') return ImportReel;
    const uint32_t Plafond = 100000;
    uint32_t n = 0;
    for (int i = 2; i < 31 && b[i] >= '0' && b[i] <= '9'; i++) {
        n = n * 10 + (uint32_t)(b[i] - '0');
        if (n > Plafond) return ImportRefuse;  // stays far below 2^32 before this check
    }
    *numero = n;
    return n <= 100 ? ImportPort : ImportCarte;
}

void LireEnteteUrb(const uint8_t o[TailleEnteteUrb], EnteteUrb* e)
{
    e->commande = LireBe32(o);
    e->seqnum = LireBe32(o + 4);
    e->devid = LireBe32(o + 8);
    e->direction = LireBe32(o + 12);
    e->endpoint = LireBe32(o + 16);
    e->drapeaux = LireBe32(o + 20);
    e->longueur = LireBe32(o + 24);
    e->debutTrame = LireBe32(o + 28);
    e->nPaquets = LireBe32(o + 32);
    e->intervalle = LireBe32(o + 36);
    // Copied raw because USB setup fields are little-endian, unlike the header around them.
    memcpy(e->setup, o + 40, 8);
}

void EcrireRetourUrb(uint8_t s[TailleEnteteUrb], uint32_t commande, uint32_t seqnum, int32_t statut,
                     uint32_t longueurReelle, uint32_t nPaquets, uint32_t erreurs)
{
    memset(s, 0, TailleEnteteUrb);
    EcrireBe32(s, commande);
    EcrireBe32(s + 4, seqnum);
    EcrireBe32(s + 20, (uint32_t)statut);
    // An unlink answer carries its status alone; these fields stay zero from the memset.
    if (commande == RetSubmit) {
        EcrireBe32(s + 24, longueurReelle);
        EcrireBe32(s + 32, nPaquets);
        EcrireBe32(s + 36, erreurs);
    }
}

void LireDescripteurIso(const uint8_t o[TailleDescripteurIso], DescripteurIso* d)
{
    d->offset = LireBe32(o);
    d->longueur = LireBe32(o + 4);
    d->longueurReelle = LireBe32(o + 8);
    d->statut = (int32_t)LireBe32(o + 12);
}

void EcrireDescripteurIso(const DescripteurIso& d, uint8_t s[TailleDescripteurIso])
{
    EcrireBe32(s, d.offset);
    EcrireBe32(s + 4, d.longueur);
    EcrireBe32(s + 8, d.longueurReelle);
    EcrireBe32(s + 12, (uint32_t)d.statut);
}

bool PaquetIsoDansTampon(const DescripteurIso& d, uint32_t taille)
{
    // Subtracting after the first test avoids a wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10 and
    // seem to fit.
    return d.offset <= taille && d.longueur <= taille - d.offset;
}

uint32_t HorlogeRythme(Rythme* h, uint64_t maintenant)
{
    // A first call, a clock that went back or a gap above half a second restarts the count and
    // owes nothing, instead of a burst of 24000 frames or more.
    if (!h->demarre || maintenant < h->dernier || maintenant - h->dernier > 500000) {
        h->demarre = true;
        h->debut = h->dernier = maintenant;
        h->tramesPrecedentes = 0;
        return 0;
    }
    h->dernier = maintenant;
    // 6/125 frame per microsecond is 48000 a second. Counting from debut keeps rounding from
    // piling up: steps of 10 us would each round to 0, yet at 30 us the total gives 1.
    int64_t trames = (int64_t)((maintenant - h->debut) * 6 / 125);
    if (trames > 2879999) {
        // 60 s are exactly 2880000 frames; the previous count moves with them, so the call
        // that crosses the rebase still returns only its own frames.
        h->debut += 60000000;
        trames -= 2880000;
        h->tramesPrecedentes -= 2880000;
    }
    // After a rebase the previous count can be negative: 2879952 becomes -48, and a new count of 0
    // still owes 48.
    int64_t dues = trames - h->tramesPrecedentes;
    h->tramesPrecedentes = trames;
    return dues > 0 ? (uint32_t)dues : 0;
}
