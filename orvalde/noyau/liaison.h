// The client's one link: socket, record keys and counters, remote screen and options, and the
// connection with its hybrid handshake, fingerprint check and login.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "systeme.h"
#include "trames.h"

enum {
    OptionAccuseEcran = 1 << 0,
    OptionTexte = 1 << 1,
    OptionTunnel = 1 << 2,
    OptionManettes = 1 << 3,
    OptionSon = 1 << 4,
    OptionMicro = 1 << 5,
    OptionFichiers = 1 << 6,
    OptionImages = 1 << 7,
};

enum {
    TailleSalut = 1617,
    TailleReponseSalut = 1696,
    TailleTexteLiaison = 400,
    DelaiSalutMs = 20000,
    DelaiAccuseMs = 45000,
};

// What the frame buffer and the received clipboard live in. The link and its receiver each
// hold a reference; the last one to let go frees them, so teardown never frees under a
// receiver that outlived its wait.
struct TamponsLiaison {
    std::atomic<int> references;
    uint32_t largeur, hauteur;  // the image's own size, whatever a later link sets
    uint32_t* image;            // largeur x hauteur pixels 0x00RRGGBB
    // Pending received clipboard, under the clipboard lock: a terminated text or a DIB.
    char16_t* textePresse;
    size_t longueurTextePresse;  // units, without the terminator
    uint8_t* imagePresse;
    size_t tailleImagePresse;
    struct ImageEntrante* imageEntrante;  // the receiver's image in progress
};
TamponsLiaison* TamponsNouveaux(uint32_t largeur, uint32_t hauteur);
TamponsLiaison* TamponsPrendre(TamponsLiaison* tampons);
void TamponsRendre(TamponsLiaison* tampons);

struct Liaison {
    std::atomic<Prise> prise{PriseInvalide};
    uint8_t cleClient[32];    // client-to-server AeadKey
    uint8_t cleServeur[32];   // server-to-client AeadKey
    uint64_t compteurEnvoi;
    uint64_t compteurReception;
    uint32_t largeur, hauteur;
    TamponsLiaison* tampons;
    uint8_t options;          // agreed Option* bits
    int gestion;              // remote management offered
    std::atomic<int> relie;
    std::atomic<uint32_t> dernierRecu;  // tick of the last received record
    int accuseEcran;          // copy of OptionAccuseEcran for the watchdog
    int delaiDepasse;         // the last read failed by its time-out
    // While non-zero, every read must end by this tick (handshake reply, login answer).
    int echeanceActive;
    uint32_t echeance;
    // The two boxes of the form, sampled before SeRelier.
    int pretCoche, microCoche;
    char16_t texte[TailleTexteLiaison];
};

extern Liaison LaLiaison;
extern const char16_t* MessageLiaison;

// The send lock: the send counter, the fixed buffer and the socket writes of one record.
extern Verrou VerrouEnvoi;
// The clipboard lock: pending received clipboard and the dirty rectangle.
extern Verrou VerrouPressePapiers;
extern Verrou VerrouFichiers;
// Once per process, before any thread exists.
void InitialiserVerrousLiaison(void);

int RecevoirTout(void* tampon, size_t n);
int SeRelier(const char* adresse, const char* compte, const char* motDePasse);
// Splits "host[:port]" at its last colon; 0 for a port outside 1..65535.
int LireAdresse(const char* adresse, char hote[200], uint16_t* port);

// After a failed SeRelier, or at the end of a link: closes the socket (under the send lock, so
// no record is cut), drops the link's hold on its buffers and wipes both record keys.
void FermerPriseLiaison(void);
void OublierLiaison(void);

// The remote screen size a link accepts.
int TailleEcranAcceptee(uint32_t largeur, uint32_t hauteur);
