// The USB/IP tunnel: eight numbered slots carried in TunnelUsb messages, the request bytes
// this client answers itself (device list, import), the relay of real devices to the local
// usbipd on 127.0.0.1:3240, and the seam through which emulated devices plug in.
//
// An emulated device kind (lent COM ports, lent sound cards) gives the tunnel one
// `GenreEmule` record and sets it in `GenresEmules[kind]`:
//   - Lister appends, for every device of the kind that may be imported now, its 312-byte
//     FicheUsb and its interface entries (4 bytes each), and returns how many it wrote;
//     the tunnel calls it under the device lock, once per device list.
//   - Brancher(slot, N) attaches the device asked by bus id "9-N" to the slot (1) or refuses
//     (0); on success the kind itself sends OP_REP_IMPORT when the device is ready.
//   - Detacher(slot) releases what the slot holds; called by FermerEmplacement and
//     FermerTousEmplacements, never under the device lock.
//   - Requete(slot, bytes, n) takes the slot's URB stream; 0 when it is broken (the tunnel
//     closes the slot). `AssemblerUrbs` does the header and payload collection for it.
//   - AvantListe, when set, runs before each device list outside any lock.
// Lock order: device lock, URB answer lock, tunnel send lock, then the record send lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "systeme.h"
#include "usbip.h"

enum {
    EmplacementsMax = 8,
    TunnelDonneesMax = 16384,
    PaquetsIsoMax = 64,
    SortieUrbMax = 65536,
    DonneesReponseMax = 65536,
    ReelsListeMax = 24,
};

enum GenreEmplacement { GenreLibre = 0, GenreReel = 1, GenrePort = 2, GenreCarte = 3 };

struct Emplacement {
    std::atomic<uint32_t> generation{0};  // 0: free; the ownership token of the slot
    std::atomic<int> genre{GenreLibre};
    uint8_t demande[TailleReqImport];
    std::atomic<int> nDemande{0};
    std::atomic<Prise> prise{PriseInvalide};  // relay to usbipd (kind 1)
};
extern Emplacement Emplacements[EmplacementsMax];

struct GenreEmule {
    int (*Lister)(uint8_t* sortie, size_t place, size_t* ecrits);
    int (*Brancher)(int emplacement, uint32_t numero);
    void (*Detacher)(int emplacement);
    int (*Requete)(int emplacement, const uint8_t* octets, size_t n);
    void (*AvantListe)(void);
};
extern const GenreEmule* GenresEmules[4];

// The device lock (both device tables, URB handling, the streams), the URB answer lock and the
// tunnel send lock: created once, before any thread exists.
extern Verrou VerrouAppareils;
void InitialiserVerrousTunnel(void);

// Seams: the record sender (EnvoyerMessage), the lending box, usbipd's port, thread start.
extern int (*EnvoyerMessageTunnel)(const uint8_t* message, size_t n);
extern int (*PretAutorise)(void);
extern uint16_t PortUsbipd;
// 1 when the thread started; it owns its parameter.
extern int (*DemarrerTache)(void (*tache)(void*), void* parametre);
// Incremented for each opening, 0 skipped.
extern std::atomic<uint32_t> CompteurGenerations;
// Decides whether device lists ask usbipd; set by the probe.
extern std::atomic<int> UsbipdPresent;

// A type-7 message from the server.
void RecevoirTunnel(const uint8_t* message, size_t n);
// {9, slot, 1, chunk} messages of at most 16384 bytes, never interleaved with another call's.
int EnvoyerTunnel(int emplacement, const uint8_t* octets, size_t n);
// USBIP_RET_SUBMIT (3) or USBIP_RET_UNLINK (4) with up to 65536 data bytes.
int RepondreUrb(int emplacement, uint32_t commande, uint32_t seqnum, int32_t statut, const uint8_t* donnees,
                size_t n, uint32_t longueurReelle);
// The isochronous answer: the caller packs the IN data at TamponReponseIso() (room for
// DonneesReponseMax bytes), then calls this with the received descriptors. Device lock held.
uint8_t* TamponReponseIso(void);
int RepondreUrbIso(int emplacement, uint32_t seqnum, const DescripteurIso* paquets, uint32_t n, int32_t statut,
                   uint32_t longueurEntree);
// 1 when {9, slot, 2} was sent; 0 when the slot was already free.
int FermerEmplacement(int emplacement);
// At the end of a link: every slot released, nothing sent.
void FermerTousEmplacements(void);

// 127.0.0.1:PortUsbipd with TCP_NODELAY and a 2000 ms receive time-out, or PriseInvalide.
Prise RelierUsbipd(void);
// Runs while the link is up: every 10 s, whether usbipd answers.
void ThreadGuetUsbipd(void*);

// One slot's URB collection: the 48-byte header, then (OUT data + 16 x packets) bytes.
struct AssemblageUrb {
    int appareil = -1;  // index in the kind's table, -1 none
    uint8_t entete[TailleEnteteUrb];
    uint32_t nEntete = 0;
    uint32_t resteCharge = 0, chargeRecue = 0;
    uint8_t* charge = nullptr;
};
// Calls traiter for each complete command; 0 (stream broken) on a command other than submit
// or unlink, a direction other than 0 or 1, more than 64 packets, an OUT length above 65536,
// an allocation failure, or when traiter returns 0.
int AssemblerUrbs(AssemblageUrb* a, int emplacement, const uint8_t* octets, size_t n,
                  int (*traiter)(int emplacement, AssemblageUrb* a, const EnteteUrb& entete));
// Frees the payload and resets the counts; the device index stays.
void ViderAssemblage(AssemblageUrb* a);
// Number of iso packets a header announces (0xFFFFFFFF reads as 0).
inline uint32_t PaquetsUrb(const EnteteUrb& e) { return e.nPaquets == PasIsochrone ? 0 : e.nPaquets; }
