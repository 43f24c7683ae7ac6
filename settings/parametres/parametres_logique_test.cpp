/*
 * Checks the settings logic with plain values, no window, through the functions declared in the
 * header. The view tests fill an InfoMaj by hand, run CalculerVueMaj and compare the texts and
 * button states; several change the same InfoMaj step by step, so a later assertion depends on the
 * fields set before it. The list and wrap tests collect the lines handed to a callback through its
 * context pointer. The engine tests replace both clock and engine with one fake object, which
 * makes the time budget exact and repeatable.
 */
#include "parametres_logique.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// The volume table pins the rounding to the nearest quarter: 37 is 12 away from 25 and 13 from 50,
// so it gives 25, while 38 gives 50. Values outside 25 to 100 go to the nearer end, text without a
// number counts as the lowest, and a number too large for 32 bits still gives 100.
TEST(Reglages, ValuesReadFromTheIniGiveTheirChoice) {
  EXPECT_EQ(IndexClavier("CH"), 1);
  EXPECT_EQ(IndexClavier("xx"), 0);
  EXPECT_EQ(IndexClavier("es"), 8);
  EXPECT_EQ(IndexSon("quilor"), 1);
  EXPECT_EQ(IndexSon("NON"), 2);
  EXPECT_EQ(IndexSon("bip"), 0);
  struct Cas {
    const char *texte;
    int volume;
  } volumes[] = {{"0", 25},   {"37", 25},  {"38", 50},  {"62", 50}, {"63", 75},
                 {"110", 100}, {"250", 100}, {"-40", 25}, {"abc", 25}, {"99999999999", 100}};
  for (const Cas &c : volumes) EXPECT_EQ(VolumeMorse(c.texte), c.volume) << c.texte;
  EXPECT_EQ(VolumeSuivant(100), 25);
  EXPECT_EQ(VolumeSuivant(75), 100);
  EXPECT_TRUE(BarreAGauche("Gauche"));
  EXPECT_FALSE(BarreAGauche("milieu"));
  EXPECT_TRUE(NomsDansLaBarre("Oui"));
  EXPECT_FALSE(NomsDansLaBarre(""));
  EXPECT_EQ(IndexLangue("EN"), 1);
  EXPECT_EQ(IndexLangue("de"), 0);
  EXPECT_STREQ(LibelleFond("bleu"), "QUILOR (choix des fonds : bientôt)");
  EXPECT_STREQ(LibelleFond("QUILOR-ADMIN"), "QUILOR, édition admin");
}

TEST(Reglages, TheCommandLineChoosesTheTabMissingFirst) {
  EXPECT_EQ(OngletDemande(""), 0);
  EXPECT_EQ(OngletDemande("maj"), 1);
  EXPECT_EQ(OngletDemande("maj manque"), 2);
  EXPECT_EQ(OngletDemande("--manque"), 2);
}

void Ajouter(void *v, const char *l) { static_cast<std::vector<std::string> *>(v)->push_back(l); }

// Builds the fixed-size rows LignesManques expects. The array is static because 512 rows of 171
// bytes take 87552 bytes; rows of an earlier call stay in it, but the count passed on keeps them
// out of reach. The caller must give at most ManquesMax entries, and longer texts are cut to
// ManqueTaille characters.
std::vector<std::string> Manques(const std::vector<std::string> &entrees) {
  static char t[ManquesMax][ManqueTaille + 1];
  for (size_t i = 0; i < entrees.size(); i++) snprintf(t[i], sizeof t[i], "%s", entrees[i].c_str());
  std::vector<std::string> lignes;
  LignesManques(t, static_cast<int>(entrees.size()), Ajouter, &lignes);
  return lignes;
}

// Names are grouped without regard to case under the spelling seen first, and the stop comes
// before the mention although it was read after it. getdpix begins like getDpi but keeps its own
// header, so whole names are compared.
TEST(Manques, OneHeaderPerNameThenItsStopsThenItsMentions) {
  EXPECT_EQ(Manques({"getDpi\tcitation\t1\tnotes.exe", "GETDPI\tappel\t3\tlecteur.exe", "Autre\tappel\t1\tx.exe",
                     "getdpix\tappel\t2\ty.exe"}),
            (std::vector<std::string>{"getDpi", "      l'a arrêté 3 fois :  lecteur.exe",
                                      "      citée, pas appelée :  notes.exe", "Autre",
                                      "      l'a arrêté 1 fois :  x.exe", "getdpix", "      l'a arrêté 2 fois :  y.exe"}));
  // No TAB: skipped; fewer than three TABs: a header but no line.
  EXPECT_EQ(Manques({"sans tab", "Court\tappel"}), (std::vector<std::string>{"Court"}));
  // The program is the fourth field to the end, TABs included.
  EXPECT_EQ(Manques({"F\tarret\t2\tp.exe\tavec"}), (std::vector<std::string>{"F", "      l'a arrêté 2 fois :  p.exe\tavec"}));
}

// The smallest InfoMaj that counts as available: taille is nonzero, and the key and the disk are
// present so that the hints about their absence do not hide the one under test.
InfoMaj Info() {
  InfoMaj i = {};
  i.taille = sizeof i;
  i.cleVerification = 1;
  i.disqueMaj = 1;
  return i;
}

TEST(VueMaj, UnavailableUpdatesChangeOnlyTheVersionLine) {
  InfoMaj i = {};
  VueMaj v;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(v.disponible, 0);
  EXPECT_STREQ(v.version, "Les mises à jour ne sont pas disponibles sur ce système.");
}

// One InfoMaj gathers conditions as the test goes on, so each new text proves its rank over those
// already true. For the hint, the missing disk wins over the abandoned revision, and the missing
// key wins over the engine's message.
TEST(VueMaj, StateAndHintTakeTheFirstThatApplies) {
  InfoMaj i = Info();
  // The lengths given to memcpy count the terminating NUL: 4 bytes for "2.1".
  memcpy(i.versionEnService, "2.1", 4);
  i.revisionEnService = 41;
  i.sorteDemarrage = 4;  // modulo 3
  VueMaj v;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.version, "Version en service : 2.1, révision 41 (mise à jour en service)");
  EXPECT_STREQ(v.etat, "Aucune mise à jour en attente.");
  EXPECT_EQ(strncmp(v.aide, "Cliquez sur", 11), 0);
  i.revisionDisponible = 42;
  i.sourceDisque = 1;
  memcpy(i.versionDisponible, "2.2", 4);
  memcpy(i.dateDisponible, "2026-12-01", 11);
  memcpy(i.ceQuiChange, "Tout", 5);
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.etat, "Disponible sur un disque : version 2.2 (révision 42) du 2026-12-01");
  EXPECT_STREQ(v.change, "Ce qui change : Tout");
  EXPECT_STREQ(v.texte41, "Installer la version trouvée");
  i.revisionPrete = 42;
  i.changementAuDemarrage = 1;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.etat, "Prête : la révision 42 sera mise en service au prochain démarrage.");
  EXPECT_STREQ(v.change, "");
  EXPECT_EQ(v.actif41, 0);  // available equals ready
  EXPECT_EQ(v.actif42, 1);
  i.revisionAbandonnee = 40;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(strncmp(v.aide, "La révision 40 n'avait pas démarré", 34), 0);
  i.disqueMaj = 0;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(strncmp(v.aide, "Aucun disque où conserver", 26), 0);
  // The engine's message, read within its field even without a NUL.
  memset(i.messageMoteur, 'M', sizeof i.messageMoteur);
  i.changementAuDemarrage = 0;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(strlen(v.aide), sizeof i.messageMoteur);
  // Without the verification key, searching (40) and installing from a disk (49) are both
  // disabled.
  i.cleVerification = 0;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(strncmp(v.aide, "Ce système ne contient pas encore de clé", 41), 0);
  EXPECT_EQ(v.actif40, 0);
  EXPECT_EQ(v.actif49, 0);
  // A change planned for the next start with no revision ready is announced as a return to the
  // previous version.
  i = Info();
  i.changementAuDemarrage = 1;
  i.retourVersPrecedente = 1;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.etat, "Au prochain démarrage : retour à la version précédente.");
}

// Sizes are shown in whole units of 1024 bytes: 3000000000 / 1024 is 2929687.5, shown as 2929687.
// The current file counts from 0 and is shown from 1, held to the number of files, so 5 of 5 stays
// 5. Phase 3 fills the bar whatever the byte counts, and the unknown phase 7 shows nothing yet
// still counts as busy.
TEST(VueMaj, ProgressAndButtonsFollowThePhase) {
  struct Cas {
    uint32_t phase, faits, total, courant, fichiers, disque;
    int pourMille;
    const char *texte;
  } cas[] = {
      {2, 3000000000u, 4000000000u, 0, 3, 0, 750, "Téléchargement : 2929687 Ko sur 3906250 Ko (fichier 1 sur 3)"},
      {2, 5000, 4000, 5, 5, 1, 1000, "Copie depuis le disque : 4 Ko sur 3 Ko (fichier 5 sur 5)"},
      {2, 0, 0, 0, 0, 1, 0, "Préparation de la copie..."},
      {2, 0, 0, 0, 0, 0, 0, "Préparation du téléchargement..."},
      {3, 1, 2, 0, 1, 0, 1000, "Vérification et rangement de la mise à jour..."},
      {3, 0, 0, 0, 1, 0, 1000, "Vérification et rangement de la mise à jour..."},
      {1, 0, 0, 0, 0, 0, -1, "Recherche en cours..."},
      {0, 5, 10, 0, 0, 0, -1, ""},
      {7, 5, 10, 0, 0, 0, -1, ""},
  };
  for (const Cas &c : cas) {
    InfoMaj i = Info();
    i.phase = c.phase;
    i.octetsFaits = c.faits;
    i.octetsTotal = c.total;
    i.fichierCourant = c.courant;
    i.fichiers = c.fichiers;
    i.sourceDisque = c.disque;
    // An available revision and a possible return would enable buttons 41 and 47, so only the
    // phase can be what disables them.
    i.revisionDisponible = 9;
    i.retourPossible = 1;
    VueMaj v;
    CalculerVueMaj(&i, 0, &v);
    EXPECT_EQ(v.pourMille, c.pourMille) << c.texte;
    EXPECT_STREQ(v.progres, c.texte);
    bool occupe = c.phase != 0;
    EXPECT_EQ(v.actif40, !occupe);
    EXPECT_EQ(v.actif41, !occupe);
    EXPECT_EQ(v.actif47, !occupe);
    EXPECT_EQ(v.actif48, occupe ? 1 : 0);
    EXPECT_STREQ(v.texte48, occupe ? "Annuler l'opération en cours" : "Annuler la mise à jour en attente");
  }
}

// A known previous revision takes precedence over the startup medium in the text of button 47. The
// value 2 of automatique ticks both boxes, and the lock passed as 1 disables box 50.
TEST(VueMaj, GoBackTextAndAutomaticBoxes) {
  InfoMaj i = Info();
  VueMaj v;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.texte47, "Revenir à la version précédente");
  i.retourPossible = 1;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.texte47, "Revenir à la version du support de démarrage");
  i.revisionPrecedente = 40;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_STREQ(v.texte47, "Revenir à la version précédente (révision 40)");
  i.automatique = 2;
  i.machineComptee = 1;
  CalculerVueMaj(&i, 0, &v);
  EXPECT_EQ(v.coche43, 1);
  EXPECT_EQ(v.coche50, 1);
  EXPECT_EQ(v.actif50, 1);
  EXPECT_EQ(v.coche95, 1);
  CalculerVueMaj(&i, 1, &v);
  EXPECT_EQ(v.actif50, 0);
}

// 3000000000 * 1000 needs more than 32 bits; the quotient by 4000000000 is 750. A zero total gives
// 0 without dividing.
TEST(PourMille, TheProductDoesNotOverflowAndIsClamped) {
  EXPECT_EQ(PourMille(3000000000u, 4000000000u), 750);
  EXPECT_EQ(PourMille(4000000000u, 3000u), 1000);
  EXPECT_EQ(PourMille(1, 0), 0);
}

struct Lignes {
  std::vector<std::pair<int, std::string>> vues;
};
void Recevoir(const char *t, int i, void *c) { static_cast<Lignes *>(c)->vues.push_back({i, t}); }
// Ten pixels a byte, so that the expected widths can be worked out by hand.
int Largeur10(const char *t, void *) { return 10 * static_cast<int>(strlen(t)); }

TEST(CouperLignes, WrapsByWidthAndCharacterLimitAndFillsTheStatusLines) {
  Lignes l;
  CouperLignes("  un deux trois quatre", 100, 200, Recevoir, &l, 3, Largeur10, nullptr);
  // "un deux" is 70 pixels; "un deux trois" 130.
  ASSERT_EQ(l.vues.size(), 3u);
  EXPECT_EQ(l.vues[0].second, "un deux");
  EXPECT_EQ(l.vues[1].second, "trois");
  EXPECT_EQ(l.vues[2].second, "quatre");
  Lignes courte;
  CouperLignes("mot", 100, 200, Recevoir, &courte, 3, Largeur10, nullptr);
  ASSERT_EQ(courte.vues.size(), 3u);
  EXPECT_EQ(courte.vues[1], (std::pair<int, std::string>{1, ""}));
  EXPECT_EQ(courte.vues[2], (std::pair<int, std::string>{2, ""}));
  // More than three lines: the first three only.
  Lignes longue;
  // Each letter is 10 pixels wide and fills a line; "d", "e" and "f" are dropped.
  CouperLignes("a b c d e f", 10, 200, Recevoir, &longue, 3, Largeur10, nullptr);
  ASSERT_EQ(longue.vues.size(), 3u);
  EXPECT_EQ(longue.vues[2].second, "c");
  // A word of 300 letters is cut into pieces of limit - 2.
  Lignes mot;
  // A width of 0 leaves the character limit as the sole reason to cut: 108 + 108 + 84 = 300.
  CouperLignes(std::string(300, 'x').c_str(), 560, 110, Recevoir, &mot, 99, [](const char *, void *) { return 0; },
               nullptr);
  ASSERT_EQ(mot.vues.size(), 3u);
  EXPECT_EQ(mot.vues[0].second.size(), 108u);
  EXPECT_EQ(mot.vues[1].second.size(), 108u);
  EXPECT_EQ(mot.vues[2].second.size(), 84u);
  // The character limit: the candidate must stay below it.
  Lignes limite;
  // "abcd efgh" has 9 characters and is split at a limit of 9; "abc efgh" has 8 and stays whole.
  CouperLignes("abcd efgh", 10000, 9, Recevoir, &limite, 99, Largeur10, nullptr);
  ASSERT_EQ(limite.vues.size(), 2u);
  CouperLignes("abc efgh", 10000, 9, Recevoir, &limite, 99, Largeur10, nullptr);
  EXPECT_EQ(limite.vues.back().second, "abc efgh");
}

// Engine and clock in one: each call to Avance moves temps forward by pas and gives the next
// answer, then 0 once the answers run out.
struct Faux {
  uint32_t temps = 0;
  std::vector<int> reponses;
  size_t appels = 0;
  uint32_t pas = 10;
};
uint32_t Temps(void *c) { return static_cast<Faux *>(c)->temps; }
int Avance(void *c) {
  Faux *f = static_cast<Faux *>(c);
  f->temps += f->pas;
  int r = f->appels < f->reponses.size() ? f->reponses[f->appels] : 0;
  f->appels++;
  return r;
}

TEST(AvancerMoteur, LendsAtMost39MillisecondsAndRefreshesByTheRule) {
  // The engine wants more each time: 10 ms a call, more than 39 ms after the fourth call.
  Faux f;
  f.reponses = std::vector<int>(100, 2);
  Moteur m = {0, 0};
  EXPECT_EQ(AvancerMoteur(&m, 0, Temps, Avance, &f), 1);  // spent, 2 differs from 0
  EXPECT_EQ(f.appels, 4u);
  // The phase is set by hand because a return of 1 leaves its update to the caller. The clock is
  // not reset and goes on from 40, so the budget must count from the start of each tick.
  m.dernierePhase = 2;
  f.appels = 0;
  EXPECT_EQ(AvancerMoteur(&m, 0, Temps, Avance, &f), 0);  // spent, the same phase
  EXPECT_EQ(m.dernierePhase, 2);
  // The engine stops: a refresh since the last phase seen was nonzero.
  Faux fin;
  fin.reponses = {1, 0};
  EXPECT_EQ(AvancerMoteur(&m, 0, Temps, Avance, &fin), 1);
  EXPECT_EQ(fin.appels, 2u);
  m.dernierePhase = 0;
  Faux rien;
  EXPECT_EQ(AvancerMoteur(&m, 0, Temps, Avance, &rien), 0);
  EXPECT_EQ(m.dernierePhase, 0);
  // Tab 1 in front: always a refresh.
  Faux devant;
  EXPECT_EQ(AvancerMoteur(&m, 1, Temps, Avance, &devant), 1);
  // A clock that wraps between two calls still ends the budget.
  Faux tour;
  // The clock starts 16 ms before it wraps: the second call takes it to 4, and the unsigned
  // difference is still 20.
  tour.temps = 0xFFFFFFF0u;
  tour.reponses = std::vector<int>(100, 1);
  AvancerMoteur(&m, 0, Temps, Avance, &tour);
  EXPECT_EQ(tour.appels, 4u);
}

}  // namespace
