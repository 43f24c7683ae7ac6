// Frames per second of the tile encoders and of DecoderEcran on whole 1920 x 1080 screens
// (510 tiles, split into records that fit the record limit), per encoding. The decoder reads
// what the encoders wrote.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "autotest_codecs.h"
#include "bytes.h"
#include "codeurs.h"
#include "ecran.h"

namespace {

const int Largeur = 1920, Hauteur = 1080;
const size_t Limite = 262145;  // type byte included

// Gradients, bands and noise, as the test peer draws its screen.
std::vector<uint32_t> Image(void)
{
    std::vector<uint32_t> image((size_t)Largeur * Hauteur);
    uint32_t etat = 12345;
    for (int y = 0; y < Hauteur; y++)
        for (int x = 0; x < Largeur; x++) {
            etat = etat * 1103515245u + 12345u;
            uint32_t r, g, b;
            switch ((x / 64 + y / 64) % 3) {
            case 0: r = (uint32_t)(x * 255 / (Largeur - 1)), g = (uint32_t)(y * 255 / (Hauteur - 1)), b = 96; break;
            case 1:
                if ((x / 8) % 2) r = 40, g = 120, b = 200;
                else r = g = b = 230;
                break;
            default: r = etat >> 16 & 255, g = etat >> 8 & 255, b = (uint32_t)(x ^ y) & 255;
            }
            image[(size_t)y * Largeur + x] = r << 16 | g << 8 | b;
        }
    return image;
}

size_t CoderBrut(const uint32_t* t, int w, int h, uint8_t* sortie, size_t)
{
    for (int i = 0; i < w * h; i++) {
        sortie[3 * i] = (uint8_t)(t[i] >> 16);
        sortie[3 * i + 1] = (uint8_t)(t[i] >> 8);
        sortie[3 * i + 2] = (uint8_t)t[i];
    }
    return (size_t)(3 * w * h);
}

size_t CoderPlages(const uint32_t* t, int w, int h, uint8_t* sortie, size_t)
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

// The whole screen as Ecran records; false when an encoder refused a tile.
bool CoderEcran(const std::vector<uint32_t>& image, int codage, int qualite, std::vector<std::vector<uint8_t>>* messages)
{
    static uint32_t tuile[64 * 64];
    static uint8_t donnees[64 * 64 * 4 + 1024];
    size_t compte = 0;
    std::vector<uint8_t>* courant = nullptr;
    for (auto& m : *messages) m.clear();
    size_t utilises = 0;
    for (int y = 0; y < Hauteur; y += 64)
        for (int x = 0; x < Largeur; x += 64) {
            int w = Largeur - x < 64 ? Largeur - x : 64, h = Hauteur - y < 64 ? Hauteur - y : 64;
            for (int j = 0; j < h; j++) memcpy(tuile + j * w, &image[(size_t)(y + j) * Largeur + x], (size_t)w * 4);
            size_t n;
            switch (codage) {
            case 0: n = CoderBrut(tuile, w, h, donnees, sizeof donnees); break;
            case 1: n = CoderPlages(tuile, w, h, donnees, sizeof donnees); break;
            case 2: n = CoderCopies(tuile, w, h, donnees, sizeof donnees); break;
            case 3: n = CoderSansPerte(tuile, w, h, donnees, sizeof donnees); break;
            default: n = CoderDct(tuile, w, h, qualite, donnees, sizeof donnees);
            }
            if (!n) return false;
            if (!courant || courant->size() + 13 + n > Limite) {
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
    messages->resize(utilises);
    return true;
}

template <class F>
double ImagesParSeconde(F une)
{
    int images = 0;
    auto debut = std::chrono::steady_clock::now();
    double secondes = 0;
    while (secondes < 1.0) {
        if (!une()) return -1;
        images++;
        secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    }
    return images / secondes;
}

}  // namespace

int main()
{
    struct Cas {
        const char* nom;
        int codage, qualite;
    } cas[] = {{"brut", 0, 0},        {"plages", 1, 0},        {"copies", 2, 0},         {"sans-perte", 3, 0},
               {"dct-q50-420", 4, 50}, {"dct-q90-420", 4, 90}, {"dct-q50-444", 4, 150}, {"dct-q90-444", 4, 190}};
    const std::vector<uint32_t> source = Image();
    std::vector<uint32_t> image(source.size());
    printf("%-14s %7s %9s %14s %14s\n", "encoding", "records", "bytes", "encode fps", "decode fps");
    for (const Cas& c : cas) {
        std::vector<std::vector<uint8_t>> messages;
        double codage = ImagesParSeconde([&] { return CoderEcran(source, c.codage, c.qualite, &messages); });
        if (codage < 0) {
            printf("%-14s refused by its encoder\n", c.nom);
            return 1;
        }
        size_t octets = 0;
        for (auto& m : messages) octets += m.size();
        double decodage = ImagesParSeconde([&] {
            for (auto& m : messages) {
                RectangleEcran r;
                if (!DecoderEcran(m.data(), m.size(), image.data(), Largeur, Hauteur, &r)) return false;
            }
            return true;
        });
        if (decodage < 0) {
            printf("%-14s rejected by the decoder\n", c.nom);
            return 1;
        }
        if (c.codage != 4 && image != source) {
            printf("%-14s decoded to other pixels\n", c.nom);
            return 1;
        }
        printf("%-14s %7zu %9zu %14.1f %14.1f\n", c.nom, messages.size(), octets, codage, decodage);
    }
    // The codec's self-check with its own timing: whole milliseconds over four 64 x 64 images.
    TempsCodecs temps;
    int echecs = AutoTestCodecs(&temps);
    printf("AutoTestCodecs: %d failed; copies %llu us, lossless %llu us, DCT %llu us\n", echecs,
           (unsigned long long)temps.copies, (unsigned long long)temps.sansPerte, (unsigned long long)temps.dct);
    return echecs ? 1 : 0;
}
