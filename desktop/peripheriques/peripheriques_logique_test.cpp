/*
 * Feeds the loader from a vector of strings through an in-memory callback, then checks the
 * categories, counts, summary and expansion flags. The vector is shared, so a test sets it before
 * loading. The same list is loaded more than once in a test, which also shows that the counts
 * restart.
 */
#include "peripheriques_logique.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> lignes;
int QLR_CC Materiel(int n, char *sortie, int taille) {
  // 0 past the last string ends the loading. An empty string still returns 1, so it is skipped as
  // a malformed line instead of ending the list.
  if (n < 1 || n > (int)lignes.size()) return 0;
  snprintf(sortie, (size_t)taille, "%s", lignes[(size_t)n - 1].c_str());
  return 1;
}
}  // namespace

TEST(Peripheriques, DevicesGroupIntoRunsOfOneCategory) {
  // Seven lines give five devices: "court" has three fields and the empty line has fewer than
  // four. Son appears twice as a category because a line is compared with the preceding category
  // alone, and a tab after the third stays in the detail.
  lignes = {"Son\t0\tCarte son\tpci 8086", "Son\t6\tMicro USB\t", "Réseau\t1\tCarte\tdétail\tavec tab",
            "court\t0\tsans detail", "", "Son\t\tHaut-parleur\tx", "Disques\t3\tLecteur\t"};
  ListeAppareils l;
  ChargerAppareils(Materiel, 0, &l);
  ASSERT_EQ(l.nombre, 5);
  ASSERT_EQ(l.nombreCategories, 4);  // Son, Réseau, Son again, Disques
  EXPECT_STREQ(l.categories[0].texte, "Son");
  EXPECT_EQ(l.categories[0].nombre, 2);
  EXPECT_STREQ(l.categories[2].texte, "Son");
  EXPECT_EQ(l.appareils[1].etat, 2u);  // "6" AND 3
  EXPECT_STREQ(l.appareils[1].texte, "Micro USB  (sans pilote)");
  EXPECT_EQ(l.appareils[3].etat, 0u);  // empty state field
  EXPECT_STREQ(l.appareils[2].detail, "détail\tavec tab");
  EXPECT_EQ(l.nombreSansPilote, 1);
  for (int c = 0; c < 4; c++) EXPECT_EQ(l.categories[c].developpee, 1);
  char resume[200];
  ResumeAppareils(&l, resume, sizeof resume);
  EXPECT_STREQ(resume, "5 appareils, dont 1 sans pilote (triangle jaune) : ils ne servent pas encore.");
  // In "sans" mode the first category opens because of Micro USB, in state 2.
  ChargerAppareils(Materiel, 1, &l);
  EXPECT_EQ(l.categories[0].developpee, 1);
  EXPECT_EQ(l.categories[1].developpee, 0);
  EXPECT_EQ(l.categories[3].developpee, 0);
}

TEST(Peripheriques, LimitsAndEmptyList) {
  lignes.clear();
  // 200 different names make one category per device, so both limits are reached: 160 devices
  // kept, 32 categories expanded.
  for (int i = 0; i < 200; i++) lignes.push_back("C" + std::to_string(i) + "\t0\tappareil\t");
  ListeAppareils l;
  ChargerAppareils(Materiel, 0, &l);
  EXPECT_EQ(l.nombre, 160);
  int developpees = 0;
  for (int c = 0; c < l.nombreCategories; c++) developpees += l.categories[c].developpee;
  EXPECT_EQ(developpees, 32);
  char resume[200];
  ResumeAppareils(&l, resume, sizeof resume);
  EXPECT_STREQ(resume, "160 appareils ; un pilote du système s'occupe de chacun.");
  ChargerAppareils(nullptr, 0, &l);
  EXPECT_EQ(l.nombre, 0);
  ResumeAppareils(&l, resume, sizeof resume);
  EXPECT_STREQ(resume, "La liste du matériel n'est donnée que par QUILOR OS.");
  EXPECT_TRUE(ModeSans("SANS"));
  EXPECT_FALSE(ModeSans("sans pilote"));
  EXPECT_FALSE(ModeSans(""));
  EXPECT_STREQ(TexteEtat(3), "Rien à piloter.");
}
