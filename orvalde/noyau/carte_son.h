// Lent sound cards: the table of cards (a playback and a recording device paired by name), their
// labels and persistence, and the USB Audio Class 1 device each one presents over the tunnel:
// descriptors, control requests, and the queueing of its isochronous URBs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "partage_son.h"
#include "systeme.h"
#include "usbip.h"

struct FluxCarteSon;

enum { CartesSonMax = 24, BusPremiereCarte = 101, NomsSonMax = 32, LibelleCarteMax = 40 };

// What a card's last lending left: copied from its stream on every pass and kept after it ends.
struct DernierPret {
    uint8_t enMarche;
    uint8_t statutLecture, statutEnregistrement, autreNomLecture, autreNomEnregistrement;
    uint32_t codeLecture, codeEnregistrement;
    uint32_t ouverturesLecture, ouverturesEnregistrement, pannesLecture, pannesEnregistrement;
    uint32_t tousRendus, tamponsGardes, fermeturesRefusees;
};

struct CarteSon {
    char16_t lecture[NomCarteMax + 1];
    char16_t enregistrement[NomCarteMax + 1];
    char libelle[LibelleCarteMax];
    uint32_t bus;
    uint8_t present, prete;
    int emplacement;
    volatile int arret;
    FluxCarteSon* flux;
    DernierPret dernier;
};

extern CarteSon CartesSon[CartesSonMax];
extern int NombreCartesSon;
// The device lock (shared with the COM ports), and the enumeration lock that keeps two
// enumerations apart. Both are created once, before any thread, by InitialiserVerrousCartes.
extern Verrou* VerrouAppareilsCartes;
extern Verrou VerrouEnumerationSon;
void InitialiserVerrousCartes(Verrou* verrouAppareils);

CarteSon* NouvelleCarteSon(void);
void RemplirCarteSon(CarteSon* carte, const char16_t* lecture, const char16_t* enregistrement);

// Pairs the device names (empty ones skipped, 32 of each at most): each playback name with the
// first free recording name of the same core; left-over recording names alone. Then, under the
// device lock, marks present the entries of these pairs, adding the new ones. The number of
// list items.
int ApparierCartesSon(const char16_t (*sorties)[NomCarteMax + 1], int nSorties,
                      const char16_t (*entrees)[NomCarteMax + 1], int nEntrees);
// The same as a test of two names: do they form one card?
bool NomsApparies(const char16_t* lecture, const char16_t* enregistrement);

// PartagerSON: every lent flag cleared, then the entries named there lent (created when new).
void AppliquerPartagerSon(const char* texte);
// The lent cards as PartagerSON text (at most PartagerSonMax bytes).
void EcrirePartagerSon(char* texte, size_t capacite);

// The lending dialog's lines: a card line for each present or lent entry, then an information
// line when it has a last lending. With numero < 0, the number of items.
enum { LigneCarte = 0, LigneInfo = 1 };
int ElementListeSon(int numero, CarteSon** carte, int* genre);
// A card line flips lent and gives its text; an information line gives the last lending.
void TexteCarteSon(int numero, char16_t* texte, size_t capacite);
// The status text of a direction (enregistrement: the recording's gender of words).
void TexteStatutSon(uint8_t statut, uint32_t code, uint8_t autreNom, bool enregistrement, char16_t* texte, size_t capacite);

// The presented device.
enum { TailleDescripteurAppareil = 18, TailleConfigurationComplete = 194, TailleConfigurationLecture = 110 };
extern const uint8_t DescripteurAppareilSon[TailleDescripteurAppareil];
// The configuration set: 194 bytes with a recording device, else 110.
size_t ConfigurationCarteSon(const CarteSon* carte, uint8_t sortie[TailleConfigurationComplete]);
// String descriptor 0..3; 0 for an unknown index.
size_t ChaineCarteSon(const CarteSon* carte, int index, uint8_t sortie[2 + 2 * 62]);
int FicheCarteSon(FicheUsb* fiche, const CarteSon* carte);

// A control request on endpoint 0: 1 accepted with n bytes of IN data (or the OUT length), 0
// stalled. Works on the entry's stream under the device lock.
int RequeteCarteSon(CarteSon* carte, const uint8_t setup[8], const uint8_t* donnees, uint32_t nDonnees, uint8_t reponse[256],
                    uint32_t* nReponse);

// What the tunnel gives the cards: the answers of a slot, and the start of a card thread.
struct TunnelCartes {
    void (*RepondreUrb)(int emplacement, uint32_t seqnum, int32_t statut, const uint8_t* donnees, uint32_t longueur);
    void (*RepondreUrbIso)(int emplacement, uint32_t seqnum, int32_t statut, const DescripteurIso* paquets, uint32_t nPaquets,
                           const uint8_t* donnees, uint32_t longueur);
    void (*RepondreUnlink)(int emplacement, uint32_t seqnum, int32_t statut);
    // OP_REP_IMPORT status 0 and the record: 320 bytes.
    void (*RepondreImport)(int emplacement, const uint8_t* reponse, uint32_t longueur);
    int (*DemarrerThreadCarte)(CarteSon* carte);
    uint64_t (*Maintenant)(void);
};
extern TunnelCartes TunnelSon;
// Tick of the remote side's last device list (0 none): ThreadListeSon refreshes the table while
// it is recent.
extern std::atomic<uint32_t> DemandeListeSon;
extern uint32_t SonTampons;  // 3..8, read once at start

// Attach: the lent entry of this bus number, without slot or stream, gets a stream and its
// thread; then the import answer with its record. 0 refused.
int BrancherCarteSon(int emplacement, uint32_t bus);
// Stops the card attached to the slot; its thread frees the stream.
void DetacherCarteSon(int emplacement);
// The cards become the tunnel's third emulated kind, answering through its functions.
void BrancherCartesAuTunnel(void);
// Started by each device list while a card is lent (the list refresher); set by the front end.
extern void (*DemarrerListeSon)(void);
// One URB of a card slot (header read, payload after it): 0 when the slot must close.
int UrbCarteSon(int emplacement, const EnteteUrb& entete, const uint8_t* charge, uint32_t nCharge);
