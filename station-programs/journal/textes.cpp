// What the traffic log shows: list rows, detail and statistics lines, date line and hints.
#include "textes.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cat.h"
#include "commun.h"
#include "radio.h"

namespace {

// Appends a formatted text, never past the buffer.
void Ajouter(char *texte, int taille, const char *format, ...) __attribute__((format(printf, 3, 4)));
void Ajouter(char *texte, int taille, const char *format, ...) {
  // The length found here is where the new text starts, so the buffer must already hold a
  // terminated string; a text that does not fit is cut at the end of the buffer.
  size_t n = strlen(texte);
  if ((int)n >= taille - 1) return;
  va_list args;
  va_start(args, format);
  vsnprintf(texte + n, (size_t)taille - n, format, args);
  va_end(args);
}

// Columns a UTF-8 text takes: one per character.
int Colonnes(const char *texte) {
  int n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9, two bytes, and
  // counts once.
  for (const unsigned char *p = (const unsigned char *)texte; *p; p++) n += (*p & 0xC0) != 0x80;
  return n;
}

void FormaterImport(const char *nom, int ajoutes, int ignores, int plein, char *texte, int taille) {
  if (plein)
    snprintf(texte, (size_t)taille, Traduire("Journal plein : import de %s arrêté, %d contact(s) ajouté(s)."), nom,
             ajoutes);
  else
    snprintf(texte, (size_t)taille, Traduire("Import de %s : %d contact(s) ajouté(s), %d ignoré(s)."), nom, ajoutes,
             ignores);
}

}  // namespace

void TexteEtatImport(const char *nom, int ajoutes, int ignores, int plein, char *texte, int taille) {
  FormaterImport(nom, ajoutes, ignores, plein, texte, taille);
  // The complete text is formatted first and measured, so the room for the name follows from the
  // real wording and the real counts. A 40-character name that gives 96 columns is 20 over, which
  // leaves 40 - 20 - 3 = 17 characters after the dots.
  int exces = Colonnes(texte) - EtatColonnes;
  if (exces <= 0) return;
  int garde = Colonnes(nom) - exces - 3;  // characters of the name's end, after "..."
  if (garde < 1) garde = 1;
  const char *debut = nom + strlen(nom);
  // Walks back from the terminator and counts a step only on the first byte of a character, so the
  // kept end never starts inside a UTF-8 sequence.
  for (int n = 0; n < garde && debut > nom; n += (*debut & 0xC0) != 0x80) debut--;
  char court[TexteLigneMax];
  snprintf(court, sizeof court, "...%s", debut);
  FormaterImport(court, ajoutes, ignores, plein, texte, taille);
}

// Printf widths count bytes. "Fréq." and "Reçu" hold one two-byte letter, so their widths 10 and 6
// fill 9 and 5 columns, the widths TexteLigneContact gives to the frequency and the received
// report. Change both formats together.
void TexteEnteteListe(char *texte, int taille) {
  snprintf(texte, (size_t)taille, Traduire("%-10s %-5s  %-13s %-5s %10s  %-5s %-5s %-6s %-16s %-18s %s"), "Date",
           "UTC", Traduire("Indicatif"), Traduire("Bande"), Traduire("Fréq."), "Mode", Traduire("Env."),
           Traduire("Reçu"), Traduire("Nom"), "QTH", "Locator");
}

// Date and time are plain digit strings, cut up by the precisions: "20240501" becomes 2024-05-01
// and "123456" becomes 12:34, without the seconds. Mode, name and QTH are cut at 5, 16 and 18
// bytes to keep the later columns in place.
void TexteLigneContact(const ContactJournal *c, char *texte, int taille) {
  snprintf(texte, (size_t)taille,
           Traduire("%.4s-%.2s-%.2s %.2s:%.2s  %-13s %-5s %9s  %-5.5s %-5s %-5s %-16.16s %-18.18s %-6s"), c->date,
           PartieTexte(c->date, 4), PartieTexte(c->date, 6), c->heure, PartieTexte(c->heure, 2), c->indicatif,
           c->bande, c->frequence, c->mode, c->rstEnvoye, c->rstRecu, c->nom, c->qth, c->locator);
}

const char *TexteListeVide(const Journal *journal) {
  // Relies on the count of visible contacts, so the filter must have been applied after the last
  // change to the log or to the filter text.
  if (journal->nombreVisibles > 0) return nullptr;
  return journal->nombre > 0 ? "Aucun contact ne correspond à la recherche."
                             : "Aucun contact pour l'instant : remplissez les champs puis « Ajouter ».";
}

void TextesDetail(const Journal *journal, const char *locatorStation, char *ligne1, char *ligne2, int taille) {
  // Both lines must be empty strings from the start: the hint leaves the second one untouched, and
  // Ajouter looks for the end of the text already there.
  ligne1[0] = ligne2[0] = 0;
  if (!SelectionValide(journal)) {
    snprintf(ligne1, (size_t)taille, "%s",
             "Cliquez sur une ligne pour voir le détail d'un contact, le modifier ou le supprimer.");
    return;
  }
  const ContactJournal *c = &journal->contacts[journal->selection];
  const char *d = c->date, *h = c->heure;
  snprintf(ligne1, (size_t)taille, Traduire("%s  le %.2s.%.2s.%.4s à %.2s:%.2s:%.2s UTC  %s %s %s"), c->indicatif,
           PartieTexte(d, 6), PartieTexte(d, 4), d, h, PartieTexte(h, 2), PartieTexte(h, 4), c->bande,
           c->frequence, c->frequence[0] ? "MHz" : "");
  double lat1, lon1, lat2, lon2;
  // The order matters: empty locators are ruled out first, and the coordinates are read only after
  // both conversions have succeeded. Otherwise the distance part is left out and the rest of the
  // line stays.
  if (c->locator[0] && locatorStation[0] && locator_vers_position(locatorStation, &lat1, &lon1) &&
      locator_vers_position(c->locator, &lat2, &lon2))
    Ajouter(ligne1, taille, Traduire("  -  %s : %.0f km, azimut %.0f°"), c->locator,
            distance_km(lat1, lon1, lat2, lon2), azimut_deg(lat1, lon1, lat2, lon2));
  if (!c->nom[0] && !c->qth[0] && !c->commentaire[0]) {
    snprintf(ligne2, (size_t)taille, "%s", "(pas de nom, de QTH ni de commentaire)");
    return;
  }
  Ajouter(ligne2, taille, "%s", c->nom);
  // A separator is added only when there is text on both sides of it, so a missing field leaves no
  // stray comma or dash.
  if (c->nom[0] && c->qth[0]) Ajouter(ligne2, taille, ", ");
  Ajouter(ligne2, taille, "%s", c->qth);
  if (c->commentaire[0] && (c->nom[0] || c->qth[0])) Ajouter(ligne2, taille, "  -  ");
  Ajouter(ligne2, taille, "%s", c->commentaire);
}

void TextesStatistiques(const Journal *journal, char *ligne1, char *ligne2, int taille) {
  StatistiquesJournal s;
  CompterJournal(journal, &s);
  // French keeps the singular for 0 and 1, so the "s" starts at 2.
  const char *pluriel = s.indicatifsDistincts >= 2 ? "s" : "";
  snprintf(ligne1, (size_t)taille, Traduire("%d QSO   %d indicatif%s différent%s"), journal->nombre,
           s.indicatifsDistincts, pluriel, pluriel);
  // The filter adds its own count of visible contacts; the totals before it still cover the whole
  // log.
  if (journal->filtre[0])
    Ajouter(ligne1, taille, Traduire("   -   filtre \"%s\" : %d affiché%s"), journal->filtre,
            journal->nombreVisibles, journal->nombreVisibles >= 2 ? "s" : "");
  snprintf(ligne2, (size_t)taille, "%s", Traduire("Par bande :"));
  if (journal->nombre == 0) {
    Ajouter(ligne2, taille, "%s", Traduire("  aucun contact"));
    return;
  }
  // The loop runs one past the band table on purpose: the last counter holds the contacts of other
  // bands, and the name test below keeps that index out of BandesJournal.
  for (int b = 0; b <= JournalBandes; b++) {
    if (s.parBande[b] > 0)
      Ajouter(ligne2, taille, Traduire("  %s %d"), b < JournalBandes ? BandesJournal[b].nom : Traduire("autres"),
              s.parBande[b]);
  }
}

void TexteDateHeure(const Journal *journal, const HeureUtc *m, char *texte, int taille) {
  if (!SelectionValide(journal)) {
    snprintf(texte, (size_t)taille, Traduire("%02d.%02d.%04d %02d:%02d UTC (maintenant)"), m->jour, m->mois,
             m->annee, m->heure, m->minute);
    return;
  }
  const ContactJournal *c = &journal->contacts[journal->selection];
  snprintf(texte, (size_t)taille, Traduire("%.2s.%.2s.%.4s %.2s:%.2s UTC (du contact)"), PartieTexte(c->date, 6),
           PartieTexte(c->date, 4), c->date, c->heure, PartieTexte(c->heure, 2));
}

int TexteIndicatif(const Journal *journal, const char *indicatif, char *texte, int taille) {
  // One or two characters are too little of a call to judge, so the status text stays as it is.
  if (strlen(indicatif) < 3) return 0;
  int dernier = -1;
  int n = CompterIndicatif(journal, indicatif, &dernier);
  int selection = SelectionValide(journal);
  if (n > 0) {
    // While a contact is selected, finding its own call in the log is no news, so no hint is
    // given.
    if (selection && strcmp(journal->contacts[journal->selection].indicatif, indicatif) == 0) return 0;
    const ContactJournal *c = &journal->contacts[dernier];
    snprintf(texte, (size_t)taille, Traduire("%s : déjà %d contact%s, le dernier le %.2s.%.2s.%.4s sur %s en %s."),
             indicatif, n, n >= 2 ? "s" : "", PartieTexte(c->date, 6), PartieTexte(c->date, 4), c->date, c->bande,
             c->mode);
    return 1;
  }
  // An unknown call is announced only without a selection; with one, the text may be a correction
  // of that contact.
  if (selection) return 0;
  snprintf(texte, (size_t)taille, "%s", "Nouvel indicatif.");
  return 1;
}

int FrequencePoste(const char *reponse, long *hertz) {
  // "FA014074000;" has 12 characters and passes; with one digit less it has 11 and is refused
  // before any parsing.
  if (strlen(reponse) <= 11 || strncmp(reponse, "FA", 2) != 0) return 0;
  long hz = 0;
  // The result goes through a local variable, so the caller's value is unchanged when the answer
  // is refused.
  if (!FrequenceReponseCat(reponse, &hz) || hz <= 0) return 0;
  *hertz = hz;
  return 1;
}

int LettrePoste(const char *reponse, char *lettre) {
  // "MD0C;" has 5 characters and passes, while "MD0;" carries no letter and stops here.
  if (strlen(reponse) <= 4 || reponse[0] != 'M') return 0;
  char l = 0;
  if (!ModeReponseCat(reponse, &l) || !NomModeCat(l)) return 0;
  *lettre = l;
  return 1;
}

int ModeJournalDeLettre(char lettre) {
  // Several letters share one log mode. The index is looked up by name, so it follows the order of
  // ModesJournal.
  switch (lettre) {
    case '1': case '2': return IndiceMode("SSB");
    case '3': case '7': return IndiceMode("CW");
    case '4': case 'B': return IndiceMode("FM");
    case '5': case 'D': return IndiceMode("AM");
    case '6': case '9': return IndiceMode("RTTY");
    case '8': case 'A': case 'C': return IndiceMode("FT8");
    default: return -1;
  }
}

int PosteChangeMode(int modeMontre, int modePoste) {
  if (modePoste < 0 || modePoste == modeMontre) return 0;
  // No letter maps to FT4, so a transceiver working FT4 can only report a letter that reads as
  // FT8; without this exception it would overwrite the operator's choice.
  if (modePoste == IndiceMode("FT8") && modeMontre == IndiceMode("FT4")) return 0;
  return 1;
}
