// What the tunnel and lent-port tests share: the tunnel's messages caught instead of sent, a
// fake serial port, a settable clock, and thread starts held for the test to run by hand.
// Header only: the helper library itself does not link GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "liaison.h"
#include "port_com.h"
#include "tunnel.h"

// The booleans decide how the fake calls answer, aLire and modem are what they deliver, and the
// lists and counters record what was asked of the port. SetUp replaces it whole, so no test sees
// another's bytes.
struct FauxPort {
    bool ouvrable = true, connu = true, reglageRefuse = false, lectureRatee = false, ecritureRatee = false;
    uint32_t modem = 0;
    std::string ecrit;
    std::deque<uint8_t> aLire;
    std::vector<int> fonctions;
    std::vector<int> coupures;
    ReglageDcb dcb{};
    int fermetures = 0, preparations = 0;
};

// SetUp puts Capter, Retenir and the fake port's functions into the global hooks, so a test feeds
// messages in through Recevoir and reads the outcome in envoyes, taches and port. The hooks are
// plain function pointers, hence the static members, which outlive a test and have to be set
// afresh for the next.
class EssaiTunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool verrous = false;
        if (!verrous) {
            InitialiserVerrousLiaison();
            InitialiserVerrousTunnel();
        }
        verrous = true;
        FermerTousEmplacements();
        envoyes.clear();
        taches.clear();
        port = FauxPort{};
        port.dcb.drapeaux = 0xABCD0000u | 0x80 | 0x8000 | 0x4 | 0x300;
        horloge = 1000;
        LaLiaison.options = OptionTunnel | OptionAccuseEcran;
        LaLiaison.accuseEcran = 1;
        LaLiaison.dernierRecu.store(1000);
        LaLiaison.pretCoche = 1;
        EnvoyerMessageTunnel = Capter;
        DemarrerTache = Retenir;
        // Filled by position: Fonction and Coupure have the same signature, so swapping them would
        // still compile. The type of the field also picks the right overload of Ouvrir.
        AccesPortCom = AccesPort{Ouvrir, Fermer, Ecrire, Lire, EtatModem, Fonction, Coupure, LireDcb, EcrireDcb,
                                 Preparer, Connu, Horloge};
        OublierPortsCom();
    }
    void TearDown() override
    {
        FermerTousEmplacements();
        for (int i = 0; i < NombrePortsCom; i++) free(PortsCom[i].sortie), free(PortsCom[i].entree);
        // Null after the free, so that the next TearDown, which goes over the ports again, does
        // not free the same buffer twice.
        for (auto& p : PortsCom) p.sortie = p.entree = nullptr;
        OublierPortsCom();
    }

    static std::vector<uint8_t> Octets(std::initializer_list<int> l)
    {
        std::vector<uint8_t> v;
        for (int b : l) v.push_back((uint8_t)b);
        return v;
    }
    static void Recevoir(const std::vector<uint8_t>& m) { RecevoirTunnel(m.data(), m.size()); }
    // The first byte is 7 towards the tunnel and 9 from it, then comes the slot, then the kind:
    // here 0 opens, and 1 carries stream bytes.
    static void Ouvrir(int slot) { Recevoir(Octets({7, slot, 0})); }
    static void Flux(int slot, const std::vector<uint8_t>& octets)
    {
        std::vector<uint8_t> m = Octets({7, slot, 1});
        m.insert(m.end(), octets.begin(), octets.end());
        Recevoir(m);
    }
    static std::vector<uint8_t> DemandeImport(const std::string& busId)
    {
        std::vector<uint8_t> d(TailleReqImport, 0);
        d[0] = 0x01, d[1] = 0x11, d[2] = 0x80, d[3] = 0x03;
        // The name starts at byte 8 and is cut at 32 bytes; a shorter one such as "1-1" fills
        // bytes 8 to 10 and leaves zeros after it.
        memcpy(d.data() + 8, busId.data(), busId.size() < 32 ? busId.size() : 32);
        return d;
    }
    // The stream bytes of every {9, slot, 1} message, in order.
    static std::vector<uint8_t> FluxEnvoye(int slot)
    {
        std::lock_guard<std::mutex> g(verrou);
        std::vector<uint8_t> f;
        for (const auto& m : envoyes)
            if (m.size() >= 3 && m[0] == 9 && m[1] == slot && m[2] == 1) f.insert(f.end(), m.begin() + 3, m.end());
        return f;
    }
    // Counts messages of exactly three bytes, so stream messages with content do not count even
    // for genre 1.
    static int Avis(int slot, int genre)
    {
        std::lock_guard<std::mutex> g(verrou);
        int n = 0;
        for (const auto& m : envoyes)
            if (m.size() == 3 && m[0] == 9 && m[1] == slot && m[2] == genre) n++;
        return n;
    }
    static void Vider()
    {
        std::lock_guard<std::mutex> g(verrou);
        envoyes.clear();
    }
    // A submit header; the setup packet's bytes are little-endian as USB has them.
    static std::vector<uint8_t> Submit(uint32_t seqnum, uint32_t direction, uint32_t endpoint, uint32_t longueur,
                                       std::vector<uint8_t> setup = std::vector<uint8_t>(8, 0),
                                       uint32_t paquets = PasIsochrone)
    {
        // Zeros first: the fields at 8, 20, 28 and 36 are not set below and stay 0.
        std::vector<uint8_t> h(TailleEnteteUrb, 0);
        EcrireBe32(&h[0], CmdSubmit);
        EcrireBe32(&h[4], seqnum);
        EcrireBe32(&h[12], direction);
        EcrireBe32(&h[16], endpoint);
        EcrireBe32(&h[24], longueur);
        EcrireBe32(&h[32], paquets);
        memcpy(&h[40], setup.data(), 8);
        return h;
    }
    static std::vector<uint8_t> Unlink(uint32_t seqnum, uint32_t cible)
    {
        std::vector<uint8_t> h(TailleEnteteUrb, 0);
        EcrireBe32(&h[0], CmdUnlink);
        EcrireBe32(&h[4], seqnum);
        // seqnum numbers this request itself; cible is the number of the earlier submit it is to
        // cancel.
        EcrireBe32(&h[20], cible);
        return h;
    }
    struct Retour {
        uint32_t commande, seqnum;
        int32_t statut;
        uint32_t longueur, paquets, erreurs;
        std::vector<uint8_t> donnees;
    };
    // Splits a slot's stream into answers; IN data follows RET_SUBMIT by its actual length
    // only when asked (OUT answers carry none).
    static std::vector<Retour> Retours(const std::vector<uint8_t>& f, const std::vector<bool>& avecDonnees)
    {
        std::vector<Retour> r;
        size_t i = 0;
        while (i + TailleEnteteUrb <= f.size()) {
            Retour x{LireBe32(&f[i]), LireBe32(&f[i + 4]), (int32_t)LireBe32(&f[i + 20]), LireBe32(&f[i + 24]),
                     LireBe32(&f[i + 32]), LireBe32(&f[i + 36]), {}};
            i += TailleEnteteUrb;
            // r.size() is the rank of the answer being read; answers beyond the end of avecDonnees
            // count as carrying no data.
            bool donnees = r.size() < avecDonnees.size() && avecDonnees[r.size()];
            size_t n = donnees ? x.longueur : 0;
            // Each packet adds a 16-byte descriptor after the data: 20 bytes of data and 2 packets
            // make 52, all kept in donnees.
            if (x.commande == RetSubmit) n += 16u * x.paquets;
            if (i + n > f.size()) break;
            x.donnees.assign(f.begin() + (long)i, f.begin() + (long)(i + n));
            i += n;
            r.push_back(x);
        }
        return r;
    }

public:
    // Guards envoyes, so that Capter may fill it from another thread while a test reads it through
    // the helpers.
    static inline std::mutex verrou;
    static inline std::vector<std::vector<uint8_t>> envoyes;
    static inline std::vector<std::pair<void (*)(void*), void*>> taches;
    static inline FauxPort port;
    static inline uint32_t horloge;
    static inline int envoiRefuse = 0;  // the next sends fail

    static int Capter(const uint8_t* m, size_t n)
    {
        std::lock_guard<std::mutex> g(verrou);
        if (envoiRefuse) return 0;
        envoyes.emplace_back(m, m + n);
        return 1;
    }
    // Answers 1 as if the thread had started, though nothing runs until the test calls the stored
    // function with its argument.
    static int Retenir(void (*tache)(void*), void* p)
    {
        taches.emplace_back(tache, p);
        return 1;
    }
    // The handle only has to be non-null: the other fakes ignore it and use port directly, so
    // there is one port however many are opened.
    static void* Ouvrir(const char*) { return port.ouvrable ? (void*)&port : nullptr; }
    static void Fermer(void*) { port.fermetures++; }
    static int Ecrire(void*, const uint8_t* o, uint32_t n, uint32_t* e)
    {
        if (port.ecritureRatee) return 0;
        port.ecrit.append((const char*)o, n);
        *e = n;
        return 1;
    }
    static int Lire(void*, uint8_t* o, uint32_t n, uint32_t* l)
    {
        if (port.lectureRatee) return 0;
        uint32_t i = 0;
        // An empty queue is a success with 0 bytes read, not a failure.
        for (; i < n && !port.aLire.empty(); i++) o[i] = port.aLire.front(), port.aLire.pop_front();
        *l = i;
        return 1;
    }
    static int EtatModem(void*, uint32_t* e)
    {
        *e = port.modem;
        return 1;
    }
    static int Fonction(void*, int f)
    {
        port.fonctions.push_back(f);
        return 1;
    }
    static int Coupure(void*, int a)
    {
        port.coupures.push_back(a);
        return 1;
    }
    static int LireDcb(void*, ReglageDcb* r)
    {
        *r = port.dcb;
        return 1;
    }
    static int EcrireDcb(void*, const ReglageDcb* r)
    {
        // A refusal leaves dcb untouched, so LireDcb goes on giving the former settings.
        if (port.reglageRefuse) return 0;
        port.dcb = *r;
        return 1;
    }
    static int Preparer(void*)
    {
        port.preparations++;
        return 1;
    }
    static int Connu(const char*) { return port.connu; }
    static uint32_t Horloge(void) { return horloge; }
};
