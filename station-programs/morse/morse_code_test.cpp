/*
 * Checks the code table, lesson order, parameters, timing, element lists and exercise draw against
 * fixed expected values. For the lists, one helper builds from a text and copies the result into
 * plain structs, and a second compares it field by field with a list written in the test. Timings
 * are checked both as floating point values and as the rounded milliseconds stored in a list. The
 * random source of the exercise draw is replaced by a scripted sequence, so the drawn text is
 * known in advance.
 */
#include "morse_code.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

struct Attendu {
  int duree;
  int baisse;
  char caractere;
};

// The list is static and overwritten by each call, so the elements are copied out before
// returning. The returned count must also agree with the count stored in the list.
std::vector<Attendu> Elements(const char *texte, int c, int e) {
  static ListeElements liste;
  int n = ConstruireElements(&liste, texte, c, e);
  EXPECT_EQ(n, liste.nombre);
  std::vector<Attendu> v;
  for (int i = 0; i < n; i++)
    v.push_back({liste.elements[i].duree, liste.elements[i].baisse, (char)liste.elements[i].caractere});
  return v;
}

// The size check leaves this helper on a mismatch, which keeps the loop from indexing past the
// shorter vector. The calling test still goes on.
void Comparer(const std::vector<Attendu> &a, const std::vector<Attendu> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].duree, b[i].duree) << i;
    EXPECT_EQ(a[i].baisse, b[i].baisse) << i;
    EXPECT_EQ(a[i].caractere, b[i].caractere) << i;
  }
}

}  // namespace

TEST(CodeMorse, TableLooksUpFoldedLettersAndSigns) {
  EXPECT_STREQ(CodeDe('a'), ".-");
  EXPECT_STREQ(CodeDe('Q'), "--.-");
  EXPECT_STREQ(CodeDe('@'), ".--.-.");
  EXPECT_STREQ(CodeDe(';'), "-.-.-.");
  EXPECT_STREQ(CodeDe('!'), "-.-.--");
  EXPECT_EQ(CodeDe('#'), nullptr);
  // A space has no code either, so callers have to handle word gaps before looking a character up.
  EXPECT_EQ(CodeDe(' '), nullptr);
  EXPECT_EQ(CaractereDe("...-"), 'V');
  EXPECT_EQ(CaractereDe(".-.-"), 0);
  // Every code is unique, so decoding gives back each character.
  for (const SigneMorse &s : CodeMorse) EXPECT_EQ(CaractereDe(s.code), s.caractere) << s.caractere;
}

TEST(OrdreKoch, LessonsUseTheirCharactersAndLastLessonAddsX) {
  // Lesson 1 has two characters and each later one adds one, so 40 characters make 39 lessons.
  EXPECT_EQ(strlen(OrdreKoch), 40u);
  for (const char *p = OrdreKoch; *p; p++) EXPECT_NE(CodeDe(*p), nullptr) << *p;
  char ligne[200];
  LigneLecon(ligne, sizeof ligne, 1);
  EXPECT_STREQ(ligne, "Leçon 1 : K M    (nouveau : M)");
  LigneLecon(ligne, sizeof ligne, 39);
  // Fourteen characters but fifteen bytes, since ç takes two in UTF-8.
  EXPECT_EQ(std::string(ligne).substr(0, 15), "Leçon 39 : K M");
  EXPECT_NE(strstr(ligne, "6 X    (nouveau : X)"), nullptr);
}

TEST(ParametreMorse, StepsClampAndKeepEffectiveAtMostCharacters) {
  ParametreMorse p[NombreParametres];
  InitialiserParametres(p);
  EXPECT_EQ(p[ParamLecon].valeur, 1);
  EXPECT_EQ(p[ParamCaracteres].valeur, 20);
  EXPECT_EQ(p[ParamEffective].valeur, 12);
  EXPECT_EQ(p[ParamGroupes].valeur, 10);
  ChangerParametre(p, ParamLecon, -1);
  EXPECT_EQ(p[ParamLecon].valeur, 1);
  ChangerParametre(p, ParamGroupes, +1);
  ChangerParametre(p, ParamGroupes, +1);
  EXPECT_EQ(p[ParamGroupes].valeur, 15);
  // Raising "Effective" above "Caractères" raises "Caractères".
  p[ParamEffective].valeur = 20;
  ChangerParametre(p, ParamEffective, +1);
  EXPECT_EQ(p[ParamEffective].valeur, 21);
  EXPECT_EQ(p[ParamCaracteres].valeur, 21);
  // Lowering "Caractères" below "Effective" lowers "Effective".
  ChangerParametre(p, ParamCaracteres, -1);
  EXPECT_EQ(p[ParamCaracteres].valeur, 20);
  EXPECT_EQ(p[ParamEffective].valeur, 20);
  // At the bottom of "Caractères" (5), "Effective" follows it down.
  for (int i = 0; i < 30; i++) ChangerParametre(p, ParamCaracteres, -1);
  EXPECT_EQ(p[ParamCaracteres].valeur, 5);
  EXPECT_EQ(p[ParamEffective].valeur, 5);
  // From 5, 35 steps reach the top value 40 and the other 15 must change nothing.
  for (int i = 0; i < 50; i++) ChangerParametre(p, ParamEffective, +1);
  EXPECT_EQ(p[ParamEffective].valeur, 40);
  EXPECT_EQ(p[ParamCaracteres].valeur, 40);
}

TEST(TempsMorse, FarnsworthTimingTable) {
  struct Cas {
    int c, e;
    double point, lettre, mot;
    const char *resume;
  } cas[] = {
      {20, 12, 60.0, 495.789, 1156.842, "Point 60 ms ; silences : 495 ms (lettres), 1156 ms (groupes)"},
      {40, 3, 30.0, 3011.053, 7025.789, "Point 30 ms ; silences : 3011 ms (lettres), 7025 ms (groupes)"},
      {20, 20, 60.0, 180.0, 420.0, "Point 60 ms ; silences : 180 ms (lettres), 420 ms (groupes)"},
      {13, 13, 92.308, 276.923, 646.154, "Point 92 ms ; silences : 276 ms (lettres), 646 ms (groupes)"},
  };
  // A dot lasts 1200 / c ms. For c = 20 and e = 12 the pauses share (60 * 20 - 37.2 * 12) / (20 *
  // 12) = 3.14 s in 19 parts: three make the letter gap, 495.789 ms, and seven the word gap,
  // 1156.842 ms.
  for (const Cas &k : cas) {
    TempsMorse t = CalculerTemps(k.c, k.e);
    EXPECT_NEAR(t.point, k.point, 1e-3);
    EXPECT_NEAR(t.trait, 3 * k.point, 1e-3);
    EXPECT_NEAR(t.lettre, k.lettre, 1e-3);
    EXPECT_NEAR(t.mot, k.mot, 1e-3);
    char resume[160];
    // The summary cuts the fraction, 495.789 giving 495, while the element list rounds the same
    // gap to 496.
    ResumeTemps(resume, sizeof resume, k.c, k.e);
    EXPECT_STREQ(resume, k.resume);
  }
  // Equal speeds: exactly 3 and 7 dots, so whole-dot speeds show whole gaps on every build.
  for (int c = 5; c <= 40; c++) {
    TempsMorse t = CalculerTemps(c, c);
    if (1200 % c != 0) continue;
    // The cast truncates, so a gap computed a hair under 180 would show as 179 and fail here.
    EXPECT_EQ((int)t.lettre, 3 * (1200 / c)) << c;
    EXPECT_EQ((int)t.mot, 7 * (1200 / c)) << c;
  }
  // Stored rounded to the millisecond.
  Comparer(Elements("E E", 20, 12), {{600, 0, 0}, {60, 1, 'E'}, {1157, 0, 0}, {60, 1, 'E'}});
  Comparer(Elements("EE", 20, 12), {{600, 0, 0}, {60, 1, 'E'}, {496, 0, 0}, {60, 1, 'E'}});
  Comparer(Elements("T T", 40, 3), {{600, 0, 0}, {90, 1, 'T'}, {7026, 0, 0}, {90, 1, 'T'}});
}

TEST(ConstruireElements, ElementListsOfTexts) {
  // A text with nothing to send still yields the 600 ms lead-in, so the list is not empty.
  Comparer(Elements(" ", 20, 12), {{600, 0, 0}});
  Comparer(Elements("", 20, 12), {{600, 0, 0}});
  Comparer(Elements("#%&*", 20, 12), {{600, 0, 0}});
  // A character without a code between two letters leaves one letter gap.
  Comparer(Elements("A#B", 20, 12), {{600, 0, 0},
                                      {60, 1, 'A'},
                                      {60, 0, 'A'},
                                      {180, 1, 'A'},
                                      {496, 0, 0},
                                      {180, 1, 'B'},
                                      {60, 0, 'B'},
                                      {60, 1, 'B'},
                                      {60, 0, 'B'},
                                      {60, 1, 'B'},
                                      {60, 0, 'B'},
                                      {60, 1, 'B'}});
  // Leading spaces add no gap, several spaces one word gap, no gap after the last character;
  // the character is kept as typed.
  Comparer(Elements("  e   t  ", 20, 12), {{600, 0, 0}, {60, 1, 'e'}, {1157, 0, 0}, {180, 1, 't'}});
}

TEST(ConstruireElements, LongRunsAreSplitAndTheListNeverOverflows) {
  static ListeElements liste;
  // c = 5, e = 3: still short runs; a very long text fills the list to its end and stops.
  std::string texte(3000, '0');
  // A zero takes five dashes, four inner gaps and a letter gap, so 3000 of them with the lead-in
  // would need 30000 elements.
  int n = ConstruireElements(&liste, texte.c_str(), 20, 12);
  EXPECT_EQ(n, ElementsMax);
  // Runs over 60 s are split; c = 40, e = 3 word gaps are 7 s and stay whole.
  n = ConstruireElements(&liste, "E E", 40, 3);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(liste.elements[2].duree, 7026);
}

TEST(TirerExercice, GroupsOfFiveWithTheNewCharacterOnEveryDrawDivisibleByFour) {
  struct Tirage {
    std::vector<int> valeurs;
    size_t i = 0;
  };
  auto suivant = [](void *c) {
    Tirage *t = static_cast<Tirage *>(c);
    // The script starts over when it runs out, so a short one can feed an exercise of any length.
    return t->valeurs[t->i++ % t->valeurs.size()];
  };
  // draws: 4 -> new char; 1 then 2 -> OrdreKoch[2 % 3].
  Tirage t{{4, 1, 2, 8, 3, 0}};
  char texte[ExerciceMax + 1];
  // Lesson 2 has three characters, K, M and R. Draw 4 gives R, 1 then 2 gives index 2, R again, 8
  // gives R, 3 then 0 gives K, and the script restarts with 4 for the last R.
  int n = TirerExercice(texte, sizeof texte, 2, 1, suivant, &t);
  EXPECT_EQ(n, 5);
  EXPECT_STREQ(texte, "RRRKR");
  Tirage u{{1, 5}};
  n = TirerExercice(texte, sizeof texte, 5, 15, suivant, &u);
  // 15 groups of 5 characters and 14 spaces between them.
  EXPECT_EQ(n, 89);
  EXPECT_EQ(texte[5], ' ');
  // Draw 1 is not divisible by four, so draw 5 picks the index among the six characters of lesson
  // 5.
  EXPECT_EQ(texte[0], OrdreKoch[5 % 6]);
  EXPECT_EQ(texte[88], OrdreKoch[5]);
}
