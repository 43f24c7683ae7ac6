// Remote sound and the microphone against fake waveform devices and a fake clock.
#include "son.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bytes.h"
#include "essai_liaison.h"
#include "reception.h"
#include "systeme.h"

namespace {

// Stands for a driver's waveform header. The code under test reaches it through FauxPilote, which
// gives its size and takes it as an untyped pointer, so the flags here are the whole state of one
// buffer: prepared, handed to the device, given back.
struct FausseEntete {
    int prepare, enFile, rendu;
    void* zone;
    // octets is the capacity set by Preparer; enregistre is how much of it a recording filled, and
    // ViderEnregistre puts it back to 0.
    uint32_t octets, enregistre;
};

// One fake device family: which formats open, which calls fail, and what was written.
struct FauxAppareil {
    std::vector<uint32_t> tauxOuvrables;  // empty: every rate opens
    // essais gets each attempt, refused ones included; ouvertures gets the successful ones.
    // Comparing the two shows whether an open was tried and failed or was not tried at all.
    std::vector<std::pair<uint32_t, uint32_t>> ouvertures, essais;
    int ouvert = 0, fermetures = 0;
    // Nonzero makes the matching call report failure until a test sets it back to 0.
    int refuserDonner = 0, refuserPreparer = 0, refuserReinitialiser = 0;
    struct Ecrit {
        uint32_t octets;
        std::vector<int16_t> pcm;
    };
    std::vector<Ecrit> ecrits;
    // Borrowed pointers to headers that belong to the code under test. Jouer, Reinitialiser and
    // Attendre mark them returned and then empty the list.
    std::vector<FausseEntete*> enFile;
    void* evenement = nullptr;
};

// The address of each object serves as its device handle, which De casts back.
FauxAppareil sortie, entree;
// Fake time in milliseconds. The fixtures do not reset it, so it keeps growing from one test to
// the next.
uint32_t maintenant = 100000;

uint32_t Horloge(void)
{
    return maintenant;
}

FauxAppareil* De(void* appareil)
{
    return (FauxAppareil*)appareil;
}

void* OuvrirSortie(uint32_t taux, uint32_t canaux, void*)
{
    sortie.essais.push_back({taux, canaux});
    // Entries pack rate and channels as rate * 10 + channels: 220501 lets 22050 Hz with 1 channel
    // open and nothing else. OuvrirEntree compares plain rates instead.
    for (uint32_t t : sortie.tauxOuvrables)
        if (t == taux * 10 + canaux) goto ouvrable;
    if (!sortie.tauxOuvrables.empty()) return nullptr;
ouvrable:
    sortie.ouvertures.push_back({taux, canaux});
    sortie.ouvert = 1;
    return &sortie;
}

void* OuvrirEntree(uint32_t taux, uint32_t canaux, void* evenement)
{
    entree.essais.push_back({taux, canaux});
    bool ouvrable = entree.tauxOuvrables.empty();
    for (uint32_t t : entree.tauxOuvrables) ouvrable = ouvrable || t == taux;
    // The input also refuses to open without an event, so a caller that forgets to create one
    // fails here.
    if (!ouvrable || !evenement) return nullptr;
    entree.ouvertures.push_back({taux, canaux});
    entree.ouvert = 1;
    entree.evenement = evenement;
    return &entree;
}

int Preparer(void* a, void* e, void* zone, uint32_t octets)
{
    // A refused prepare leaves the header untouched.
    if (De(a)->refuserPreparer) return 0;
    FausseEntete* h = (FausseEntete*)e;
    *h = {1, 0, 0, zone, octets, 0};
    return 1;
}

int Depreparer(void*, void* e)
{
    FausseEntete* h = (FausseEntete*)e;
    if (h->enFile && !h->rendu) return 0;  // still queued
    h->prepare = 0;
    return 1;
}

int Donner(void* a, void* e)
{
    FauxAppareil* d = De(a);
    if (d->refuserDonner) return 0;
    FausseEntete* h = (FausseEntete*)e;
    // enFile stays 1 once the buffer has been played, so rendu alone tells Depreparer whether it
    // came back. It has to be cleared here because the same header may be queued many times.
    h->enFile = 1;
    h->rendu = 0;
    if (d == &sortie) {
        const int16_t* pcm = (const int16_t*)h->zone;
        // The samples are copied at the time of the write, since the slot's memory can be reused
        // or freed before the test looks at them. octets / 2 is the number of 16-bit samples.
        d->ecrits.push_back({h->octets, std::vector<int16_t>(pcm, pcm + h->octets / 2)});
    }
    d->enFile.push_back(h);
    return 1;
}

int Demarrer(void*)
{
    return 1;
}

// Gives back all the queued buffers even when it reports failure, so refuserReinitialiser changes
// the answer and not the state of the headers.
int Reinitialiser(void* a)
{
    FauxAppareil* d = De(a);
    for (FausseEntete* h : d->enFile) h->rendu = 1;
    d->enFile.clear();
    return !d->refuserReinitialiser;
}

int Fermer(void* a)
{
    De(a)->ouvert = 0;
    De(a)->fermetures++;
    return 1;
}

int EstPrepare(const void* e)
{
    return ((const FausseEntete*)e)->prepare;
}

int EstRendu(const void* e)
{
    return ((const FausseEntete*)e)->rendu;
}

uint32_t OctetsEnregistres(const void* e)
{
    return ((const FausseEntete*)e)->enregistre;
}

void ViderEnregistre(void* e)
{
    ((FausseEntete*)e)->enregistre = 0;
}

// Ouvrir stays null here because it differs between output and input; the fixtures copy the table
// and then set OuvrirSortie or OuvrirEntree.
const PiloteSon FauxPilote = {sizeof(FausseEntete), nullptr,  Preparer, Depreparer,        Donner,         Demarrer,
                              Reinitialiser,        Fermer,   EstPrepare, EstRendu, OctetsEnregistres, ViderEnregistre};

// The device plays everything queued.
void Jouer(void)
{
    // Marks the buffers returned without touching the clock: queued sound ends when a test calls
    // this, not when fake time passes.
    for (FausseEntete* h : sortie.enFile) h->rendu = 1;
    sortie.enFile.clear();
}

// Builds a sound message as it travels on the link: type 8, rate on 2 bytes, channel count, frame
// count on 2 bytes, then the ADPCM data from byte 6. Numbers are little-endian.
std::vector<uint8_t> Bloc(uint32_t taux, uint32_t canaux, uint32_t trames)
{
    std::vector<int16_t> pcm(trames * canaux);
    // A repeatable jagged signal between -10000 and 9999, starting -10000, -2081, 5838, -6243.
    for (size_t i = 0; i < pcm.size(); i++) pcm[i] = (int16_t)((i * 7919) % 20000 - 10000);
    std::vector<uint8_t> m(6 + AdpcmTaille(trames, canaux));
    m[0] = 8;
    Store16Le(m.data() + 1, (uint16_t)taux);
    m[3] = (uint8_t)canaux;
    Store16Le(m.data() + 4, (uint16_t)trames);
    // Room for two channels at most, so a block claiming three must be made by patching the
    // finished message.
    EtatAdpcm etats[2];
    AdpcmCoder(pcm.data(), trames, canaux, etats, m.data() + 6, m.size() - 6);
    return m;
}

int Recevoir(const std::vector<uint8_t>& m)
{
    return RecevoirSonDistant(m.data(), m.size());
}

class SonDistant : public ::testing::Test {
protected:
    // The fake table and clock are in place before DemarrerSonDistant, so nothing it does can
    // reach a real device.
    void SetUp() override
    {
        sortie = FauxAppareil();
        PiloteSortieSon = FauxPilote;
        PiloteSortieSon.Ouvrir = OuvrirSortie;
        HorlogeSon = Horloge;
        DemarrerSonDistant();
    }
    void TearDown() override
    {
        // Closes while the fake table is still installed, so the next test does not inherit an
        // open output; the real clock comes back afterwards.
        FermerSortieSon(&SortieSonDistant);
        HorlogeSon = Tick;
    }
};

}  // namespace

TEST_F(SonDistant, BadBlocksEndTheLinkWithTheSoundReason)
{
    std::vector<uint8_t> bon = Bloc(22050, 2, 100);
    // Each rate is one step outside the accepted range, whose ends, 8000 and 48000, are checked
    // further down.
    std::vector<uint8_t> lent = Bloc(7999, 1, 10), rapide = Bloc(48001, 1, 10);
    std::vector<uint8_t> trois = Bloc(22050, 1, 10);
    // Patched after encoding, since Bloc has encoder states for two channels only.
    trois[3] = 3;
    std::vector<uint8_t> zero = Bloc(22050, 1, 10);
    zero[4] = zero[5] = 0;
    std::vector<uint8_t> trop = Bloc(22050, 1, 10);
    // One frame more than the 4096 accepted below. The data still has the size of 10 frames.
    Store16Le(trop.data() + 4, 4097);
    // One byte missing and one byte too many: the length has to match the announced frames
    // exactly.
    std::vector<uint8_t> court(bon.begin(), bon.end() - 1), long_(bon);
    long_.push_back(0);
    std::vector<uint8_t> index(bon);
    // Each channel starts with a 3-byte header, a 2-byte predictor then the index. Past the 6-byte
    // message header and the first channel's 3 bytes, the second index is byte 11.
    index[6 + 3 + 2] = 89;  // the second channel's header
    const std::vector<uint8_t>* faux[] = {&lent, &rapide, &trois, &zero, &trop, &court, &long_, &index};
    for (const auto* m : faux) EXPECT_EQ(Recevoir(*m), FinSonFaux) << (*m).size();
    // Shorter than the 6-byte message header, though the rate it announces is fine: 0x44, 0xAC
    // reads as 44100.
    uint8_t cinq[5] = {8, 0x44, 0xAC, 1, 1};
    EXPECT_EQ(RecevoirSonDistant(cinq, 5), FinSonFaux);
    EXPECT_TRUE(sortie.essais.empty()) << "nothing opened for a bad block";
    for (uint32_t taux : {8000u, 48000u}) EXPECT_EQ(Recevoir(Bloc(taux, 1, 4096)), ReceptionContinue) << taux;
    EXPECT_EQ(Recevoir(bon), ReceptionContinue);
}

// The first block of an idle output is preceded by 60 ms of silence; the decoded samples follow.
TEST_F(SonDistant, SixtyMillisecondsOfSilenceGoFirst)
{
    std::vector<uint8_t> m = Bloc(44100, 2, 300);
    ASSERT_EQ(Recevoir(m), ReceptionContinue);
    ASSERT_EQ(sortie.ecrits.size(), 2u);
    // 60 ms at 44100 Hz is 2646 frames, and a stereo frame takes 4 bytes, hence 10584 bytes.
    EXPECT_EQ(sortie.ecrits[0].octets, 2646u * 4);
    for (int16_t s : sortie.ecrits[0].pcm) ASSERT_EQ(s, 0);
    std::vector<int16_t> attendu(600);
    ASSERT_TRUE(AdpcmDecoder(m.data() + 6, m.size() - 6, 300, 2, attendu.data()));
    EXPECT_EQ(sortie.ecrits[1].pcm, attendu);
    Recevoir(m);
    EXPECT_EQ(sortie.ecrits.size(), 3u) << "no silence while sound is queued";
    // With all buffers returned the output counts as idle, so the next block brings two writes,
    // silence and sound, taking the total from 3 to 5.
    Jouer();
    Recevoir(m);
    ASSERT_EQ(sortie.ecrits.size(), 5u) << "silence again once the device ran dry";
    EXPECT_EQ(sortie.ecrits[3].octets, 2646u * 4);
}

TEST_F(SonDistant, MoreThanFourHundredMillisecondsQueuedDropsTheBlock)
{
    // 8000 Hz: 480 frames of silence and 2720 frames make exactly 400 ms, still accepted.
    Recevoir(Bloc(8000, 1, 2720));
    // The limit looks at what is already queued and leaves out the incoming block: with 3200
    // frames waiting, this one is accepted and makes the third write.
    Recevoir(Bloc(8000, 1, 1));
    ASSERT_EQ(sortie.ecrits.size(), 3u);
    // 401 ms queued now, then a 500 ms block is dropped and so is the next.
    Recevoir(Bloc(8000, 1, 4000));
    Recevoir(Bloc(8000, 1, 4000));
    EXPECT_EQ(sortie.ecrits.size(), 3u);
    Jouer();
    // A 500 ms block passes on an empty queue although it is longer than the limit by itself,
    // because nothing was waiting before it. It adds silence and sound, 3 + 2 writes.
    Recevoir(Bloc(8000, 1, 4000));
    EXPECT_EQ(sortie.ecrits.size(), 5u);
}

TEST_F(SonDistant, AFailedOpenDropsThatFormatForFiveSeconds)
{
    sortie.tauxOuvrables = {220501};  // only 22050 Hz mono opens
    std::vector<uint8_t> stereo = Bloc(44100, 2, 100);
    EXPECT_EQ(Recevoir(stereo), ReceptionContinue);
    // One millisecond short of the delay, so the stereo block is dropped without a new attempt,
    // yet the link goes on.
    maintenant += 4999;
    Recevoir(stereo);
    EXPECT_EQ(sortie.essais.size(), 1u) << "no new try within 5 s";
    Recevoir(Bloc(22050, 1, 100));
    ASSERT_EQ(sortie.essais.size(), 2u) << "another format tries at once";
    EXPECT_EQ(sortie.ecrits.size(), 2u);
    // Brings the time since the failed open to 4999 + 1 = 5000 ms, the first moment at which a
    // retry is allowed.
    maintenant += 1;
    Recevoir(stereo);
    ASSERT_EQ(sortie.essais.size(), 3u) << "tried again after 5 s (the open closed the mono output first)";
    EXPECT_EQ(sortie.fermetures, 1);
    EXPECT_EQ(sortie.essais[2], std::make_pair(44100u, 2u));
}

TEST_F(SonDistant, AFormatChangeClosesAndReopens)
{
    Recevoir(Bloc(44100, 2, 100));
    Recevoir(Bloc(22050, 1, 100));
    ASSERT_EQ(sortie.ouvertures.size(), 2u);
    EXPECT_EQ(sortie.fermetures, 1);
    EXPECT_EQ(sortie.ouvertures[1], std::make_pair(22050u, 1u));
    // Two outputs, each with one silence and one block. The silence comes back because a newly
    // opened device has nothing queued.
    EXPECT_EQ(sortie.ecrits.size(), 4u) << "silence again on the new output";
}

TEST_F(SonDistant, SixtyFourBusySlotsDropTheBlock)
{
    // One-frame blocks use up slots without using up time: 2880 frames of silence and 63 blocks
    // last about 61 ms, far below the 400 ms limit. The silence takes one slot, 63 blocks take the
    // others and the last 7 are dropped.
    for (int i = 0; i < 70; i++) EXPECT_EQ(Recevoir(Bloc(48000, 1, 1)), ReceptionContinue);
    EXPECT_EQ(sortie.ecrits.size(), 64u);
    EXPECT_EQ(sortie.ouvertures.size(), 1u) << "a full set of slots is no device failure";
    EXPECT_FALSE(SortieSonDistant.echec);
}

TEST_F(SonDistant, ARefusedWriteClosesTheOutputAndWaitsFiveSeconds)
{
    Recevoir(Bloc(44100, 2, 100));
    sortie.refuserDonner = 1;
    // Empties the queue, so the next block finds the output idle and its write meets the refusal.
    Jouer();
    Recevoir(Bloc(44100, 2, 100));
    EXPECT_EQ(sortie.fermetures, 1);
    EXPECT_TRUE(SortieSonDistant.echec);
    // The device would accept writes again, but the output stays closed until the delay has
    // passed: the wait depends on the clock and not on the device's state.
    sortie.refuserDonner = 0;
    Recevoir(Bloc(44100, 2, 100));
    EXPECT_EQ(sortie.ouvertures.size(), 1u);
    // Exactly 5000 ms after the refusal is enough to reopen.
    maintenant += 5000;
    Recevoir(Bloc(44100, 2, 100));
    EXPECT_EQ(sortie.ouvertures.size(), 2u);
}

// A device that does not reset keeps its allocation: it may still write there.
TEST_F(SonDistant, AnUncleanCloseKeepsTheSlotsAllocated)
{
    Recevoir(Bloc(44100, 2, 100));
    // Kept aside because closing sets the field to null, after which this is the one pointer left
    // to the block.
    uint8_t* memoire = SortieSonDistant.memoire;
    sortie.refuserReinitialiser = 1;
    FermerSortieSon(&SortieSonDistant);
    EXPECT_EQ(SortieSonDistant.appareil, nullptr);
    EXPECT_EQ(SortieSonDistant.memoire, nullptr);
    memoire[0] ^= 1;  // still ours: the address sanitizer would report a freed block
    // The close gave up the block without freeing it, so the test has to release it.
    free(memoire);
    // The frame counts are cleared even on this path; otherwise the next output would start with
    // sound counted as still queued.
    for (uint32_t t : SortieSonDistant.trames) EXPECT_EQ(t, 0u);
}

namespace {

// Guards postes, which the microphone thread fills through Poster. The Micro tests read it without
// the lock, after joining that thread.
std::mutex verrouPostes;
// Each entry is the message number, then the pair of its two arguments. For AppMicro these are the
// generation and the kind of failure; for AppFinLiaison the first is the reason for the end.
std::vector<std::pair<uint32_t, std::pair<uintptr_t, intptr_t>>> postes;
std::vector<std::vector<uint8_t>> envoyes;
// evenements counts events created and not yet closed, so 0 at the end of a test means that none
// leaked.
int envoisRefuses = 0, evenements = 0;
// Number of sends after which Envoyer stops the recording thread.
size_t envoisAvantArret = 0;

int Poster(uint32_t n, uintptr_t w, intptr_t l)
{
    std::lock_guard<std::mutex> garde(verrouPostes);
    postes.push_back({n, {w, l}});
    return 1;
}

void* CreerEvenement(void)
{
    evenements++;
    // The counter's address does as a handle: the input just needs something that is not null.
    return &evenements;
}

void FermerEvenement(void*)
{
    evenements--;
}

// perdreAuTour is the number of the wait from which the input refuses buffers, 0 for none.
// rienEnregistre makes buffers come back empty.
int perdreAuTour = 0, rienEnregistre = 0;
// Atomic because a test polls it while the microphone thread increments it.
std::atomic<int> tours{0};

// Each wait fills every queued buffer, as 20 ms of recording would.
void Attendre(void*, uint32_t)
{
    // A short real pause stands for the 20 ms, so a test with a dozen blocks stays quick.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tours++;
    for (FausseEntete* h : entree.enFile) {
        int16_t* s = (int16_t*)h->zone;
        // The signal depends on the turn, so successive blocks differ: turn 1 starts at -8000 and
        // turn 2 at -1000. Values stay between -15000 and 14999.
        for (uint32_t i = 0; i < h->octets / 2; i++) s[i] = (int16_t)(((tours * 1000 + i) * 37) % 30000 - 15000);
        h->enregistre = rienEnregistre ? 0 : h->octets;
        h->rendu = 1;
    }
    entree.enFile.clear();
    // The buffers of this turn are returned normally; the refusal comes when the thread hands one
    // back to the device.
    if (perdreAuTour && tours == perdreAuTour) entree.refuserDonner = 1;
}

int Envoyer(const uint8_t* m, size_t n)
{
    if (envoisRefuses) return 0;
    envoyes.emplace_back(m, m + n);
    // Storing 0 makes the generation differ from the one the thread was started with, which ends
    // its loop. The thread may still send what it already holds, so tests ask for at least this
    // number.
    if (envoyes.size() >= envoisAvantArret) GenerationMicro.store(0);
    return 1;
}

class Micro : public ::testing::Test {
protected:
    void SetUp() override
    {
        entree = FauxAppareil();
        PiloteMicrophone.entree = FauxPilote;
        PiloteMicrophone.entree.Ouvrir = OuvrirEntree;
        PiloteMicrophone.CreerEvenement = CreerEvenement;
        PiloteMicrophone.Attendre = Attendre;
        PiloteMicrophone.FermerEvenement = FermerEvenement;
        PiloteMicrophone.Envoyer = Envoyer;
        Appels.Poster = Poster;
        postes.clear();
        envoyes.clear();
        envoisRefuses = evenements = tours = perdreAuTour = rienEnregistre = 0;
        // A default that lets a plain run end by itself; without it Lancer could wait on its join
        // forever.
        envoisAvantArret = 12;
        EchecMicro = 0;
    }
    void TearDown() override { Appels.Poster = nullptr; }
    // Runs the recording loop on a thread of its own and waits for it, so all it sent and posted
    // is complete on return. The loop has to end by itself, through the send count or a failure.
    void Lancer(uint32_t generation)
    {
        std::thread t([generation] { ThreadMicro(generation); });
        t.join();
    }
};

}  // namespace

// Only 44100 Hz opens: blocks of 882 frames, the encoder's state carried from block to block.
TEST_F(Micro, OnlyFortyFourKilohertzOpensGivingBlocksOf882Frames)
{
    entree.tauxOuvrables = {44100};
    uint32_t g = NouvelleGenerationMicro();
    Lancer(g);
    // 48000 Hz is tried first and refused, then 44100 Hz opens, so no third rate is tried.
    ASSERT_EQ(entree.essais.size(), 2u);
    EXPECT_EQ(entree.essais[0].first, 48000u);
    ASSERT_GE(envoyes.size(), 12u);
    // The state expected at the head of the next block, starting from the encoder's initial one.
    EtatAdpcm suite;
    for (const auto& m : envoyes) {
        // 882 frames are 20 ms at 44100 Hz.
        ASSERT_EQ(m.size(), 6 + AdpcmTaille(882, 1));
        EXPECT_EQ(m[0], 11);
        EXPECT_EQ(Load16Le(m.data() + 1), 44100);
        EXPECT_EQ(m[3], 1);
        EXPECT_EQ(Load16Le(m.data() + 4), 882);
        EXPECT_EQ((int16_t)Load16Le(m.data() + 6), suite.predicteur) << "the header carries the last state";
        EXPECT_EQ(m[8], suite.index);
        std::vector<int16_t> pcm(882);
        ASSERT_TRUE(AdpcmDecoder(m.data() + 6, m.size() - 6, 882, 1, pcm.data()));
        // After a block the predictor equals the last decoded sample, but AdpcmDecoder does not
        // give the index back, so that part is recomputed below.
        suite.predicteur = pcm.back();
        // The index after the block: replay the decoder's steps.
        int32_t p = (int16_t)Load16Le(m.data() + 6), ix = m[8];
        // Codes start at byte 9, after the message header and the 3-byte channel header, two to a
        // byte with the low half first: k = 5 is the high half of byte 11. PasAdpcm updates p and
        // ix in place.
        for (uint32_t k = 0; k < 882; k++) PasAdpcm(p, ix, (m[9 + k / 2] >> (4 * (k & 1))) & 15);
        suite.index = ix;
    }
    EXPECT_TRUE(postes.empty());
    EXPECT_FALSE(entree.ouvert);
    EXPECT_EQ(evenements, 0) << "the event closed after a clean close";
}

TEST_F(Micro, NothingOpensPostsOneFailureThenTheTitleNoteOnceAndTeardownsNote)
{
    // A rate the microphone does not ask for, so all three of its attempts fail.
    entree.tauxOuvrables = {11025};
    uint32_t g = NouvelleGenerationMicro();
    Lancer(g);
    EXPECT_EQ(entree.essais.size(), 3u);
    ASSERT_EQ(postes.size(), 1u);
    EXPECT_EQ(postes[0].first, (uint32_t)AppMicro);
    // The generation travels with the failure, which lets NoterEchecMicro recognise a report from
    // an earlier recording.
    EXPECT_EQ(postes[0].second.first, g);
    EXPECT_EQ(postes[0].second.second, 1);
    EXPECT_EQ(evenements, 0);
    const char16_t* note = NoterEchecMicro(g, 1);
    ASSERT_TRUE(note);
    EXPECT_EQ(std::u16string(note), u" — sans micro : celui de cet ordinateur ne s'ouvre pas");
    EXPECT_EQ(NoterEchecMicro(g, 2), nullptr) << "once per link";
    char16_t texte[TailleTexteLiaison];
    EXPECT_EQ(std::u16string(RaisonAvecNoteMicro(u"Liaison fermée.", texte)),
              u"Liaison fermée.\nLe micro de cet ordinateur ne s'est pas ouvert : la liaison s'est faite sans lui.");
    // The first call used up the recorded failure, so a later end of link shows its reason alone.
    EXPECT_EQ(std::u16string(RaisonAvecNoteMicro(u"Liaison fermée.", texte)), u"Liaison fermée.") << "cleared";
}

TEST_F(Micro, ALostBufferPostsTwoAndAStaleGenerationChangesNothing)
{
    perdreAuTour = 2;
    // Out of reach, so the lost buffer and not the send count ends the run.
    envoisAvantArret = 1000;
    uint32_t g = NouvelleGenerationMicro();
    Lancer(g);
    ASSERT_EQ(postes.size(), 1u);
    EXPECT_EQ(postes[0].second.first, g);
    EXPECT_EQ(postes[0].second.second, 2);
    EXPECT_FALSE(entree.ouvert);
    // Starting another generation makes g stale, as if a late report arrived from a thread already
    // replaced.
    uint32_t suivante = NouvelleGenerationMicro();
    EXPECT_EQ(NoterEchecMicro(g, 2), nullptr) << "stale generation";
    EXPECT_EQ(NoterEchecMicro(0, 2), nullptr);
    EXPECT_EQ(EchecMicro, 0);
    // The current generation is accepted, which shows that the two refused calls did not use up
    // the single note of the link.
    ASSERT_TRUE(NoterEchecMicro(suivante, 2));
    EXPECT_EQ(EchecMicro, MicroEchecPerte);
    char16_t texte[TailleTexteLiaison];
    EXPECT_EQ(std::u16string(RaisonAvecNoteMicro(u"La liaison est finie.", texte)),
              u"La liaison est finie.\nLe micro de cet ordinateur s'est perdu en route : la suite de la liaison s'est "
              u"faite sans lui.");
}

TEST_F(Micro, AFailedSendEndsTheLinkWithReasonZero)
{
    envoisRefuses = 1;
    uint32_t g = NouvelleGenerationMicro();
    Lancer(g);
    ASSERT_EQ(postes.size(), 1u);
    EXPECT_EQ(postes[0].first, (uint32_t)AppFinLiaison);
    // A refused send is treated as the end of the link and not as a microphone failure, hence the
    // other message.
    EXPECT_EQ(postes[0].second.first, (uintptr_t)FinNormale);
    EXPECT_FALSE(entree.ouvert);
}

TEST_F(Micro, EmptyBuffersGoBackWithoutASend)
{
    rienEnregistre = 1;
    uint32_t g = NouvelleGenerationMicro();
    // Lancer would not return here: with nothing sent and nothing failing, the loop runs until
    // this test changes the generation.
    std::thread t([g] { ThreadMicro(g); });
    while (tours < 5) std::this_thread::yield();
    // After five waits with empty buffers the thread is still going, which shows they were queued
    // again each time.
    GenerationMicro.store(0);
    t.join();
    EXPECT_TRUE(envoyes.empty());
    EXPECT_TRUE(postes.empty());
    ASSERT_EQ(entree.ouvertures.size(), 1u);
    EXPECT_EQ(entree.ouvertures[0].first, 48000u);
}

#ifndef _WIN32

namespace {

uint32_t Un(void)
{
    // Answers 1 for both SortiesSon and EntreesSon, as a machine with one output and one input
    // would.
    return 1;
}

// A link to the Python peer with the sound options agreed and both fake devices in place.
class SonPair : public EssaiLiaison {
protected:
    void SetUp() override
    {
        EssaiLiaison::SetUp();
        sortie = FauxAppareil();
        entree = FauxAppareil();
        PiloteSortieSon = FauxPilote;
        PiloteSortieSon.Ouvrir = OuvrirSortie;
        PiloteMicrophone.entree = FauxPilote;
        PiloteMicrophone.entree.Ouvrir = OuvrirEntree;
        PiloteMicrophone.CreerEvenement = CreerEvenement;
        PiloteMicrophone.Attendre = Attendre;
        PiloteMicrophone.FermerEvenement = FermerEvenement;
        // The link's real send, so the records reach the peer instead of envoyes.
        PiloteMicrophone.Envoyer = EnvoyerMessage;
        HorlogeSon = Tick;
        Appels.SortiesSon = Un;
        Appels.EntreesSon = Un;
        Appels.Poster = Poster;
        postes.clear();
        tours = 0;
        rienEnregistre = perdreAuTour = 0;
    }
};

}  // namespace

// The peer's blocks (a 440 Hz sine from the Python reference) reach the device decoded, each
// format change reopens it, and the receiver's end closes it.
TEST_F(SonPair, ThePeersBlocksArePlayed)
{
    DemarrerPair({"--actions", "son:44100:2:10,son:22050:1:3,fin"});
    ASSERT_EQ(Relier(), 1);
    ASSERT_TRUE(LaLiaison.options & OptionSon);
    // Runs on the test's own thread and returns when the peer ends the link. Nothing plays the
    // queue meanwhile, but 60 ms of silence and 10 blocks of 20 ms make 260 ms, so no block is
    // dropped.
    EXPECT_EQ(BoucleReception(NouvelleGenerationReception()), FinNormale);
    ASSERT_EQ(sortie.ecrits.size(), 15u) << "silence and 10 blocks, silence and 3 blocks";
    EXPECT_EQ(sortie.ouvertures.size(), 2u);
    EXPECT_EQ(sortie.fermetures, 2) << "the format change, then the receiver's end";
    const std::vector<int16_t>& pcm = sortie.ecrits[1].pcm;
    ASSERT_EQ(pcm.size(), 882u * 2);
    int plusGrandEcart = 0;
    // Leaves out the first 100 frames, where the decoder's step is still growing towards the
    // sine's slope.
    for (size_t f = 100; f < 882; f++) {
        int attendu = (int)(12000 * sin(2 * M_PI * 440 * (double)f / 44100));
        plusGrandEcart = std::max(plusGrandEcart, std::abs(pcm[2 * f] - attendu));
        // The peer sends the same sine on both channels, so interleaved neighbours must be equal.
        ASSERT_EQ(pcm[2 * f], pcm[2 * f + 1]);
    }
    EXPECT_LT(plusGrandEcart, 1500) << "the sine, once the step size has adapted";
}

TEST_F(SonPair, ABlockAt7999HzEndsTheLinkWithReasonTwo)
{
    DemarrerPair({"--actions", "son:7999:1:1,pause:5"});
    ASSERT_EQ(Relier(), 1);
    EXPECT_EQ(BoucleReception(NouvelleGenerationReception()), FinSonFaux);
    ASSERT_FALSE(postes.empty());
    EXPECT_EQ(postes.back().first, (uint32_t)AppFinLiaison);
    // The reason is both returned by the loop and posted.
    EXPECT_EQ(postes.back().second.first, (uintptr_t)FinSonFaux);
}

// The microphone's records, read by the peer with the Python reference: 20 ms at 48000 Hz.
TEST_F(SonPair, ThePeerDecodesTheMicrophone)
{
    // Set before Relier, because the microphone option is agreed while the link is being made.
    LaLiaison.microCoche = 1;
    DemarrerPair({"--actions", "pause:20"});
    ASSERT_EQ(Relier(), 1);
    ASSERT_TRUE(LaLiaison.options & OptionMicro);
    envoisAvantArret = 1000000;
    uint32_t g = NouvelleGenerationMicro();
    std::thread micro([g] { ThreadMicro(g); });
    bool cinq = false;
    // Waits at most about 10 s for five decoded records.
    for (int i = 0; i < 500 && !cinq; i++) {
        cinq = pair.Lignes("MICRO").size() >= 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stop and join come before the ASSERT: it leaves the function on failure, and destroying a
    // thread that is still joinable ends the program.
    GenerationMicro.store(0);
    micro.join();
    ASSERT_TRUE(cinq);
    // 960 frames are 20 ms at 48000 Hz.
    for (const std::string& ligne : pair.Lignes("MICRO")) EXPECT_NE(ligne.find("MICRO 48000 1 960 bon"), std::string::npos) << ligne;
    EXPECT_TRUE(postes.empty());
}

#endif
