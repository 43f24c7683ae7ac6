// Keys, pointer and pads: what each event sends, recorded in place of the link.
#include "entree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "liaison.h"
#include "reception.h"

namespace {

std::vector<std::vector<uint8_t>> envoyes;
// What the recorder answers; 0 plays a failed send.
int envoiBon = 1;
std::vector<uintptr_t> fins;

// The message is recorded before the answer is given, so a send that fails still counts in
// envoyes.
int Enregistrer(const uint8_t* message, size_t n)
{
    envoyes.emplace_back(message, message + n);
    return envoiBon;
}

// Keeps only the reasons given for ending the link and ignores other notices.
int NoterPoste(uint32_t n, uintptr_t w, intptr_t)
{
    if (n == AppFinLiaison) fins.push_back(w);
    return 1;
}

// Builds a key message's lParam as Windows does: the 1 in the low bits is the repeat count, which
// the sender does not look at.
uint32_t Cle(uint8_t scan, int etendue = 0)
{
    return ((uint32_t)scan << 16) | ((uint32_t)etendue << 24) | 1;
}

class Entree : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnvoyerEntree = Enregistrer;
        Appels = AppelsClient{};
        Appels.Poster = NoterPoste;
        envoyes.clear();
        fins.clear();
        envoiBon = 1;
        LaLiaison.relie.store(1);
        // The held keys and the throttle are globals that outlive a test. Left as they were, a
        // pointer time from an earlier test could swallow the first move of this one.
        RemettreEntree();
    }
    void TearDown() override
    {
        LaLiaison.relie.store(0);
        // Puts the real sender back, as the pointer is shared by the whole program.
        EnvoyerEntree = EnvoyerMessage;
    }
};

// A picture the size of the 640 x 480 screen at the origin, so client points and remote pixels are
// the same.
const CadreEcran Plein = {0, 0, 640, 480};

}  // namespace

TEST_F(Entree, KeyPressAndReleaseAreFourBytesWithTheExtendedFlag)
{
    EnvoyerTouche(Cle(0x1D, 1), 0);
    // Windows sets bits 30 and 31 on a release. They must not leak into the message: whether the
    // key is released comes from the second argument alone.
    EnvoyerTouche(Cle(0x1D, 1) | 0xC0000000u, 1);
    ASSERT_EQ(envoyes.size(), 2u);
    EXPECT_EQ(envoyes[0], (std::vector<uint8_t>{2, 0x1D, 1, 0}));
    EXPECT_EQ(envoyes[1], (std::vector<uint8_t>{2, 0x1D, 1, 1}));
    EXPECT_FALSE(ToucheTenue(0x1D, 1));
}

TEST_F(Entree, ScanCodeZeroSendsNothingAndHoldsNothing)
{
    EnvoyerTouche(Cle(0), 0);
    EXPECT_TRUE(envoyes.empty());
    RelacherTouches();
    EXPECT_TRUE(envoyes.empty());
}

TEST_F(Entree, FocusLossReleasesShiftAndAOnceThenNothing)
{
    EnvoyerTouche(Cle(0x2A), 0);
    EnvoyerTouche(Cle(0x1E), 0);
    EnvoyerTouche(Cle(0x1E), 0);  // auto-repeat: a further press
    envoyes.clear();
    RelacherTouches();
    // The repeated press set a bit that was already set, so A is released once. Releases follow
    // the scan codes, not the order of pressing: 0x1E goes before 0x2A although Shift went down
    // first.
    ASSERT_EQ(envoyes.size(), 2u);
    EXPECT_EQ(envoyes[0], (std::vector<uint8_t>{2, 0x1E, 0, 1}));
    EXPECT_EQ(envoyes[1], (std::vector<uint8_t>{2, 0x2A, 0, 1}));
    EXPECT_FALSE(ToucheTenue(0x2A, 0));
    envoyes.clear();
    RelacherTouches();
    EXPECT_TRUE(envoyes.empty()) << "a second loss of focus sends nothing";
}

TEST_F(Entree, WithoutALinkNothingIsSentAndReleaseStillClears)
{
    EnvoyerTouche(Cle(0x10), 0);
    LaLiaison.relie.store(0);
    EnvoyerTouche(Cle(0x11), 0);
    EnvoyerSouris(5, 5, 1, 0, Plein, 640, 480, 1000);
    RelacherTouches();
    // Only the press made while linked was sent. Its key was still held when the link went, and
    // the release pass cleared it without a message.
    EXPECT_EQ(envoyes.size(), 1u);
    EXPECT_FALSE(ToucheTenue(0x10, 0));
}

TEST_F(Entree, FailedSendEndsTheLinkWithReasonZero)
{
    envoiBon = 0;
    EnvoyerTouche(Cle(0x1E), 0);
    EnvoyerSouris(1, 1, 0, 0, Plein, 640, 480, 1000);
    // Each failed send posts its own notice, so a key and a pointer move give two, both with
    // reason 0.
    EXPECT_EQ(fins, (std::vector<uintptr_t>{0, 0}));
    // The failed press still marked 0x1E as held, so this really tries to send a release.
    RelacherTouches();
    EXPECT_EQ(fins.size(), 2u) << "a failed release is ignored";
}

TEST_F(Entree, ButtonsFromTheKeyState)
{
    EXPECT_EQ(BoutonsSouris(0x0001), 1);  // MK_LBUTTON
    EXPECT_EQ(BoutonsSouris(0x0002), 2);  // MK_RBUTTON
    EXPECT_EQ(BoutonsSouris(0x0010), 4);  // MK_MBUTTON
    EXPECT_EQ(BoutonsSouris(0x0004 | 0x0008), 0) << "Shift and Ctrl are no buttons";
    EXPECT_EQ(BoutonsSouris(0x0013), 7);
    EXPECT_EQ(SensRoue(120), -1) << "away from the user";
    EXPECT_EQ(SensRoue(-120), 1);
    EXPECT_EQ(SensRoue(0), 1);
}

TEST_F(Entree, LetterboxMappingClampsToTheScreen)
{
    // 640 x 480 shown at 400 x 300 in the middle of an 800 x 400 client area.
    const CadreEcran cadre = {200, 50, 600, 350};
    // The picture is scaled by 1.6 both ways. The point (599, 349) gives 399 x 1.6 = 638.4 and 299
    // x 1.6 = 478.4, cut to 638 and 478. The exclusive corner (600, 350) would give 640 and 480
    // and is held to the last pixel.
    struct {
        int32_t x, y;
        uint16_t dx, dy;
    } cas[] = {
        {100, 200, 0, 240},      // black bar left of the picture
        {400, 390, 320, 479},    // below the picture
        {200, 50, 0, 0},
        {599, 349, 638, 478},
        {600, 350, 639, 479},
        {-32768, -32768, 0, 0},  // a captured pointer far outside, signed
        {32767, 32767, 639, 479},
        {201, 51, 1, 1},         // 1 x 640 / 400 = 1.6 truncates
    };
    for (auto& c : cas) {
        uint16_t dx, dy;
        PointDistant(c.x, c.y, cadre, 640, 480, &dx, &dy);
        EXPECT_EQ(dx, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(dy, c.dy) << c.x << "," << c.y;
    }
    EnvoyerSouris(100, 390, 0, 0, cadre, 640, 480, 5000);
    ASSERT_EQ(envoyes.size(), 1u);
    // y = 390 maps to 340 x 480 / 300 = 544, held to 479, which travels as DF 01, low byte first.
    EXPECT_EQ(envoyes[0], (std::vector<uint8_t>{3, 0, 0, 479 & 0xFF, 479 >> 8, 0, 0}));
}

TEST_F(Entree, MovesAreThrottledButPressesAndWheelAlwaysGo)
{
    // The rows run in order and share the throttle state. Time is measured from the last message
    // sent, not from the last event: the dropped moves at 1010 and 1014 do not delay the one at
    // 1015. The move at 1021 is dropped because the wheel message at 1020 restarted the interval.
    struct {
        uint32_t t;
        int boutons, roue;
        bool envoye;
    } cas[] = {
        {1000, 0, 0, true},   // the first move
        {1010, 0, 0, false},  // 10 ms later, same buttons
        {1014, 0, 0, false},
        {1015, 0, 0, true},   // 15 ms after the last sent one
        {1016, 1, 0, true},   // a press 1 ms after a move
        {1017, 1, 0, false},
        {1018, 0, 0, true},   // the release
        {1019, 0, -1, true},  // wheel turns
        {1020, 0, 1, true},
        {1021, 0, 0, false},
    };
    for (auto& c : cas) {
        size_t avant = envoyes.size();
        EnvoyerSouris(10, 20, c.boutons, c.roue, Plein, 640, 480, c.t);
        EXPECT_EQ(envoyes.size() - avant, c.envoye ? 1u : 0u) << "at " << c.t;
    }
    // The six sends are those at 1000, 1015, 1016, 1018, 1019 and 1020, so index 2 is the press
    // and 4 and 5 are the wheel turns. A turn of -1 travels as 0xFF.
    ASSERT_EQ(envoyes.size(), 6u);
    EXPECT_EQ(envoyes[2], (std::vector<uint8_t>{3, 10, 0, 20, 0, 1, 0}));
    EXPECT_EQ(envoyes[4], (std::vector<uint8_t>{3, 10, 0, 20, 0, 0, 0xFF}));
    EXPECT_EQ(envoyes[5], (std::vector<uint8_t>{3, 10, 0, 20, 0, 0, 1}));
}

namespace {

struct Manette {
    bool branchee;
    uint8_t octets[12];
};
Manette manettes[4];

// Takes the place of XInputGetState. An unplugged pad leaves etat untouched and returns non-zero.
uint32_t LireFausse(uint32_t index, uint8_t etat[16])
{
    if (!manettes[index].branchee) return 1167;  // ERROR_DEVICE_NOT_CONNECTED
    etat[0] = 0x55;                              // the packet number is not part of the state
    memcpy(etat + 4, manettes[index].octets, 12);
    return 0;
}

}  // namespace

TEST_F(Entree, PadsSendOnlyChangesGoneOnceAndNeutralBehindAnotherWindow)
{
    memset(manettes, 0, sizeof manettes);
    TableManettes table;
    // All zero means no pad has been seen, so the three that stay unplugged never produce a
    // departure message.
    memset(&table, 0, sizeof table);
    manettes[1].branchee = true;
    manettes[1].octets[0] = 0x10;  // button bits
    manettes[1].octets[4] = 7;     // left stick x
    ASSERT_EQ(PasseManettes(&table, 1, LireFausse), 1);
    ASSERT_EQ(envoyes.size(), 1u);
    // Record byte n sits at message byte n + 2, so the stick value 7 is at index 6.
    EXPECT_EQ(envoyes[0], (std::vector<uint8_t>{10, 1, 0x10, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
    PasseManettes(&table, 1, LireFausse);
    EXPECT_EQ(envoyes.size(), 1u) << "unchanged: nothing";
    manettes[1].octets[4] = 8;
    PasseManettes(&table, 1, LireFausse);
    ASSERT_EQ(envoyes.size(), 2u) << "a stick moved one unit";
    manettes[1].branchee = false;
    PasseManettes(&table, 1, LireFausse);
    PasseManettes(&table, 1, LireFausse);
    // The first pass without the pad sends 0x80 + 1 and forgets it; the second finds nothing to
    // announce.
    ASSERT_EQ(envoyes.size(), 3u);
    EXPECT_EQ(envoyes[2], (std::vector<uint8_t>{10, 0x81})) << "unplugged: gone once";
    manettes[1].branchee = true;
    PasseManettes(&table, 1, LireFausse);
    // The record is the same as before the unplugging, yet it is sent, because an absent pad is
    // not compared with its last state.
    ASSERT_EQ(envoyes.size(), 4u);
    EXPECT_EQ(envoyes[3][6], 8) << "plugged back: its state";
    // Behind another window the record is replaced by zeros. The first pass sends them as a
    // change, the second finds them equal to what was last sent.
    PasseManettes(&table, 0, LireFausse);
    PasseManettes(&table, 0, LireFausse);
    ASSERT_EQ(envoyes.size(), 5u);
    EXPECT_EQ(envoyes[4], (std::vector<uint8_t>{10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "one neutral state";
    PasseManettes(&table, 1, LireFausse);
    EXPECT_EQ(envoyes.size(), 6u) << "in front again with a non-zero state";
    envoiBon = 0;
    // The stick has to move first: with an unchanged state nothing would be sent and the pass
    // would return 1.
    manettes[1].octets[4] = 9;
    EXPECT_EQ(PasseManettes(&table, 1, LireFausse), 0) << "a failed send ends the pass";
    EXPECT_TRUE(fins.empty()) << "without any notice";
}
