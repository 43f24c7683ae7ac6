// Encrypted records: u32 length n, n bytes of ChaCha20-Poly1305 ciphertext, 16-byte tag; the
// length bytes are the associated data, the nonce the direction and its record counter.
#include "trames.h"

#include <climits>
#include <cstdlib>

#include "bytes.h"
#include "chacha20poly1305.h"
#include "liaison.h"

namespace {

// Small messages (keys, pointer, acknowledgements) are sealed here, under the send lock.
uint8_t tamponEnvoi[532];

void FormerNonce(uint8_t nonce[12], uint32_t sens, uint64_t compteur)
{
    Store32Le(nonce, sens);
    Store64Le(nonce + 4, compteur);
}

}  // namespace

std::atomic<int32_t> AttenteEnvoi{0};

namespace {

// Seals and sends one record; the caller holds the send lock.
int EnvoyerSousVerrou(const uint8_t* message, size_t n, uint8_t* tampon)
{
    Prise prise = LaLiaison.prise.load();
    if (prise == PriseInvalide) return 0;
    Store32Le(tampon, (uint32_t)n);
    uint8_t nonce[12];
    FormerNonce(nonce, 1, LaLiaison.compteurEnvoi++);
    ChaCha20Poly1305Seal(LaLiaison.cleClient, nonce, tampon, 4, message, (uint32_t)n, tampon + 4, tampon + 4 + n);
    size_t total = n + 20, envoye = 0;
    while (envoye < total) {
        int r = PriseEnvoyer(prise, tampon + envoye, (int)(total - envoye));
        if (r <= 0) return 0;
        envoye += (size_t)r;
    }
    return 1;
}

}  // namespace

int EnvoyerMessage(const uint8_t* message, size_t n)
{
    if (n > MessageMaximum) return 0;
    uint8_t* tas = nullptr;
    if (n > 512) {
        tas = (uint8_t*)malloc(n + 20);
        if (!tas) return 0;
    }
    AttenteEnvoi.fetch_add(1);
    VerrouPrendre(&VerrouEnvoi);
    AttenteEnvoi.fetch_sub(1);
    int resultat = EnvoyerSousVerrou(message, n, tas ? tas : tamponEnvoi);
    VerrouRendre(&VerrouEnvoi);
    free(tas);
    return resultat;
}

int EnvoyerMessageVerrouTenu(const uint8_t* message, size_t n)
{
    if (n > MessageMaximum) return 0;
    uint8_t* tas = nullptr;
    if (n > 512) {
        tas = (uint8_t*)malloc(n + 20);
        if (!tas) return 0;
    }
    int resultat = EnvoyerSousVerrou(message, n, tas ? tas : tamponEnvoi);
    free(tas);
    return resultat;
}

void DireAdieuEtFermer(void)
{
    VerrouPrendre(&VerrouEnvoi);
    const uint8_t adieu = 5;
    // A failed goodbye changes nothing: the socket is closed anyway.
    if (LaLiaison.relie.load()) EnvoyerSousVerrou(&adieu, 1, tamponEnvoi);
    Prise prise = LaLiaison.prise.exchange(PriseInvalide);
    VerrouRendre(&VerrouEnvoi);
    if (prise != PriseInvalide) PriseFermer(prise);
}

size_t RecevoirMessage(uint8_t** message)
{
    *message = nullptr;
    uint8_t longueur[4];
    if (!RecevoirTout(longueur, 4)) return 0;
    uint32_t n = Load32Le(longueur);
    if (n < 1 || n > TrameMaximum) return 0;
    uint8_t* chiffre = (uint8_t*)malloc((size_t)n + 16);
    uint8_t* clair = (uint8_t*)malloc(n);
    if (!chiffre || !clair) {
        free(chiffre);
        free(clair);
        return 0;
    }
    uint8_t nonce[12];
    FormerNonce(nonce, 2, LaLiaison.compteurReception++);
    int bon = RecevoirTout(chiffre, (size_t)n + 16) &&
              ChaCha20Poly1305Open(LaLiaison.cleServeur, nonce, longueur, 4, chiffre, n, chiffre + n, clair);
    free(chiffre);
    if (!bon) {
        free(clair);
        return 0;
    }
    *message = clair;
    return n;
}

void CederAuxPetitsMessages(void)
{
    for (int i = 0; i < 10 && AttenteEnvoi.load() > 0; i++) Patienter(i < 5 ? 0 : 1);
}
