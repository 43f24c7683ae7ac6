/*
 * Feeds short literal inputs to the window-free printer functions and compares what comes back.
 * The service-line tests build whole lists through the first Lire and then ask the selection
 * functions about them, while the catalogue tests split one line through the second Lire.
 * Geometry, command and search tests call their function directly. ComparerAscii is passed
 * wherever a comparison is needed, so no result here depends on a locale, and no state passes from
 * one test to the next.
 */
#include "imprimantes_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Starts from a zeroed structure and adds the lines in order, so an index in the result follows
// the order of the accepted lines.
ListesImprimantes Lire(const std::vector<std::string> &lignes) {
  ListesImprimantes l = {};
  for (const std::string &t : lignes) AjouterLigneImprimante(&l, t.c_str());
  return l;
}

TEST(LignesImprimantes, ShortLinesAndCapsAreIgnored) {
  // A printer line needs six TAB fields and a job line seven. Court has five and job 8 has six, so
  // both are dropped, as is the line with an unknown first word.
  ListesImprimantes l = Lire({"imprimante\tBureau\tipp://192.168.1.9\tLaser\tprête\tdefaut",
                              "imprimante\tCourt\tx\ty\tz", "travail\t7\tlettre.txt\tBureau\t2\tenvoi\tpage 1",
                              "travail\t8\tx\tBureau\t1\tfait", "autre\tligne",
                              "imprimante\tLong\t" + std::string(300, 'a') + "\tdesc\tétat\tnon\textra\tplus\tencore"});
  ASSERT_EQ(l.nombreImprimantes, 2);
  EXPECT_EQ(l.imprimantes[0].defaut, 1);
  EXPECT_STREQ(l.imprimantes[0].adresse, "ipp://192.168.1.9");
  // The address array holds 170 bytes, so 300 characters are cut to 169 plus the NUL.
  EXPECT_EQ(strlen(l.imprimantes[1].adresse), 169u);
  EXPECT_EQ(l.imprimantes[1].defaut, 0);
  ASSERT_EQ(l.nombreTravaux, 1);
  EXPECT_EQ(l.travaux[0].numero, 7);
  EXPECT_STREQ(l.travaux[0].detail, "page 1");
  // Nine identical lines show that duplicates are not merged and that the ninth is dropped once
  // the eight places are taken.
  std::vector<std::string> neuf(9, "imprimante\tP\ta\td\te\tnon");
  EXPECT_EQ(Lire(neuf).nombreImprimantes, 8);
  std::vector<std::string> treize(13, "travail\t1\td\tp\t1\tfait\tx");
  EXPECT_EQ(Lire(treize).nombreTravaux, 12);
}

TEST(LignesImprimantes, TheSelectionIsKeptByNameElseTheDefaultElseTheFirst) {
  ListesImprimantes l = Lire({"imprimante\tA\ta\td\te\tnon", "imprimante\tB\ta\td\te\tdefaut",
                              "imprimante\tC\ta\td\te\tdefaut"});
  EXPECT_EQ(ChoisirImprimante(l, "A"), 0);
  EXPECT_EQ(ChoisirImprimante(l, "a"), 2);  // exact comparison
  // B and C both claim to be the default; the later one, index 2, wins.
  EXPECT_EQ(ChoisirImprimante(l, ""), 2);
  ListesImprimantes sans = Lire({"imprimante\tA\ta\td\te\tnon", "imprimante\tB\ta\td\te\tnon"});
  EXPECT_EQ(ChoisirImprimante(sans, "Z"), 0);
  EXPECT_EQ(ChoisirImprimante(ListesImprimantes{}, "A"), -1);
  // Five rows are visible, so seven jobs start at 7 - 5 = 2 to show the newest lines, and four
  // jobs start at 0.
  EXPECT_EQ(PremierTravail(7), 2);
  EXPECT_EQ(PremierTravail(4), 0);
}

TEST(GeometrieEssai, A300DpiPageAndALabel) {
  PageEssai a4 = GeometrieEssai(2480, 3508, 300, 0);
  // 300 dpi is 11.8 dots per mm, cut to 11. The other lengths are multiples of it: M is 8 u, X is
  // 11 u, CW is 180 u and RW is CW less 6 u.
  EXPECT_EQ(a4.u, 11);
  EXPECT_EQ(a4.etiquette, 0);
  EXPECT_EQ(a4.M, 88);
  EXPECT_EQ(a4.X, 121);
  EXPECT_EQ(a4.CW, 1980);
  EXPECT_EQ(a4.RW, 1914);
  EXPECT_EQ(a4.T, 121 + 22 * 11 + 17 * 11);
  EXPECT_EQ(a4.traitTick, 2);
  // A description adds one text line of 5 u, here 55 dots, above the ramp.
  EXPECT_EQ(GeometrieEssai(2480, 3508, 300, 1).T, a4.T + 55);
  // 439 dots high gives the label layout and 440, which is 40 u, already gives the full page.
  PageEssai etiquette = GeometrieEssai(696, 439, 300, 0);
  EXPECT_EQ(etiquette.etiquette, 1);
  EXPECT_EQ(etiquette.t, 4);
  EXPECT_EQ(etiquette.LW, 660);
  EXPECT_EQ(GeometrieEssai(696, 440, 300, 0).etiquette, 0);
  // 25 dpi is less than one dot per mm; u stays at 1 so that lengths built from it do not collapse
  // to zero.
  EXPECT_EQ(GeometrieEssai(100, 100, 25, 0).u, 1);
  // 180 u would be 1980 dots, wider than this paper, so the margin shrinks to 2 u and the frame
  // takes what is left between both margins.
  PageEssai etroite = GeometrieEssai(500, 3000, 300, 0);
  EXPECT_EQ(etroite.M, 22);
  EXPECT_EQ(etroite.CW, 500 - 44);
}

TEST(MotEssai, AnyCaseAndTheRest) {
  const char *reste;
  EXPECT_EQ(MotEssai("ESSAI Bureau", &reste), 1);
  EXPECT_STREQ(reste, "Bureau");
  EXPECT_EQ(MotEssai("essai   ", &reste), 1);
  EXPECT_STREQ(reste, "");
  // The word has to end after "essai"; a longer word that merely begins with it is refused.
  EXPECT_EQ(MotEssai("essais", &reste), 0);
  EXPECT_EQ(MotEssai("imprimer", &reste), 0);
}

TEST(CommandeAjout, TheTableOfKinds) {
  struct Cas {
    const char *nom;
    int sorte;
    const char *adresse;
    int support, couleur;
    const char *commande;
  } cas[] = {
      {"Bureau", 9, "192.168.1.50", 1, 0, "ajoute Bureau ql://192.168.1.50 QL-820NWB 29mm"},
      {"Bureau", 0, "imprimante.local", 0, 1, "ajoute Bureau ipp://imprimante.local a4 couleur"},
      {"Bureau", 1, "10.0.0.2", 1, 1, "ajoute Bureau pcl://10.0.0.2 lettre"},
      {"Bureau", 0, "ipps://x:631/ipp", -1, 0, "ajoute Bureau ipps://x:631/ipp"},
      {"Caisse", 3, "", 0, 1, "ajoute Caisse usb"},
      {"Ruban", 6, "", 6, 0, "ajoute Ruban usb ptouch 36mm 360"},
      {"Ticket", 5, "", 0, 0, "ajoute Ticket usb tickets 80mm"},
  };
  // The rows cover the edge cases: a colour flag adds nothing for kind 1, an address that already
  // has its scheme is kept whole, support -1 adds no word, and the USB kinds work with an empty
  // address.
  for (const Cas &c : cas) EXPECT_EQ(CommandeAjout(c.nom, c.sorte, c.adresse, c.support, c.couleur), c.commande);
  EXPECT_TRUE(NomImprimanteValide("Bureau"));
  EXPECT_FALSE(NomImprimanteValide(""));
  EXPECT_FALSE(NomImprimanteValide("mon bureau"));
  EXPECT_FALSE(NomImprimanteValide(std::string(32, 'x').c_str()));
  EXPECT_TRUE(NomImprimanteValide(std::string(31, 'x').c_str()));
}

TEST(ImprimanteReseau, LinesWithNineFields) {
  ImprimanteReseau r;
  // The final TAB makes an empty ninth field, which is enough. Without it the same line has eight
  // fields and is refused below.
  EXPECT_EQ(LireImprimanteReseau("trouvee\t3\tHP\tLaserJet\t192.168.1.9\tPCL, PDF\t1\tHP\t", &r), 1);
  EXPECT_EQ(r.identifiant, 3);
  EXPECT_EQ(r.ajoutable, 1);
  EXPECT_STREQ(r.nomPropose, "HP");
  EXPECT_EQ(LireImprimanteReseau("trouvee\t3\tHP\tLaserJet\t192.168.1.9\tPCL\t1\tHP", &r), 0);
  EXPECT_EQ(ChampEtatReseau("etat\ten cours\t2"), "en cours");
  EXPECT_EQ(ChampEtatReseau("seul"), "");
}

struct Famille {
  char f[240], d[240], l[240], c[240], s[240];
};
Famille Lire(const char *ligne) {
  Famille x;
  // The fill is not zero, so an output that was left unwritten could not pass for an empty string.
  memset(&x, 'Z', sizeof x);
  LireFamilleImprimante(ligne, x.f, x.d, x.l, x.c, x.s);
  return x;
}

TEST(LireFamilleImprimante, TheGrammarWithAndWithoutAYear) {
  // The field just before the year is the connection and those between the third field and it are
  // the languages. Several fields follow this year, so the last one, "fin", is left out of the
  // support text; in the next case a single one follows and is kept.
  Famille a = Lire("Epson XP ; Jet d'encre ; - ; ESC/P-R ; PDF ; Wi-Fi ; 2015 ; oui : ipp ; rapide ; fin\r\n");
  EXPECT_STREQ(a.f, "Epson XP");
  EXPECT_STREQ(a.d, "Jet d'encre");
  EXPECT_STREQ(a.l, "ESC/P-R ; PDF");
  EXPECT_STREQ(a.c, "Wi-Fi");
  EXPECT_STREQ(a.s, "oui : ipp ; rapide");
  Famille b = Lire("F ; D ; - ; PCL ; USB ; 1999 ; oui : usb pcl");
  EXPECT_STREQ(b.l, "PCL");
  EXPECT_STREQ(b.c, "USB");
  EXPECT_STREQ(b.s, "oui : usb pcl");
  Famille annee4 = Lire("F ; D ; - ; PCL ; 2010");  // the year as the last field
  // The connection takes the only field before the year, which leaves no language.
  EXPECT_STREQ(annee4.l, "");
  EXPECT_STREQ(annee4.c, "PCL");
  EXPECT_STREQ(annee4.s, "");
  // With no year there is nothing to mark a connection, so everything after the third field counts
  // as languages.
  Famille sans = Lire("F ; D ; - ; PCL ; PDF");
  EXPECT_STREQ(sans.l, "PCL ; PDF");
  EXPECT_STREQ(sans.c, "");
  Famille seule = Lire("Famille");
  EXPECT_STREQ(seule.d, "");
  EXPECT_STREQ(seule.l, "");
  // Over 20 fields: the rest is dropped; a field past 239 characters is cut; the line past 899.
  std::string longue;
  // Builds the 25 fields a to y. Twenty are kept, a to t, and the languages begin at the fourth,
  // d.
  for (int i = 0; i < 25; i++) longue += (i ? " ; " : "") + std::string(1, static_cast<char>('a' + i));
  EXPECT_STREQ(Lire(longue.c_str()).l, "d ; e ; f ; g ; h ; i ; j ; k ; l ; m ; n ; o ; p ; q ; r ; s ; t");
  std::string large = std::string(300, 'x') + " ; " + std::string(1000, 'y');
  Famille g = Lire(large.c_str());
  EXPECT_EQ(strlen(g.f), 239u);
  EXPECT_EQ(strlen(g.d), 239u);
}

TEST(JoindreChamps, StopsBeforeAFieldPast235) {
  char s[240];
  // 200 + 3 + 30 gives 233 characters; another separator and ten more would make 246, so the third
  // field is left out whole rather than cut.
  JoindreChamps(s, {std::string(200, 'a'), std::string(30, 'b'), std::string(10, 'c')}, 0, 2);
  EXPECT_EQ(strlen(s), 233u);
  JoindreChamps(s, {std::string(236, 'a')}, 0, 0);
  EXPECT_STREQ(s, "");
}

TEST(ChercherFamilles, TheLineWalk) {
  std::string t = "# LaserJet commentaire\nHP LaserJet ; laser\nabcd\nlaserjet\r\n\nhp ; laser\n";
  // The comment line is skipped, and the HP line counts once although it holds the word twice.
  EXPECT_EQ(ChercherFamilles(t.data(), t.size(), "laser", ComparerAscii).size(), 3u);
  EXPECT_EQ(ChercherFamilles(t.data(), t.size(), "LASERJET", ComparerAscii).size(), 2u);
  std::string courtes = "abcd\nabcd\r\nabcd";  // 4 characters, 4 plus CR, 4 without a line end
  EXPECT_EQ(ChercherFamilles(courtes.data(), courtes.size(), "abcd", ComparerAscii).size(), 1u);
  // The length is given because the text holds a NUL, which must end neither the line nor the
  // search in it.
  std::string nul("ab\0cdLaser\n", 11);
  EXPECT_EQ(ChercherFamilles(nul.data(), nul.size(), "laser", ComparerAscii).size(), 1u);
  // An empty word matches nothing, so an empty search box does not select the whole catalogue.
  EXPECT_EQ(ContientMot("abc", 3, "", ComparerAscii), 0);
  EXPECT_EQ(ContientMot("abc", 3, "abcd", ComparerAscii), 0);
}

TEST(SorteDepuisSupport, NetworkThenTheUsbRowsLaterWins) {
  EXPECT_EQ(SorteDepuisSupport("reseau oui ; oui : usb pcl", ComparerAscii), 4);
  EXPECT_EQ(SorteDepuisSupport("Reseau : IPP", ComparerAscii), 0);
  EXPECT_EQ(SorteDepuisSupport("oui : tickets", ComparerAscii), 2);
  // Both USB wordings occur in the text; the result is the later row, 8, not the ticket row 5.
  EXPECT_EQ(SorteDepuisSupport("oui : usb tickets ; oui : usb ql", ComparerAscii), 8);
  EXPECT_EQ(SorteDepuisSupport("non", ComparerAscii), -1);
}

}  // namespace
