#include "morse_copie.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

TEST(DistanceEdition, InsertionsDeletionsAndSubstitutions) {
  struct Cas {
    const char *a, *b;
    int d;
  } cas[] = {{"", "", 0}, {"ABC", "", 3}, {"", "AB", 2}, {"KMRSU", "KMRSU", 0}, {"KMRSU", "KMSU", 1},
             {"KMRSU", "KXRSU", 1}, {"KMRSU", "KMRRSU", 1}, {"KITTEN", "SITTING", 3}};
  for (const Cas &c : cas) EXPECT_EQ(DistanceEdition(c.a, c.b), c.d) << c.a << "/" << c.b;
}

TEST(NoterCopie, ScoresAndLinesOfAScoredExercise) {
  struct Cas {
    const char *envoye, *copie;
    int lecon, pourcent;
    const char *ligneCopie, *score;
  } cas[] = {
      // Spaces and letter case never count.
      {"KMKMK MMKKM", "kmkmkmmkkm", 1, 100, "Copié  : KMKMKMMKKM",
       "10 caractères justes sur 10 (100 %). Bravo : passez à la leçon suivante."},
      {"KMKMK MMKKM", "", 1, 0, "Copié  : (rien)", "0 caractères justes sur 10 (0 %). Recommencez cette leçon jusqu'à 90 %."},
      {"KMKMK MMKKM", "  ", 1, 0, "Copié  : (rien)", "0 caractères justes sur 10 (0 %). Recommencez cette leçon jusqu'à 90 %."},
      // 17 of 19: 89 % asks to repeat; 9 of 10: 90 % praises.
      {"AAAAA AAAAA AAAAA AAAA", "AAAAA AAAAA AAAAA AA", 5, 89, "Copié  : AAAAA AAAAA AAAAA AA",
       "17 caractères justes sur 19 (89 %). Recommencez cette leçon jusqu'à 90 %."},
      {"AAAAA AAAAA", "AAAAA AAAA", 5, 90, "Copié  : AAAAA AAAA",
       "9 caractères justes sur 10 (90 %). Bravo : passez à la leçon suivante."},
      {"XXXXX", "XXXXX", 39, 100, "Copié  : XXXXX", "5 caractères justes sur 5 (100 %). Bravo : tous les caractères sont acquis !"},
      // Accents are cleaned as in the log: é copies as E.
      {"EEEEE", "éééée", 15, 100, "Copié  : EEEEE", "5 caractères justes sur 5 (100 %). Bravo : passez à la leçon suivante."},
      // More typed than sent never gives less than 0.
      {"E", "TTTTTTTTTT", 15, 0, "Copié  : TTTTTTTTTT", "0 caractères justes sur 1 (0 %). Recommencez cette leçon jusqu'à 90 %."},
  };
  for (const Cas &c : cas) {
    TotauxCopie totaux{};
    char lignes[4][LigneResultat];
    EXPECT_EQ(NoterCopie(c.envoye, c.copie, c.lecon, &totaux, lignes), c.pourcent) << c.copie;
    EXPECT_EQ(std::string(lignes[0]), std::string("Envoyé : ") + c.envoye);
    EXPECT_STREQ(lignes[1], c.ligneCopie);
    EXPECT_STREQ(lignes[2], c.score);
  }
}

TEST(NoterCopie, AverageLineTakesItsPluralFromTheSecondExercise) {
  TotauxCopie totaux{};
  char lignes[4][LigneResultat];
  NoterCopie("KMKMK", "KMKMK", 1, &totaux, lignes);
  EXPECT_STREQ(lignes[3], "Moyenne depuis le lancement du programme : 100 % sur 1 exercice.");
  NoterCopie("KMKMK", "", 1, &totaux, lignes);
  EXPECT_STREQ(lignes[3], "Moyenne depuis le lancement du programme : 50 % sur 2 exercices.");
  NoterCopie("KMKMK KMKMK", "KMKMK KMKM", 1, &totaux, lignes);
  EXPECT_STREQ(lignes[3], "Moyenne depuis le lancement du programme : 70 % sur 3 exercices.");
  EXPECT_EQ(totaux.exercices, 3);
  EXPECT_EQ(totaux.justes, 14);
  EXPECT_EQ(totaux.envoyes, 20);
}

TEST(ConvertirSource, MorseToTextWithUnknownSign) {
  static Convertisseur c;
  ASSERT_EQ(ConvertirSource(&c, "...- .- / .-.-"), ConversionFaite);
  EXPECT_STREQ(c.source, "VA #");
  EXPECT_STREQ(c.lignes[0], "Morse -> texte (# = signe inconnu)");
  EXPECT_STREQ(c.lignes[1], "VA #");
  EXPECT_STREQ(c.lignes[2], "");
  EXPECT_STREQ(EtatConversion(&c, ConversionFaite), "Conversion faite ; certains signes n'ont pas pu être convertis.");
  // Sending turns the unknown sign into a space.
  PreparerEnvoi(&c);
  EXPECT_STREQ(c.source, "VA  ");
  // Underscores read as dashes, bars as word breaks; no space first nor twice.
  ASSERT_EQ(ConvertirSource(&c, "| -.-. __._ // -.. . ||"), ConversionFaite);
  EXPECT_STREQ(c.source, "CQ DE ");
  EXPECT_STREQ(c.lignes[0], "Morse -> texte");
  EXPECT_STREQ(EtatConversion(&c, ConversionFaite), "Conversion faite.");
  // Only the first 10 characters of a sign count.
  ASSERT_EQ(ConvertirSource(&c, "-----------------"), ConversionFaite);
  EXPECT_STREQ(c.source, "#");
}

TEST(ConvertirSource, TextToMorseSkipsCharactersWithoutCode) {
  static Convertisseur c;
  // Every space between two characters is a word break.
  ASSERT_EQ(ConvertirSource(&c, "S O S  7 3"), ConversionFaite);
  EXPECT_STREQ(c.resultat, "... / --- / ... / --... / ...--");
  ASSERT_EQ(ConvertirSource(&c, "SOS 73"), ConversionFaite);
  EXPECT_STREQ(c.resultat, "... --- ... / --... ...--");
  EXPECT_STREQ(c.lignes[0], "Texte -> Morse");
  ASSERT_EQ(ConvertirSource(&c, "  A#B  "), ConversionFaite);
  EXPECT_STREQ(c.resultat, ".- -...");
  EXPECT_STREQ(c.lignes[0], "Texte -> Morse (caractères sans code ignorés)");
  EXPECT_EQ(ConvertirSource(&c, "   "), ConversionVide);
  EXPECT_STREQ(EtatConversion(&c, ConversionVide),
               "Tapez un texte (ou du Morse avec . et -) dans le champ du convertisseur.");
  EXPECT_STREQ(c.lignes[0], "");
}

TEST(ConvertirSource, ResultWrapsOnThreeLinesAndEndsWithDots) {
  static Convertisseur c;
  // 30 zeros: 30 x 5 dashes + 29 spaces = 179 characters, cut at the last space by 104.
  ConvertirSource(&c, std::string(30, '0').c_str());
  EXPECT_EQ(strlen(c.lignes[1]), 101u);  // 17 codes of 6 with their spaces, less the last space
  EXPECT_EQ(c.lignes[1][100], '-');
  EXPECT_EQ(strlen(c.lignes[2]), 77u);
  EXPECT_STREQ(c.lignes[3], "");
  // A long text: three full lines and the rest marked.
  ConvertirSource(&c, std::string(199, '5').c_str());
  EXPECT_EQ(strlen(c.resultat), 695u);  // the codes stop before passing 695 characters
  EXPECT_EQ(strlen(c.lignes[1]), 101u);
  EXPECT_EQ(strlen(c.lignes[3]), 101u);
  EXPECT_STREQ(c.lignes[3] + 98, "...");
  EXPECT_EQ(std::string(c.lignes[3], 98), std::string(c.resultat + 204, 98));
}
