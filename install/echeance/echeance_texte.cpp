/*
 * Turns the schedule answer into fields and a delay into a displayed time. The parser cuts five
 * blank-separated tokens, then keeps the rest of the line, inner spaces included, as the version;
 * the time text rounds up to whole minutes.
 */
#include "echeance_texte.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next token: its start and length; 0 at the end.
int Jeton(const char*& p, const char** debut, size_t* longueur) {
  while (*p && Blanc(*p)) p++;
  if (!*p) return 0;
  *debut = p;
  while (*p && !Blanc(*p)) p++;
  *longueur = static_cast<size_t>(p - *debut);
  return 1;
}

}  // namespace

int LireReponseRendezVous(const char* reponse, RendezVous* rv) {
  std::memset(rv, 0, sizeof *rv);
  // Stays -1 until the whole answer has been read, so an early return leaves no usable state.
  rv->etat = -1;
  const char* p = reponse;
  const char* t[5];
  size_t n[5];
  for (int i = 0; i < 5; i++)
    if (!Jeton(p, &t[i], &n[i])) return -1;
  if (n[0] != 11 || std::strncmp(t[0], "rendez-vous", 11) != 0) return -1;
  char nombre[24];
  // Tokens are not zero-terminated, so each is copied, cut to fit, before conversion.
  std::snprintf(nombre, sizeof nombre, "%.*s", static_cast<int>(n[1] < 23 ? n[1] : 23), t[1]);
  int etat = std::atoi(nombre);
  std::snprintf(nombre, sizeof nombre, "%.*s", static_cast<int>(n[2] < 23 ? n[2] : 23), t[2]);
  rv->secondes = static_cast<unsigned>(std::strtoul(nombre, nullptr, 10));
  char drapeaux[32];
  std::snprintf(drapeaux, sizeof drapeaux, "%.*s", static_cast<int>(n[4] < 31 ? n[4] : 31), t[4]);
  rv->urgent = std::strstr(drapeaux, "-urgent") != nullptr;
  while (*p && Blanc(*p)) p++;
  std::snprintf(rv->version, sizeof rv->version, "%s", p);
  size_t l = std::strlen(rv->version);
  while (l && Blanc(rv->version[l - 1])) rv->version[--l] = 0;
  rv->etat = etat;
  return etat;
}

void TexteHeure(unsigned secondes, int heure, int minute, const char* formatMinutes, const char* formatHeures,
                char* sortie, size_t taille) {
  unsigned long long s = secondes;
  // Rounded up in 64 bits, so the largest delay does not wrap: 30 s gives 1 minute.
  unsigned m = static_cast<unsigned>((s + 59) / 60);
  // Wraps at midnight: 23:30 plus 120 minutes is 1530, then 90, shown as 1 h 30.
  unsigned horloge = static_cast<unsigned>((static_cast<unsigned long long>(heure) * 60 + minute + m) % 1440);
  // True from 3541 s, exactly where m reaches 60.
  if (s + 59 > 3599)
    std::snprintf(sortie, taille, formatHeures, horloge / 60, horloge % 60, m / 60, m % 60);
  else
    std::snprintf(sortie, taille, formatMinutes, horloge / 60, horloge % 60, m ? m : 1);
}
