/*
 * Feeds hand-written service lines to the window-free volume logic and checks what comes back, so
 * neither a window nor a sound service is needed. Most device tests start with Lire, which turns
 * lines into a LectureSon, then pass its array and count to the function under test. The note and
 * console-argument tests call their functions directly. Expected texts are the French strings
 * shown to the user, so a change of wording in the logic must be made here too.
 */
#include "volume_logique.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Stops at the first refused line, as the window's own reading loop does. It leaves out
// TerminerLecture, so the snapshot lacks the listening line until a test adds it.
LectureSon Lire(const std::vector<const char *> &lignes) {
  LectureSon l = {};
  for (const char *t : lignes)
    if (!AjouterLigneSon(&l, t)) break;
  return l;
}

TEST(LireLigneSon, FieldsAreCutAtTheirSizeAndTheNameCapitalised) {
  PeripheriqueSon p = LireLigneSon("Entree\tmic\técoute du poste\tusb:1\t2\tjournal.exe\textra");
  EXPECT_EQ(p.entree, 1);
  EXPECT_EQ(p.defaut, 2);
  EXPECT_STREQ(p.programme, "mic");
  EXPECT_STREQ(p.nom, "Écoute du poste");
  EXPECT_STREQ(p.identifiant, "usb:1");
  EXPECT_STREQ(p.utilisateur, "journal.exe");
  // The three texts are longer than their arrays: 60, 150 and 40 characters must come back as 39,
  // 99 and 31, which leaves one byte for the terminator.
  std::string longue = std::string("Sortie\t") + std::string(60, 'p') + "\t" + std::string(150, 'n') + "\t" +
                       std::string(40, 'i') + "\t1";
  p = LireLigneSon(longue.c_str());
  EXPECT_EQ(p.entree, 0);
  EXPECT_EQ(strlen(p.programme), 39u);
  EXPECT_EQ(strlen(p.nom), 99u);
  EXPECT_EQ(p.nom[0], 'N');
  EXPECT_EQ(strlen(p.identifiant), 31u);
  EXPECT_STREQ(p.utilisateur, "");
  p = LireLigneSon("S");  // short line: empty fields
  EXPECT_STREQ(p.identifiant, "");
  EXPECT_EQ(p.defaut, 0);
}

TEST(LectureSon, TheSnapshotStopsBefore3100Characters) {
  std::string ligne = "Sortie\tp\t" + std::string(200, 'x') + "\tid\t0\t";
  std::vector<const char *> lignes(24, ligne.c_str());
  // Of the 24 lines offered, 14 take 14 × 216 = 3024 bytes; a fifteenth would make 3240.
  LectureSon l = Lire(lignes);
  EXPECT_EQ(l.nombre, 14);  // 14 lines of 216 bytes, the 15th would pass 3099
  EXPECT_LE(l.instantane.size(), 3099u);
  TerminerLecture(&l, 1, "a", "b");
  EXPECT_EQ(l.instantane.substr(l.instantane.size() - 13), "ecoute\t1\ta\tb\n");
}

// The last two cases hold the same outputs in opposite order. The label is expected to follow the
// last device with a default state, while the selection stays on the one in state 2, wherever it
// stands.
TEST(BoiteDefaut, AutomaticLabelAndSelectionByDefaultState) {
  struct Cas {
    std::vector<const char *> lignes;
    const char *automatique;
    int selection;
    size_t entrees;
  } cas[] = {
      {{}, "D'office : aucune carte", 0, 1},
      {{"Sortie\tp\tcasque\tc\t1\t", "Entree\tm\tmicro\tm\t1\t"}, "D'office : Casque", 0, 2},
      {{"Sortie\tp\tcasque\tc\t1\t", "Sortie\tq\tenceintes\te\t2\t"}, "Choix d'office", 2, 3},
      {{"Sortie\tq\tenceintes\te\t2\t", "Sortie\tp\tcasque\tc\t1\t"}, "D'office : Casque", 1, 3},
  };
  for (const Cas &c : cas) {
    LectureSon l = Lire(c.lignes);
    Boite b = BoiteDefaut(l.peripheriques, l.nombre, 0);
    EXPECT_EQ(b.libelles[0], c.automatique);
    EXPECT_EQ(b.identifiants[0], "");
    EXPECT_EQ(b.selection, c.selection);
    EXPECT_EQ(b.libelles.size(), c.entrees);
  }
  // Thirteen devices and the automatic entry would make 14, but a box is capped at
  // EntreesBoiteMax, so 11 devices are expected after the automatic entry.
  std::vector<const char *> treize(13, "Sortie\tp\tcarte\tx\t0\t");
  LectureSon l = Lire(treize);
  EXPECT_EQ(BoiteDefaut(l.peripheriques, l.nombre, 0).libelles.size(), 12u);
}

TEST(BoiteEcoute, TheTargetIsSelectedOrShownAbsent) {
  LectureSon l = Lire({"Entree\tm\tmicro\tusb:1\t0\t", "Entree\tp\tposte\tusb:2\t1\t", "Sortie\th\thp\thp\t0\t"});
  // The target is written in capitals to check that identifiers match without regard to case.
  Boite b = BoiteEcoute(l.peripheriques, l.nombre, 1, "USB:1");
  EXPECT_EQ(b.selection, 0);
  b = BoiteEcoute(l.peripheriques, l.nombre, 1, "");
  EXPECT_EQ(b.selection, 1);  // the last with a default state
  b = BoiteEcoute(l.peripheriques, l.nombre, 1, "usb:9");
  ASSERT_EQ(b.libelles.size(), 3u);
  EXPECT_EQ(b.libelles[2], "(carte absente pour l'instant)");
  EXPECT_EQ(b.identifiants[2], "usb:9");
  EXPECT_EQ(b.selection, 2);
  // No output has a default state here, so the first one is expected.
  b = BoiteEcoute(l.peripheriques, l.nombre, 0, "");
  EXPECT_EQ(b.selection, 0);
  LectureSon vide = {};
  EXPECT_EQ(BoiteEcoute(vide.peripheriques, 0, 0, "").selection, -1);
  EXPECT_EQ(ChoixPresent(l.peripheriques, l.nombre, 1, "USB:2"), 1);
  // The identifier exists, but on an input, so it must not count for outputs.
  EXPECT_EQ(ChoixPresent(l.peripheriques, l.nombre, 0, "usb:2"), 0);
}

TEST(Cables, AtMostFourAndTheirUsers) {
  LectureSon l = Lire({"Sortie\tc1\tcâble 1\tcable:1\t0\tjournal.exe", "Entree\tc1\tcâble 1\tcable:1\t0\tfldigi.exe",
                       "Sortie\tc2\tcâble 2\tcable:2\t0\técoute", "Entree\tc2\tcâble 2\tcable:2\t0\tÉcoute",
                       "Sortie\tc3\tcâble 3\tcable:3\t0\t", "Sortie\tc4\tcâble 4\tcable:4\t0\t",
                       "Sortie\tc5\tcâble 5\tcable:5\t0\t"});
  EXPECT_EQ(Cables(l.peripheriques, l.nombre), (std::vector<int>{1, 2, 3, 4}));
  bool utilise = false;
  EXPECT_EQ(UsageCable(l.peripheriques, l.nombre, 1, &utilise), "sert à journal.exe et à fldigi.exe");
  EXPECT_TRUE(utilise);
  EXPECT_EQ(UsageCable(l.peripheriques, l.nombre, 2, &utilise), "sert à l'écoute et à Écoute");
  EXPECT_EQ(UsageCable(l.peripheriques, l.nombre, 3, &utilise), "libre");
  EXPECT_FALSE(utilise);
  // Cable 3 has an output but no input, so the missing side shows as a question mark.
  EXPECT_EQ(ProgrammesCable(l.peripheriques, l.nombre, 3), "dans les logiciels : « c3 » et « ? »");
}

TEST(EchantillonsNote, A700HzTriangleWithFades) {
  std::vector<int16_t> e(2 * NoteTrames);
  EchantillonsNote(e.data());
  EXPECT_EQ(e[0], 0);
  int maximum = 0, passages = 0;
  for (int i = 0; i < NoteTrames; i++) {
    EXPECT_EQ(e[2 * i], e[2 * i + 1]);
    if (e[2 * i] > maximum) maximum = e[2 * i];
    if (i > 0 && (e[2 * i - 2] < 0) != (e[2 * i] < 0)) passages++;
  }
  EXPECT_EQ(maximum, 12000);
  // 12000 frames at 48 kHz last 0.25 s, which is 175 periods of 700 Hz with two sign changes each.
  EXPECT_NEAR(passages, 350, 3);
  // Fades: small near both ends.
  for (int i : {1, 10, NoteTrames - 10, NoteTrames - 1}) EXPECT_LE(abs(e[2 * i]), 12000 * 12 / 600);
}

TEST(VolumeDemande, LeadingDigitsClampedOthersOnlyPrint) {
  struct Cas {
    const char *ligne;
    int demande, volume;
  } cas[] = {{"75", 1, 75}, {"250", 1, 100}, {"99999999999", 1, 100}, {"0", 1, 0},
             {"7x", 1, 7},  {"-5", 0, -1},   {"abc", 0, -1},          {"", 0, -1}};
  for (const Cas &c : cas) {
    // The value -1 lies outside 0..100, so it shows that a refused argument leaves the output
    // untouched.
    int v = -1;
    EXPECT_EQ(VolumeDemande(c.ligne, &v), c.demande) << c.ligne;
    EXPECT_EQ(v, c.volume) << c.ligne;
  }
}

}  // namespace
