/*
 * Everything here works on plain values, with no window or service call, so it can be tested
 * alone. The caller passes an array of displays, its count and the mode, and gets back finished
 * text or pixel geometry. Zero is mirror mode and any other value extended mode, but below two
 * displays the listing and the label ignore the mode. The console helpers split a command line
 * into a word index and a remainder, which then becomes a duration.
 */
#include "ecrans_logique.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

namespace {

// Stops at the field's width, since a full field has no terminating NUL.
std::string Texte(const char *champ, size_t largeur) {
  size_t n = 0;
  while (n < largeur && champ[n]) n++;
  return std::string(champ, n);
}

}  // namespace

std::string ListeEcrans(const InfoEcran *e, int nombre, int mode, int bureauX, int bureauY, int moniteurs) {
  char t[300];
  snprintf(t, sizeof t, "%d ecran(s), mode %s\r\n", nombre, nombre < 2 ? "simple" : mode ? "etendu" : "miroir");
  std::string l = t;
  for (int i = 0; i < nombre; i++) {
    snprintf(t, sizeof t, "ecran %d : %d x %d en (%d, %d)", i + 1, e[i].largeur, e[i].hauteur, e[i].x, e[i].y);
    l += t;
    std::string moniteur = Texte(e[i].moniteur, sizeof e[i].moniteur);
    if (!moniteur.empty()) l += ", moniteur \"" + moniteur + "\"";
    // A zero native width means the size is unknown, so the part is left out.
    if (e[i].largeurNative) {
      snprintf(t, sizeof t, ", taille native %d x %d", e[i].largeurNative, e[i].hauteurNative);
      l += t;
    }
    l += "\r\n";
  }
  snprintf(t, sizeof t, "bureau : %d x %d, %d moniteur(s) pour les programmes\r\n", bureauX, bureauY, moniteurs);
  return l + t;
}

std::string LigneEcran(int i, const InfoEcran &e) {
  char t[300];
  snprintf(t, sizeof t, Traduire("%d   %s : %d x %d points%s"), i, Texte(e.nom, sizeof e.nom).c_str(), e.largeur,
           e.hauteur, i == 1 ? Traduire("   (barre des tâches et icônes)") : "");
  std::string l = t;
  std::string moniteur = Texte(e.moniteur, sizeof e.moniteur);
  if (!moniteur.empty()) {
    snprintf(t, sizeof t, Traduire("   —   moniteur %s"), moniteur.c_str());
    l += t;
  }
  return l;
}

Disposition Disposer(const InfoEcran *e, int nombre, int mode, int W) {
  Disposition d = {};
  // Clamped to the size of the arrays in Disposition.
  d.n = nombre < 1 ? 0 : mode ? (nombre > EcransMax ? EcransMax : nombre) : 1;
  int64_t S = 0, M = 0;
  for (int i = 0; i < d.n; i++) {
    S += e[i].largeur > 0 ? e[i].largeur : 0;
    if (e[i].hauteur > M) M = e[i].hauteur;
  }
  // A row whose widths sum to 0 would divide by zero, so it takes the undivided value and leaves
  // the height limit to decide.
  d.k = S > 0 ? static_cast<int64_t>(W - 96) * 1000 / S : static_cast<int64_t>(W - 96) * 1000;
  // Keeps the tallest display within 150 pixels: a height of 1024 gives 146, hence 149 pixels.
  int64_t borne = M > 0 ? 150000 / M : 150000;
  if (d.k > borne) d.k = borne;
  // A client narrower than 96 would give a negative scale.
  if (d.k < 0) d.k = 0;
  // The panel starts at 18 and is W - 36 wide; the row is centred in it.
  d.gauche = static_cast<int>((W - 36 - S * d.k / 1000) / 2 + 18);
  d.haut = M > 0 ? static_cast<int>((200 - M * d.k / 1000) / 2 + 58) : 158;
  for (int i = 0; i < d.n; i++) {
    d.largeurs[i] = static_cast<int>(d.k * (e[i].largeur > 0 ? e[i].largeur : 0) / 1000);
    d.hauteurs[i] = static_cast<int>(d.k * (e[i].hauteur > 0 ? e[i].hauteur : 0) / 1000);
  }
  return d;
}

std::string Etiquette(int j, int nombre, int mode) {
  char t[16];
  if (mode || nombre < 2) {
    snprintf(t, sizeof t, "%d", j);
    return t;
  }
  std::string l = "1";
  for (int i = 2; i <= nombre; i++) {
    snprintf(t, sizeof t, " | %d", i);
    l += t;
  }
  return l;
}

int MotConsole(const char *ligne, const char **reste) {
  const char *fin = strchr(ligne, ' ');
  size_t n = fin ? static_cast<size_t>(fin - ligne) : strlen(ligne);
  const char *suite = ligne + n;
  while (*suite == ' ') suite++;
  *reste = suite;
  static const char *const mots[] = {"liste", "etendu", "miroir", "identifier"};
  // Comparing the length as well rejects prefixes and longer words: "listes" has 6 letters against
  // 5.
  for (int i = 0; i < 4; i++)
    if (strlen(mots[i]) == n && strncmp(ligne, mots[i], n) == 0) return i;
  return -1;
}

uint32_t DureeIdentification(const char *reste) {
  if (!reste || !*reste) return 5000;
  // atoi's reading, without its overflow.
  const char *p = reste;
  while (*p == ' ' || *p == '\t') p++;
  bool negatif = *p == '-';
  if (*p == '-' || *p == '+') p++;
  uint32_t secondes = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    secondes = secondes * 10 + static_cast<uint32_t>(*p - '0');
    // Clamping after each digit keeps the next multiplication by ten, and the final one by 1000,
    // within 32 bits.
    if (secondes > 86400) secondes = 86400;
  }
  return negatif ? 0 : secondes * 1000;
}
