// Frames per second of DecoderEcran on whole 1920 x 1080 screens (510 tiles, split to fit the
// record limit), per encoding. The streams come from the test peer's encoders, written once
// into the build folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bytes.h"
#include "ecran.h"

namespace {

std::vector<std::vector<uint8_t>> Flux(const char* nom, int codage, int qualite)
{
    std::string chemin = std::string(QUILOR_BUILD_DIR) + "/bench-ecran-" + nom + ".bin";
    FILE* f = fopen(chemin.c_str(), "rb");
    if (!f) {
        std::string commande = "python3 " + std::string(QUILOR_SOURCE_DIR) + "/orvalde/test/codec_ecran.py " + chemin +
                               " 1920 1080 " + std::to_string(codage) + " " + std::to_string(qualite);
        if (system(commande.c_str()) != 0) return {};
        f = fopen(chemin.c_str(), "rb");
        if (!f) return {};
    }
    std::vector<std::vector<uint8_t>> messages;
    uint8_t longueur[4];
    while (fread(longueur, 1, 4, f) == 4) {
        std::vector<uint8_t> m(Load32Le(longueur));
        if (fread(m.data(), 1, m.size(), f) != m.size()) break;
        messages.push_back(std::move(m));
    }
    fclose(f);
    return messages;
}

}  // namespace

int main()
{
    struct Cas {
        const char* nom;
        int codage, qualite;
    } cas[] = {{"brut", 0, 0},        {"plages", 1, 0},        {"copies", 2, 0},         {"sans-perte", 3, 0},
               {"dct-q50-420", 4, 50}, {"dct-q90-420", 4, 90}, {"dct-q50-444", 4, 150}, {"dct-q90-444", 4, 190}};
    std::vector<uint32_t> image(1920 * 1080);
    for (const Cas& c : cas) {
        std::vector<std::vector<uint8_t>> messages = Flux(c.nom, c.codage, c.qualite);
        if (messages.empty()) {
            printf("%-14s streams missing\n", c.nom);
            continue;
        }
        size_t octets = 0;
        for (auto& m : messages) octets += m.size();
        int images = 0;
        auto debut = std::chrono::steady_clock::now();
        double secondes = 0;
        while (secondes < 1.0) {
            for (auto& m : messages) {
                RectangleEcran r;
                if (!DecoderEcran(m.data(), m.size(), image.data(), 1920, 1080, &r)) {
                    printf("%-14s rejected\n", c.nom);
                    return 1;
                }
            }
            images++;
            secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        }
        printf("%-14s %3zu records %8zu bytes  %7.1f frames/s\n", c.nom, messages.size(), octets, images / secondes);
    }
    return 0;
}
