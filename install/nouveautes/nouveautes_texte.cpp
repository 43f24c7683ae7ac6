/*
 * Turns the what's-new text into revisions, entries, wrapped lines and pages, in the fixed arrays
 * of a Nouveautes. LireNouveautes cuts the buffer in place and leaves entries that point into it,
 * so the buffer must outlive the result. CouperEntree then counts the lines of one entry, and
 * PaginerNouveautes uses those counts as heights, so it has to run after the cutting.
 */
#include "nouveautes_texte.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Moves the start forward and writes NULs over the tail, so the result lies inside the same
// buffer. The '\r' of a CRLF file goes here too.
char* RognerLigne(char* ligne) {
  while (*ligne == ' ' || *ligne == '\t') ligne++;
  size_t n = std::strlen(ligne);
  while (n && (ligne[n - 1] == ' ' || ligne[n - 1] == '\t' || ligne[n - 1] == '\r')) ligne[--n] = 0;
  return ligne;
}

// The rest of the line after prefix (ASCII case ignored), or nullptr.
char* Apres(char* ligne, const char* prefixe) {
  size_t i = 0;
  // Only the line is lowered, so prefixe must be given in lower case. A line shorter than the
  // prefix stops at its own NUL.
  for (; prefixe[i]; i++) {
    char a = ligne[i], b = prefixe[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return nullptr;
  }
  return ligne + i;
}

// Gives the kind 0, 1 or 2 with *reste just after the colon, or -1 with *reste null.
int SorteEntree(char* ligne, char** reste) {
  if ((*reste = Apres(ligne, "nouveau:"))) return 0;
  if ((*reste = Apres(ligne, "correctif:"))) return 1;
  if ((*reste = Apres(ligne, "echec:"))) return 2;
  // Apres folds ASCII only, so both UTF-8 forms of the accented first letter are compared here and
  // their two bytes skipped.
  if (std::strncmp(ligne, "\xC3\xA9", 2) == 0 || std::strncmp(ligne, "\xC3\x89", 2) == 0)
    if ((*reste = Apres(ligne + 2, "chec:"))) return 2;
  return -1;
}

// Bytes before the first spaced em dash, else before the first " - "; 0 means no title. "Carte —
// nette" gives 5.
int LongueurTitre(const char* texte) {
  const char* p = std::strstr(texte, " \xE2\x80\x94 ");
  if (!p) p = std::strstr(texte, " - ");
  return p ? static_cast<int>(p - texte) : 0;
}

int Prise(const ChoixRevisions& c, uint32_t numero) {
  // With vue 41 and enService 43 this takes 42 and 43. An unknown revision (0) takes nothing here,
  // but everything in manual mode.
  if (c.modeAuto) return c.vue < numero && numero <= c.enService;
  return numero <= c.enService || c.enService == 0;
}

}  // namespace

void LireNouveautes(char* texte, const ChoixRevisions& choix, Nouveautes& n) {
  n.nombreRevisions = n.nombreEntrees = n.nombrePages = 0;
  // Index of the revision that receives entries, -1 while a block is being dropped.
  int courante = -1;
  // The entry whose text an "en:" line may still replace.
  EntreeNouveaute* modifiable = nullptr;
  char* ligne = texte;
  while (*ligne) {
    char* fin = std::strchr(ligne, '\n');
    char* suivante;
    if (fin) {
      *fin = 0;
      suivante = fin + 1;
    } else {
      suivante = ligne + std::strlen(ligne);
    }
    char* l = RognerLigne(ligne);
    ligne = suivante;
    // Skipped before modifiable is touched, so a note between an entry and its "en:" line does no
    // harm.
    if (!*l || *l == '#') continue;
    char* reste = nullptr;
    if (*l == '[') {
      // Reset first: entries under a refused heading are dropped instead of joining the block
      // above.
      courante = -1;
      char* apres = nullptr;
      unsigned long numero = std::strtoul(l + 1, &apres, 10);
      if (apres == l + 1 || *apres != ']' || numero == 0 || numero > 0xFFFFFFFFul) continue;
      if (n.nombreRevisions >= kRevisionsMax || !Prise(choix, static_cast<uint32_t>(numero))) continue;
      // A number already held reopens its revision, and its first date stays.
      for (int i = 0; i < n.nombreRevisions; i++)
        if (n.revisions[i].numero == numero) courante = i;
      if (courante >= 0) continue;
      RevisionNouveautes& r = n.revisions[n.nombreRevisions];
      r.numero = static_cast<uint32_t>(numero);
      r.annee = r.mois = r.jour = 0;
      int a, m, j;
      // A month outside 1 to 12 leaves the date at 0, since mois later serves as an index into the
      // month names.
      if (std::sscanf(apres + 1, " %4d-%2d-%2d", &a, &m, &j) == 3 && m >= 1 && m <= 12) {
        r.annee = a;
        r.mois = m;
        r.jour = j;
      }
      courante = n.nombreRevisions++;
      continue;
    }
    int sorte = SorteEntree(l, &reste);
    if (sorte >= 0) {
      reste = RognerLigne(reste);
      // Cleared before the tests, so the "en:" line of a dropped entry can't overwrite the entry
      // before it.
      modifiable = nullptr;
      if (courante < 0 || n.nombreEntrees >= kEntreesMax || !*reste) continue;
      EntreeNouveaute& e = n.entrees[n.nombreEntrees++];
      std::memset(&e, 0, sizeof e);
      e.revision = courante;
      e.sorte = sorte;
      e.texte = reste;
      e.longueurTitre = sorte == 0 ? LongueurTitre(reste) : 0;
      e.lignes = 1;
      modifiable = &e;
      continue;
    }
    if ((reste = Apres(l, "en:"))) {
      reste = RognerLigne(reste);
      if (modifiable && *reste && choix.anglais) {
        modifiable->texte = reste;
        modifiable->longueurTitre = modifiable->sorte == 0 ? LongueurTitre(reste) : 0;
      }
    }
    modifiable = nullptr;
  }
}

namespace {

// Tells whether the blank at i stays inside the word: before a lone "!", ":", ";" or "?", before a
// closing guillemet, or after an opening one.
int EspaceRattachee(const char* t, int debut, int i, int n) {
  if (i + 1 < n && std::strchr("!:;?", t[i + 1]) && (i + 2 == n || t[i + 2] == ' ')) return 1;
  if (i + 2 < n && static_cast<unsigned char>(t[i + 1]) == 0xC2 && static_cast<unsigned char>(t[i + 2]) == 0xBB)
    return 1;
  return i - debut == 2 && static_cast<unsigned char>(t[debut]) == 0xC2 &&
         static_cast<unsigned char>(t[debut + 1]) == 0xAB;
}

}  // namespace

void CouperEntree(EntreeNouveaute& e, MesureTexte mesurer, void* contexte) {
  const char* t = e.texte;
  int n = static_cast<int>(std::strlen(t));
  e.lignes = 1;
  int x = 0;
  int i = 0;
  while (i < n) {
    int debut = i;
    for (;;) {
      while (i < n && t[i] != ' ') i++;
      if (i < n && EspaceRattachee(t, debut, i, n)) {
        i++;
        continue;
      }
      break;
    }
    int finMot = i;
    int espaces = 0;
    while (i < n && t[i] == ' ') {
      espaces++;
      i++;
    }
    int gras = debut < e.longueurTitre;
    int largeur = finMot > debut ? mesurer(contexte, t + debut, finMot - debut, gras) : 0;
    // x > 0 keeps an overlong word from leaving an empty line before it. At 8 lines the breaks
    // stop and the rest stays on the last, so the 7 slots of debuts suffice.
    if (x > 0 && x + largeur > kLargeurTexte && e.lignes <= kLignesMax - 1) {
      e.debuts[e.lignes - 1] = debut;
      e.lignes++;
      x = 0;
    }
    x += largeur + (espaces ? espaces * mesurer(contexte, " ", 1, gras) : 0);
  }
}

void PaginerNouveautes(Nouveautes& n) {
  int ordre[kRevisionsMax];
  for (int i = 0; i < n.nombreRevisions; i++) ordre[i] = i;
  // Sorts indexes, highest number first; the revisions can't move because entries refer to them by
  // index.
  for (int i = 1; i < n.nombreRevisions; i++)
    for (int j = i; j > 0 && n.revisions[ordre[j]].numero > n.revisions[ordre[j - 1]].numero; j--) {
      int t = ordre[j];
      ordre[j] = ordre[j - 1];
      ordre[j - 1] = t;
    }
  n.nombrePages = 0;
  for (int k = 0; k < n.nombreRevisions; k++) {
    int r = ordre[k];
    PageNouveautes* page = nullptr;
    int hauteur = 0, sortePrecedente = -1;
    for (int sorte = 0; sorte < 3; sorte++)
      for (int i = 0; i < n.nombreEntrees; i++) {
        const EntreeNouveaute& e = n.entrees[i];
        if (e.revision != r || e.sorte != sorte) continue;
        // 19 pixels a line, plus a 4-pixel gap, plus 26 when a kind heading is drawn. SurPeinture
        // advances by the same amounts.
        int besoin = 19 * e.lignes + (page && page->nombre && sortePrecedente == sorte ? 4 : 30);
        if (!page || page->nombre >= kEntreesParPage || hauteur + besoin > kHauteurPage) {
          if (n.nombrePages >= kPagesMax) continue;
          int suite = page != nullptr;
          page = &n.pages[n.nombrePages++];
          page->revision = r;
          page->suite = suite;
          page->nombre = 0;
          hauteur = 0;
          // A new page repeats the heading. The tallest entry needs 8 * 19 + 30 = 182, so it fits
          // an empty page.
          besoin = 19 * e.lignes + 30;
        }
        page->entrees[page->nombre++] = static_cast<uint16_t>(i);
        hauteur += besoin;
        sortePrecedente = sorte;
      }
  }
}
