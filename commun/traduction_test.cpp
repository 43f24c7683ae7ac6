/*
 * Checks the translation cache by counting how often a fake service is asked about each text. The
 * fixture resets the service, empties the cache and installs the fake platform before each test,
 * then undoes this afterwards. A call to Traduire thus goes through the real cache and, on a miss,
 * reaches FauxTraduit, which answers from the table or with a forced length. Comparing pointers
 * tells an untouched text from a translated copy, and the question counts tell a cache hit from a
 * new request.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>

#include "commun_interne.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// A translation that found no slot is handed out for the life of the process, never kept.
#define GARDE_A_VIE(p) __lsan_ignore_object(p)
#else
#define GARDE_A_VIE(p) ((void)(p))
#endif

namespace {

// A translation service standing in for the platform: a table, a count of questions per text,
// and an optional forced answer length.
struct Service {
  int langue = 1;
  bool present = true;
  std::map<std::string, std::string> table;
  std::map<std::string, int> questions;
  // Zero means answer from the table; any other value, negative included, is returned as the
  // length.
  int longueurForcee = 0;
} service;

// The question is counted before the answer is chosen, so refused and missing translations count
// too.
int QLR_CC FauxTraduit(const char *francais, char *sortie, int taille) {
  service.questions[francais]++;
  if (service.longueurForcee) {
    // The whole buffer is filled, with no terminator, so the test can see that Traduire ends its
    // copy after the claimed length.
    memset(sortie, 'T', static_cast<size_t>(taille));
    return service.longueurForcee;
  }
  auto t = service.table.find(francais);
  if (t == service.table.end()) return 0;
  snprintf(sortie, static_cast<size_t>(taille), "%s", t->second.c_str());
  // The full length is returned even if snprintf had to cut the text, so an oversized answer is
  // recognisable by its length.
  return static_cast<int>(t->second.size());
}

int FausseLangue(void) { return service.langue; }
// Returning null imitates a platform library that lacks the translation function.
QlrTraduitFn FauxLien(void) { return service.present ? FauxTraduit : nullptr; }

class Traduction : public ::testing::Test {
 protected:
  void SetUp() override {
    service = Service{};
    service.table = {{"Régler", "Einstellen"}, {"Fréquence", "Frequenz"}, {"Été", "Sommer"}};
    static const PlateformeTraduction faux = {FausseLangue, FauxLien};
    // Forgetting also clears the language state and the bound function; without it a test would
    // inherit the previous test's answers.
    OublierTraductions();
    DefinirPlateformeTraduction(&faux);
  }
  void TearDown() override {
    // Frees the cached copies, so pointers obtained from Traduire during the test are no longer
    // valid after this.
    OublierTraductions();
    DefinirPlateformeTraduction(nullptr);
  }
};

TEST_F(Traduction, InactiveServiceReturnsTheVeryPointerGiven) {
  service.langue = 0;
  const char *textes[] = {"Régler", "Fréquence", "", "x"};
  for (const char *t : textes) EXPECT_EQ(Traduire(t), t);
  EXPECT_EQ(LangueActive(), 0);
  EXPECT_TRUE(service.questions.empty());
}

TEST_F(Traduction, LanguageStateIsAskedOnceAndKept) {
  service.langue = 0;
  EXPECT_EQ(LangueActive(), 0);
  service.langue = 1;  // the library becoming available later changes nothing
  EXPECT_EQ(LangueActive(), 0);
  const char *t = "Régler";
  EXPECT_EQ(Traduire(t), t);
}

TEST_F(Traduction, AForgottenLanguageStateIsAskedAgain) {
  service.langue = 0;
  EXPECT_EQ(LangueActive(), 0);
  service.langue = 1;
  OublierLangueActive();
  EXPECT_EQ(LangueActive(), 1);
  EXPECT_STREQ(Traduire("Régler"), "Einstellen");
}

TEST_F(Traduction, SameTextTwiceAsksTheServiceOnce) {
  const char *premier = Traduire("Régler");
  EXPECT_STREQ(premier, "Einstellen");
  std::string autreCopie = "Régler";  // another pointer, same text: same slot
  EXPECT_EQ(Traduire(autreCopie.c_str()), premier);
  // Equal pointers show that the stored copy itself is handed out, not a fresh one with the same
  // content.
  EXPECT_EQ(Traduire("Régler"), premier);
  EXPECT_EQ(service.questions["Régler"], 1);
}

TEST_F(Traduction, UntranslatedTextIsAskedOnce) {
  const char *t = "Pas de traduction";
  EXPECT_EQ(Traduire(t), t);
  // The first call stored the two hashes with a null translation; the second matches them and
  // returns its argument without asking.
  EXPECT_EQ(Traduire(t), t);
  EXPECT_EQ(service.questions[t], 1);
}

TEST_F(Traduction, MissingFunctionIsLookedUpOnceAndTextsStayFrench) {
  service.present = false;
  const char *t = "Régler";
  EXPECT_EQ(Traduire(t), t);
  service.present = true;  // bound once: never tried again
  // Comparing with a std::string compares contents, not addresses.
  EXPECT_EQ(Traduire("Fréquence"), std::string("Fréquence"));
  EXPECT_TRUE(service.questions.empty());
}

TEST_F(Traduction, NullResourceNumberAndEmptyComeBackUnchanged) {
  EXPECT_EQ(Traduire(nullptr), nullptr);
  // Values below 65536 are taken for resource numbers and must be returned without being
  // dereferenced; 65535 below is the last of them.
  const char *ressource = reinterpret_cast<const char *>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(Traduire(ressource), ressource);
  const char *dernier = reinterpret_cast<const char *>(static_cast<uintptr_t>(65535));
  EXPECT_EQ(Traduire(dernier), dernier);
  const char *vide = "";
  EXPECT_EQ(Traduire(vide), vide);
  EXPECT_TRUE(service.questions.empty());
}

TEST_F(Traduction, TextOf2047BytesIsLookedUpAnd2048IsNot) {
  // The buffer holds 2048 bytes with its terminator. Hashing stops when the count reaches 2048, so
  // 2047 bytes pass and 2048 come back before any cache or service access.
  std::string court(2047, 'a'), long_(2048, 'b');
  service.table[court] = "court";
  service.table[long_] = "long";
  EXPECT_STREQ(Traduire(court.c_str()), "court");
  EXPECT_EQ(Traduire(long_.c_str()), long_.c_str());
  EXPECT_EQ(service.questions[court], 1);
  // count is used because indexing the map would insert an entry for the text.
  EXPECT_EQ(service.questions.count(long_), 0u);
}

TEST_F(Traduction, AnswerLengthIsAcceptedOnlyBelowTheBuffer) {
  // The limits of n > 0 && n < 2048: both accepted ends, the first refused length, one far beyond,
  // zero and a negative one.
  struct Cas {
    int n;
    bool traduit;
  } cas[] = {{1, true}, {2047, true}, {2048, false}, {5000, false}, {0, false}, {-1, false}};
  int i = 0;
  for (const Cas &c : cas) {
    service.longueurForcee = c.n;
    // A new text for each case, otherwise the cache would answer in place of the service.
    std::string texte = "texte " + std::to_string(i++);
    const char *r = Traduire(texte.c_str());
    if (c.traduit) {
      ASSERT_NE(r, texte.c_str()) << c.n;
      EXPECT_EQ(strlen(r), static_cast<size_t>(c.n)) << c.n;  // terminated after n bytes
      EXPECT_EQ(std::string(r), std::string(static_cast<size_t>(c.n), 'T'));
    } else {
      EXPECT_EQ(r, texte.c_str()) << c.n;
      EXPECT_EQ(Traduire(texte.c_str()), texte.c_str()) << c.n;  // recorded as untranslated
      EXPECT_EQ(service.questions[texte], 1) << c.n;
    }
  }
}

// Texts whose first key falls into one probe run, found by searching small texts.
std::vector<std::string> TextesDeMemeSonde(int combien) {
  // Repeats the cache's first hash and its 512 slots; it must change with them, or the texts no
  // longer share a run.
  auto fnv = [](const std::string &s) {
    uint32_t h = 0x811C9DC5u;
    for (unsigned char b : s) h = (h ^ b) * 0x01000193u;
    return h % 512;
  };
  std::vector<std::string> textes;
  for (int i = 0; static_cast<int>(textes.size()) < combien; i++) {
    std::string s = "t" + std::to_string(i);
    // With home slot 7 and eight probes, all these texts compete for slots 7 to 14.
    if (fnv(s) == 7) textes.push_back(s);
  }
  return textes;
}

TEST_F(Traduction, FullProbeRunReturnsTheTranslationWithoutKeepingIt) {
  // One text more than the eight slots of a run: the first eight fill it and the ninth finds no
  // place.
  std::vector<std::string> textes = TextesDeMemeSonde(9);
  for (const std::string &t : textes) service.table[t] = "<" + t + ">";
  for (int i = 0; i < 8; i++) EXPECT_EQ(std::string(Traduire(textes[i].c_str())), "<" + textes[i] + ">");
  const std::string &neuvieme = textes[8];
  for (int fois = 0; fois < 2; fois++) {
    const char *r = Traduire(neuvieme.c_str());
    // With no slot to own it, each returned copy stays allocated, so the leak checker is told to
    // ignore it.
    GARDE_A_VIE(r);
    EXPECT_EQ(std::string(r), "<" + neuvieme + ">");
  }
  EXPECT_EQ(service.questions[neuvieme], 2);  // not stored: asked again
  for (int i = 0; i < 8; i++) {
    Traduire(textes[i].c_str());
    EXPECT_EQ(service.questions[textes[i]], 1);  // the eight kept theirs
  }
}

TEST_F(Traduction, UntranslatedSlotIsReusedByATranslation) {
  std::vector<std::string> textes = TextesDeMemeSonde(9);
  // Its null translation leaves slot 7 open to reuse. The eight translated texts that follow
  // therefore fit exactly in slots 7 to 14, and the first text loses its record.
  Traduire(textes[0].c_str());  // untranslated: a slot holding null
  for (int i = 1; i < 9; i++) {
    service.table[textes[i]] = "<" + textes[i] + ">";
    Traduire(textes[i].c_str());
  }
  // The ninth took the first text's slot; the first is asked again.
  Traduire(textes[0].c_str());
  // Its hashes were overwritten, so the service is asked a second time.
  EXPECT_EQ(service.questions[textes[0]], 2);
  Traduire(textes[8].c_str());
  EXPECT_EQ(service.questions[textes[8]], 1);
}

TEST_F(Traduction, TraduireNTranslatesOnlyTheExactWholeText) {
  // The é takes two bytes in UTF-8, hence 7 for six letters.
  const char texte[] = "Régler";  // 7 bytes
  struct Cas {
    int compte;
    bool traduit;
  } cas[] = {{7, true}, {6, false}, {3, false}, {0, false}, {-2, false}};
  for (const Cas &c : cas) {
    int n = c.compte;
    const char *r = TraduireN(texte, &n);
    if (c.traduit) {
      EXPECT_STREQ(r, "Einstellen");
      // The count is updated to the length of the translation, 10 bytes for Einstellen.
      EXPECT_EQ(n, 10);
    } else {
      EXPECT_EQ(r, texte) << c.compte;
      EXPECT_EQ(n, c.compte);
    }
  }
  // A count longer than the text: a NUL lies among the counted bytes.
  const char plus[] = "Été\0xyz";
  // Été takes 5 bytes, so the NUL at index 5 falls within the 8 counted. The text before it is in
  // the table, and only the check for an embedded NUL keeps it from being translated.
  int n = 8;
  EXPECT_EQ(TraduireN(plus, &n), plus);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(TraduireN(nullptr, &n), nullptr);
  EXPECT_EQ(n, 8);
}

TEST_F(Traduction, TraduireNLeavesTheCountWhenInactive) {
  service.langue = 0;
  int n = 7;
  const char *t = "Régler";
  EXPECT_EQ(TraduireN(t, &n), t);
  EXPECT_EQ(n, 7);
}

TEST_F(Traduction, FormatMhzTranslatesItsFormat) {
  // The format string itself is the text looked up, so a translation can change the decimal
  // separator. The expected result has the comma but not the trailing zeros that six digits would
  // give.
  service.table["%ld.%06ld"] = "%ld,%06ld";
  char t[FormatMhzTaille];
  FormatMhz(t, 14.074);
  EXPECT_STREQ(t, "14,074");
}

}  // namespace
