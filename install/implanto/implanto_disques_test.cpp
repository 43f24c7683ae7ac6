/*
 * Checks the list reader and the text builders on literal answers, with no window and no disk. The
 * cases follow the order of use in the program: an answer is read into a ListeDisques, the status
 * is built from it, its first sentence is kept and a row is described. The expected texts are the
 * French source strings, so the tests need Traduire to hand those back unchanged.
 */
#include "implanto_disques.h"

#include <gtest/gtest.h>

#include <string>

// Takes the values on both sides of each change of unit. 10239 MB is 9 GB and 1023 MB, and 1023 *
// 5 / 512 is 9, so the text is "9,9 Go" and never "10,0 Go".
TEST(ImplantoDisques, SizeTextsAtEveryUnitBoundary) {
  struct Cas {
    int mo;
    const char* texte;
  } cas[] = {{0, "0 Mo"},          {1023, "1023 Mo"},      {1024, "1,0 Go"},       {1536, "1,5 Go"},
             {10239, "9,9 Go"},    {10240, "10 Go"},       {1048575, "1023 Go"},   {1048576, "1,0 To"},
             {2097152, "2,0 To"},  {1572864, "1,5 To"},    {20480, "20 Go"}};
  for (const Cas& c : cas) {
    char t[32];
    TexteTaille(c.mo, t);
    EXPECT_STREQ(t, c.texte) << c.mo;
  }
}

// The rows have five, seven, six and four fields, which covers both optional fields and the
// minimum.
TEST(ImplantoDisques, ListAnswerGivesTheImageKindAndTheDiskRows) {
  ListeDisques l;
  LireListeDisques("20480\tcomplet\n"
                   "3\tSATA Samsung\t500000\tSSD 512 Go\tvide\n"
                   "5\tNVMe WD\t2200000\tPCIe\ttravail\t2097152\tlimite\n"
                   "7\tUSB Kingston\t60000\tclé\tdonnees\t9000\n"
                   "8\ttrop\tcourte\tligne\n",
                   &l);
  EXPECT_EQ(l.tailleImage, 20480);
  EXPECT_EQ(l.sorteImage, 1);
  ASSERT_EQ(l.nombre, 3);  // a line of four fields is ignored
  EXPECT_EQ(l.disques[0].id, 3);
  EXPECT_EQ(l.disques[0].tailleD, 0);
  EXPECT_STREQ(l.disques[0].ligne, "SATA Samsung  -  500000 Mo  -  SSD 512 Go  -  disque vide");
  EXPECT_EQ(l.disques[1].limite, 1);
  EXPECT_STREQ(l.disques[1].ligne,
               "NVMe WD  -  2200000 Mo  -  PCIe  -  disque neuf (servait aux fichiers de C:, sera effacé)  -  D: 2,0 To");
  // "donnees" is neither of the known state words, so the warning text is used. 9000 MB is 8 *
  // 1024 + 808, and 808 * 5 / 512 is 7: "8,7 Go".
  EXPECT_STREQ(l.disques[2].ligne,
               "USB Kingston  -  60000 Mo  -  clé  -  CONTIENT DES DONNÉES (seront effacées)  -  D: 8,7 Go");
  LireListeDisques("8000\tseul", &l);
  EXPECT_EQ(l.sorteImage, 2);
  EXPECT_EQ(l.deuxiemeLigne, 0);
  // The list is reused on purpose: without a TAB the reader doesn't set the kind, so 0 here shows
  // that the 2 of the previous read was cleared.
  LireListeDisques("8000\n", &l);
  EXPECT_EQ(l.sorteImage, 0);
  EXPECT_EQ(l.deuxiemeLigne, 1);
  EXPECT_EQ(l.nombre, 0);
}

TEST(ImplantoDisques, SeventeenthDiskAndLongLinesAreCut) {
  std::string reponse = "8000\n";
  for (int i = 1; i <= 17; i++) reponse += std::to_string(i) + "\tDisque\t9000\tdetail\tvide\n";
  // Never reached in this first answer, since reading stops at 16 rows; the second answer below
  // tests the long line alone.
  reponse += "99\t" + std::string(300, 'n') + "\t1\t2\tvide\n";
  ListeDisques l;
  LireListeDisques(reponse.c_str(), &l);
  EXPECT_EQ(l.nombre, 16);
  EXPECT_EQ(l.disques[15].id, 16);
  // A line past 199 characters loses its end, here its state field: it has too few fields.
  LireListeDisques(("8000\n99\t" + std::string(300, 'n') + "\t1\t2\tvide\n").c_str(), &l);
  EXPECT_EQ(l.nombre, 0);
}

TEST(ImplantoDisques, DescriptionsAddTheHintOnlyAfterAShortIntroduction) {
  ListeDisques l;
  // A sixth field of 0 means the same as no sixth field: D: keeps the image's size.
  LireListeDisques("20480\n1\tA\t9000\td\tvide\t0\n2\tB\t9000000\td\tvide\t2097152\tlimite\n", &l);
  char statut[400], intro[400], t[700];
  TexteImage(l, statut, sizeof statut);
  EXPECT_STREQ(statut,
               "L'image de QUILOR OS (20480 Mo) va être copiée sur le disque choisi.\r\nChoisissez le disque, puis "
               "cliquez sur \"Installer\". Le système vous demandera de confirmer.");
  CouperIntroduction(statut, intro, sizeof intro);
  EXPECT_STREQ(intro, "L'image de QUILOR OS (20480 Mo) va être copiée sur le disque choisi.");
  DecrireDisque(intro, l.disques[0], t, sizeof t);
  EXPECT_STREQ(t, "L'image de QUILOR OS (20480 Mo) va être copiée sur le disque choisi.\r\nLe disque des logiciels (D:) "
                  "gardera la taille qu'il a sur l'image.\r\nChoisissez le disque, puis cliquez sur \"Installer\". Le "
                  "système vous demandera de confirmer.");
  DecrireDisque(intro, l.disques[1], t, sizeof t);
  EXPECT_NE(std::string(t).find("\r\nLe disque des logiciels (D:) prendra toute la place : 2,0 To (limite de 2 To).\r\n"),
            std::string::npos)
      << t;
  // The longer sentence for kind 1 takes the introduction past the hint's limit, so the status and
  // its cut are both made again.
  l.sorteImage = 1;
  TexteImage(l, statut, sizeof statut);
  CouperIntroduction(statut, intro, sizeof intro);
  EXPECT_STREQ(intro, "L'image de QUILOR OS (20480 Mo, avec ses logiciels radio déjà installés) va être copiée sur le "
                      "disque choisi.");
  DecrireDisque(intro, l.disques[0], t, sizeof t);
  EXPECT_EQ(std::string(t).find("Choisissez"), std::string::npos);  // 100 bytes or more: no hint
}

TEST(ImplantoDisques, ProgressAndEndTexts) {
  char t[600];
  TexteProgression(457, "", t, sizeof t);
  EXPECT_STREQ(t, "Installation en cours : 45,7 %  -  n'éteignez pas la machine.");
  TexteProgression(457, "Copie de D:", t, sizeof t);
  EXPECT_STREQ(t, "Copie de D:  -  n'éteignez pas la machine.");
  TexteTermine(1, t, sizeof t);
  // rfind from position 0 can match only at the start, so this tests how the text begins.
  EXPECT_EQ(std::string(t).rfind("QUILOR OS et ses logiciels radio sont installés.\n\nVos réglages", 0), 0u);
  TexteTermine(2, t, sizeof t);
  EXPECT_EQ(std::string(t).rfind("QUILOR OS est installé.\n\n", 0), 0u);
}
