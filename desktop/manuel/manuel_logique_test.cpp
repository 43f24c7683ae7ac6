/*
 * Runs LancerManuel against a simulated system and compares both the exit code and the ordered
 * journal of what was asked. Each callback finds its Monde through the contexte pointer, so no
 * global state is shared between cases. The marker path is tested apart, around its length limit.
 */
#include "manuel_logique.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
// The simulated system: the files that exist, the answers to give, and a journal of notices,
// launches and the final message. File checks leave no entry in it.
struct Monde {
  std::set<std::string> fichiers;
  int reponse;  // to the notice
  long resultatNavigateur, resultatScribel;
  std::vector<std::string> journal;
};
int Existe(void *c, const char *p) { return ((Monde *)c)->fichiers.count(p) > 0; }
int Prevenir(void *c) {
  Monde *m = (Monde *)c;
  m->journal.push_back("notice");
  return m->reponse;
}
// Writes the program and its parameters, then the folder after @ when there is one, then max when
// maximised. The result depends on the program name, so each launch can fail on its own.
long Lancer(void *c, const char *p, const char *a, const char *d, int maximise) {
  Monde *m = (Monde *)c;
  m->journal.push_back(std::string(p) + " " + a + (d ? std::string(" @") + d : "") + (maximise ? " max" : ""));
  return std::string(p) == "scribel.exe" ? m->resultatScribel : m->resultatNavigateur;
}
void Absent(void *c) { ((Monde *)c)->journal.push_back("absent"); }
}  // namespace

// A launch result of 2 stands for a failure, since only values above 32 succeed. With the browser
// at 2 and scribel at 42 the journal holds both attempts and the code is 0; with both at 2, absent
// follows and the code is 1.
TEST(Manuel, DecisionTable) {
  const std::set<std::string> tout = {"D:\\Firefox\\firefox.exe", "D:\\Manuel\\index.html", "D:\\Manuel\\LISEZMOI.TXT"};
  const std::string navigateur = "D:\\Firefox\\firefox.exe file:///D:/Manuel/index.html @D:\\Firefox max";
  const std::string resume = "scribel.exe D:\\Manuel\\LISEZMOI.TXT";
  struct Cas {
    std::set<std::string> fichiers;
    int reponse;
    long navigateur, scribel;
    const char *commande;
    int code;
    std::vector<std::string> journal;
  } cas[] = {
      {tout, 1, 42, 42, "", 0, {"notice", navigateur}},
      {tout, 0, 42, 42, "", 0, {"notice", resume}},
      {tout, 1, 2, 42, "", 0, {"notice", navigateur, resume}},
      {tout, 1, 2, 2, "", 1, {"notice", navigateur, resume, "absent"}},
      {tout, 1, 42, 42, "https://exemple", 0, {"notice", "D:\\Firefox\\firefox.exe https://exemple @D:\\Firefox max"}},
      {{"D:\\Firefox\\firefox.exe", "D:\\Manuel\\LISEZMOI.TXT"}, 1, 42, 42, "", 0, {resume}},
      {{}, 1, 42, 42, "", 1, {"absent"}},
  };
  for (const Cas &c : cas) {
    Monde m = {c.fichiers, c.reponse, c.navigateur, c.scribel, {}};
    ActionsManuel a = {Existe, Prevenir, Lancer, Absent, &m};
    EXPECT_EQ(LancerManuel(&a, c.commande), c.code);
    EXPECT_EQ(m.journal, c.journal);
  }
}

TEST(Manuel, MarkerPathFromAppdata) {
  char chemin[300];
  ASSERT_EQ(CheminMarqueur("C:\\users\\q\\AppData\\Roaming", chemin, sizeof chemin), 1);
  EXPECT_STREQ(chemin, "C:\\users\\q\\AppData\\Roaming\\manuel-prevenu.txt");
  // A folder that already ends in a backslash gets no second one.
  ASSERT_EQ(CheminMarqueur("C:\\", chemin, sizeof chemin), 1);
  EXPECT_STREQ(chemin, "C:\\manuel-prevenu.txt");
  EXPECT_EQ(CheminMarqueur("", chemin, sizeof chemin), 0);
  EXPECT_EQ(CheminMarqueur(nullptr, chemin, sizeof chemin), 0);
  // 227 bytes is the last accepted length.
  EXPECT_EQ(CheminMarqueur(std::string(227, 'a').c_str(), chemin, sizeof chemin), 1);
  EXPECT_EQ(CheminMarqueur(std::string(228, 'a').c_str(), chemin, sizeof chemin), 0);
}
