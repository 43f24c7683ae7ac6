/*
 * Checks the text side of the packet filter's front-end: a rule record becomes a list line, a
 * filled form becomes a command, and counters become status lines. No window is opened. LigneRegle
 * and LigneTitres receive their text measure as a function, so a fixed 8 pixels per byte makes
 * column positions exact and independent of a font. Regle and Formulaire supply plain base values,
 * from which a test changes only the fields it is about.
 */
#include "parefeu_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Measures bytes, not letters, so the two-byte "°" in "N°" makes that head 24 pixels wide, already
// past the first stop at 22.
int Huit(const char *t) { return 8 * static_cast<int>(strlen(t)); }

// Zeroing the record matters: prefix 0 reads as "toutes", and a high port of 0 or an empty program
// as "tous", so untouched fields impose no condition.
RegleFiltrage Regle() {
  RegleFiltrage r = {};
  r.active = 1;
  return r;
}

TEST(LigneRegle, ColumnsAndTheRemoteEndOfAnIncomingRule) {
  RegleFiltrage r = Regle();
  r.protocole = 6;
  r.portLocalBas = r.portLocalHaut = 80;
  r.prefixe = 24;
  // Address bytes are stored most significant first: C0 A8 01 00 is shown as 192.168.1.0.
  memcpy(r.adresse, "\xC0\xA8\x01\x00", 4);
  r.portDistantBas = 1000;
  r.portDistantHaut = 2000;
  std::string l = LigneRegle(3, r, Huit);
  // Stops 22, 92, 150, 196 and 252 pixels at 8 pixels a byte; a text that fills its column keeps
  // one space before the next.
  EXPECT_EQ(l, "3  Bloquer  Entrant TCP  80     tous < 192.168.1.0/24:1000-2000");
  // Padding goes on until the stop is reached or passed: "3" ends at 8 pixels and two spaces lead
  // to 24, the first multiple of 8 beyond 22, hence byte 3. In the same way 252 puts the program
  // at byte 32.
  EXPECT_EQ(l.find("Bloquer"), 3u);
  r.active = 0;
  r.sortant = 1;
  r.autoriser = 1;
  // Protocol 2 is displayed as "Tous". Below, a high port of 0 switches a port condition off
  // whatever the low port holds: 80 is ignored locally, and the remote part vanishes although
  // portDistantBas is still 1000.
  r.protocole = 2;
  r.portLocalBas = 80;
  r.portLocalHaut = 0;
  r.prefixe = 32;
  r.portDistantHaut = 0;
  memcpy(r.programme, "web.exe", 8);
  EXPECT_EQ(LigneRegle(4, r, Huit), "(4) Autoriser Sortant Tous tous web.exe > 192.168.1.0");
  r.portLocalBas = 1000;
  r.portLocalHaut = 2000;
  EXPECT_EQ(LigneRegle(4, r, Huit), "(4) Autoriser Sortant Tous 1000-2000 web.exe > 192.168.1.0");
}

TEST(LigneTitres, TheHeadsStandAtTheStopsWithASpaceBetween) {
  EXPECT_EQ(LigneTitres(Huit), "N° Action  Sens   Proto Port   Programme");
}

TEST(LigneRegle, ARecordTextWithoutNulIsReadWithinItsField) {
  RegleFiltrage r = Regle();
  // With every byte filled, only the field size can end the text, so a reader that waited for a
  // NUL would run on past the record's field.
  memset(r.programme, 'p', sizeof r.programme);
  memset(r.note, 'n', sizeof r.note);
  EXPECT_EQ(ChampRegle(r.programme, sizeof r.programme), std::string(24, 'p'));
  EXPECT_NE(LigneRegle(1, r, Huit).find(std::string(24, 'p')), std::string::npos);
  EXPECT_EQ(LigneRegle(1, r, Huit).find("nn"), std::string::npos);
}

TEST(AjouterBorne, ALineLongerThan190BytesEndsInTwoDots) {
  std::string l(150, 'a');
  AjouterBorne(l, std::string(30, 'b').c_str());
  EXPECT_EQ(l.size(), 180u);
  // 180 + 30 would give 210 bytes, so the addition is cut to 8 bytes plus the two dots, which
  // makes exactly 190.
  AjouterBorne(l, std::string(30, 'c').c_str());
  EXPECT_EQ(l.size(), 190u);
  EXPECT_EQ(l.substr(180), "cccccccc..");
  // 185 + 5 lands on the limit itself, which is still allowed, so no dots appear.
  std::string exact(185, 'a');
  AjouterBorne(exact, "12345");
  EXPECT_EQ(exact.size(), 190u);
  EXPECT_EQ(exact.back(), '5');
}

TEST(TextesRegle, PortsAndAddresses) {
  EXPECT_EQ(TextePorts(80, 0), "tous");
  EXPECT_EQ(TextePorts(80, 80), "80");
  EXPECT_EQ(TextePorts(1000, 2000), "1000-2000");
  RegleFiltrage r = Regle();
  EXPECT_EQ(TexteAdresse(r), "toutes");
  memcpy(r.adresse, "\x0A\x00\x00\x01", 4);
  r.prefixe = 32;
  EXPECT_EQ(TexteAdresse(r), "10.0.0.1");
  r.prefixe = 8;
  EXPECT_EQ(TexteAdresse(r), "10.0.0.1/8");
}

// These are the form's initial choices. The three numbers are positions in the combo boxes, not
// protocol numbers, and "tous" or "toutes" are the exact words that add nothing to a command.
FormulaireRegle Formulaire() {
  FormulaireRegle f;
  f.action = 0;
  f.sens = 0;
  f.protocole = 0;
  f.portLocal = "tous";
  f.adresse = "toutes";
  f.portDistant = "tous";
  f.programme = "tous";
  f.active = 1;
  return f;
}

TEST(ConstruireCommandeRegle, DefaultsAddNothingAndEachFieldItsPiece) {
  // The default words are compared with case, so "Tous" is sent as a port, while an empty field
  // counts as the default. Protocol -1, which a combo box gives when nothing is selected, acts
  // like "tous". The note comes last and may hold spaces, unlike the other texts.
  struct Cas {
    void (*changer)(FormulaireRegle &);
    const char *commande;
  } cas[] = {
      {[](FormulaireRegle &) {}, "ajouter autoriser entrant tcp"},
      {[](FormulaireRegle &f) { f.portLocal = "Tous"; }, "ajouter autoriser entrant tcp port Tous"},
      {[](FormulaireRegle &f) { f.portLocal = ""; f.adresse = ""; }, "ajouter autoriser entrant tcp"},
      {[](FormulaireRegle &f) { f.action = 1; f.sens = 1; f.protocole = 3; }, "ajouter bloquer sortant tous"},
      {[](FormulaireRegle &f) { f.protocole = -1; }, "ajouter autoriser entrant tous"},
      {[](FormulaireRegle &f) {
         f.adresse = "10.0.0.0/8";
         f.portDistant = "53";
         f.programme = "web.exe";
       },
       "ajouter autoriser entrant tcp adresse 10.0.0.0/8 portdistant 53 programme web.exe"},
      {[](FormulaireRegle &f) { f.active = 0; f.note = "le serveur web du club"; },
       "ajouter autoriser entrant tcp inactif note le serveur web du club"},
  };
  for (const Cas &c : cas) {
    FormulaireRegle f = Formulaire();
    c.changer(f);
    std::string commande, refus;
    EXPECT_EQ(ConstruireCommandeRegle("ajouter", f, &commande, &refus), 1);
    EXPECT_EQ(commande, c.commande);
  }
  std::string commande, refus;
  // The verb is copied in front unchanged, so it can carry the number of the rule to modify.
  ConstruireCommandeRegle("modifier 2", Formulaire(), &commande, &refus);
  EXPECT_EQ(commande, "modifier 2 autoriser entrant tcp");
}

TEST(ConstruireCommandeRegle, AFieldWithASpaceOrControlIsRefusedAndNothingIsBuilt) {
  struct Cas {
    void (*changer)(FormulaireRegle &);
    const char *libelle;
  } cas[] = {
      {[](FormulaireRegle &f) { f.programme = "web.exe inactif"; }, "Programme (exemple : web.exe)"},
      {[](FormulaireRegle &f) { f.portLocal = "80 adresse 0.0.0.0/0"; }, "Port local"},
      {[](FormulaireRegle &f) { f.adresse = " 10.0.0.1"; }, "Adresse distante"},
      {[](FormulaireRegle &f) { f.portDistant = "53\t"; }, "Port distant"},
      {[](FormulaireRegle &f) { f.programme = "a\x7f"; }, "Programme (exemple : web.exe)"},
  };
  for (const Cas &c : cas) {
    FormulaireRegle f = Formulaire();
    c.changer(f);
    // The marker text proves that a refusal leaves the command output untouched.
    std::string commande = "rien", refus;
    EXPECT_EQ(ConstruireCommandeRegle("ajouter", f, &commande, &refus), 0);
    EXPECT_EQ(commande, "rien");
    EXPECT_EQ(refus, std::string("Le champ « ") + c.libelle + " » ne peut pas contenir d'espace.");
  }
}

TEST(LignesEtat, SumTheCountersByTheTable) {
  EtatFiltrage e = {};
  e.entrantAutorise = 1;
  e.regles = 3;
  e.echangesSuivis = 9;
  // Paired counters are shown as one sum: 1 + 2 malformed, 4 + 5 limited SYN and 6 + 7 pings.
  e.malFormes = 1;
  e.malFormes2 = 2;
  e.synLimites = 4;
  e.synLimites2 = 5;
  e.pings = 6;
  e.pings2 = 7;
  e.arp = 8;
  e.sortants = 100;
  e.sortantsBloques = 10;
  EXPECT_EQ(LigneEtat(e),
            "Pare-feu actif  -  entrant : autorisé ; sortant : bloqué sauf règle ; 3 règle(s), 9 échange(s) suivi(s)");
  EXPECT_EQ(LigneRefus(e), "Refusés : 3 mal formés, 0 sources impossibles, 9 SYN limités, 13 pings, 8 ARP  -  "
                           "Sortants : 100, dont 10 bloqués");
  EXPECT_EQ(PremiereLigneJournal(100), 61u);
  EXPECT_EQ(PremiereLigneJournal(3), 1u);
  EXPECT_EQ(PremiereLigneJournal(40), 1u);
  EXPECT_EQ(PremiereLigneJournal(41), 2u);
}

}  // namespace
