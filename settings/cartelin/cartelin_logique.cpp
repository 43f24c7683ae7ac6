/*
 * Turns the driver service's text answers into the strings shown by the window, without calling
 * Windows. Answers are split into lines, then read either as key=value pairs or as tab-separated
 * fields. Each result is limited in size or count, and the functions keep no state between calls.
 * A result code passed beside an answer decides whether the answer is read or a fixed sentence
 * replaces it.
 */
#include "cartelin_logique.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

namespace {

// An empty text gives no line, and a final line feed adds none; empty lines in between are kept.
// For example "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lignes(const char *texte) {
  std::vector<std::string> l;
  const char *p = texte;
  while (*p) {
    const char *fin = strchr(p, '\n');
    l.emplace_back(p, fin ? static_cast<size_t>(fin - p) : strlen(p));
    if (!fin) break;
    p = fin + 1;
  }
  return l;
}

std::string PremiereLigne(const std::string &t, size_t maximum) {
  std::string r = t.substr(0, t.find('\n'));
  return r.size() > maximum ? r.substr(0, maximum) : r;
}

// The text after the first "=" of the line beginning with cle, or npos.
bool Valeur(const char *reponse, const char *cle, std::string *valeur) {
  // The first matching line wins. The keys passed in include their "=", and valeur is left
  // untouched when nothing matches.
  for (const std::string &l : Lignes(reponse))
    if (l.compare(0, strlen(cle), cle) == 0) {
      *valeur = l.substr(strlen(cle));
      return true;
    }
  return false;
}

}  // namespace

std::string CheminDepuisLigne(const char *ligne) {
  while (*ligne == ' ') ligne++;
  if (*ligne == '"') ligne++;
  // strnlen keeps the copy within 259 characters, counted after the opening quote. An unquoted
  // path is not cut at spaces, so all that follows stays in it.
  std::string c(ligne, strnlen(ligne, CheminMax));
  return c.substr(0, c.find('"'));
}

std::string CommandeExamen(const std::string &chemin) {
  return "examiner " + chemin.substr(0, CheminMax);
}

std::string RapportExamen(const char *reponse) {
  static const char *const cles[][2] = {
      {"carte=", "Carte : "},           {"identifiant=", "Identifiant : "}, {"fabricant=", "Fabricant : "},
      {"fournisseur=", "Fournisseur : "}, {"version=", "Version : "},       {"pilote=", "Pilote : "},
      {"signature=", "Signature : "},   {"confiance=", ""},                  {"refus=", "REFUSÉ : "},
      {"note=", "Note : "},             {"message=", ""},                    {"cartes=", "Cartes de cet ordinateur : "},
      {"liste=", "Liste : "}};
  std::string rapport;
  for (const std::string &l : Lignes(reponse)) {
    for (const auto &c : cles) {
      size_t n = strlen(c[0]);
      // A line with a key and no value is skipped, as are unknown keys, which match no entry.
      if (l.size() <= n || l.compare(0, n, c[0]) != 0) continue;
      // The separator goes before a line and not after it, so the report never ends with an empty
      // line. Keys with an empty label show their value alone.
      std::string ajout = (rapport.empty() ? "" : "\r\n") + std::string(c[1][0] ? Traduire(c[1]) : "") + l.substr(n);
      // A line that does not fit is dropped whole, and a later, shorter one may still be added.
      if (rapport.size() + ajout.size() < RapportMax) rapport += ajout;
      break;
    }
  }
  return rapport;
}

std::string TexteVerdict(int v) {
  return Traduire(v == 1   ? "Le pilote peut être installé."
                  : v == 2 ? "Le pilote peut être installé en mode expérimental, avec votre accord."
                           : "Ce pilote ne peut pas être installé.");
}

std::string TexteEtat(int r, const char *reponse) {
  if (r < 0) return Traduire("Les pilotes de fabricant demandent le système 64 bits.");
  // The key is searched anywhere in the answer; without it the first line of the answer is shown
  // as it is.
  const char *e = strstr(reponse, "etat=");
  return PremiereLigne(e ? e + 5 : reponse, 299);
}

std::string TexteCartes(int r, const char *reponse) {
  if (r <= 0) return Traduire("aucune carte réseau PCI trouvée");
  std::string t;
  for (const std::string &l : Lignes(reponse)) {
    std::string nom = l.substr(0, l.find('\t'));
    std::string ajout = (t.empty() ? "" : "   ·   ") + nom;
    // The extra 1 leaves room for a NUL within CartesMax, so the text has at most 599 bytes. Names
    // that would exceed this are left out whole.
    if (t.size() + ajout.size() + 1 <= CartesMax) t += ajout;
  }
  return t;
}

std::vector<std::string> LignesPilotes(int r, const char *reponse) {
  std::vector<std::string> montrees;
  if (r <= 0) return montrees;
  for (const std::string &brute : Lignes(reponse)) {
    if (montrees.size() >= PilotesMax) break;
    std::string l = brute.substr(0, LignePiloteMax);
    std::vector<std::string> c;
    size_t debut = 0;
    for (;;) {
      size_t tab = l.find('\t', debut);
      c.push_back(l.substr(debut, tab == std::string::npos ? std::string::npos : tab - debut));
      if (tab == std::string::npos) break;
      debut = tab + 1;
    }
    // Lines with too few fields are skipped and do not count towards the sixteen. The line was cut
    // to 399 bytes before the split, so an overlong one can lose its last fields and be skipped
    // too.
    if (c.size() < 7) continue;
    char t[500];
    // Fields 0 and 4 are required for the count but not displayed.
    snprintf(t, sizeof t, Traduire("%s  —  %s, version %s  —  %s  —  %s"), c[2].c_str(), c[1].c_str(), c[3].c_str(),
             c[5].c_str(), c[6].c_str());
    montrees.push_back(t);
  }
  return montrees;
}

std::string TexteInstallation(int r, const char *reponse) {
  std::string v;
  // A success looks for message=, a refusal for refus= first. The last test lets a refusal that
  // carries only message= still show its text.
  if ((r > 0 && Valeur(reponse, "message=", &v)) || (r <= 0 && Valeur(reponse, "refus=", &v)) ||
      Valeur(reponse, "message=", &v))
    return PremiereLigne(v, 399);
  return Traduire("L'installation n'a pas pu se faire.");
}

std::string TexteIssue(const char *reponse) {
  const char *egal = strchr(reponse, '=');
  return PremiereLigne(egal ? egal + 1 : reponse, 399);
}
