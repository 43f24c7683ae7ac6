// Station information into the settings file: kept keys, journal lines, blanked controls.
#include "stations.h"

#include <gtest/gtest.h>

#include <string>

#include "pair_distant.h"
#include "systeme.h"

namespace {

// "(absent)" is the default handed to LireReglage, a text no test stores, so a deleted or never
// written key is told apart from one with an empty value.
std::string Cle(const char* section, const char* cle)
{
    char v[400];
    LireReglage(section, cle, "(absent)", v, sizeof v);
    return v;
}

uint64_t Minutes() { return 13412345678ull; }

void Ranger(const char* adresse, const std::string& texte)
{
    RangerInfosStation(adresse, (const uint8_t*)texte.data(), texte.size());
}

// The clock is a global function pointer: TearDown puts the system's back, or later tests in the
// same program would go on reading the fixed minute.
class Stations : public ::testing::Test {
protected:
    void SetUp() override { MinutesDepuis1601 = Minutes; }
    void TearDown() override { MinutesDepuis1601 = MinutesSysteme; }
};

}  // namespace

TEST_F(Stations, FourLineTextKeepsKnownKeysAndVu)
{
    // The old j3 and j8 lie beyond the two journal lines given, so they are gone afterwards only
    // if RangerInfosStation deletes the old journal before writing.
    ReglagesNeufs("[Gestion pc]\r\nj3=ancien\r\nj8=ancien\r\n");
    Ranger("pc", "journal=a\njournal=b\nnom=x\nip=10.0.0.5");
    EXPECT_EQ(Cle("Gestion pc", "j1"), "a");
    EXPECT_EQ(Cle("Gestion pc", "j2"), "b");
    EXPECT_EQ(Cle("Gestion pc", "ip"), "10.0.0.5");
    EXPECT_EQ(Cle("Gestion pc", "vu"), "13412345678");
    EXPECT_EQ(Cle("Gestion pc", "j3"), "(absent)");
    EXPECT_EQ(Cle("Gestion pc", "j8"), "(absent)");
    EXPECT_EQ(Cle("Gestion pc", "nom"), "(absent)");
}

TEST_F(Stations, TenJournalLinesKeepTheFirstEight)
{
    ReglagesNeufs();
    std::string texte;
    for (int i = 1; i <= 10; i++) texte += "journal=ligne " + std::to_string(i) + "\n";
    Ranger("pc", texte);
    for (int i = 1; i <= 8; i++) {
        char cle[4] = {'j', (char)('0' + i), 0};
        EXPECT_EQ(Cle("Gestion pc", cle), "ligne " + std::to_string(i));
    }
    EXPECT_EQ(Cle("Gestion pc", "j9"), "(absent)");
}

TEST_F(Stations, LinesAreCutAndKeysNeedAnEqualsSign)
{
    ReglagesNeufs();
    Ranger("pc", "station=" + std::string(400, 'n') + "\nsysteme\ncarte=Intel=Pro\n=vide\n");
    // "station=" takes 8 of the 299 bytes, which leaves 291 of the 400 letters.
    EXPECT_EQ(Cle("Gestion pc", "station").size(), 299u - 8u) << "a line keeps its first 299 bytes";
    EXPECT_EQ(Cle("Gestion pc", "systeme"), "(absent)");
    EXPECT_EQ(Cle("Gestion pc", "carte"), "Intel=Pro") << "the key ends at the first '='";
}

TEST_F(Stations, ControlCharactersCannotAddLinesOrSections)
{
    ReglagesNeufs("[Empreintes]\r\n");
    // Only \n ends a line here; each lone \r inside the first becomes a blank, so the bracketed
    // name stays in the value of station.
    Ranger("pc", "station=a\r[Empreintes]\r10.0.0.9=1111\njournal=x\x01y\x7fz\r\nip=1.2.3.4\r");
    EXPECT_EQ(Cle("Gestion pc", "station"), "a [Empreintes] 10.0.0.9=1111");
    EXPECT_EQ(Cle("Gestion pc", "j1"), "x y z");
    EXPECT_EQ(Cle("Gestion pc", "ip"), "1.2.3.4");
    EXPECT_EQ(Cle("Empreintes", "10.0.0.9"), "(absent)") << "no fingerprint slipped in";
}

TEST_F(Stations, SectionKeepsThePortOfTheAddress)
{
    ReglagesNeufs();
    EcrireVu("127.0.0.1:6000");
    EXPECT_EQ(Cle("Gestion 127.0.0.1:6000", "vu"), "13412345678");
}

TEST_F(Stations, LireCleStationConvertsOrGivesNothing)
{
    // The literal is split because a hex escape swallows every hex digit after it, and the a of
    // "au" is one. In mauvais, \xc3 announces a second byte that ( cannot be.
    ReglagesNeufs("[Gestion pc]\r\nstation=Bur\xc3\xa9" "au\r\nmauvais=a\xc3(\r\nlong=" + std::string(250, 'x') + "\r\n");
    char16_t t[300];
    EXPECT_EQ(LireCleStation("pc", "station", t, 300), 6u);
    EXPECT_EQ(std::u16string(t), u"Bur\u00e9au");
    EXPECT_EQ(LireCleStation("pc", "mauvais", t, 300), 0u);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(LireCleStation("pc", "absente", t, 300), 0u);
    EXPECT_EQ(LireCleStation("pc", "station", t, 6), 0u) << "no room for the terminator";
    EXPECT_EQ(LireCleStation("pc", "long", t, 300), 250u);
    // 250 letters and the terminator need 251 units, one more than offered.
    EXPECT_EQ(LireCleStation("pc", "long", t, 250), 0u);
}
