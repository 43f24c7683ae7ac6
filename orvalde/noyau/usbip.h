// USB/IP 1.1.1 records as this client reads and writes them, all big-endian, and the pacing
// clock of a lent card's stream.
#pragma once

#include <cstddef>
#include <cstdint>

inline void EcrireBe16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
inline void EcrireBe32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}
inline uint16_t LireBe16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
inline uint32_t LireBe32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

enum {
    VersionUsbip = 0x0111,
    OpReqDevlist = 0x8005,
    OpRepDevlist = 0x0005,
    OpReqImport = 0x8003,
    OpRepImport = 0x0003,
    TailleReqDevlist = 8,
    TailleEnteteDevlist = 12,
    TailleReqImport = 40,
    TailleRepImportRefus = 8,
    TailleFicheUsb = 312,
    TailleEnteteUrb = 48,
    TailleDescripteurIso = 16,
    TailleListeAppareils = 24076,
    InterfacesReellesMax = 16,
};

enum { CmdSubmit = 1, CmdUnlink = 2, RetSubmit = 3, RetUnlink = 4 };
enum { UrbBloque = -32, UrbDelie = -104, UrbSansPlace = -110, UrbFilePleine = -12 };
const uint32_t PasIsochrone = 0xFFFFFFFFu;

void EcrireReqDevlist(uint8_t sortie[TailleReqDevlist]);
void EcrireEnteteDevlist(uint8_t sortie[TailleEnteteDevlist], uint32_t nombre);
// The reply header usbipd must give: code 5, bytes 2 and 4..7 zero.
bool EnteteDevlistValide(const uint8_t entete[TailleEnteteDevlist]);
// The code of the first 8 request bytes (0x8005 or 0x8003), or 0 for anything else.
uint16_t CodeDemande(const uint8_t demande[8]);
// 8 bytes; on success the device's record follows.
void EcrireRepImport(uint8_t sortie[TailleRepImportRefus], uint32_t statut);

struct FicheUsb {
    char chemin[256];
    char busId[32];
    uint32_t busNum, devNum, vitesse;
    uint16_t idVendor, idProduct, bcdDevice;
    uint8_t classe, sousClasse, protocole, configuration, nConfigurations, nInterfaces;
};
// Unused bytes of path and bus id are zero.
void EcrireFicheUsb(const FicheUsb& fiche, uint8_t sortie[TailleFicheUsb]);
void LireFicheUsb(const uint8_t octets[TailleFicheUsb], FicheUsb* fiche);

// What an import's bus id asks for. "9-N": N up to 100 a COM port, 101 to 100000 a card; the
// digits are read with saturation, so a peer's 29 digits are refused and never overflow.
enum GenreImport { ImportReel, ImportPort, ImportCarte, ImportRefuse };
GenreImport LireBusIdImport(const uint8_t demande[TailleReqImport], uint32_t* numero);

struct EnteteUrb {
    uint32_t commande, seqnum, devid, direction, endpoint;
    uint32_t drapeaux;  // transfer_flags, or the seqnum to unlink
    uint32_t longueur, debutTrame, nPaquets, intervalle;
    uint8_t setup[8];
};
void LireEnteteUrb(const uint8_t octets[TailleEnteteUrb], EnteteUrb* entete);
// USBIP_RET_SUBMIT or USBIP_RET_UNLINK; devid, direction, endpoint and the setup are zero.
void EcrireRetourUrb(uint8_t sortie[TailleEnteteUrb], uint32_t commande, uint32_t seqnum, int32_t statut,
                     uint32_t longueurReelle, uint32_t nPaquets, uint32_t erreurs);

struct DescripteurIso {
    uint32_t offset, longueur, longueurReelle;
    int32_t statut;
};
void LireDescripteurIso(const uint8_t octets[TailleDescripteurIso], DescripteurIso* d);
void EcrireDescripteurIso(const DescripteurIso& d, uint8_t sortie[TailleDescripteurIso]);
// The packet lies inside a buffer of the given size, with no 32-bit wrap.
bool PaquetIsoDansTampon(const DescripteurIso& d, uint32_t taille);

// Frames of 48 kHz due since the last call, on a microsecond clock. A first call, time going
// back or a jump above 0.5 s restart it and give 0; every 60 s it rebases.
struct Rythme {
    bool demarre = false;
    uint64_t debut = 0, dernier = 0;
    int64_t tramesPrecedentes = 0;
};
uint32_t HorlogeRythme(Rythme* horloge, uint64_t maintenant);
