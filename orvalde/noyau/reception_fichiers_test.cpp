// A file offered by the remote computer, on an in-memory file layer with its own clock: the
// user's answer, the ".partiel" file, the free name, hostile names kept in the folder, the
// 2^31 limit, the 120 s and 150 s rules, write errors, wrong digests and bad messages.
#include "reception_fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "envoi_fichiers.h"
#include "fichiers_memoire.h"
#include "liaison.h"
#include "reception.h"
#include "sha2.h"
#include "texte.h"

namespace {

// What Noter has recorded during a test: status texts, offer numbers and end reasons, in the order
// posted. They are global because the post callback is a plain function; SetUp empties them.
std::vector<std::u16string> etats;
std::vector<uint32_t> offres;
std::vector<uintptr_t> fins;

// Takes the place of the window's message post. The code under test hands over the ownership of an
// AppEtat text, so it is copied and then freed here, once. An AppFichierOffert post carries the
// offer number in w, which the tests later pass to RepondreOffre. Returning 1 reports the message
// as posted.
int Noter(uint32_t n, uintptr_t w, intptr_t l)
{
    if (n == AppEtat) {
        etats.push_back((const char16_t*)l);
        free((void*)l);
    }
    if (n == AppFichierOffert) offres.push_back((uint32_t)w);
    if (n == AppFinLiaison) fins.push_back(w);
    return 1;
}

const std::u16string Dossier = u"C:\\Users\\ana\\Downloads";

// Builds an offer record: type 9, kind 0, the size in eight bytes with the lowest first, one byte
// for the length of the name, then its bytes. A size of 40000 (0x9C40) gives 40 9C followed by six
// zero bytes. The length byte holds up to 255, enough for the 201-byte name used as a bad case.
std::vector<uint8_t> Offre(uint64_t taille, const std::string& nom)
{
    std::vector<uint8_t> m = {9, 0};
    for (int i = 0; i < 8; i++) m.push_back((uint8_t)(taille >> (8 * i)));
    m.push_back((uint8_t)nom.size());
    m.insert(m.end(), nom.begin(), nom.end());
    return m;
}

// A data record is the two bytes 9 and 1 followed by the raw content; its length is simply the
// rest of the message.
std::vector<uint8_t> Donnees(const std::string& d)
{
    std::vector<uint8_t> m(2 + d.size());
    m[0] = 9;
    m[1] = 1;
    std::copy(d.begin(), d.end(), m.begin() + 2);
    return m;
}

// An end record is 34 bytes: 9, 2 and the 32 bytes of the SHA-256. The digest is of the text given
// here, whatever was sent before, so a test makes a wrong one by passing another text.
std::vector<uint8_t> FinPour(const std::string& d)
{
    std::vector<uint8_t> m(34);
    m[0] = 9;
    m[1] = 2;
    Sha256((const uint8_t*)d.data(), (uint32_t)d.size(), m.data() + 2);
    return m;
}

std::string Utf8(const std::u16string& t)
{
    uint8_t o[1000];
    size_t n = VersUtf8(t.c_str(), o, sizeof o);
    return std::string((const char*)o, n);
}

}  // namespace

class EssaiReceptionFichier : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locks are process-wide, so only the first test of the run initialises them.
        static bool verrous = false;
        if (!verrous) InitialiserVerrousLiaison();
        verrous = true;
        memoire.Installer();
        // Emptied before Poster is set, so that no callback from an earlier test stays in place.
        Appels = AppelsClient{};
        Appels.Poster = Noter;
        etats.clear();
        offres.clear();
        fins.clear();
        char16_t nom[202];
        // ReceptionCourante is a global that outlives each test. It is brought back to idle after
        // the in-memory layer is installed, because closing may delete a file through that layer.
        FermerReceptionFichier(nom);
        ResultatCourant = ResultatEnvoi{};
        // An answer given while the link is down is only forgotten (OffreOubliee), so the tests
        // need the link marked as up. TearDown marks it down again.
        LaLiaison.relie.store(1);
        memoire.dossiers.insert(Dossier);
    }
    void TearDown() override { LaLiaison.relie.store(0); }

    int Traiter(const std::vector<uint8_t>& m) { return TraiterFichier(m.data(), m.size()); }

    // Offer, yes, data, end: the final path, or "" when nothing was stored.
    std::u16string Recevoir(const std::string& nom, const std::string& d, const std::u16string& dossier = Dossier)
    {
        EXPECT_EQ(Traiter(Offre(d.size(), nom)), ReceptionContinue);
        EXPECT_FALSE(offres.empty());
        // EXPECT does not stop the function, so the empty list is tested again before back() is
        // called on it.
        if (offres.empty() || RepondreOffre(offres.back(), 1, dossier.c_str(), DossierTelechargements) != OffreAcceptee) return u"";
        // Copied while the reception is open, to check after the end record that this same path
        // has disappeared.
        std::u16string partiel = ReceptionCourante.cheminPartiel;
        EXPECT_TRUE(memoire.fichiers.count(partiel));
        // 16384 bytes is the largest data block accepted; a block of 16385 ends the link. An empty
        // content would send no data record at all.
        for (size_t i = 0; i < d.size(); i += 16384) EXPECT_EQ(Traiter(Donnees(d.substr(i, 16384))), ReceptionContinue);
        EXPECT_EQ(Traiter(FinPour(d)), ReceptionContinue);
        EXPECT_FALSE(memoire.fichiers.count(partiel)) << "the .partiel file is gone";
        return ReceptionCourante.cheminFinal;
    }

    // The last message sent to the remote computer, or an empty vector when nothing was sent,
    // which then fails the comparison instead of reading past an empty list.
    std::vector<uint8_t> Dernier() const { return memoire.envoyes.empty() ? std::vector<uint8_t>() : memoire.envoyes.back(); }

    FichiersMemoire memoire;
};

TEST_F(EssaiReceptionFichier, AcceptedFileIsStoredWithItsDigestAndTheResultSaysWhere)
{
    // 40000 bytes travel as blocks of 16384, 16384 and 7232, so both full blocks and a shorter
    // last one are written and hashed.
    std::string d(40000, 'x');
    for (size_t i = 0; i < d.size(); i++) d[i] = (char)(i * 7);
    EXPECT_EQ(Traiter(Offre(d.size(), "photo.jpg")), ReceptionContinue);
    ASSERT_EQ(offres.size(), 1u);
    char16_t nom[202];
    uint64_t taille;
    ASSERT_EQ(LireOffre(offres[0], nom, &taille), 1);
    EXPECT_EQ(std::u16string(nom), u"photo.jpg");
    EXPECT_EQ(taille, 40000u);
    EXPECT_EQ(LireOffre(offres[0] + 1, nom, &taille), 0) << "a stale number";
    EXPECT_TRUE(memoire.creations.empty()) << "nothing is created before the yes";
    ASSERT_EQ(RepondreOffre(offres[0], 1, Dossier.c_str(), DossierTelechargements), OffreAcceptee);
    // {12, 5} is the reply that accepts an offer; {12, 3} in the tests below is the one that
    // refuses it.
    EXPECT_EQ(Dernier(), (std::vector<uint8_t>{12, 5}));
    EXPECT_EQ(memoire.creations.count(Dossier + u"\\photo.jpg.partiel"), 1u);
    for (size_t i = 0; i < d.size(); i += 16384) ASSERT_EQ(Traiter(Donnees(d.substr(i, 16384))), ReceptionContinue);
    ASSERT_EQ(Traiter(FinPour(d)), ReceptionContinue);
    const std::u16string final = Dossier + u"\\photo.jpg";
    ASSERT_EQ(memoire.fichiers.count(final), 1u);
    EXPECT_EQ(std::string(memoire.fichiers[final].begin(), memoire.fichiers[final].end()), d);
    // The result record is 12, 4, a status byte (0 for stored) and a UTF-8 text. The remote
    // computer is told only the kind of folder and the file name, while the local status text
    // below gives the full path.
    std::vector<uint8_t> attendu = {12, 4, 0};
    std::string t = Utf8(u"Enregistré dans Téléchargements : photo.jpg");
    attendu.insert(attendu.end(), t.begin(), t.end());
    EXPECT_EQ(Dernier(), attendu);
    EXPECT_EQ(etats.back(), u"Fichier reçu de la machine : " + final);
    EXPECT_EQ(ReceptionCourante.etat, EtatRepos);
    // The handle must be closed on success too, not just on the error paths.
    EXPECT_EQ(memoire.Ouverts(), 0);
}

TEST_F(EssaiReceptionFichier, TakenNamesGiveTheNextNumberByWayOfItsPartielFile)
{
    // With a.txt and a (2).txt taken, the next candidate is a (3).txt: numbering starts at 2 and
    // goes before the extension. The number is already chosen when the ".partiel" file is created,
    // as the creation checked below shows.
    memoire.fichiers[Dossier + u"\\a.txt"] = {1};
    memoire.fichiers[Dossier + u"\\a (2).txt"] = {2};
    EXPECT_EQ(Recevoir("a.txt", "abc"), Dossier + u"\\a (3).txt");
    EXPECT_EQ(memoire.creations.count(Dossier + u"\\a (3).txt.partiel"), 1u);
    EXPECT_EQ(memoire.fichiers[Dossier + u"\\a.txt"], std::vector<uint8_t>{1}) << "never replaced";
    EXPECT_EQ(memoire.fichiers[Dossier + u"\\a (3).txt"].size(), 3u);
    // A name taken while the file arrives: the rename takes the next number, never replaces.
    EXPECT_EQ(Traiter(Offre(2, "b.txt")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), DossierTelechargements), OffreAcceptee);
    // b.txt was free at the answer, so the data goes to b.txt.partiel. Taking the name now makes
    // the final rename find it occupied and move on to b (2).txt, leaving the other file's content
    // as it was.
    memoire.fichiers[Dossier + u"\\b.txt"] = {9};
    EXPECT_EQ(Traiter(Donnees("zz")), ReceptionContinue);
    EXPECT_EQ(Traiter(FinPour("zz")), ReceptionContinue);
    EXPECT_EQ(memoire.fichiers[Dossier + u"\\b.txt"], std::vector<uint8_t>{9});
    EXPECT_EQ(memoire.fichiers[Dossier + u"\\b (2).txt"].size(), 2u);
}

TEST_F(EssaiReceptionFichier, OfferedNamesAreCleanedAndNeverLeaveTheFolder)
{
    // The rules behind the table: only what follows the last slash or backslash is kept; trailing
    // dots and spaces go, and an empty rest becomes "fichier". Windows device names get a leading
    // underscore, including COM with a superscript digit, but COM10 is not one. Control
    // characters, characters Windows forbids and the right-to-left override U+202E, which can
    // disguise an extension, each become one underscore.
    struct Cas {
        std::string offert;
        std::u16string stocke;  // empty: only checked to lie in the folder
    } cas[] = {
        {"CON.txt", u"_CON.txt"},
        {"com3", u"_com3"},
        {"COM10.txt", u"COM10.txt"},
        {"...", u"fichier"},
        {"..\\..\\x.txt", u"x.txt"},
        {"a/b/", u"fichier"},
        {"/", u"fichier"},
        {"C:x", u"C_x"},
        {"x\xE2\x80\xAEtxt.exe", u"x_txt.exe"},
        {"a\x01\x1F\x7F" "b", u"a___b"},
        {"COM\xC2\xB9.txt", u"_COM¹.txt"},
        {"  notes.txt. . ", u"notes.txt"},
        {std::string(200, 'n'), u""},
        {"\xFF\xFE..\\\xC0\xAF", u""},
        {"a:b*c?d\"e<f>g|h", u"a_b_c_d_e_f_g_h"},
    };
    for (const Cas& c : cas) {
        // Both lists are emptied for each name. Several cases end as "fichier", and without this
        // the second would be stored as "fichier (2)" and fail the comparison.
        memoire.creations.clear();
        memoire.fichiers.clear();
        std::u16string final = Recevoir(c.offert, "1");
        ASSERT_FALSE(final.empty()) << c.offert;
        if (!c.stocke.empty()) {
            EXPECT_EQ(final, Dossier + u"\\" + c.stocke) << c.offert;
        }
        for (const std::u16string& p : memoire.creations) {
            // Must stop the test on failure, since the substr below counts on the path beginning
            // with the folder and a backslash.
            ASSERT_EQ(p.compare(0, Dossier.size() + 1, Dossier + u"\\"), 0) << c.offert;
            std::u16string reste = p.substr(Dossier.size() + 1);
            // Past the folder, a separator would lead into another directory, and a colon would
            // name a drive or an NTFS stream rather than a plain file.
            EXPECT_EQ(reste.find_first_of(u"\\/:"), std::u16string::npos) << c.offert;
            EXPECT_NE(reste, u"..");
            EXPECT_NE(reste, u".");
        }
    }
}

TEST_F(EssaiReceptionFichier, LongNameIsCutToTheRoomTheFolderLeavesKeepingItsExtension)
{
    // Three units for the drive and root plus 57 make 60. The offered name has 200 units and 183
    // are kept, so 17 letters go from the stem and ".txt" stays. The final path has 244 units, and
    // 252 with ".partiel", which fits the 260 of cheminPartiel.
    const std::u16string dossier = u"C:\\" + std::u16string(57, u'd');  // 60 units
    memoire.dossiers.insert(dossier);
    std::string nom = std::string(196, 'n') + ".txt";
    std::u16string final = Recevoir(nom, "x", dossier);
    ASSERT_EQ(final.size(), 60u + 1 + 183);
    EXPECT_EQ(final.substr(final.size() - 4), u".txt");
}

TEST_F(EssaiReceptionFichier, FolderWithoutRoomOrFileThatCannotBeMadeIsRefused)
{
    EXPECT_EQ(Traiter(Offre(1, "a.txt")), ReceptionContinue);
    // A folder of 224 units, 3 + 221, leaves too little room for a name. It gives the same answer
    // to the sender as a refusal by the user, and the state returns to idle, so the next offer is
    // accepted below.
    EXPECT_EQ(RepondreOffre(offres.back(), 1, (u"C:\\" + std::u16string(221, u'd')).c_str(), 1), OffreNonCreee);
    EXPECT_EQ(Dernier(), (std::vector<uint8_t>{12, 3}));
    EXPECT_EQ(ReceptionCourante.etat, EtatRepos);
    // This time the path fits but the file layer refuses to create the file: same result code,
    // same reply.
    memoire.creationImpossible = true;
    EXPECT_EQ(Traiter(Offre(1, "a.txt")), ReceptionContinue);
    EXPECT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreNonCreee);
    EXPECT_EQ(Dernier(), (std::vector<uint8_t>{12, 3}));
    EXPECT_TRUE(memoire.creations.empty());
}

TEST_F(EssaiReceptionFichier, SizesUpTo2GiBAreOfferedAndOneByteMoreIsRefusedWithStatus3)
{
    // Exactly 2^31 bytes is still within the limit, so the user is asked.
    EXPECT_EQ(Traiter(Offre(1ull << 31, "grand.bin")), ReceptionContinue);
    ASSERT_EQ(offres.size(), 1u);
    EXPECT_EQ(ReceptionCourante.etat, EtatOffert);
    EXPECT_EQ(RepondreOffre(offres.back(), 0, Dossier.c_str(), 2), OffreRefusee);
    EXPECT_EQ(Dernier(), (std::vector<uint8_t>{12, 3}));
    // One byte over, then the largest 64-bit value, which would show up a comparison made after
    // narrowing or adding to the size. The offer is answered at once with a result of status 3;
    // the link goes on and the user is told without being asked.
    for (uint64_t taille : {(1ull << 31) + 1, ~0ull}) {
        EXPECT_EQ(Traiter(Offre(taille, "trop.bin")), ReceptionContinue);
        EXPECT_EQ(offres.size(), 1u) << "not asked";
        EXPECT_EQ(ReceptionCourante.etat, EtatRepos);
        std::vector<uint8_t> attendu = {12, 4, 3};
        std::string t = "Trop grand : 2 Go au plus.";
        attendu.insert(attendu.end(), t.begin(), t.end());
        EXPECT_EQ(Dernier(), attendu);
        EXPECT_EQ(etats.back(), u"La machine voulait envoyer « trop.bin » : plus de 2 Go, refusé.");
    }
}

TEST_F(EssaiReceptionFichier, SecondOfferEndsTheLinkUntil150SecondsHavePassed)
{
    EXPECT_EQ(Traiter(Offre(5, "a")), ReceptionContinue);
    // At exactly 150000 ms the first offer still counts, so a second one ends the link. The
    // refused offer does not replace the first or restart its clock: one millisecond later the
    // next offer is accepted because the first has run out.
    memoire.maintenant += 150000;
    EXPECT_EQ(Traiter(Offre(5, "b")), FinFichierFaux);
    memoire.maintenant += 1;
    EXPECT_EQ(Traiter(Offre(5, "b")), ReceptionContinue) << "the first expired";
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    // The expiry is for offers still waiting for an answer. Once accepted, a file may take longer
    // than 150 s, and another offer during that time is still an error.
    memoire.maintenant += 200000;
    EXPECT_EQ(Traiter(Offre(5, "c")), FinFichierFaux) << "one being received never expires";
}

TEST_F(EssaiReceptionFichier, YesAfterTwoMinutesRefusesAndSaysItIsTooLate)
{
    EXPECT_EQ(Traiter(Offre(5, "a")), ReceptionContinue);
    // The two-minute limit is exclusive: 119999 ms is accepted, 120000 ms is too late. It is
    // shorter than the 150 s after which a new offer may replace this one.
    memoire.maintenant += 119999;
    EXPECT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee) << "119999 ms is in time";
    char16_t nom[202];
    // Drops the file just accepted; an offer made while it was being received would end the link.
    FermerReceptionFichier(nom);
    EXPECT_EQ(Traiter(Offre(5, "a")), ReceptionContinue);
    memoire.maintenant += 120000;
    // The first half of the test did create a file, so the list is emptied to show that the late
    // yes creates none.
    memoire.creations.clear();
    EXPECT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreTropTard);
    EXPECT_EQ(Dernier(), (std::vector<uint8_t>{12, 3}));
    EXPECT_EQ(etats.back(), u"Trop tard : la machine n'attend la réponse que deux minutes.");
    EXPECT_TRUE(memoire.creations.empty());
    // The late yes used up the offer and sent its refusal. A second answer finds no offer waiting:
    // it shows a text but must not send another reply.
    size_t envois = memoire.envoyes.size();
    EXPECT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreOubliee);
    EXPECT_EQ(etats.back(), u"Trop tard : la machine a renoncé à cet envoi.");
    EXPECT_EQ(memoire.envoyes.size(), envois) << "nothing more sent";
}

TEST_F(EssaiReceptionFichier, WriteErrorDeletesTheFileAndLaterDataIsIgnoredUntilTheEnd)
{
    EXPECT_EQ(Traiter(Offre(30000, "a.bin")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    // The layer can no longer store a whole block, as with a full disk.
    memoire.ecritureMaximum = 100;
    EXPECT_EQ(Traiter(Donnees(std::string(16384, 'a'))), ReceptionContinue);
    EXPECT_EQ(ReceptionCourante.etat, EtatEchec);
    EXPECT_TRUE(memoire.fichiers.empty());
    EXPECT_EQ(etats.back(), u"« a.bin » n'a pas pu être écrit ici (disque plein ?) : il est effacé.");
    std::vector<uint8_t> r = Dernier();
    // Guards the read of the status byte in r[2].
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[2], 4);
    size_t envois = memoire.envoyes.size();
    // The sender may have sent more blocks before the failure reaches it, so in EtatEchec data is
    // accepted and dropped, without counting it: 16384 + 13616 is the 30000 offered, and the next
    // block goes past it.
    EXPECT_EQ(Traiter(Donnees(std::string(13616, 'a'))), ReceptionContinue);
    EXPECT_EQ(Traiter(Donnees(std::string(16384, 'a'))), ReceptionContinue) << "even past the size";
    // In this state the digest is not checked and no second result is sent; the end record only
    // returns the reception to idle.
    EXPECT_EQ(Traiter(FinPour("")), ReceptionContinue);
    EXPECT_EQ(ReceptionCourante.etat, EtatRepos);
    EXPECT_EQ(memoire.envoyes.size(), envois);
    EXPECT_EQ(memoire.Ouverts(), 0);
}

TEST_F(EssaiReceptionFichier, WrongDigestDeletesTheFileWithStatus2)
{
    EXPECT_EQ(Traiter(Offre(3, "a.bin")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    EXPECT_EQ(Traiter(Donnees("abc")), ReceptionContinue);
    // "abd" is as long as the "abc" received, so the size check passes and only the digest can
    // reveal the difference.
    EXPECT_EQ(Traiter(FinPour("abd")), ReceptionContinue);
    EXPECT_TRUE(memoire.fichiers.empty());
    EXPECT_EQ(Dernier()[2], 2);
    EXPECT_EQ(etats.back(), u"« a.bin » est arrivé abîmé (empreinte fausse) : il est effacé.");
}

TEST_F(EssaiReceptionFichier, RenameErrorDeletesTheFileWithStatus4)
{
    EXPECT_EQ(Traiter(Offre(1, "a.bin")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    EXPECT_EQ(Traiter(Donnees("a")), ReceptionContinue);
    // Set after the data is written, so that creation, writing and digest all succeed and only the
    // last step fails. It reports status 4, as a write error does.
    memoire.renommageImpossible = true;
    EXPECT_EQ(Traiter(FinPour("a")), ReceptionContinue);
    EXPECT_TRUE(memoire.fichiers.empty());
    EXPECT_EQ(Dernier()[2], 4);
    EXPECT_EQ(etats.back(), u"« a.bin » n'a pas pu être rangé ici : il est effacé.");
}

TEST_F(EssaiReceptionFichier, AbortDeletesThePartielFileAndTeardownReportsACutFile)
{
    EXPECT_EQ(Traiter(Offre(10, "a.bin")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    EXPECT_EQ(Traiter(Donnees("abc")), ReceptionContinue);
    // The sender gives up in the middle: 3 of the 10 bytes have come. The abort deletes the file
    // and leaves the reception idle, so the teardown that follows has nothing to report and
    // returns 0.
    EXPECT_EQ(Traiter({9, 3}), ReceptionContinue);
    EXPECT_TRUE(memoire.fichiers.empty());
    EXPECT_EQ(etats.back(), u"La machine a renoncé à envoyer « a.bin ».");
    char16_t nom[202];
    EXPECT_EQ(FermerReceptionFichier(nom), 0);
    EXPECT_EQ(Traiter(Offre(10, "b.bin")), ReceptionContinue);
    ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
    EXPECT_EQ(Traiter(Donnees("abc")), ReceptionContinue);
    // Here the file is still open at teardown, so its name is returned for the caller to show.
    ASSERT_EQ(FermerReceptionFichier(nom), 1);
    EXPECT_EQ(std::u16string(nom), u"b.bin");
    EXPECT_TRUE(memoire.fichiers.empty()) << "the link cut mid-file deletes the .partiel file";
    EXPECT_EQ(memoire.Ouverts(), 0);
    EXPECT_EQ(ReceptionCourante.etat, EtatRepos);
}

TEST_F(EssaiReceptionFichier, BadMessagesEndTheLinkWithTheFileReason)
{
    std::vector<uint8_t> longue = Donnees(std::string(16385, 'a'));
    std::vector<uint8_t> resultatLong = {9, 4, 0};
    // 204 bytes are 3 of header and 201 of text, one more than the limit of 200.
    resultatLong.resize(204, 'a');
    std::vector<std::vector<uint8_t>> cas = {
        {9},
        {9, 0},
        Offre(5, ""),
        Offre(5, std::string(201, 'a')),
        {9, 1, 'a'},  // data while idle
        {9, 2},
        std::vector<uint8_t>(35, 9),
        {9, 3, 0},
        resultatLong,
        {9, 4},
        {9, 5},
        {9, 200},
    };
    // The length byte still says 3 but only two bytes of name follow, so the reader must compare
    // it with the real message size.
    std::vector<uint8_t> offreCourte = Offre(5, "abc");
    offreCourte.pop_back();
    cas.push_back(offreCourte);
    for (size_t i = 0; i < cas.size(); i++) {
        std::vector<uint8_t> m = cas[i];
        // The 35-byte entry was filled with 9; setting its second byte to 2 makes it an end record
        // one byte too long.
        if (m.size() == 35) m[1] = 2;
        EXPECT_EQ(Traiter(m), FinFichierFaux) << i;
    }
    // In reception: an empty, a too long, and a past-the-size data block; an early end.
    struct Suite {
        std::vector<uint8_t> m;
    } suites[] = {{{9, 1}}, {longue}, {Donnees("abcdef")}, {FinPour("")}};
    for (const Suite& s : suites) {
        char16_t nom[202];
        // Each bad record needs a reception of its own, and an offer is accepted only when none is
        // open.
        FermerReceptionFichier(nom);
        ASSERT_EQ(Traiter(Offre(5, "a")), ReceptionContinue);
        ASSERT_EQ(RepondreOffre(offres.back(), 1, Dossier.c_str(), 2), OffreAcceptee);
        EXPECT_EQ(Traiter(s.m), FinFichierFaux) << s.m.size();
    }
    // The last case above was an end record with 0 of 5 bytes received. Its rejection left the
    // reception open, so exactly five bytes still fit and the sixth does not.
    EXPECT_EQ(Traiter(Donnees("abcde")), ReceptionContinue);
    EXPECT_EQ(Traiter(Donnees("a")), FinFichierFaux) << "one byte past the size";
}

TEST_F(EssaiReceptionFichier, ResultsReachTheSenderOnlyWhileOneIsAwaited)
{
    // A result about a file sent from here: status 3 and a text with two control characters, 1 and
    // 0x1F, which must become spaces before the text is shown.
    std::vector<uint8_t> r = {9, 4, 3, 'a', 1, 'b', 0x1F, 'c'};
    EXPECT_EQ(Traiter(r), ReceptionContinue);
    // With no result awaited, the record is ignored rather than treated as an error.
    EXPECT_EQ(ResultatCourant.arrive, 0);
    ResultatCourant.attendu = 1;
    EXPECT_EQ(Traiter(r), ReceptionContinue);
    EXPECT_EQ(ResultatCourant.arrive, 1);
    EXPECT_EQ(ResultatCourant.statut, 3);
    EXPECT_EQ(std::u16string(ResultatCourant.texte), u"a b c");
    ResultatCourant.arrive = 0;
    // With no file being received, an abort concerns the file being sent. It counts as the awaited
    // result with status -1, a value that no status byte can give.
    EXPECT_EQ(Traiter({9, 3}), ReceptionContinue);
    EXPECT_EQ(ResultatCourant.arrive, 1);
    EXPECT_EQ(ResultatCourant.statut, -1);
}

TEST_F(EssaiReceptionFichier, FileMessagesAreIgnoredWithoutTheOption)
{
    // A type byte alone is a malformed file record. It is ignored without the option and ends the
    // link with it, which proves that the option is tested before the content is read.
    std::vector<uint8_t> m = {9};
    LaLiaison.options = 0;
    EXPECT_EQ(TraiterMessage(m.data(), m.size(), nullptr), ReceptionContinue);
    LaLiaison.options = OptionFichiers;
    EXPECT_EQ(TraiterMessage(m.data(), m.size(), nullptr), FinFichierFaux);
    // LaLiaison is global; the option must not stay set for the next test.
    LaLiaison.options = 0;
}
