/*
 * Turns TAB-separated device lines into records and derives what the sound window displays from
 * them: choice boxes, cables and what uses them. AjouterLigneSon adds a line to both the snapshot
 * text and the record array, and TerminerLecture closes the snapshot with the listening state. The
 * functions that follow work on that array and its count, with the entree argument separating
 * inputs from outputs. Samples of a short note and the reading of a volume argument are computed
 * here too.
 */
#include "volume_logique.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"

namespace {

// Field k of a TAB-separated line, cut at taille - 1 bytes.
void Champ(const char *ligne, int k, char *sortie, size_t taille) {
  // Each step moves past one TAB; p becomes null when the line has too few fields, and the result
  // is then an empty text.
  const char *p = ligne;
  for (int i = 0; i < k && p; i++) {
    p = strchr(p, '\t');
    if (p) p++;
  }
  size_t n = 0;
  if (p)
    while (p[n] && p[n] != '\t' && n + 1 < taille) n++;
  if (p && n) memcpy(sortie, p, n);
  sortie[n] = 0;
}

char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The result is cut at 399 bytes. A format with a single %s simply ignores the second text.
std::string Format(const char *format, const char *a, const char *b = "") {
  char t[400];
  snprintf(t, sizeof t, format, a, b);
  return t;
}

std::string IdCable(int numero) {
  char t[32];
  snprintf(t, sizeof t, "cable:%d", numero);
  return t;
}

// The direction is part of the key because both ends of a cable carry the same identifier.
const PeripheriqueSon *Trouver(const PeripheriqueSon *p, int n, int entree, const char *identifiant) {
  for (int i = 0; i < n; i++)
    if (p[i].entree == entree && MemeTexte(p[i].identifiant, identifiant)) return &p[i];
  return nullptr;
}

}  // namespace

// Ignores case for A to Z only; accented letters must match byte for byte. The final comparison
// holds only when both texts end together, so a prefix is not a match.
int MemeTexte(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (Minuscule(*a) != Minuscule(*b)) return 0;
  return *a == *b;
}

PeripheriqueSon LireLigneSon(const char *ligne) {
  PeripheriqueSon p = {};
  char genre[8], defaut[8];
  Champ(ligne, 0, genre, sizeof genre);
  Champ(ligne, 1, p.programme, sizeof p.programme);
  Champ(ligne, 2, p.nom, sizeof p.nom);
  Champ(ligne, 3, p.identifiant, sizeof p.identifiant);
  Champ(ligne, 4, defaut, sizeof defaut);
  Champ(ligne, 5, p.utilisateur, sizeof p.utilisateur);
  p.entree = genre[0] == 'E';
  // Takes one digit only; a missing field counts as 0, meaning not a default.
  p.defaut = defaut[0] ? defaut[0] - '0' : 0;
  // Capitalises the first letter for display. In UTF-8 "é" is C3 A9 and "É" is C3 89, so only the
  // second byte changes.
  if (p.nom[0] >= 'a' && p.nom[0] <= 'z') p.nom[0] = static_cast<char>(p.nom[0] - 'a' + 'A');
  else if (static_cast<unsigned char>(p.nom[0]) == 0xC3 && static_cast<unsigned char>(p.nom[1]) == 0xA9)
    p.nom[1] = static_cast<char>(0x89);
  return p;
}

int AjouterLigneSon(LectureSon *l, const char *ligne) {
  size_t n = strlen(ligne);
  // Both limits are checked before anything is written, so a refused line leaves text and records
  // in agreement. The + 1 is for the newline.
  if (l->nombre >= PeripheriquesMax || l->instantane.size() + n + 1 > InstantaneMax) return 0;
  l->instantane.append(ligne, n);
  l->instantane += '\n';
  l->peripheriques[l->nombre++] = LireLigneSon(ligne);
  return 1;
}

void TerminerLecture(LectureSon *l, int etat, const char *entree, const char *sortie) {
  char t[120];
  snprintf(t, sizeof t, "ecoute\t%d\t%s\t%s\n", etat, entree, sortie);
  // As the state is part of the text, a change in listening alone makes two snapshots differ.
  l->instantane += t;
}

// Entry 0 is the automatic choice, with an empty identifier. With outputs A (defaut 0) and B
// (defaut 2) the box holds "Choix d'office", A, B and selects 2; without a defaut of 2 it stays on
// entry 0.
Boite BoiteDefaut(const PeripheriqueSon *p, int n, int entree) {
  Boite b;
  std::string automatique = Format(Traduire("D'office : %s"), Traduire("aucune carte"));
  for (int i = 0; i < n; i++) {
    if (p[i].entree != entree) continue;
    if (p[i].defaut == 1) automatique = Format(Traduire("D'office : %s"), Format("%.119s", p[i].nom).c_str());
    if (p[i].defaut == 2) automatique = "Choix d'office";
  }
  b.libelles.push_back(automatique);
  b.identifiants.push_back("");
  b.selection = 0;
  for (int i = 0; i < n && b.libelles.size() < EntreesBoiteMax; i++) {
    if (p[i].entree != entree) continue;
    if (p[i].defaut == 2 && b.selection == 0) b.selection = static_cast<int>(b.libelles.size());
    b.libelles.push_back(p[i].nom);
    b.identifiants.push_back(p[i].identifiant);
  }
  return b;
}

Boite BoiteEcoute(const PeripheriqueSon *p, int n, int entree, const char *cible) {
  Boite b;
  b.selection = -1;
  int dernierDefaut = -1;
  for (int i = 0; i < n && b.libelles.size() < EntreesBoiteMax; i++) {
    if (p[i].entree != entree) continue;
    int index = static_cast<int>(b.libelles.size());
    if (cible[0] && b.selection < 0 && MemeTexte(p[i].identifiant, cible)) b.selection = index;
    if (p[i].defaut != 0) dernierDefaut = index;
    b.libelles.push_back(p[i].nom);
    b.identifiants.push_back(p[i].identifiant);
  }
  if (cible[0]) {
    // A chosen device that is absent keeps its identifier in an extra entry, so the choice is not
    // lost. If the box is full, the selection stays -1.
    if (b.selection < 0 && b.libelles.size() < EntreesBoiteMax) {
      b.selection = static_cast<int>(b.libelles.size());
      b.libelles.push_back("(carte absente pour l'instant)");
      b.identifiants.push_back(cible);
    }
  } else if (!b.libelles.empty()) {
    // With no target, the last device marked as a default is taken, otherwise the first. An empty
    // box keeps -1.
    b.selection = dernierDefaut >= 0 ? dernierDefaut : 0;
  }
  return b;
}

std::vector<int> Cables(const PeripheriqueSon *p, int n) {
  std::vector<int> c;
  // Only output ends are counted, so a cable with two ends is listed once; "cable:3" gives 3.
  for (int i = 0; i < n && c.size() < CablesMax; i++)
    if (!p[i].entree && strncmp(p[i].identifiant, "cable:", 6) == 0) c.push_back(atoi(p[i].identifiant + 6));
  return c;
}

std::string UsageCable(const PeripheriqueSon *p, int n, int numero, bool *utilise) {
  std::string id = IdCable(numero);
  const PeripheriqueSon *sortie = Trouver(p, n, 0, id.c_str());
  const PeripheriqueSon *entree = Trouver(p, n, 1, id.c_str());
  auto Utilisateur = [](const PeripheriqueSon *d) -> std::string {
    if (!d || !d->utilisateur[0]) return "";
    return strcmp(d->utilisateur, "écoute") == 0 ? Traduire("l'écoute") : d->utilisateur;
  };
  std::string a = Utilisateur(sortie), b = Utilisateur(entree);
  *utilise = !a.empty() || !b.empty();
  // Two names are shown only when the ends have different users; the same program on both ends,
  // whatever the case, is named once.
  if (!a.empty() && !b.empty() && !MemeTexte(a.c_str(), b.c_str()))
    return Format(Traduire("sert à %.30s et à %.30s"), a.c_str(), b.c_str());
  if (!a.empty() || !b.empty()) return Format(Traduire("sert à %.30s"), (a.empty() ? b : a).c_str());
  return Traduire("libre");
}

std::string ProgrammesCable(const PeripheriqueSon *p, int n, int numero) {
  std::string id = IdCable(numero);
  const PeripheriqueSon *sortie = Trouver(p, n, 0, id.c_str());
  const PeripheriqueSon *entree = Trouver(p, n, 1, id.c_str());
  return Format(Traduire("dans les logiciels : « %.36s » et « %.36s »"), sortie ? sortie->programme : "?",
                entree ? entree->programme : "?");
}

int ChoixPresent(const PeripheriqueSon *p, int n, int entree, const char *identifiant) {
  return identifiant[0] && Trouver(p, n, entree, identifiant) != nullptr;
}

void EchantillonsNote(int16_t *e) {
  for (int i = 0; i < NoteTrames; i++) {
    // The phase advances by 700 out of 48000 per frame, a period of about 68.6 frames. It makes a
    // triangle wave: -12000 at phase 0, up to 12000 at 24000, then down again without a jump.
    int phase = (700 * i) % 48000;
    int v = phase <= 23999 ? phase - 12000 : 36000 - phase;
    // The first 600 frames rise from silence and the last 600 fall back, which avoids a click.
    // Frame 300 is at half strength, and so is frame 11700.
    if (i < 600) v = v * i / 600;
    else if (i > 11400) v = v * (12000 - i) / 600;
    // The same value goes to left and right, so the buffer must hold two samples per frame.
    e[2 * i] = e[2 * i + 1] = static_cast<int16_t>(v);
  }
}

int VolumeDemande(const char *ligne, int *volume) {
  // Null or a line not starting with a digit, such as "-5", returns 0 and leaves the volume
  // untouched.
  if (!ligne || ligne[0] < '0' || ligne[0] > '9') return 0;
  // The leading digits, without overflow: anything past 100 is 100.
  long v = 0;
  for (const char *p = ligne; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    // Holding the value at 101 keeps it small however many digits follow: "2500" goes 2, 25, 101,
    // 101 and ends as 100.
    if (v > 100) v = 101;
  }
  *volume = v > 100 ? 100 : static_cast<int>(v);
  return 1;
}
