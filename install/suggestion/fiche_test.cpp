/*
 * Checks the form logic against literal inputs and exact expected texts, with no network or
 * window. Tables cover the validators, the address splitter and the JSON reader, and each row
 * prints its input when it fails. The body tests go through Corps, which runs the whole take,
 * build and release cycle. Suite and Meme replace the random generator and the translator with
 * predictable ones, so boundaries and sentences can be compared character by character.
 */
#include "fiche.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// Nine and ten bytes sit on either side of the limit, so a change from >= to > would show.
TEST(Fiche, MessageNeedsTenBytes) {
  EXPECT_FALSE(MessageSuffisant("123456789"));
  EXPECT_TRUE(MessageSuffisant("1234567890"));
  EXPECT_TRUE(MessageSuffisant("éééééé"));  // 12 bytes of UTF-8
}

// The refused rows each break one rule: nothing before the '@', two of them, a blank, no character
// between '@' and the last dot, or fewer than two after it.
TEST(Fiche, EmailTable) {
  struct { const char* email; int accepte; } cas[] = {
    {"a@b.cd", 1}, {"jean.dupont@exemple.fr", 1}, {"@b.cd", 0}, {"a@b@c.de", 0}, {"a b@c.de", 0},
    {"a@.cd", 0}, {"a@b.c", 0}, {"a@bcd", 0}, {"a.b@cd", 0}, {"a@b.cd\t", 0}, {"a@b.c.de", 1},
  };
  for (const auto& c : cas) EXPECT_EQ(EmailPlausible(c.email), c.accepte) << c.email;
}

TEST(Fiche, AddressTable) {
  // The twenty-digit port exceeds 2^64, so it shows that the digits stop adding up instead of
  // wrapping to a valid number.
  struct { const char* adresse; int valide; int securise; const char* hote; unsigned port; const char* chemin; } cas[] = {
    {"https://exemple.fr/api/s.php", 1, 1, "exemple.fr", 443, "/api/s.php"},
    {"HTTPS://exemple.fr", 1, 1, "exemple.fr", 443, "/"},
    {"http://localhost:8080/recu?x=1", 1, 0, "localhost", 8080, "/recu?x=1"},
    {"http://localhost:8080", 1, 0, "localhost", 8080, "/"},
    {"http://h:65535/", 1, 0, "h", 65535, "/"},
    {"http://h:0/", 0, 0, "", 0, ""},
    {"http://h:65536/", 0, 0, "", 0, ""},
    {"http://h:99999999999999999999/", 0, 0, "", 0, ""},
    {"http://h:/x", 0, 0, "", 0, ""},
    {"ftp://exemple.fr/", 0, 0, "", 0, ""},
    {"https:///chemin", 0, 0, "", 0, ""},
    {"https://", 0, 0, "", 0, ""},
  };
  for (const auto& c : cas) {
    AdresseServeur a;
    // An assertion, because the fields compared below have no meaning when the verdict itself is
    // wrong.
    ASSERT_EQ(DecouperAdresse(c.adresse, &a), c.valide) << c.adresse;
    // Refused rows have filler in the remaining columns, which is not compared.
    if (!c.valide) continue;
    EXPECT_EQ(a.securise, c.securise) << c.adresse;
    EXPECT_STREQ(a.hote, c.hote) << c.adresse;
    EXPECT_EQ(a.port, c.port) << c.adresse;
    EXPECT_STREQ(a.chemin, c.chemin) << c.adresse;
  }
  AdresseServeur a;
  // hote has 100 bytes including its zero: 100 letters are one too many, 99 fill it exactly.
  EXPECT_FALSE(DecouperAdresse(("https://" + std::string(100, 'h') + "/").c_str(), &a));
  EXPECT_TRUE(DecouperAdresse(("https://" + std::string(99, 'h') + "/").c_str(), &a));
}

namespace {

// Returns the counter and then advances it, so the characters drawn follow the order of the
// alphabet used by TirerLimite.
uint64_t Suite(void* contexte) { return (*static_cast<uint64_t*>(contexte))++; }

std::string Corps(const char* limite, const PartieFormulaire* parties, int nombre) {
  CorpsRequete corps;
  EXPECT_TRUE(PrendreCorps(corps));
  ConstruireCorps(corps, limite, parties, nombre);
  // Built from pointer and length, so a zero byte inside a part does not shorten the result.
  std::string s(reinterpret_cast<char*>(corps.donnees), corps.nombre);
  LibererCorps(corps);
  return s;
}

}  // namespace

TEST(Fiche, BoundaryIsTheFixedTextPlusDrawnCharacters) {
  uint64_t compteur = 0;
  char limite[64];
  TirerLimite(limite, Suite, &compteur);
  EXPECT_EQ(std::string(limite), "----QUILOROS-suggestion-7f3a91-0123456789abcdef");
  // The counter continues at 16, hence 'g' first and 'v', index 31, last. This shows that the
  // context is handed to the generator on each draw.
  TirerLimite(limite, Suite, &compteur);
  EXPECT_EQ(std::string(limite), "----QUILOROS-suggestion-7f3a91-ghijklmnopqrstuv");
}

TEST(Fiche, BodyHoldsThePartsInOrderAndTheClosingLine) {
  // The zero in the middle would cut the image if file parts were copied as text.
  const char png[4] = {'\x89', 'P', '\0', 'G'};
  // Sizes are in bytes: "Élodie" has six letters but counts 7, as É takes two in UTF-8.
  PartieFormulaire parties[] = {
    {"type", nullptr, nullptr, "probleme", 8},
    {"prenom", nullptr, nullptr, "Élodie", 7},
    {"capture", "ecran.png", "image/png", png, 4},
  };
  std::string s = Corps("LIM", parties, 3);
  std::string attendu =
      "--LIM\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\nprobleme\r\n"
      "--LIM\r\nContent-Disposition: form-data; name=\"prenom\"\r\n\r\nÉlodie\r\n"
      "--LIM\r\nContent-Disposition: form-data; name=\"capture\"; filename=\"ecran.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" + std::string(png, 4) + "\r\n--LIM--\r\n";
  EXPECT_EQ(s, attendu);
}

TEST(Fiche, PartHoldingTheBoundaryIsSeen) {
  // The text has six dashes where the boundary has four, so the match starts at byte 8 after near
  // misses at 6 and 7. The search must therefore resume one byte further, not after the failed
  // comparison.
  const char* message = "voici ------QUILOROS-suggestion-7f3a91 dans le texte";
  PartieFormulaire parties[] = {{"message", nullptr, nullptr, message, strlen(message)}};
  EXPECT_FALSE(LimiteLibre(parties, 1, "----QUILOROS-suggestion-7f3a91"));
  EXPECT_TRUE(LimiteLibre(parties, 1, "----QUILOROS-suggestion-7f3a91-abc"));
}

TEST(Fiche, BodyGrowsPastItsFirstCapacity) {
  // One append larger than twice the first 65536 bytes, so doubling the old capacity alone would
  // not be enough.
  std::string gros(200000, 'x');
  PartieFormulaire parties[] = {{"rapport", "rapport.txt", "text/plain; charset=utf-8", gros.data(), gros.size()}};
  std::string s = Corps("L", parties, 1);
  EXPECT_EQ(s, "--L\r\nContent-Disposition: form-data; name=\"rapport\"; filename=\"rapport.txt\"\r\n"
               "Content-Type: text/plain; charset=utf-8\r\n\r\n" + gros + "\r\n--L--\r\n");
}

TEST(Fiche, LireChampTable) {
  // The unusual rows fix the reader's tolerance: "truex" passes as true, a text without its
  // closing quote is accepted, and a final backslash ends the value.
  struct { const char* reponse; const char* nom; int trouve; const char* valeur; } cas[] = {
    {"{\"ok\":true,\"numero\":\"42\"}", "ok", 1, "true"},
    {"{\"ok\":true,\"numero\":\"42\"}", "numero", 1, "42"},
    {"{\"ok\" :\r\n false}", "ok", 1, "false"},
    {"{\"ok\":1}", "ok", 0, ""},
    {"{\"ok\":truex}", "ok", 1, "true"},
    {"{\"numero\":42}", "numero", 0, ""},
    {"{\"erreur\":\"a \\\"b\\\" \\n\"}", "erreur", 1, "a \"b\" n"},
    {"{\"erreur\":\"\"}", "erreur", 1, ""},
    {"{\"erreur\":\"sans fin", "erreur", 1, "sans fin"},
    {"{\"ok\" x :true}", "ok", 0, ""},
    {"{\"okay\":true}", "ok", 0, ""},
    {"{\"x\":\"ok\",\"ok\":true}", "ok", 0, ""},  // the first "ok" is a value followed by ','
    {"", "ok", 0, ""},
    {"{\"e\":\"\\", "e", 1, ""},
  };
  for (const auto& c : cas) {
    char sortie[64];
    EXPECT_EQ(LireChamp(c.reponse, c.nom, sortie, sizeof sortie), c.trouve) << c.reponse;
    // Compared on failure too: the output must then be an empty text, not what the array held
    // before.
    EXPECT_STREQ(sortie, c.valeur) << c.reponse;
  }
  // Four bytes hold three characters and the zero; the cut value still counts as found.
  char petit[4];
  EXPECT_EQ(LireChamp("{\"n\":\"123456\"}", "n", petit, sizeof petit), 1);
  EXPECT_STREQ(petit, "123");
}

namespace {
const char* Meme(const char* t) { return t; }
}  // namespace

TEST(Fiche, ConfirmationNamesTheHostUsedAndPlainHttp) {
  // Zeroed first, so the e-mail left empty yields "(aucune)" and joindreCapture stays off.
  FicheSuggestion f{};
  std::snprintf(f.type, sizeof f.type, "probleme");
  std::snprintf(f.prenom, sizeof f.prenom, "Élodie");
  std::snprintf(f.nom, sizeof f.nom, "Martin");
  std::snprintf(f.indicatif, sizeof f.indicatif, "F4ABC");
  std::snprintf(f.message, sizeof f.message, "éé");
  f.joindreRapport = 1;
  AdresseServeur a;
  ASSERT_TRUE(DecouperAdresse("https://serveur.exemple.fr/s", &a));
  char t[2000];
  TexteConfirmation(f, a, "QLR-7", Meme, t, sizeof t);
  EXPECT_EQ(std::string(t),
            "Voici exactement ce qui part chez QUILOR (connexion chiffrée vers serveur.exemple.fr) :\n\n"
            "  Problème de Élodie Martin, F4ABC\n  e-mail : (aucune)\n  message : 4 caractères\n"
            "  numéro de la machine : QLR-7 (tiré au hasard)\n"
            "  + le rapport de dépannage (matériel, versions, derniers messages)\n\n"
            "Rien d'autre : ni mot de passe, ni carnet de trafic, ni vos fichiers.\n\nEnvoyer ?");
  // The same structure is reused after an https address, so this also relies on DecouperAdresse
  // clearing securise.
  ASSERT_TRUE(DecouperAdresse("http://localhost:8080/", &a));
  TexteConfirmation(f, a, "", Meme, t, sizeof t);
  // rfind from position 0 can match only at the start, so just the opening sentence is compared
  // here.
  EXPECT_EQ(std::string(t).rfind("Voici exactement ce qui part chez QUILOR (connexion non chiffrée vers localhost) :", 0), 0u);
}
