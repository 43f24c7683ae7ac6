// Any bytes as a clipboard image, then as a sequence of incoming image messages: the size
// given never exceeds what is there, and whatever the receiver keeps is a checked DIB within
// the announced size. Records: kind (mod 6), u16 length, payload; kinds 0-3 are the sub-types,
// 4 an end carrying the true digest of the data sent since the last size (so complete images
// reach the DIB check), 5 a type 10 record with the payload as it is.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_dib.h"
#include "presse_papiers.h"
#include "reception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    size_t total = ValiderImageDib(donnees, n);
    if (total > n || (total != 0 && total < 40)) abort();

    static bool verrous = false;
    if (!verrous) InitialiserVerrousLiaison();
    verrous = true;
    LaLiaison.options = OptionImages;
    TamponsLiaison* t = TamponsNouveaux(64, 64);
    if (!t) return 0;
    std::vector<uint8_t> message, envoyees;
    size_t p = 0;
    while (p + 3 <= n) {
        int genre = donnees[p] % 6;
        size_t longueur = donnees[p + 1] | (donnees[p + 2] << 8);
        p += 3;
        if (longueur > n - p) longueur = n - p;
        message.assign({10});
        if (genre < 4) message.push_back((uint8_t)(genre == 4 ? 2 : genre));
        if (genre == 4) {
            message.push_back(2);
            message.resize(34);
            Sha256(envoyees.data(), (uint32_t)envoyees.size(), message.data() + 2);
        } else {
            message.insert(message.end(), donnees + p, donnees + p + longueur);
        }
        if (genre == 0) envoyees.clear();
        if (genre == 1) envoyees.insert(envoyees.end(), donnees + p, donnees + p + longueur);
        p += longueur;
        if (TraiterMessage(message.data(), message.size(), t) != ReceptionContinue) break;
        const ImageEntrante* e = t->imageEntrante;
        if (e && e->recus > e->taille) abort();
        if (t->imagePresse) {
            if (t->tailleImagePresse < ImageMinimum || t->tailleImagePresse > ImageMaximum) abort();
            size_t dib = ValiderImageDib(t->imagePresse, t->tailleImagePresse);
            if (!dib || dib > t->tailleImagePresse) abort();
        }
    }
    TamponsRendre(t);
    return 0;
}
