/*
 * Carries clipboard text and images over the link in both directions. Received content is checked,
 * parked in TamponsLiaison and announced by a posted message, then PrendrePressePapiersRecu hands
 * it over. An outgoing image is parked by ProposerImage and sent by repeated calls to
 * EtapeEnvoiImage as a start, chunks and a SHA-256 digest, the same stages RecevoirImagePresse
 * expects. VerrouPressePapiers guards what is parked, and VerrouEnvoi covers each image step.
 * CompteurPressePapiers marks an image as stale once the clipboard changes, and GenerationImage
 * silences a sender that has been replaced.
 */
#include "presse_papiers.h"

#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "image_dib.h"
#include "reception.h"
#include "texte.h"

// Text goes out through the first pointer, outside VerrouEnvoi; EtapeEnvoiImage already holds that
// lock and must use the second.
int (*EnvoyerPresse)(const uint8_t* message, size_t n) = EnvoyerMessage;
int (*EnvoyerPresseVerrouTenu)(const uint8_t* message, size_t n) = EnvoyerMessageVerrouTenu;
std::atomic<uint32_t> CompteurPressePapiers{0};
std::atomic<uint32_t> GenerationImage{0};

namespace {

// The pending outgoing image, under the clipboard lock.
uint8_t* imageAEnvoyer;
size_t tailleAEnvoyer;
uint32_t compteurAEnvoyer;
uint32_t derniereGenerationImage;

void Poster(uint32_t n, uintptr_t w)
{
    if (Appels.Poster) Appels.Poster(n, w, 0);
}

// Under the clipboard lock.
void RemplacerRecu(TamponsLiaison* t, char16_t* texte, size_t longueur, uint8_t* image, size_t taille)
{
    // Takes ownership of both buffers. Callers fill at most one and pass null for the other, so
    // the newest text or image replaces whatever was still waiting.
    free(t->textePresse);
    free(t->imagePresse);
    t->textePresse = texte;
    t->longueurTextePresse = longueur;
    t->imagePresse = image;
    t->tailleImagePresse = taille;
}

void ViderEntrante(ImageEntrante* e)
{
    free(e->tampon);
    memset(e, 0, sizeof *e);
}

}  // namespace

void LibererImageEntrante(ImageEntrante* image)
{
    if (!image) return;
    free(image->tampon);
    free(image);
}

// Text that is refused, or empty after conversion, is dropped and reception goes on, with the
// earlier content kept.
int RecevoirTextePresse(const uint8_t* message, size_t n, TamponsLiaison* tampons)
{
    if (!(LaLiaison.options & OptionTexte) || !tampons || n < 2 || n - 1 > TexteMaximum) return ReceptionContinue;
    // One unit per byte at most, and the terminator.
    char16_t* texte = (char16_t*)malloc(n * sizeof(char16_t));
    if (!texte) return ReceptionContinue;
    size_t longueur = DepuisUtf8Borne(message + 1, n - 1, texte, n - 1);
    if (!longueur) {
        free(texte);
        return ReceptionContinue;
    }
    texte[longueur] = 0;
    VerrouPrendre(&VerrouPressePapiers);
    RemplacerRecu(tampons, texte, longueur, nullptr, 0);
    VerrouRendre(&VerrouPressePapiers);
    Poster(AppPressePapiers, 0);
    return ReceptionContinue;
}

// Byte 1 is the stage: start, chunk, digest or cancel. A message of the wrong size or a chunk with
// no start returns FinImagePresseFausse, while a finished image that fails its checks is only
// dropped.
int RecevoirImagePresse(const uint8_t* message, size_t n, TamponsLiaison* tampons)
{
    if (!(LaLiaison.options & OptionImages) || n < 2 || !tampons) return FinImagePresseFausse;
    if (!tampons->imageEntrante) {
        tampons->imageEntrante = (ImageEntrante*)calloc(1, sizeof(ImageEntrante));
        if (!tampons->imageEntrante) return FinImagePresseFausse;
    }
    ImageEntrante* e = tampons->imageEntrante;
    switch (message[1]) {
    case 0: {
        if (n != 6) return FinImagePresseFausse;
        uint32_t taille = Load32Le(message + 2);
        if (taille < ImageMinimum || taille > ImageMaximum) return FinImagePresseFausse;
        ViderEntrante(e);
        // A failed allocation is not reported here: active is still set, the chunks are counted
        // and hashed without being stored, and the digest stage drops the image.
        e->tampon = (uint8_t*)malloc(taille);
        e->taille = taille;
        e->active = 1;
        Sha256Init(&e->empreinte);
        return ReceptionContinue;
    }
    case 1: {
        size_t morceau = n - 2;
        // recus never passes taille, so the subtraction cannot wrap; with 60 bytes left, a chunk
        // of 61 is refused before the copy.
        if (!e->active || morceau < 1 || morceau > MorceauImage || morceau > (size_t)(e->taille - e->recus))
            return FinImagePresseFausse;
        if (e->tampon) memcpy(e->tampon + e->recus, message + 2, morceau);
        Sha256Update(&e->empreinte, message + 2, (uint32_t)morceau);
        e->recus += (uint32_t)morceau;
        return ReceptionContinue;
    }
    case 2: {
        if (n != 34) return FinImagePresseFausse;
        if (e->active && e->tampon && e->recus == e->taille) {
            uint8_t empreinte[32];
            Sha256Final(&e->empreinte, empreinte);
            // An incomplete image, a wrong digest or a bad DIB is dropped without a word.
            if (!memcmp(empreinte, message + 2, 32) && e->taille >= ImageMinimum &&
                ValiderImageDib(e->tampon, e->taille)) {
                VerrouPrendre(&VerrouPressePapiers);
                RemplacerRecu(tampons, nullptr, 0, e->tampon, e->taille);
                VerrouRendre(&VerrouPressePapiers);
                // The buffer now belongs to tampons; without this, ViderEntrante below would free
                // it.
                e->tampon = nullptr;
                Poster(AppPressePapiers, 0);
            }
        }
        ViderEntrante(e);
        return ReceptionContinue;
    }
    case 3:
        if (n != 2) return FinImagePresseFausse;
        ViderEntrante(e);
        return ReceptionContinue;
    default:
        return FinImagePresseFausse;
    }
}

void PressePapiersChange(void)
{
    VerrouPrendre(&VerrouPressePapiers);
    CompteurPressePapiers.fetch_add(1);
    free(imageAEnvoyer);
    imageAEnvoyer = nullptr;
    tailleAEnvoyer = 0;
    VerrouRendre(&VerrouPressePapiers);
}

void ProposerImage(uint8_t* image, size_t taille)
{
    VerrouPrendre(&VerrouPressePapiers);
    // The image gets the counter's new value: from 7, both become 8. The next change makes the
    // counter 9 and this image stale.
    uint32_t compteur = CompteurPressePapiers.fetch_add(1) + 1;
    free(imageAEnvoyer);
    imageAEnvoyer = image;
    tailleAEnvoyer = taille;
    compteurAEnvoyer = compteur;
    VerrouRendre(&VerrouPressePapiers);
}

void OublierImageAEnvoyer(void)
{
    // The counter stays put, so an image that EtapeEnvoiImage has already taken goes on being
    // sent.
    VerrouPrendre(&VerrouPressePapiers);
    free(imageAEnvoyer);
    imageAEnvoyer = nullptr;
    tailleAEnvoyer = 0;
    VerrouRendre(&VerrouPressePapiers);
}

// Returns 1 when sent, 0 when the text is empty, too long or memory is short, and -1 after a
// failed send, which also posts the link's end.
int EnvoyerTextePresse(const char16_t* texte)
{
    size_t n = VersUtf8(texte, nullptr, (size_t)-1) + 1;  // with the terminator
    if (n < 2 || n > TexteMaximum + 1) return 0;
    uint8_t* message = (uint8_t*)malloc(n);
    if (!message) return 0;
    message[0] = 8;
    VersUtf8(texte, message + 1, n - 1);
    int envoye = EnvoyerPresse(message, n);
    free(message);
    if (envoye) return 1;
    Poster(AppFinLiaison, FinNormale);
    return -1;
}

int PrendrePressePapiersRecu(TamponsLiaison* tampons, char16_t** texte, uint8_t** image, size_t* taille)
{
    *texte = nullptr;
    *image = nullptr;
    *taille = 0;
    if (!tampons) return 0;
    VerrouPrendre(&VerrouPressePapiers);
    char16_t* t = tampons->textePresse;
    uint8_t* i = tampons->imagePresse;
    size_t ti = tampons->tailleImagePresse;
    tampons->textePresse = nullptr;
    tampons->imagePresse = nullptr;
    tampons->longueurTextePresse = tampons->tailleImagePresse = 0;
    VerrouRendre(&VerrouPressePapiers);
    if (!t && !i) return 0;
    // Called after the release because it takes the same lock. Any outgoing image is cancelled, as
    // the received content supersedes it.
    PressePapiersChange();
    if (t) {
        free(i);
        *texte = t;
        return 1;
    }
    *image = i;
    *taille = ti;
    return 2;
}

void OublierPressePapiersRecu(TamponsLiaison* tampons)
{
    if (!tampons) return;
    VerrouPrendre(&VerrouPressePapiers);
    RemplacerRecu(tampons, nullptr, 0, nullptr, 0);
    VerrouRendre(&VerrouPressePapiers);
}

uint8_t* NouvelleDib32(int32_t largeur, int32_t hauteur, size_t* taille)
{
    *taille = 0;
    if (largeur < 1 || largeur > 16384 || hauteur < 1 || hauteur > 16384) return nullptr;
    uint64_t pixels = (uint64_t)largeur * (uint64_t)hauteur;
    // Counts 40 header bytes and four per pixel: 2 by 3 gives (6 + 10) * 4 = 64.
    if ((pixels + 10) * 4 > ImageMaximum) return nullptr;
    size_t total = 40 + (size_t)pixels * 4;
    uint8_t* dib = (uint8_t*)calloc(1, total);
    if (!dib) return nullptr;
    Store32Le(dib, 40);
    Store32Le(dib + 4, (uint32_t)largeur);
    Store32Le(dib + 8, (uint32_t)hauteur);  // positive: bottom-up
    dib[12] = 1;
    dib[14] = 32;
    Store32Le(dib + 20, (uint32_t)(pixels * 4));
    *taille = total;
    return dib;
}

uint32_t NouvelleGenerationImage(void)
{
    // 0 is skipped on wrap, so GenerationImage's initial 0 matches no number given out.
    if (++derniereGenerationImage == 0) derniereGenerationImage = 1;
    GenerationImage.store(derniereGenerationImage);
    return derniereGenerationImage;
}

int EtapeEnvoiImage(EnvoiImage* e, uint32_t generation, uint32_t* duree)
{
    *duree = 0;
    VerrouPrendre(&VerrouPressePapiers);
    // A newer image replaces one under way with no cancel message: its own start stage makes the
    // receiver drop the unfinished one.
    if (imageAEnvoyer) {
        free(e->image);
        e->image = imageAEnvoyer;
        e->taille = tailleAEnvoyer;
        e->compteur = compteurAEnvoyer;
        imageAEnvoyer = nullptr;
        tailleAEnvoyer = 0;
        e->commence = 0;
        e->envoyes = 0;
    }
    int rien = !e->image;
    VerrouRendre(&VerrouPressePapiers);
    if (rien) return ImageRienAFaire;
    CederAuxPetitsMessages();
    // Held from the counter check to the end of the send: an image the clipboard has replaced
    // is never continued after the change was counted.
    VerrouPrendre(&VerrouEnvoi);
    uint32_t debut = e->horloge();
    size_t n = 0;
    int garder = 1;
    // A stale image is given up; the receiver is told only if the start stage reached the send
    // successfully.
    if (e->compteur != CompteurPressePapiers.load()) {
        garder = 0;
        if (e->commence) {
            e->message[0] = 13;
            e->message[1] = 3;
            n = 2;
        }
    } else if (!e->commence) {
        e->message[0] = 13;
        e->message[1] = 0;
        Store32Le(e->message + 2, (uint32_t)e->taille);
        n = 6;
        Sha256Init(&e->empreinte);
    } else if (e->envoyes < e->taille) {
        size_t morceau = e->taille - e->envoyes;
        if (morceau > MorceauImage) morceau = MorceauImage;
        e->message[0] = 13;
        e->message[1] = 1;
        memcpy(e->message + 2, e->image + e->envoyes, morceau);
        Sha256Update(&e->empreinte, e->image + e->envoyes, (uint32_t)morceau);
        e->envoyes += morceau;
        n = 2 + morceau;
    } else {
        e->message[0] = 13;
        e->message[1] = 2;
        Sha256Final(&e->empreinte, e->message + 2);
        n = 34;
        garder = 0;
    }
    if (!garder) {
        free(e->image);
        e->image = nullptr;
    }
    int resultat = ImageAvance;
    // A sender whose generation is no longer current sends nothing, and the check after the send
    // keeps it from posting the link's end.
    if (n && GenerationImage.load() == generation) {
        if (!EnvoyerPresseVerrouTenu(e->message, n)) {
            resultat = ImageEnvoiRate;
        } else if (garder) {
            e->commence = 1;
        }
    }
    VerrouRendre(&VerrouEnvoi);
    if (resultat == ImageEnvoiRate && GenerationImage.load() == generation) Poster(AppFinLiaison, FinNormale);
    *duree = e->horloge() - debut;
    return resultat;
}

// Half the send's duration, at most 200 ms: 3 gives 0, 100 gives 50, 400 gives 200.
uint32_t PauseEnvoiImage(uint32_t duree)
{
    if (duree >= 400) return 200;
    return duree >= 4 ? duree / 2 : 0;
}

void LibererEnvoiImage(EnvoiImage* e)
{
    free(e->image);
    e->image = nullptr;
}
