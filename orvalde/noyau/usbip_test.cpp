// USB/IP records byte for byte, the import bus ids, iso bounds and the pacing clock.
#include "usbip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 40-byte import request: version 0x0111, code 0x8003, status 0, then the bus id at byte 8. An
// id of 32 bytes or more fills the field to byte 39 and leaves no terminating zero.
std::vector<uint8_t> Demande(const std::string& busId)
{
    std::vector<uint8_t> d(TailleReqImport, 0);
    d[0] = 0x01, d[1] = 0x11, d[2] = 0x80, d[3] = 0x03;
    memcpy(d.data() + 8, busId.data(), busId.size() < 32 ? busId.size() : 32);
    return d;
}

}  // namespace

TEST(Usbip, OperationHeadersAreBigEndian)
{
    uint8_t req[8], dev[12], imp[8];
    EcrireReqDevlist(req);
    EXPECT_EQ(std::vector<uint8_t>(req, req + 8), (std::vector<uint8_t>{1, 0x11, 0x80, 0x05, 0, 0, 0, 0}));
    // Four different bytes, so a swapped order would show.
    EcrireEnteteDevlist(dev, 0x01020304);
    EXPECT_EQ(std::vector<uint8_t>(dev, dev + 12), (std::vector<uint8_t>{1, 0x11, 0, 5, 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_TRUE(EnteteDevlistValide(dev));
    // Byte 7 is the low byte of the status in bytes 4 to 7, so this header carries status 1.
    dev[7] = 1;
    EXPECT_FALSE(EnteteDevlistValide(dev)) << "a status other than 0";
    dev[7] = 0, dev[3] = 3;
    EXPECT_FALSE(EnteteDevlistValide(dev)) << "another code";
    dev[2] = 0x80, dev[3] = 5;
    EXPECT_FALSE(EnteteDevlistValide(dev)) << "the request's code 0x8005";
    EcrireRepImport(imp, 1);
    EXPECT_EQ(std::vector<uint8_t>(imp, imp + 8), (std::vector<uint8_t>{1, 0x11, 0, 3, 0, 0, 0, 1}));
}

TEST(Usbip, RequestCodes)
{
    struct Cas {
        std::vector<uint8_t> octets;
        uint16_t code;
    } cas[] = {
        {{1, 0x11, 0x80, 0x05, 0, 0, 0, 0}, OpReqDevlist},
        {{1, 0x06, 0x80, 0x03, 0, 0, 0, 0}, OpReqImport},  // only the first version byte counts
        {{2, 0x11, 0x80, 0x05, 0, 0, 0, 0}, 0},
        {{1, 0x11, 0x80, 0x04, 0, 0, 0, 0}, 0},
        {{1, 0x11, 0x00, 0x05, 0, 0, 0, 0}, 0},
    };
    for (const Cas& c : cas) EXPECT_EQ(CodeDemande(c.octets.data()), c.code);
}

TEST(Usbip, FicheUsbLayoutAndRoundTrip)
{
    FicheUsb f = {};
    strcpy(f.chemin, "/quilor/bureau-a-distance/COM7");
    strcpy(f.busId, "9-7");
    f.busNum = 9, f.devNum = 7, f.vitesse = 2;
    f.idVendor = 0x1209, f.idProduct = 0x0C01, f.bcdDevice = 0x0100;
    f.classe = 2, f.configuration = 1, f.nConfigurations = 1, f.nInterfaces = 2;
    uint8_t o[TailleFicheUsb];
    // The 0xAA fill makes each byte the writer leaves alone visible, which the zero checks below
    // depend on.
    memset(o, 0xAA, sizeof o);
    EcrireFicheUsb(f, o);
    EXPECT_EQ(std::string((const char*)o), "/quilor/bureau-a-distance/COM7");
    // The path takes bytes 0 to 29, so its padding starts at 30. The 3-character bus id takes 256
    // to 258 and its padding runs from 259 to 287.
    for (int i = 30; i < 256; i++) ASSERT_EQ(o[i], 0) << "unused path bytes are zero: " << i;
    EXPECT_EQ(std::string((const char*)o + 256), "9-7");
    for (int i = 259; i < 288; i++) ASSERT_EQ(o[i], 0) << i;
    // The numeric tail: three 32-bit fields, three 16-bit fields and six single bytes make 24,
    // which ends the record at 288 + 24 = 312.
    const uint8_t queue[24] = {0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0, 2, 0x12, 0x09, 0x0C, 0x01, 0x01, 0x00, 2, 0, 0, 1, 1, 2};
    EXPECT_EQ(memcmp(o + 288, queue, 24), 0);
    FicheUsb g;
    LireFicheUsb(o, &g);
    EXPECT_STREQ(g.busId, "9-7");
    EXPECT_EQ(g.idProduct, 0x0C01);
    EXPECT_EQ(g.nInterfaces, 2);
    // With 32 letters and no zero in the field, the reader must drop the last letter to make room
    // for the terminator in busId[32].
    memset(o + 256, 'x', 32);
    LireFicheUsb(o, &g);
    EXPECT_EQ(strlen(g.busId), 31u) << "a full bus id is still terminated";
}

TEST(Usbip, ImportBusIdsSaturate)
{
    // The limits sit between 100 and 101 and between 100000 and 100001. Reading stops at the first
    // character that is no digit, so "9-12abc" gives 12 and "9-" gives 0. An id without the "9-"
    // prefix is a real device and gives number 0.
    struct Cas {
        std::string busId;
        GenreImport genre;
        uint32_t numero;
    } cas[] = {
        {"9-7", ImportPort, 7},
        {"9-100", ImportPort, 100},  // the port layer refuses COM100
        {"9-101", ImportCarte, 101},
        {"9-100000", ImportCarte, 100000},
        {"9-100001", ImportRefuse, 0},
        {"9-" + std::string(29, '9'), ImportRefuse, 0},
        {"9-4294967297", ImportRefuse, 0},  // would wrap to 1 in 32 bits
        {"9-", ImportPort, 0},
        {"9-12abc", ImportPort, 12},
        {"1-4", ImportReel, 0},
        {"9.1", ImportReel, 0},
    };
    for (const Cas& c : cas) {
        // A start value that no case expects, so a refused or real id passes only if the function
        // writes 0 itself.
        uint32_t n = 12345;
        EXPECT_EQ(LireBusIdImport(Demande(c.busId).data(), &n), c.genre) << c.busId;
        EXPECT_EQ(n, c.numero) << c.busId;
    }
    // The prefix and 30 digits fill all 32 bytes of the field, so nothing in it stops the digit
    // loop and the length bound has to.
    std::vector<uint8_t> pleine = Demande("9-" + std::string(30, '1'));
    pleine[39] = '1';  // byte 39 is never read as a digit
    uint32_t n;
    EXPECT_EQ(LireBusIdImport(pleine.data(), &n), ImportRefuse);
}

TEST(Usbip, UrbHeadersBothWays)
{
    uint8_t o[TailleEnteteUrb];
    // Each byte holds its own offset, so a field read from the wrong place gives a wrong value:
    // seqnum at byte 4 must read 0x04050607.
    for (int i = 0; i < 48; i++) o[i] = (uint8_t)i;
    EnteteUrb e;
    LireEnteteUrb(o, &e);
    EXPECT_EQ(e.commande, 0x00010203u);
    EXPECT_EQ(e.seqnum, 0x04050607u);
    EXPECT_EQ(e.endpoint, 0x10111213u);
    EXPECT_EQ(e.longueur, 0x18191A1Bu);
    EXPECT_EQ(e.nPaquets, 0x20212223u);
    EXPECT_EQ(e.setup[0], 40);
    EXPECT_EQ(e.setup[7], 47);

    // The status -32 goes out as 0xFFFFFFE0 at byte 20, the length 64 at 24, the packet count at
    // 32 and the error count at 36. The start frame at 28 stays zero, and so do the last 8 bytes,
    // which the shorter initializer leaves at 0.
    EcrireRetourUrb(o, RetSubmit, 0x11223344, UrbBloque, 64, 3, 3);
    const uint8_t attendu[48] = {0, 0, 0, 3, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0xFF, 0xFF, 0xFF, 0xE0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 3};
    EXPECT_EQ(memcmp(o, attendu, 48), 0);
    // The same 64, 3 and 3 are passed as above, yet an unlink reply must leave them out. Its
    // status -104 ends in 0x98.
    EcrireRetourUrb(o, RetUnlink, 9, UrbDelie, 64, 3, 3);
    const uint8_t delie[48] = {0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x98};
    EXPECT_EQ(memcmp(o, delie, 48), 0) << "an unlink answer carries only its status";
}

TEST(Usbip, IsoDescriptorsAndBounds)
{
    // A negative status checks the sign both ways: -18 is written as 0xFFFFFFEE and must come back
    // as -18.
    DescripteurIso d = {0x100, 192, 0, -18};
    uint8_t o[16];
    EcrireDescripteurIso(d, o);
    const uint8_t attendu[16] = {0, 0, 1, 0, 0, 0, 0, 192, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xEE};
    EXPECT_EQ(memcmp(o, attendu, 16), 0);
    DescripteurIso r;
    LireDescripteurIso(o, &r);
    EXPECT_EQ(r.offset, 0x100u);
    EXPECT_EQ(r.statut, -18);
    // An empty packet may start right at the end of the buffer (192 of 192) but not one byte
    // later. The last two cases each have one huge operand, so a plain 32-bit sum would wrap to
    // 0x10 and look as if it fitted.
    struct Cas {
        uint32_t offset, longueur, taille;
        bool dedans;
    } cas[] = {
        {0, 192, 192, true},     {1, 192, 192, false},       {192, 0, 192, true},
        {193, 0, 192, false},    {0xFFFFFFF0u, 0x20, 192, false},  // wraps to 0x10 in 32 bits
        {0x20, 0xFFFFFFF0u, 192, false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(PaquetIsoDansTampon({c.offset, c.longueur, 0, 0}, c.taille), c.dedans) << c.offset << "+" << c.longueur;
}

TEST(HorlogeRythme, FirstCallJumpsAndGoingBackRestart)
{
    Rythme h;
    EXPECT_EQ(HorlogeRythme(&h, 1000000), 0u);
    EXPECT_EQ(HorlogeRythme(&h, 1001000), 48u) << "48 frames per millisecond";
    EXPECT_EQ(HorlogeRythme(&h, 1011000), 480u);
    // 1511001 - 1011000 is 500001 microseconds, one more than the limit. The next call counts from
    // this restart, so 1000 microseconds later 48 frames are due.
    EXPECT_EQ(HorlogeRythme(&h, 1511001), 0u) << "a jump above 0.5 s restarts";
    EXPECT_EQ(HorlogeRythme(&h, 1512001), 48u);
    EXPECT_EQ(HorlogeRythme(&h, 1512000), 0u) << "time going back restarts";
    // 500000 microseconds at 48 frames per 1000 make 24000 frames.
    EXPECT_EQ(HorlogeRythme(&h, 1512000 + 500000), 24000u) << "exactly 0.5 s is no jump";
}

TEST(HorlogeRythme, CrossingTheRebaseGivesOnlyItsOwnFrames)
{
    Rythme h;
    uint64_t t = 5000000;
    HorlogeRythme(&h, t);
    uint64_t total = 0;
    // 61 s in steps of 10 ms: the rebase at 60 s falls inside one step.
    for (int i = 0; i < 6100; i++) {
        t += 10000;
        uint32_t dues = HorlogeRythme(&h, t);
        // 10 ms is 480 frames. Checking each step, and not just the sum, shows a rebase that loses
        // frames in one step and gives them back in the next.
        ASSERT_EQ(dues, 480u) << "step " << i;
        total += dues;
    }
    EXPECT_EQ(total, 6100u * 480u);
    // A step that is not a multiple of the frame period still adds up exactly.
    Rythme k;
    t = 0;
    HorlogeRythme(&k, t);
    total = 0;
    // One step is worth 15999.984 frames. Rounding each step down would give 200 x 15999 =
    // 3199800, while the whole time gives 3199996, so the fractions must carry over. The 66.7 s
    // also cross a rebase, and each step stays below the 0.5 s limit.
    for (int i = 0; i < 200; i++) total += HorlogeRythme(&k, t += 333333);
    EXPECT_EQ(total, 200ull * 333333 * 6 / 125);
}
