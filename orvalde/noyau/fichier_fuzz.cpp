// Any sequence of file messages from the remote computer, with the user's answers and the clock
// between them, on an in-memory file layer: nothing is created outside the chosen folder, no
// file grows past its announced size, and nothing stays open once the link is gone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "envoi_fichiers.h"
#include "fichiers_memoire.h"
#include "liaison.h"
#include "reception.h"
#include "reception_fichiers.h"

namespace {

// The number carried by the latest offer, handed back to RepondreOffre as the user's answer.
uint32_t derniereOffre;

int Noter(uint32_t n, uintptr_t w, intptr_t l)
{
    if (n == AppEtat) free((void*)l);
    if (n == AppFichierOffert) derniereOffre = (uint32_t)w;
    return 1;
}

// Aborts on a broken rule, which the fuzzer reports as a crash.
void Verifier(const FichiersMemoire& m, const std::u16string& dossier)
{
    for (const std::u16string& p : m.creations) {
        if (p.compare(0, dossier.size() + 1, dossier + u"\\") != 0) abort();
        // What follows the folder must be a plain name: a separator would lead elsewhere, and a
        // colon names a drive or a stream on Windows.
        std::u16string reste = p.substr(dossier.size() + 1);
        if (reste.empty() || reste == u"." || reste == u".." || reste.find_first_of(u"\\/:") != std::u16string::npos)
            abort();
    }
    const ReceptionFichier& r = ReceptionCourante;
    if (r.etat == EtatReception) {
        auto f = m.fichiers.find(r.cheminPartiel);
        // While receiving, the partial file holds exactly the bytes counted so far, and no more
        // than announced.
        if (f == m.fichiers.end() || f->second.size() != r.recus || r.recus > r.taille) abort();
    }
    for (const auto& f : m.fichiers)
        if (f.second.size() > (1u << 31)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    static bool verrous = false;
    if (!verrous) InitialiserVerrousLiaison();
    verrous = true;
    FichiersMemoire memoire;
    memoire.Installer();
    Appels = AppelsClient{};
    Appels.Poster = Noter;
    LaLiaison.relie.store(1);
    ResultatCourant = ResultatEnvoi{};
    derniereOffre = 0;
    char16_t nom[202];
    // The reception state is global, so whatever the previous input left is closed first.
    FermerReceptionFichier(nom);
    const std::u16string dossier = u"C:\\Users\\ana\\Downloads";
    memoire.dossiers.insert(dossier);
    memoire.fichiers[dossier + u"\\a.txt"] = {1};
    size_t i = 0;
    while (i < n) {
        uint8_t op = d[i++];
        // The low two bits choose the action and the higher bits its options: 6 moves the clock by
        // 5000, since 6 >> 2 is 1.
        if ((op & 3) == 0) {
            // A message: two length bytes, then its bytes after the type.
            if (i + 2 > n) break;
            size_t l = d[i] | (size_t)(d[i + 1] & 0x7F) << 8;
            i += 2;
            // A length past the end of the input is cut to what is left, so short inputs still
            // make messages.
            if (l > n - i) l = n - i;
            std::vector<uint8_t> m = {9};
            m.insert(m.end(), d + i, d + i + l);
            i += l;
            int r = TraiterFichier(m.data(), m.size());
            Verifier(memoire, dossier);
            if (r != ReceptionContinue) break;
        } else if ((op & 3) == 1) {
            RepondreOffre(derniereOffre, (op & 4) == 0, dossier.c_str(), op & 8 ? 1 : 2);
            Verifier(memoire, dossier);
        } else if ((op & 3) == 2) {
            memoire.maintenant += (uint32_t)(op >> 2) * 5000;
        } else {
            // Short writes, a failing rename and an expected result are switched on or off for the
            // steps that follow.
            memoire.ecritureMaximum = op & 4 ? 7 : SIZE_MAX;
            memoire.renommageImpossible = (op & 8) != 0;
            ResultatCourant.attendu = (op & 16) != 0;
        }
    }
    FermerReceptionFichier(nom);
    // Once closed, no partial file may remain.
    for (const auto& f : memoire.fichiers)
        if (f.first.size() > 8 && f.first.compare(f.first.size() - 8, 8, u".partiel") == 0) abort();
    if (memoire.Ouverts() != 0) abort();
    LaLiaison.relie.store(0);
    return 0;
}
