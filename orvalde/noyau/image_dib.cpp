/*
 * Works out from a bitmap's header how many bytes the whole image must occupy, and returns 0 if
 * the header is unacceptable or the bytes are not all there. Fields are assembled byte by byte in
 * little-endian order, so the buffer needs no alignment.
 */
#include "image_dib.h"

namespace {

uint32_t Lire32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

size_t ValiderImageDib(const uint8_t* entete, size_t disponible)
{
    if (disponible < 40)
        return 0;
    uint32_t taille = Lire32(entete);
    if ((taille != 40 && taille != 52 && taille != 56 && taille != 108 && taille != 124) || taille > disponible)
        return 0;
    int32_t largeur = static_cast<int32_t>(Lire32(entete + 4));
    int32_t hauteur = static_cast<int32_t>(Lire32(entete + 8));
    uint32_t plans = entete[12] | (entete[13] << 8);
    if (largeur < 1 || largeur > 16384 || hauteur == 0 || hauteur < -16384 || hauteur > 16384 || plans != 1)
        return 0;
    uint32_t bits = entete[14] | (entete[15] << 8);
    uint32_t compression = Lire32(entete + 16);
    uint32_t couleurs = Lire32(entete + 32);
    uint64_t table;
    if (bits == 1 || bits == 4 || bits == 8) {
        if (compression != 0 || couleurs > (1u << bits))
            return 0;
        // A colour count of 0 means a full table: at 4 bits, 4 << 4 = 64 bytes.
        table = couleurs ? couleurs * 4ull : 4ull << bits;
    } else if ((bits == 16 || bits == 32) && compression == 3 && taille == 40) {
        // A 40-byte header has no room for the three 4-byte masks, so they follow it; longer
        // headers contain them.
        table = 12;
    } else if (((bits == 16 || bits == 32) && (compression == 0 || compression == 3)) ||
               (bits == 24 && compression == 0)) {
        table = couleurs <= 256 ? couleurs * 4ull : 1024;
    } else {
        return 0;  // RLE, JPEG, PNG, or a depth of 0, 2...: nothing whose size can be checked
    }
    // Rows are padded to 32 bits: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes.
    uint64_t rangee = (static_cast<uint64_t>(largeur) * bits + 31) / 32 * 4;
    uint64_t absolue = hauteur < 0 ? -static_cast<int64_t>(hauteur) : hauteur;
    uint64_t total = taille + table + rangee * absolue;
    return total <= disponible ? static_cast<size_t>(total) : 0;
}
