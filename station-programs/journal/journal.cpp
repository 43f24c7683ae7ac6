// The log in memory: order, filter, duplicates, statistics and the arithmetic of the list.
#include "journal.h"

#include <stdlib.h>
#include <string.h>

#include "commun.h"

// Limits are in kHz and both belong to the band. The form passes its selected row as an index into
// this table, so the order here must match the list shown to the user.
const BandeJournal BandesJournal[JournalBandes] = {
  {"160m", 1810, 2000},     {"80m", 3500, 3800},     {"60m", 5351, 5367},
  {"40m", 7000, 7200},      {"30m", 10100, 10150},   {"20m", 14000, 14350},
  {"17m", 18068, 18168},    {"15m", 21000, 21450},   {"12m", 24890, 24990},
  {"10m", 28000, 29700},    {"6m", 50000, 52000},    {"4m", 70000, 70500},
  {"2m", 144000, 146000},   {"70cm", 430000, 440000}, {"23cm", 1240000, 1300000},
};

// Each mode comes with the report RapportDuMode gives for it. As with the bands, the order is that
// of the form's list.
const ModeJournal ModesJournal[JournalModes] = {
  {"SSB", "59"}, {"CW", "599"}, {"FT8", "-10"}, {"FT4", "-10"},
  {"RTTY", "599"}, {"FM", "59"}, {"AM", "59"},
};

namespace {

// The list: 12 rows of 18 pixels from y 246; the scroll bar from 244 to 463.
const int ListeGauche = 10, ListeDroite = 913, ListeHaut = 246, ListeBas = 461, HauteurLigne = 18;
// Limits of the zones are inclusive. A click between PageHaut and PageBas moves by a page and
// elsewhere on the bar by one row; BarreMilieu separates up from down.
const int BarreGauche = 916, BarreDroite = 929, BarreHaut = 244, BarreBas = 463;
const int BarreMilieu = 354, PageHaut = 260, PageBas = 447;
// The cursor travels over 188 pixels, from 260 to 447. CurseurSurface is 188 times the 12 rows
// shown, so dividing it by the number of contacts gives a height in proportion to the visible
// share.
const int CurseurHaut = 260, CurseurCourse = 188, CurseurMin = 14, CurseurSurface = 2256;

// Rounding of a typed frequency must not move a band edge.
const double MargeKhz = 1e-6;

// Tries the pattern at each position of the text, ignoring the case of ASCII letters. An empty
// pattern matches any text.
int ContientSansCasse(const char *texte, const char *motif) {
  size_t n = strlen(motif);
  if (n == 0) return 1;
  for (const char *p = texte; *p; p++) {
    size_t i = 0;
    while (i < n && p[i] && MajusculeAscii(p[i]) == MajusculeAscii(motif[i])) i++;
    if (i == n) return 1;
  }
  return 0;
}

int Comparer(const void *a, const void *b) {
  return ComparerContacts((const ContactJournal *)a, (const ContactJournal *)b);
}

}  // namespace

// Gives the text from debut on, or "" when the text is shorter, so the caller never reads past its
// end.
const char *PartieTexte(const char *texte, int debut) {
  return strlen(texte) >= (size_t)debut ? texte + debut : "";
}

int OuvrirJournal(Journal *journal) {
  memset(journal, 0, sizeof *journal);
  // Zero would mean the first contact, so no selection has to be set apart from the memset.
  journal->selection = -1;
  // The full capacity is reserved once, so the array does not move as contacts are added.
  journal->contacts = (ContactJournal *)calloc(JournalCapacite, sizeof(ContactJournal));
  return journal->contacts != nullptr;
}

void FermerJournal(Journal *journal) {
  free(journal->contacts);
  journal->contacts = nullptr;
  journal->nombre = 0;
}

int ComparerContacts(const ContactJournal *a, const ContactJournal *b) {
  // Comparing as text gives the order of time because dates and times are written with the largest
  // unit first and a fixed number of digits, as in "20240501" and "120000".
  int r = strcmp(a->date, b->date);
  if (r == 0) r = strcmp(a->heure, b->heure);
  if (r == 0) r = strcmp(a->indicatif, b->indicatif);
  return r;
}

void TrierJournal(Journal *journal) {
  // Sorting moves contacts, so indices held in selection and visibles may then point to others;
  // the filter must be run again and the selection found anew.
  qsort(journal->contacts, (size_t)journal->nombre, sizeof(ContactJournal), Comparer);
}

void FiltrerContacts(Journal *journal) {
  journal->nombreVisibles = 0;
  // Going from the end puts the latest contact of a sorted log at the top of the list.
  for (int i = journal->nombre - 1; i >= 0; i--) {
    if (journal->filtre[0] == 0 || ContientSansCasse(journal->contacts[i].indicatif, journal->filtre))
      journal->visibles[journal->nombreVisibles++] = i;
  }
  // Keeps the last page full: with 20 visible contacts the first row can be at most 8. With 5 the
  // subtraction gives -7, which the next test brings back to 0, so the order of the two matters.
  if (journal->premiereLigne >= journal->nombreVisibles - (JournalLignes - 1))
    journal->premiereLigne = journal->nombreVisibles - JournalLignes;
  if (journal->premiereLigne < 0) journal->premiereLigne = 0;
}

int BandeDeKhz(double khz) {
  for (int i = 0; i < JournalBandes; i++)
    if (khz >= BandesJournal[i].basseKhz - MargeKhz && khz <= BandesJournal[i].hauteKhz + MargeKhz) return i;
  return -1;
}

int IndiceBande(const char *nom) {
  for (int i = 0; i < JournalBandes; i++)
    if (strcmp(BandesJournal[i].nom, nom) == 0) return i;
  return -1;
}

int IndiceMode(const char *nom) {
  for (int i = 0; i < JournalModes; i++)
    if (strcmp(ModesJournal[i].nom, nom) == 0) return i;
  return -1;
}

const char *RapportDuMode(int mode) {
  return mode >= 0 && mode < JournalModes ? ModesJournal[mode].rapport : "59";
}

int AjouterContact(Journal *journal, const ContactJournal *contact) {
  if (journal->nombre >= JournalCapacite) return 0;
  // The contact goes to the end whatever its date; the order is restored only by TrierJournal. A
  // full log refuses it with 0.
  journal->contacts[journal->nombre++] = *contact;
  return 1;
}

void RemplacerContact(Journal *journal, int indice, const ContactJournal *nouveau) {
  ContactJournal *c = &journal->contacts[indice];
  // The old contact is saved first because the date, the time and the station's own call and
  // locator must survive the change. The index is not checked here, so the caller must pass a
  // valid one.
  ContactJournal garde = *c;
  *c = *nouveau;
  memcpy(c->date, garde.date, sizeof c->date);
  memcpy(c->heure, garde.heure, sizeof c->heure);
  memcpy(c->indicatifStation, garde.indicatifStation, sizeof c->indicatifStation);
  memcpy(c->locatorStation, garde.locatorStation, sizeof c->locatorStation);
}

void RetirerContact(Journal *journal, int indice) {
  if (indice < 0 || indice >= journal->nombre) return;
  // For the last contact the count is zero and nothing moves. Later contacts go down by one index,
  // so visibles is out of date until the next filtering.
  memmove(&journal->contacts[indice], &journal->contacts[indice + 1],
          (size_t)(journal->nombre - indice - 1) * sizeof(ContactJournal));
  journal->nombre--;
  memset(&journal->contacts[journal->nombre], 0, sizeof(ContactJournal));
  journal->selection = -1;
}

int SelectionValide(const Journal *journal) {
  return journal->selection >= 0 && journal->selection < journal->nombre;
}

int DoublonFormulaire(const Journal *journal, const ContactJournal *contact) {
  // The time is left out on purpose of the comparison: the same call, day, band and mode is
  // enough. Searching from the end returns the matching contact with the highest index.
  for (int i = journal->nombre - 1; i >= 0; i--) {
    const ContactJournal *c = &journal->contacts[i];
    if (strcmp(c->date, contact->date) == 0 && strcmp(c->indicatif, contact->indicatif) == 0 &&
        strcmp(c->bande, contact->bande) == 0 && strcmp(c->mode, contact->mode) == 0)
      return i;
  }
  return -1;
}

int DoublonImport(const Journal *journal, int avant, const ContactJournal *contact) {
  // Only the first avant contacts are compared, so those added after them do not count as
  // duplicates. Unlike the form's check, the time must match too.
  for (int i = 0; i < avant && i < journal->nombre; i++) {
    const ContactJournal *c = &journal->contacts[i];
    if (strcmp(c->indicatif, contact->indicatif) == 0 && strcmp(c->date, contact->date) == 0 &&
        strcmp(c->heure, contact->heure) == 0 && strcmp(c->bande, contact->bande) == 0 &&
        strcmp(c->mode, contact->mode) == 0)
      return 1;
  }
  return 0;
}

int FauteIndicatif(const char *indicatif) {
  int lettre = 0, chiffre = 0;
  for (const char *p = indicatif; *p; p++) {
    // Lower case counts as a forbidden character, so the call must be put in capitals first.
    if (*p >= 'A' && *p <= 'Z')
      lettre = 1;
    else if (*p >= '0' && *p <= '9')
      chiffre = 1;
    else if (*p != '/')
      return 1;
  }
  size_t n = strlen(indicatif);
  // Reached only when all characters are allowed: "F4" is too short and "ABCDEF" has no digit, and
  // both give 2.
  return n < 3 || n > 13 || !lettre || !chiffre ? 2 : 0;
}

int CompterIndicatif(const Journal *journal, const char *indicatif, int *dernier) {
  int n = 0;
  *dernier = -1;
  for (int i = 0; i < journal->nombre; i++) {
    if (strcmp(journal->contacts[i].indicatif, indicatif) == 0) {
      n++;
      *dernier = i;
    }
  }
  return n;
}

// Counts contacts per band and distinct calls in one pass, using a hash table of contact indices
// so that each call is not compared with all the others.
void CompterJournal(const Journal *journal, StatistiquesJournal *stats) {
  memset(stats, 0, sizeof *stats);
  // 8192 slots for at most 4000 calls: the table never fills.
  enum { Cases = 8192, Vide = 0xFFFF };
  uint16_t cases[Cases];
  for (int i = 0; i < Cases; i++) cases[i] = Vide;
  for (int i = 0; i < journal->nombre; i++) {
    const ContactJournal *c = &journal->contacts[i];
    int b = IndiceBande(c->bande);
    // The extra slot after the last band collects contacts whose band is not in the table.
    stats->parBande[b >= 0 ? b : JournalBandes]++;
    uint32_t h = 5381;
    for (const unsigned char *p = (const unsigned char *)c->indicatif; *p; p++) h = h * 33u + *p;
    // The mask works as a remainder because the number of slots is a power of two.
    unsigned k = h & (Cases - 1);
    // On a collision the search moves to the next slot, wrapping at the end, until it meets the
    // same call or an empty slot.
    while (cases[k] != Vide && strcmp(journal->contacts[cases[k]].indicatif, c->indicatif) != 0)
      k = (k + 1) & (Cases - 1);
    if (cases[k] == Vide) {
      cases[k] = (uint16_t)i;
      stats->indicatifsDistincts++;
    }
  }
}

int PositionVisible(const Journal *journal, int indice) {
  for (int p = 0; p < journal->nombreVisibles; p++)
    if (journal->visibles[p] == indice) return p;
  return -1;
}

void ChoisirContactVue(Journal *journal, int indice) {
  journal->selection = indice;
  // A contact hidden by the filter stays selected but the list does not scroll. Otherwise it moves
  // just enough to show it: from first row 0, position 15 gives first row 4.
  int p = PositionVisible(journal, indice);
  if (p < 0) return;
  if (p < journal->premiereLigne) journal->premiereLigne = p;
  if (p > journal->premiereLigne + (JournalLignes - 1)) journal->premiereLigne = p - (JournalLignes - 1);
}

int DansDefilement(int x, int y) {
  return x >= BarreGauche && x <= BarreDroite && y >= BarreHaut && y <= BarreBas;
}

int DansListe(int x, int y) { return x >= ListeGauche && x <= ListeDroite && y >= ListeHaut && y <= ListeBas; }

void DefilerClic(Journal *journal, int y) {
  // A page is one row less than the list shows, so one row stays in view as a landmark.
  int pas = (y >= PageHaut && y <= PageBas) ? JournalLignes - 1 : 1;
  journal->premiereLigne += y < BarreMilieu ? -pas : pas;
  if (journal->premiereLigne > journal->nombreVisibles - JournalLignes)
    journal->premiereLigne = journal->nombreVisibles - JournalLignes;
  if (journal->premiereLigne < 0) journal->premiereLigne = 0;
}

int ContactClique(const Journal *journal, int x, int y) {
  if (!DansListe(x, y)) return -1;
  // With y = 282, (282 - 246) / 18 gives the third row shown. The test above ensures that y is not
  // above the list.
  int p = journal->premiereLigne + (y - ListeHaut) / HauteurLigne;
  return p < journal->nombreVisibles ? journal->visibles[p] : -1;
}

int ContactTouche(const Journal *journal, ToucheListe touche) {
  int n = journal->nombreVisibles;
  if (n == 0) return -1;
  // With no selection, or one hidden by the filter, p is -1 and both arrow keys go to the first
  // row.
  int p = SelectionValide(journal) ? PositionVisible(journal, journal->selection) : -1;
  switch (touche) {
    case ToucheFin: p = n - 1; break;
    case ToucheDebut: p = 0; break;
    case ToucheHaut: p = p < 0 ? 0 : p - 1; break;
    case ToucheBas: p = p < 0 ? 0 : p + 1; break;
  }
  if (p < 0) p = 0;
  if (p > n - 1) p = n - 1;
  return journal->visibles[p];
}

int CurseurDefilement(const Journal *journal, int *haut, int *hauteur) {
  int n = journal->nombreVisibles;
  if (n <= JournalLignes) return 0;
  // With 24 contacts the cursor is 2256 / 24 = 94 pixels high, and at the last first row, 12, it
  // starts at 260 + 94 = 354 and ends at the bottom of its run. With 200 it would be 11, so the
  // minimum of 14 applies.
  int h = CurseurSurface / n;
  if (h < CurseurMin) h = CurseurMin;
  *hauteur = h;
  *haut = CurseurHaut + (CurseurCourse - h) * journal->premiereLigne / (n - JournalLignes);
  return 1;
}
