/*
 * Pins the exact results of the mode search, the report layout and the texts, with no window open.
 * The positions on both sides of the 1060 width limit and the result line are compared literally,
 * so a changed margin, label or format must be changed here too.
 */
#include "depannage_texte.h"

#include <gtest/gtest.h>

#include <string>

TEST(DepannageTexte, OptionsAreFoundAnywhereInTheirOrder) {
  struct Cas {
    const char* ligne;
    ModeDepannage mode;
  } cas[] = {{"", ModeRapport},
             {"--autre", ModeRapport},
             {"--voir", ModeVoir},
             {"x --question", ModeQuestion},
             {"--voir --question", ModeQuestion},
             {"--question --essai-envoi", ModeEssaiEnvoi},
             {"--essai-envoi", ModeEssaiEnvoi}};
  for (const Cas& c : cas) EXPECT_EQ(LireModeDepannage(c.ligne), c.mode) << c.ligne;
}

TEST(DepannageTexte, ANarrowReportWindowRaisesTheTwoLeftButtonsAndShortensTheView) {
  // One pixel of width decides: at 1059 button 4 rises by 38, from 558 to 520, the status line
  // rises as much and the view gives up the same 38 of height.
  DispositionRapport large = DisposerRapport(1060, 600), etroite = DisposerRapport(1059, 600);
  EXPECT_EQ(large.vue.hauteur, 500);
  EXPECT_EQ(etroite.vue.hauteur, 462);
  EXPECT_EQ(large.statut.y, 518);
  EXPECT_EQ(etroite.statut.y, 480);
  EXPECT_EQ(large.boutons[4].y, 558);
  EXPECT_EQ(etroite.boutons[4].y, 520);
  EXPECT_EQ(etroite.boutons[5].x, 200);
  // The right-hand row stays on the bottom line.
  EXPECT_EQ(etroite.boutons[3].y, 558);
  EXPECT_EQ(etroite.boutons[3].x, 1059 - 132);
  EXPECT_EQ(etroite.boutons[0].x, 1059 - 592);
}

TEST(DepannageTexte, ConsentTextsAndTheTestLine) {
  EXPECT_STREQ(TexteAccord(0), "Envoi automatique : refusé. Rien ne part sans vous.");
  // A missing answer, -1, and an unexpected 7 share one text.
  EXPECT_STREQ(TexteAccord(-1), TexteAccord(7));
  char t[400];
  LigneEssaiEnvoi(2, 812, -1, "Reçu.", t, sizeof t);
  EXPECT_STREQ(t, "DEPANNAGE-ENVOI RECU etat=2 rapport=812 accord=-1 message=[Reçu.]\r\n");
  LigneEssaiEnvoi(1, 0, 0, "", t, sizeof t);
  EXPECT_STREQ(t, "DEPANNAGE-ENVOI RATE etat=1 rapport=0 accord=0 message=[]\r\n");
}
