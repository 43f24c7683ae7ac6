// The sound devices the Wine tests and the stream benchmark present through the enumeration
// seam: Wine has none, so one pair whose names no device has (every open finds nothing), and the
// card runs on its pacing clock. Then a lent card on it as they drive it: the tunnel's answers
// counted and the remote side's playback fed with 1 ms URBs.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "cartes_son.h"
#include "partage_win.h"

inline void PaireSansAppareil(NomSon sorties[NomsSonMax], int* nSorties, NomSon entrees[NomsSonMax], int* nEntrees)
{
    memcpy(sorties[0], u"Haut-parleurs (Carte Wine)", 27 * 2);
    memcpy(entrees[0], u"Microphone (Carte Wine)", 24 * 2);
    *nSorties = *nEntrees = 1;
}

namespace essai_carte {

inline std::atomic<uint32_t> completes{0};
inline std::atomic<uint32_t> importes{0};
inline void Iso(int, uint32_t, int32_t statut, const DescripteurIso*, uint32_t, const uint8_t*, uint32_t)
{
    if (statut == 0) completes.fetch_add(1);
}
inline void Urb(int, uint32_t, int32_t, const uint8_t*, uint32_t) {}
inline void Import(int, const uint8_t*, uint32_t n) { importes.store(n); }

inline Verrou verrou;

// What WinMain does, once per process.
inline void DemarrerCartes()
{
    static bool fait = false;
    if (fait) return;
    VerrouInitialiser(&verrou);
    DemarrerCartesSon(&verrou);
    fait = true;
}

// The seam's card listed, lent and imported on slot 1 with its playback interface selected.
// Returns the import record's size (0 when something failed).
inline uint32_t BrancherCarte()
{
    DemarrerCartes();
    EnumererAppareilsSon = PaireSansAppareil;
    if (ListerCartesSon() != 1) return 0;
    CartesSon[0].prete = 1;
    TunnelSon.RepondreUrbIso = Iso;
    TunnelSon.RepondreUrb = Urb;
    TunnelSon.RepondreImport = Import;
    if (BrancherCarteSon(1, 101) != 1) return 0;
    EnteteUrb e = {};
    e.commande = CmdSubmit;
    e.nPaquets = PasIsochrone;
    const uint8_t alternance[8] = {0x01, 11, 1, 0, 1, 0, 0, 0};
    memcpy(e.setup, alternance, 8);
    if (UrbCarteSon(1, e, nullptr, 0) != 1) return 0;
    return importes.load();
}

// The remote side's playback for `duree` microseconds: one 192-byte packet (48 frames) per URB,
// kept 15 deep. `pendant` is called each turn with the time since the start.
template <typename Appel>
inline void NourrirLecture(uint64_t duree, Appel pendant)
{
    std::vector<uint8_t> charge(192 + TailleDescripteurIso);
    DescripteurIso d = {0, 192, 0, 0};
    EcrireDescripteurIso(d, charge.data() + 192);
    EnteteUrb e = {};
    e.commande = CmdSubmit;
    e.direction = 0;
    e.endpoint = 1;
    e.nPaquets = 1;
    e.longueur = 192;
    uint32_t envoyes = 0;
    const uint64_t debut = HorlogeMicro();
    for (uint64_t t = 0; t < duree; t = HorlogeMicro() - debut) {
        VerrouPrendre(&verrou);
        uint32_t enFile = CartesSon[0].flux ? CartesSon[0].flux->nSortie : 16;
        VerrouRendre(&verrou);
        if (enFile < 15) {
            e.seqnum = ++envoyes;
            UrbCarteSon(1, e, charge.data(), (uint32_t)charge.size());
        } else {
            Sleep(1);
        }
        pendant(t);
    }
}

// Unplugged; true once the card thread has ended and freed its stream.
inline bool DetacherCarte()
{
    DetacherCarteSon(1);
    for (int i = 0; i < 200 && CartesSon[0].flux; i++) Sleep(10);
    return CartesSon[0].flux == nullptr;
}

}  // namespace essai_carte
