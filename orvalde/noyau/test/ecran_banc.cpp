/*
 * Draws a test screen that is identical at each call and packs it, tile by tile, into screen
 * messages. CoderEcranBanc copies each tile out of the image, has the encoder chosen by codage
 * fill a shared buffer, and appends a 13-byte header and the coded bytes to the current message,
 * starting another when the limit would be passed. Its buffers are static, so two threads must not
 * run it at once.
 */
#include "ecran_banc.h"

#include <cstring>

#include "bytes.h"
#include "codeurs.h"

namespace {

const size_t Limite = 262145;  // type byte included

size_t CoderBrut(const uint32_t* t, int w, int h, uint8_t* sortie)
{
    for (int i = 0; i < w * h; i++) {
        sortie[3 * i] = (uint8_t)(t[i] >> 16);
        sortie[3 * i + 1] = (uint8_t)(t[i] >> 8);
        sortie[3 * i + 2] = (uint8_t)t[i];
    }
    return (size_t)(3 * w * h);
}

// Each run is a count from 1 to 255 and a colour, and may go on from one row to the next: 300
// equal pixels give 255 and 45, 8 bytes in all.
size_t CoderPlages(const uint32_t* t, int w, int h, uint8_t* sortie)
{
    size_t n = 0;
    for (int i = 0; i < w * h;) {
        int c = 1;
        while (i + c < w * h && c < 255 && t[i + c] == t[i]) c++;
        sortie[n++] = (uint8_t)c;
        sortie[n++] = (uint8_t)(t[i] >> 16);
        sortie[n++] = (uint8_t)(t[i] >> 8);
        sortie[n++] = (uint8_t)t[i];
        i += c;
    }
    return n;
}

}  // namespace

std::vector<uint32_t> ImageBanc(void)
{
    std::vector<uint32_t> image((size_t)LargeurBanc * HauteurBanc);
    uint32_t etat = 12345;
    for (int y = 0; y < HauteurBanc; y++)
        for (int x = 0; x < LargeurBanc; x++) {
            etat = etat * 1103515245u + 12345u;
            uint32_t r, g, b;
            // The cells are the size of a tile, so each tile holds one pattern; along the top row
            // they go gradient, bands, noise, gradient.
            switch ((x / 64 + y / 64) % 3) {
            case 0: r = (uint32_t)(x * 255 / (LargeurBanc - 1)), g = (uint32_t)(y * 255 / (HauteurBanc - 1)), b = 96; break;
            case 1:
                if ((x / 8) % 2) r = 40, g = 120, b = 200;
                else r = g = b = 230;
                break;
            default: r = etat >> 16 & 255, g = etat >> 8 & 255, b = (uint32_t)(x ^ y) & 255;
            }
            image[(size_t)y * LargeurBanc + x] = r << 16 | g << 8 | b;
        }
    return image;
}

bool CoderEcranBanc(const std::vector<uint32_t>& image, int codage, int qualite,
                    std::vector<std::vector<uint8_t>>* messages)
{
    static uint32_t tuile[64 * 64];
    static uint8_t donnees[64 * 64 * 4 + 1024];
    size_t compte = 0;
    std::vector<uint8_t>* courant = nullptr;
    for (auto& m : *messages) m.clear();
    size_t utilises = 0;
    for (int y = 0; y < HauteurBanc; y += 64)
        for (int x = 0; x < LargeurBanc; x += 64) {
            int w = LargeurBanc - x < 64 ? LargeurBanc - x : 64, h = HauteurBanc - y < 64 ? HauteurBanc - y : 64;
            for (int j = 0; j < h; j++) memcpy(tuile + j * w, &image[(size_t)(y + j) * LargeurBanc + x], (size_t)w * 4);
            size_t n;
            switch (codage) {
            case 0: n = CoderBrut(tuile, w, h, donnees); break;
            case 1: n = CoderPlages(tuile, w, h, donnees); break;
            case 2: n = CoderCopies(tuile, w, h, donnees, sizeof donnees); break;
            case 3: n = CoderSansPerte(tuile, w, h, donnees, sizeof donnees); break;
            default: n = CoderDct(tuile, w, h, qualite, donnees, sizeof donnees);
            }
            if (!n) return false;
            // A full raw tile takes 13 + 12288 bytes, so 21 fit after the 3 leading bytes and the
            // 22nd opens a new message.
            if (!courant || courant->size() + 13 + n > Limite) {
                // The count is known only once a message is full, so it replaces the two zero
                // bytes set at its start.
                if (courant) Store16Le(courant->data() + 1, (uint16_t)compte);
                if (utilises == messages->size()) messages->emplace_back();
                courant = &(*messages)[utilises++];
                courant->assign(3, 0);
                (*courant)[0] = 3;
                compte = 0;
            }
            uint8_t entete[13];
            Store16Le(entete, (uint16_t)x);
            Store16Le(entete + 2, (uint16_t)y);
            Store16Le(entete + 4, (uint16_t)w);
            Store16Le(entete + 6, (uint16_t)h);
            entete[8] = (uint8_t)codage;
            Store32Le(entete + 9, (uint32_t)n);
            courant->insert(courant->end(), entete, entete + 13);
            courant->insert(courant->end(), donnees, donnees + n);
            compte++;
        }
    Store16Le(courant->data() + 1, (uint16_t)compte);
    // Drops messages left over from an earlier call that needed more of them.
    messages->resize(utilises);
    return true;
}
