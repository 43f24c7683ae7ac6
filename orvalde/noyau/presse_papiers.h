// The shared clipboard: text and images received from the remote computer (pending until the
// window puts them on the local clipboard), and the local text and images sent to it.
// TextePressePapiers {8, UTF-8} and ImagePressePapiers {13, sub-type, ...} go out; 5 and 10
// come in. Images are packed DIBs checked by ValiderImageDib and by a SHA-256 of the whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "liaison.h"
#include "sha2.h"

enum {
    TexteMaximum = 262144,     // UTF-8 bytes of one clipboard text
    ImageMinimum = 40,
    ImageMaximum = 8388608,
    MorceauImage = 16384,
};

// The receiver's image in progress.
struct ImageEntrante {
    uint8_t* tampon;  // null when the allocation failed: the image is then dropped at its end
    uint32_t taille, recus;
    int active;
    Sha256Context empreinte;
};
void LibererImageEntrante(ImageEntrante* image);

// Type 5 and type 10 records; ReceptionContinue or the reason that ends the link.
int RecevoirTextePresse(const uint8_t* message, size_t n, TamponsLiaison* tampons);
int RecevoirImagePresse(const uint8_t* message, size_t n, TamponsLiaison* tampons);

// Incremented, under the clipboard lock, whenever the local clipboard changes or received
// content is put on it; an image being sent is valid while it keeps its value.
extern std::atomic<uint32_t> CompteurPressePapiers;
// The local clipboard changed to something that is not an image to send (text, nothing, a bad
// image): the pending outgoing image is dropped.
void PressePapiersChange(void);
// A new local image to send, taken over (freed here).
void ProposerImage(uint8_t* image, size_t taille);
void OublierImageAEnvoyer(void);

// Sends a terminated local text as type 8 when its UTF-8 form is 1..262144 bytes: 1 sent, 0 not
// sent, -1 the send failed (the link's end is then posted with reason 0).
int EnvoyerTextePresse(const char16_t* texte);
// Where text and image messages go: EnvoyerMessage and EnvoyerMessageVerrouTenu, or a test's.
extern int (*EnvoyerPresse)(const uint8_t* message, size_t n);
extern int (*EnvoyerPresseVerrouTenu)(const uint8_t* message, size_t n);

// What AppliquerPressePapiers puts on the clipboard, taken from the pending received content:
// 0 nothing, 1 a text (*texte), 2 an image (*image, *taille); the caller frees it. When both
// were pending the text wins. Taking anything counts as a clipboard change.
int PrendrePressePapiersRecu(TamponsLiaison* tampons, char16_t** texte, uint8_t** image, size_t* taille);
void OublierPressePapiersRecu(TamponsLiaison* tampons);

// A zeroed 32-bit bottom-up DIB with its 40-byte header for a largeur x hauteur bitmap, or null
// when the size is outside 1..16384 or the image would pass 8 MiB.
uint8_t* NouvelleDib32(int32_t largeur, int32_t hauteur, size_t* taille);

// The image sender's private state and generation.
struct EnvoiImage {
    uint8_t message[2 + MorceauImage];
    uint8_t* image;
    size_t taille, envoyes;
    uint32_t compteur;
    int commence;
    Sha256Context empreinte;
    uint32_t (*horloge)(void);  // milliseconds
};
extern std::atomic<uint32_t> GenerationImage;
uint32_t NouvelleGenerationImage(void);  // never 0
enum { ImageRienAFaire = 0, ImageAvance = 1, ImageEnvoiRate = -1 };
// One step of the sender: the next message of the image in progress (or its abort, or its
// silent drop), sent under the send lock. *duree: milliseconds from just before the send to the
// end of the step, for the pacing.
int EtapeEnvoiImage(EnvoiImage* e, uint32_t generation, uint32_t* duree);
// How long the sender sleeps after a step that took duree ms.
uint32_t PauseEnvoiImage(uint32_t duree);
void LibererEnvoiImage(EnvoiImage* e);
