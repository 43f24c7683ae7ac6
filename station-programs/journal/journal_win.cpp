// The traffic log window: form, list, status line and the transceiver reading.
#include "journal_fenetre.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "formulaire.h"
#include "textes.h"

namespace {

const char *const Classe = "Journal";
const char *const Titre = "Vezezar uz idavor";

// Commands besides the field ids of formulaire.h.
enum {
  // Buttons and menu entries share these ids, so both end in the same case of SurCommande.
  // CmdAjouter has to stay 1, the command that Enter sends.
  CmdAjouter = 1, CmdModifier = 30, CmdSupprimer = 31, CmdNouveau = 32, CmdLirePoste = 33,
  CmdImporter = 34, CmdExporter = 35, CmdQuitter = 36, CmdAPropos = 37
};
const UINT_PTR MinuterieSaisie = 1;
// In milliseconds: SurMinuterie looks at the typed fields about four times a second.
const UINT DelaiMinuterie = 250;
// This and ModeDefaut are positions in BandesJournal and ModesJournal, which fill the lists in
// table order; reordering a table changes the default.
const int BandeDefaut = 5;   // 20m
const int ModeDefaut = 2;    // FT8
const COLORREF CouleurEtat = RGB(0, 103, 192);
const int DelaiPosteMs = 200;
const int ReponsePoste = 32;
const UINT MessageVerrou = WM_APP + 1;   // tells, once the window shows, why the log stays read-only
const char *const FichierJournal = "journal.adi";
// Here its presence only decides which text EnregistrerJournal shows after a failed write.
const char *const FichierTemporaire = "journal.adi.tmp";

HWND Champ(const FenetreJournal *w, int id) { return GetDlgItem(w->fenetre, id); }

// A field's text: at most 199 characters, cleaned, then garde characters kept.
void LireChamp(const FenetreJournal *w, int id, char *texte, int garde) {
  char brut[200];
  GetWindowTextA(Champ(w, id), brut, sizeof brut);
  NettoyerAscii(brut);
  // texte needs room for garde + 1 bytes, as its size is not known here. The limit applies to the
  // cleaned text.
  if ((int)strlen(brut) > garde) brut[garde] = 0;
  memcpy(texte, brut, strlen(brut) + 1);
}

void Ecrire(FenetreJournal *w, int id, const char *texte) { DefinirTexte(Champ(w, id), texte); }

int Selection(const FenetreJournal *w, int id) {
  LRESULT r = SendMessageA(Champ(w, id), CB_GETCURSEL, 0, 0);
  return r == CB_ERR ? -1 : (int)r;
}

void Choisir(FenetreJournal *w, int id, int indice) { SendMessageA(Champ(w, id), CB_SETCURSEL, (WPARAM)indice, 0); }

// GetSystemTime gives UTC, the time in which contacts are logged and shown; local time would shift
// them.
HeureUtc Maintenant() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  HeureUtc h = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  return h;
}

// Both strings are translated here, so fixed texts are passed as they are. A text built with
// snprintf needs its format translated by the caller, before the values go in.
int Boite(const FenetreJournal *w, const char *texte, UINT style, const char *titre = Titre) {
  return MessageBoxA(w->fenetre, Traduire(texte), Traduire(titre), style);
}

// The focus moves once the box is closed, so the user lands in the field to correct; 0 leaves the
// focus alone.
void Avertir(const FenetreJournal *w, const char *texte, int focus = 0) {
  Boite(w, texte, MB_OK | MB_ICONWARNING);
  if (focus) SetFocus(Champ(w, focus));
}

// Draws at once instead of waiting for a WM_PAINT, through the same DessinerJournal as
// SurPeinture, so the two cannot show different things.
void Repeindre(const FenetreJournal *w) {
  HDC dc = GetDC(w->fenetre);
  if (!dc) return;
  DessinerJournal(dc, w);
  ReleaseDC(w->fenetre, dc);
}

// Keeps the text in w->etat, cut to its size, and draws only the status cell. texte must not point
// into w->etat: snprintf does not allow source and target to overlap.
void AfficherEtatJournal(FenetreJournal *w, const char *texte) {
  snprintf(w->etat, sizeof w->etat, "%s", texte);
  HDC dc = GetDC(w->fenetre);
  if (!dc) return;
  DessinerCellule(dc, 316, 191, CouleurEtat, w->etat, EtatColonnes);
  ReleaseDC(w->fenetre, dc);
}

void LigneDateHeure(FenetreJournal *w) {
  HeureUtc m = Maintenant();
  char texte[LigneDateMax];
  TexteDateHeure(&w->journal, &m, texte, sizeof texte);
  // The timer comes here every 250 ms; an unchanged text is not written again, which spares the
  // label needless redrawing.
  if (strcmp(texte, w->derniereLigneDate) == 0) return;
  snprintf(w->derniereLigneDate, sizeof w->derniereLigneDate, "%s", texte);
  DefinirTexte(w->ligneDate, texte);
}

// Why journal.adi stays as it is, on the status line (at most 76 columns).
void TexteVerrou(const FenetreJournal *w, char *texte, int taille) {
  // This first text is the one for JournalIllisible. The function has no text for JournalLibre, so
  // callers check for the lock beforehand.
  const char *format = "journal.adi illisible : laissé tel quel, journal en lecture seule.";
  if (w->verrou == JournalTropGrand)
    format = "journal.adi a plus de 4000 contacts : laissé tel quel, lecture seule.";
  else if (w->verrou == JournalEndommage)
    format = w->contactsAvantDommage > 0 ? "journal.adi endommagé après le contact %d : lecture seule."
                                         : "journal.adi endommagé dès le premier contact : lecture seule.";
  // Only the text for damage after a contact has a %d; printf functions ignore an argument that
  // the format does not use.
  snprintf(texte, (size_t)taille, Traduire(format), w->contactsAvantDommage);
}

// 1 when the log may change; else the reason on the status line, and journal.adi stays untouched.
int JournalModifiable(FenetreJournal *w) {
  // Adding, changing, deleting and importing all ask this first, so a read-only log is reported
  // before the user is asked to correct or confirm anything.
  if (w->verrou == JournalLibre) return 1;
  char texte[EtatJournalMax];
  TexteVerrou(w, texte, sizeof texte);
  AfficherEtatJournal(w, texte);
  return 0;
}

// The end of every box that says why the log is read-only.
#define LECTURE_SEULE                                                                                   \
  "\n\nLe fichier est laissé tel quel. Ajouter, modifier, supprimer et importer sont refusés ; la " \
  "consultation, la recherche et l'export Cabrillo restent possibles."

void AnnoncerVerrou(const FenetreJournal *w) {
  // The cases are those of TexteVerrou, in longer words; a new kind of lock needs a text in both.
  const char *format =
      "Le fichier journal.adi existe mais ne peut pas être lu (trop grand, illisible ou ouvert par un autre "
      "programme)." LECTURE_SEULE;
  if (w->verrou == JournalTropGrand)
    format = "Le fichier journal.adi contient plus de 4000 contacts, plus que le journal n'en prend : seuls les "
             "4000 premiers sont affichés." LECTURE_SEULE;
  else if (w->verrou == JournalEndommage)
    format = w->contactsAvantDommage > 0
                 ? "Le fichier journal.adi est endommagé après le contact %d : la suite ne peut pas être lue et "
                   "n'est pas affichée." LECTURE_SEULE
                 : "Le fichier journal.adi est endommagé dès le premier contact : aucun contact ne peut en être "
                   "lu." LECTURE_SEULE;
  char texte[600];
  snprintf(texte, sizeof texte, Traduire(format), w->contactsAvantDommage);
  Boite(w, texte, MB_OK | MB_ICONWARNING);
}

// The common end of every change to the log. The filter runs first, because visibles holds indexes
// that an addition or removal has made stale. If the write fails, the change remains in memory and
// the status line shows the error in place of etat.
void EnregistrerJournal(FenetreJournal *w, const char *etat) {
  FiltrerContacts(&w->journal);
  HeureUtc m = Maintenant();
  const char *affiche = etat;
  char verrou[EtatJournalMax];
  // The commands have already checked the lock. Checking again here keeps a log that was only
  // partly read from being written over journal.adi.
  if (w->verrou != JournalLibre) {
    TexteVerrou(w, verrou, sizeof verrou);
    affiche = verrou;
  } else if (!EcrireAdif(&w->journal, &m, FichierJournal)) {
    // A temporary file that is still there could be neither removed nor written: name it.
    const char *texte = GetFileAttributesA(FichierTemporaire) != INVALID_FILE_ATTRIBUTES
                            ? "Impossible d'écrire journal.adi.tmp, le fichier temporaire de journal.adi.\n"
                              "Supprimez-le ou fermez le programme qui le tient ouvert, puis recommencez."
                            : "Impossible d'écrire journal.adi.";
    MessageBoxA(w->fenetre, Traduire(texte), Traduire(Titre), MB_OK | MB_ICONERROR);
    affiche = Traduire("Erreur d'écriture.");
  }
  AfficherEtatJournal(w, affiche);
  LigneDateHeure(w);
  Repeindre(w);
}

// garder: a change of the selected contact, which keeps its band and mode the lists do not offer.
int LireFormulaire(FenetreJournal *w, ContactJournal *c, int garder = 0) {
  char textes[8][200];
  // The order follows the first eight members of f below. f only points into textes, so textes has
  // to outlive the call to ValiderFormulaire.
  const int ids[8] = {IdIndicatif, IdFrequence, IdRstEnvoye, IdRstRecu, IdNom, IdQth, IdLocator, IdCommentaire};
  for (int i = 0; i < 8; i++) GetWindowTextA(Champ(w, ids[i]), textes[i], sizeof textes[i]);
  ChampsFormulaire f = {textes[0], textes[1], textes[2], textes[3], textes[4], textes[5], textes[6], textes[7],
                        Selection(w, IdBande), Selection(w, IdMode), nullptr, nullptr, nullptr};
  // A contact on 11m finds no entry in the band list, which then still shows an earlier choice.
  // Its own band and frequency go along, so that ValiderFormulaire does not have to rely on that
  // choice.
  if (garder && w->garderBande) {
    f.bandeGardee = w->bandeGardee;
    f.frequenceGardee = w->frequenceGardee;
  }
  if (garder && w->garderMode) f.modeGardee = w->modeGardee;
  char message[MessageFormulaireMax];
  int focus = 0;
  // c may be used only after a result of 1. Otherwise the user has been told why, and callers
  // simply stop with the form still filled.
  if (ValiderFormulaire(&f, c, message, &focus)) return 1;
  Avertir(w, message, focus);
  return 0;
}

// Frequency, band and mode stay for the next contact, and the reports return to the default of
// that mode.
void ViderFormulaire(FenetreJournal *w) {
  const int vides[] = {IdIndicatif, IdNom, IdQth, IdLocator, IdCommentaire};
  for (int id : vides) Ecrire(w, id, "");
  const char *rapport = RapportDuMode(Selection(w, IdMode));
  Ecrire(w, IdRstEnvoye, rapport);
  Ecrire(w, IdRstRecu, rapport);
  // Matches the emptied field, so the next timer tick sees no new call and leaves the status
  // message standing.
  w->dernierIndicatif[0] = 0;
}

void Ajouter(FenetreJournal *w) {
  if (!JournalModifiable(w)) return;
  ContactJournal c;
  if (!LireFormulaire(w, &c)) return;
  // Checked here because the result of AjouterContact is not looked at below.
  if (w->journal.nombre >= JournalCapacite) {
    Avertir(w, "Le journal est plein (4000 contacts). Exportez-le puis supprimez d'anciens contacts.");
    return;
  }
  HeureUtc m = Maintenant();
  // The remainders hold each part to its width, which gives eight digits for the date and six for
  // the time: 1 May 2024 becomes 20240501.
  snprintf(c.date, sizeof c.date, Traduire("%04d%02d%02d"), m.annee % 10000, m.mois % 100, m.jour % 100);
  snprintf(c.heure, sizeof c.heure, Traduire("%02d%02d%02d"), m.heure % 100, m.minute % 100, m.seconde % 100);
  snprintf(c.indicatifStation, sizeof c.indicatifStation, "%s", w->indicatif);
  snprintf(c.locatorStation, sizeof c.locatorStation, "%s", w->locator);
  // The date has to be filled in by now, as the duplicate rule compares it. The time does not
  // count, so the same call, band and mode later that day is still a duplicate.
  int d = DoublonFormulaire(&w->journal, &c);
  if (d >= 0) {
    const ContactJournal *e = &w->journal.contacts[d];
    char question[400];
    snprintf(question, sizeof question,
             Traduire("Doublon : %s est déjà dans le journal aujourd'hui\nsur %s en %s (à %.2s:%.2s UTC).\n\n"
                      "Ajouter quand même ce contact ?"),
             c.indicatif, e->bande, e->mode, e->heure, PartieTexte(e->heure, 2));
    // Without a Yes nothing is added, and the form keeps what was typed.
    if (Boite(w, question, MB_YESNO | MB_ICONWARNING) != IDYES) {
      AfficherEtatJournal(w, Traduire("Contact non ajouté (doublon)."));
      return;
    }
  }
  AjouterContact(&w->journal, &c);
  // The list shows the newest contact first, so going back to the top row brings the new one into
  // view if it passes the filter.
  w->journal.selection = -1;
  w->journal.premiereLigne = 0;
  ViderFormulaire(w);
  char etat[EtatJournalMax];
  snprintf(etat, sizeof etat, Traduire("%s ajouté (%s, %s)."), c.indicatif, c.bande, c.mode);
  EnregistrerJournal(w, etat);
  SetFocus(Champ(w, IdIndicatif));
}

void Modifier(FenetreJournal *w) {
  if (!JournalModifiable(w)) return;
  if (!SelectionValide(&w->journal)) {
    Avertir(w, "Cliquez d'abord sur le contact à modifier dans la liste.");
    return;
  }
  ContactJournal c;
  if (!LireFormulaire(w, &c, 1)) return;
  // The old date, time and station survive the replacement, which is why they are not filled in
  // here as Ajouter does.
  RemplacerContact(&w->journal, w->journal.selection, &c);
  char etat[EtatJournalMax];
  snprintf(etat, sizeof etat, Traduire("%s modifié."), c.indicatif);
  EnregistrerJournal(w, etat);
}

void SupprimerContact(FenetreJournal *w) {
  if (!JournalModifiable(w)) return;
  if (!SelectionValide(&w->journal)) {
    Avertir(w, "Cliquez d'abord sur le contact à supprimer dans la liste.");
    return;
  }
  const ContactJournal *c = &w->journal.contacts[w->journal.selection];
  char question[300];
  // PartieTexte picks the text up at a given position, so the stored 20240501 reads 01.05.2024 and
  // 093000 reads 09:30.
  snprintf(question, sizeof question, Traduire("Supprimer le contact avec %s du %.2s.%.2s.%.4s à %.2s:%.2s UTC ?"),
           c->indicatif, PartieTexte(c->date, 6), PartieTexte(c->date, 4), c->date, c->heure,
           PartieTexte(c->heure, 2));
  // No is the default button, so a hasty Enter does not delete. After a Yes, journal.adi is
  // rewritten at once.
  if (Boite(w, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
  // c points into the log itself. RetirerContact moves the following contacts up, and c->indicatif
  // would then be the call of the next one, so the call is copied first.
  char indicatif[sizeof c->indicatif];
  memcpy(indicatif, c->indicatif, sizeof indicatif);
  RetirerContact(&w->journal, w->journal.selection);
  ViderFormulaire(w);
  char etat[EtatJournalMax];
  snprintf(etat, sizeof etat, Traduire("%s supprimé."), indicatif);
  EnregistrerJournal(w, etat);
}

// Changes the form and the selection but no contact, so it also works while the log is read-only.
// The selection is cleared before the date line and the list are redrawn, since both depend on it.
void Nouveau(FenetreJournal *w) {
  w->journal.selection = -1;
  ViderFormulaire(w);
  AfficherEtatJournal(w, Traduire("Nouveau contact."));
  LigneDateHeure(w);
  Repeindre(w);
  SetFocus(Champ(w, IdIndicatif));
}

// The band of a typed frequency (FrequenceSaisie): -1 without one, -2 when it does not read.
int BandeDuChamp(const FenetreJournal *w, char *texte) {
  // texte also hands the field's text back to the caller and must hold DernierTexteMax bytes.
  LireChamp(w, IdFrequence, texte, DernierTexteMax - 1);
  double mhz = 0, khz = 0;
  if (!FrequenceSaisie(texte, &mhz, &khz)) return -2;
  return BandeDeKhz(khz);
}

// The band chosen by hand wins over the typed frequency: with 14.074 in the field, choosing 40m
// empties it, while choosing 20m keeps it. A text that does not read as a frequency is left alone.
void BandeChangee(FenetreJournal *w) {
  char texte[DernierTexteMax];
  int b = BandeDuChamp(w, texte);
  if (b == -2 || b == Selection(w, IdBande)) return;
  Ecrire(w, IdFrequence, "");
  // Keeps the timer from taking the emptied field for new typing.
  w->derniereFrequence[0] = 0;
}

void ModeChange(FenetreJournal *w) {
  // The reports of a logged contact are what was exchanged, so a corrected mode does not replace
  // them. A new entry takes the default, such as 599 for CW or -10 for FT8.
  if (w->journal.selection >= 0) return;
  const char *rapport = RapportDuMode(Selection(w, IdMode));
  Ecrire(w, IdRstEnvoye, rapport);
  Ecrire(w, IdRstRecu, rapport);
}

// GCC accepts this attribute after the parameters of a declaration but not of a definition, hence
// the separate line. Its numbers count w as argument 1.
void EtatPoste(FenetreJournal *w, const char *format, ...) __attribute__((format(printf, 2, 3)));
void EtatPoste(FenetreJournal *w, const char *format, ...) {
  char etat[EtatJournalMax];
  va_list args;
  va_start(args, format);
  vsnprintf(etat, sizeof etat, format, args);
  va_end(args);
  AfficherEtatJournal(w, etat);
}

// The port stays open between readings. The first one sends ID;, FA; and MD0;, later ones only FA;
// and MD0;. When no identity or no frequency comes back the port is closed, so the next reading
// opens it afresh and asks ID; again.
void LirePoste(FenetreJournal *w) {
  char reponse[ReponsePoste] = "";
  if (!LiaisonCatActive()) {
    int vitesse = CatVitesseDefaut;
    // The settings are read only when the port is about to be opened; a change made while it is
    // open has to wait until it has been closed.
    LireReglagesCat(w->port, &vitesse);
    if (!OuvrirPortCat(w->port, vitesse, DelaiPosteMs, 1)) {
      EtatPoste(w, Traduire("Impossible d'ouvrir le port %s (voir Paramètres)."), w->port);
      return;
    }
    if (!CatCommande("ID;", reponse, sizeof reponse)) {
      EtatPoste(w, Traduire("Le poste ne répond pas sur %s."), w->port);
      FermerPortCat();
      return;
    }
  }
  long hertz = 0;
  // Emptied because it may still hold the answer to ID;, and the result of CatCommande is not
  // checked: FrequencePoste judges by the text alone.
  reponse[0] = 0;
  CatCommande("FA;", reponse, sizeof reponse);
  if (!FrequencePoste(reponse, &hertz)) {
    EtatPoste(w, Traduire("Le poste ne répond pas sur %s."), w->port);
    FermerPortCat();
    return;
  }
  char mhz[FormatMhzTaille];
  FormatMhz(mhz, hertz / 1000000.0);
  // derniereFrequence is left as it was, so the next timer tick notices the new text and sets the
  // band list. 7.030 thus selects 40m a moment later.
  Ecrire(w, IdFrequence, mhz);
  const char *nomMode = Traduire("mode inconnu");
  // A missing mode is no failure: the frequency stays in the form and the status line says that
  // the mode is unknown.
  reponse[0] = 0;
  CatCommande("MD0;", reponse, sizeof reponse);
  char lettre = 0;
  if (LettrePoste(reponse, &lettre)) {
    nomMode = NomModeCat(lettre);
    int mode = ModeJournalDeLettre(lettre);
    // The transceiver knows only a data mode, not FT8 or FT4. With FT4 chosen and DATA-USB read,
    // the list stays on FT4 and the typed reports are kept.
    if (PosteChangeMode(Selection(w, IdMode), mode)) {
      Choisir(w, IdMode, mode);
      Ecrire(w, IdRstEnvoye, RapportDuMode(mode));
      Ecrire(w, IdRstRecu, RapportDuMode(mode));
    }
  }
  // The hertz are split into groups of three, padded with zeros: 7030000 gives 7.030.000.
  EtatPoste(w, Traduire("Poste sur %s : %ld.%03ld.%03ld Hz, %s"), w->port, hertz / 1000000, (hertz / 1000) % 1000,
            hertz % 1000, nomMode);
}

void ImporterAdif(FenetreJournal *w) {
  if (!JournalModifiable(w)) return;
  char nom[200];
  LireChamp(w, IdImport, nom, 47);
  if (nom[0] == 0) {
    Avertir(w, "Tapez le nom du fichier ADIF à importer dans le champ en bas de la fenêtre\n"
               "(par exemple : exemple.adi).", IdImport);
    return;
  }
  // Windows ignores case in file names, so JOURNAL.ADI is refused as well.
  if (lstrcmpiA(nom, "journal.adi") == 0) {
    Avertir(w, "journal.adi est le journal lui-même : choisissez un autre fichier.", IdImport);
    return;
  }
  int ignores = 0, pleins = 0;
  // The 1 marks an import; DemarrerJournal passes 0 when it loads the log itself. A negative
  // result means that the file could not be read, and then nothing is saved.
  int ajoutes = LireAdif(&w->journal, nom, 1, &ignores, &pleins);
  char texte[400];
  if (ajoutes < 0) {
    snprintf(texte, sizeof texte, Traduire("Fichier introuvable ou illisible : %s"), nom);
    Avertir(w, texte, IdImport);
    return;
  }
  // The selection is an index into contacts and is not carried across a change of this size.
  w->journal.selection = -1;
  w->journal.premiereLigne = 0;
  // When the contact limit stopped the import, the rest are not "incomplete or present already".
  TexteEtatImport(nom, ajoutes, ignores, pleins > 0, texte, sizeof texte);
  // The contacts are saved before the box opens. The status line has its own copy by then, so
  // texte can be reused for the longer message.
  EnregistrerJournal(w, texte);
  if (pleins > 0)
    snprintf(texte, sizeof texte,
             Traduire("Import de %s terminé.\n\n%d contact(s) ajouté(s)\n%d ignoré(s)\n\n"
                      "Le journal est plein (4000 contacts). Exportez-le puis supprimez d'anciens contacts."),
             nom, ajoutes, ignores);
  else
    snprintf(texte, sizeof texte,
             Traduire("Import de %s terminé.\n\n%d contact(s) ajouté(s)\n%d ignoré(s) (incomplets ou déjà présents)"),
             nom, ajoutes, ignores);
  Boite(w, texte, MB_OK | MB_ICONINFORMATION);
}

// Reads the log without changing it, so there is no check of the lock. The number reported is that
// of the whole log, whatever the search field hides.
void ExporterCabrillo(FenetreJournal *w) {
  if (w->journal.nombre == 0) {
    Avertir(w, "Le journal est vide : rien à exporter.");
    return;
  }
  const char *fichier = "journal.cbr";
  char texte[200];
  if (EcrireCabrillo(&w->journal, w->indicatif, w->locator, fichier))
    snprintf(texte, sizeof texte, Traduire("%d contact(s) exporté(s) dans le fichier %s."), w->journal.nombre,
             fichier);
  else
    snprintf(texte, sizeof texte, Traduire("Impossible d'écrire %s."), fichier);
  AfficherEtatJournal(w, texte);
  Boite(w, texte, MB_OK | MB_ICONINFORMATION, "Export Cabrillo");
}

// indice is a position in contacts, not a row of the list, and has to be valid; SurClic and
// SurTouche pass nothing below 0.
void ChoisirContact(FenetreJournal *w, int indice) {
  ChoisirContactVue(&w->journal, indice);
  const ContactJournal *c = &w->journal.contacts[indice];
  Ecrire(w, IdIndicatif, c->indicatif);
  Ecrire(w, IdFrequence, c->frequence);
  Ecrire(w, IdRstEnvoye, c->rstEnvoye);
  Ecrire(w, IdRstRecu, c->rstRecu);
  Ecrire(w, IdNom, c->nom);
  Ecrire(w, IdQth, c->qth);
  Ecrire(w, IdLocator, c->locator);
  Ecrire(w, IdCommentaire, c->commentaire);
  int mode = IndiceMode(c->mode), bande = IndiceBande(c->bande);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so setting the lists here neither empties the frequency
  // nor changes the reports.
  if (mode >= 0) Choisir(w, IdMode, mode);
  if (bande >= 0) Choisir(w, IdBande, bande);
  // Set when a list has no entry for the contact's value. Modifier then passes the kept text on,
  // until the user picks an entry in that list.
  w->garderMode = mode < 0;
  w->garderBande = bande < 0;
  snprintf(w->modeGardee, sizeof w->modeGardee, "%s", c->mode);
  snprintf(w->bandeGardee, sizeof w->bandeGardee, "%s", c->bande);
  snprintf(w->frequenceGardee, sizeof w->frequenceGardee, "%s", c->frequence);
  // This and dernierIndicatif repeat what was just written to the fields. Otherwise the next tick
  // would take it for typing, set the band from the frequency and replace the status text below.
  snprintf(w->derniereFrequence, sizeof w->derniereFrequence, "%s", c->frequence);
  snprintf(w->dernierIndicatif, sizeof w->dernierIndicatif, "%s", c->indicatif);
  AfficherEtatJournal(w, Traduire("Contact choisi : corrigez les champs puis « Modifier »."));
  LigneDateHeure(w);
  Repeindre(w);
}

// The form's controls in layout order (CreerEtiquette, CreerSaisie and CreerBouton give their
// heights; the lists drop down 240 pixels).
enum GenreControle { Groupe, Etiquette, DateHeure, Saisie, Liste, Bouton };
// id is 0 for controls that are never looked up by id. texte is not used for lists, which
// SurCreation fills.
struct ControleJournal {
  GenreControle genre;
  const char *texte;
  int x, y, largeur, id;
};
// The controls are created in this order, and Windows moves the focus with Tab in the order of
// creation.
const ControleJournal Controles[] = {
  {Groupe, "Contact", 10, 4, 920, 0},
  {Etiquette, "Indicatif", 24, 28, 120, 0},           {Saisie, "", 24, 48, 124, IdIndicatif},
  {Etiquette, "Fréquence (MHz)", 160, 28, 120, 0},     {Saisie, "", 160, 48, 112, IdFrequence},
  {Etiquette, "Bande", 284, 28, 80, 0},                {Liste, "", 284, 47, 92, IdBande},
  {Etiquette, "Mode", 388, 28, 80, 0},                 {Liste, "", 388, 47, 92, IdMode},
  {Etiquette, "RST envoyé", 492, 28, 90, 0},           {Saisie, "-10", 492, 48, 80, IdRstEnvoye},
  {Etiquette, "RST reçu", 584, 28, 80, 0},             {Saisie, "-10", 584, 48, 80, IdRstRecu},
  {Etiquette, "Date et heure", 680, 28, 120, 0},       {DateHeure, "", 680, 52, 240, 0},
  {Etiquette, "Nom", 24, 82, 120, 0},                  {Saisie, "", 24, 102, 150, IdNom},
  {Etiquette, "QTH", 186, 82, 120, 0},                 {Saisie, "", 186, 102, 170, IdQth},
  {Etiquette, "Locator", 368, 82, 80, 0},              {Saisie, "", 368, 102, 92, IdLocator},
  {Etiquette, "Commentaire", 472, 82, 120, 0},         {Saisie, "", 472, 102, 444, IdCommentaire},
  {Bouton, "Ajouter", 10, 148, 100, CmdAjouter},       {Bouton, "Modifier", 118, 148, 100, CmdModifier},
  {Bouton, "Supprimer", 226, 148, 100, CmdSupprimer},  {Bouton, "Nouveau", 334, 148, 100, CmdNouveau},
  {Bouton, "Lire le poste", 442, 148, 120, CmdLirePoste},
  {Etiquette, "Recherche (indicatif)", 10, 190, 150, 0}, {Saisie, "", 164, 186, 140, IdRecherche},
  {Etiquette, "Fichier ADIF à importer", 10, 562, 160, 0}, {Saisie, "exemple.adi", 174, 558, 200, IdImport},
  {Bouton, "Importer", 384, 557, 100, CmdImporter},    {Bouton, "Exporter en Cabrillo", 494, 557, 170, CmdExporter},
};
const int HauteurGroupe = 134, HauteurListe = 240;

void CreerControle(FenetreJournal *w, const ControleJournal &c) {
  HWND h = w->fenetre;
  // For a child window, CreateWindowEx takes the control id in the menu parameter.
  HMENU id = (HMENU)(INT_PTR)c.id;
  switch (c.genre) {
    case Groupe:
      CreateWindowExA(0, "BUTTON", Traduire(c.texte), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, c.x, c.y, c.largeur,
                      HauteurGroupe, h, nullptr, nullptr, nullptr);
      break;
    case Etiquette: CreerEtiquette(h, c.texte, c.x, c.y, c.largeur); break;
    // This label has no id to find it by, so its handle is kept for LigneDateHeure.
    case DateHeure: w->ligneDate = CreerEtiquette(h, c.texte, c.x, c.y, c.largeur); break;
    case Saisie: CreerSaisie(h, c.texte, c.x, c.y, c.largeur, c.id); break;
    case Liste:
      CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, c.x, c.y,
                      c.largeur, HauteurListe, h, id, nullptr, nullptr);
      break;
    case Bouton: CreerBouton(h, c.texte, c.x, c.y, c.largeur, c.id); break;
  }
}

// The lists are filled in table order, so a position in a list is also the index in BandesJournal
// or ModesJournal. BandeDeKhz, IndiceMode and the like depend on that when their results go to
// Choisir.
void SurCreation(FenetreJournal *w) {
  for (const ControleJournal &c : Controles) CreerControle(w, c);
  for (const BandeJournal &b : BandesJournal) AjouterChoix(Champ(w, IdBande), b.nom);
  Choisir(w, IdBande, BandeDefaut);
  for (const ModeJournal &m : ModesJournal) AjouterChoix(Champ(w, IdMode), m.nom);
  Choisir(w, IdMode, ModeDefaut);
  LigneDateHeure(w);
  SetTimer(w->fenetre, MinuterieSaisie, DelaiMinuterie, nullptr);
  SetFocus(Champ(w, IdIndicatif));
  // Posted rather than called, as a box opened during WM_CREATE would hold up the creation of the
  // window.
  if (w->verrou != JournalLibre) PostMessageA(w->fenetre, MessageVerrou, 0, 0);
}

// Enter reaches the window as command 1 from the focused control (the message loop does it); only
// Enter in an edit field, or the button itself, adds.
int SourceAjout(HWND source) {
  // A menu command carries no control handle, so the menu entry is accepted. Enter on another
  // button or on a list is not.
  if (!source) return 1;
  char classe[16];
  if (GetClassNameA(source, classe, sizeof classe) && lstrcmpiA(classe, "Edit") == 0) return 1;
  return GetDlgCtrlID(source) == CmdAjouter;
}

void SurCommande(FenetreJournal *w, int id, int notification, HWND source) {
  if (id == IdBande || id == IdMode) {
    if (notification != CBN_SELCHANGE) return;
    if (id == IdBande) {
      // The user has picked a band, so it replaces one kept from the contact. This comes only from
      // the user, as Choisir sends no notification.
      w->garderBande = 0;
      BandeChangee(w);
    } else {
      w->garderMode = 0;
      ModeChange(w);
    }
    return;
  }
  // BN_CLICKED is 0, which is also what a menu command carries here. The notifications of edit
  // fields, such as EN_CHANGE, stop at this point.
  if (notification != BN_CLICKED) return;
  switch (id) {
    case CmdAjouter:
      // Enter in the search field does nothing, because the timer already applies the filter.
      if (!SourceAjout(source) || source == Champ(w, IdRecherche)) return;
      // Enter in the import field imports instead of adding. The check for a null source keeps a
      // menu command from matching if the field cannot be found.
      if (source && source == Champ(w, IdImport))
        ImporterAdif(w);
      else
        Ajouter(w);
      break;
    case CmdModifier: Modifier(w); break;
    case CmdSupprimer: SupprimerContact(w); break;
    case CmdNouveau: Nouveau(w); break;
    case CmdLirePoste: LirePoste(w); break;
    case CmdImporter: ImporterAdif(w); break;
    case CmdExporter: ExporterCabrillo(w); break;
    case CmdQuitter: DestroyWindow(w->fenetre); break;
    default: break;
  }
}

// Typing is noticed by comparing each field with the text last seen, so code that writes a field
// also updates that copy when the tick should not react.
void SurMinuterie(FenetreJournal *w) {
  char texte[DernierTexteMax];
  LireChamp(w, IdRecherche, texte, JournalFiltreMax);
  // The filter ignores case, so a change of case alone needs no new search.
  if (lstrcmpiA(texte, w->journal.filtre) != 0) {
    snprintf(w->journal.filtre, sizeof w->journal.filtre, "%s", texte);
    w->journal.premiereLigne = 0;
    FiltrerContacts(&w->journal);
    Repeindre(w);
  }

  // Also replaces the search text in texte with the frequency, so it has to come before the
  // comparison. The band follows only a changed text, which lets a band chosen by hand survive the
  // following ticks.
  int bande = BandeDuChamp(w, texte);
  if (strcmp(texte, w->derniereFrequence) != 0) {
    snprintf(w->derniereFrequence, sizeof w->derniereFrequence, "%s", texte);
    if (bande >= 0) Choisir(w, IdBande, bande);
  }

  LireChamp(w, IdIndicatif, texte, DernierTexteMax - 1);
  // Only the copy is put in capitals; the field keeps what was typed.
  MajusculesAscii(texte);
  if (strcmp(texte, w->dernierIndicatif) != 0) {
    snprintf(w->dernierIndicatif, sizeof w->dernierIndicatif, "%s", texte);
    char etat[EtatJournalMax];
    // A result of 0 means there is nothing to say about this call, and the status line stays.
    if (TexteIndicatif(&w->journal, texte, etat, sizeof etat)) AfficherEtatJournal(w, etat);
  }
  LigneDateHeure(w);
}

// Windows sends keys to the window that has the focus, so these arrive after a click in the list
// has taken it from the fields.
void SurTouche(FenetreJournal *w, WPARAM touche) {
  if (touche == VK_DELETE) {
    SupprimerContact(w);
    return;
  }
  ToucheListe t;
  switch (touche) {
    case VK_END: t = ToucheFin; break;
    case VK_HOME: t = ToucheDebut; break;
    case VK_UP: t = ToucheHaut; break;
    case VK_DOWN: t = ToucheBas; break;
    default: return;
  }
  int indice = ContactTouche(&w->journal, t);
  // Moving with the keys also loads the contact into the form, as a click does. An empty list
  // gives -1 and changes nothing.
  if (indice >= 0) ChoisirContact(w, indice);
}

void SurClic(FenetreJournal *w, int x, int y) {
  // The list's keys act only when no field has the focus.
  if (DansDefilement(x, y) || DansListe(x, y)) SetFocus(w->fenetre);
  // The scroll bar is handled first and ends the click, so scrolling does not choose a contact.
  if (DansDefilement(x, y)) {
    DefilerClic(&w->journal, y);
    Repeindre(w);
    return;
  }
  int indice = ContactClique(&w->journal, x, y);
  if (indice >= 0) ChoisirContact(w, indice);
}

// BeginPaint also marks the area as drawn; without it Windows would go on sending WM_PAINT.
void SurPeinture(FenetreJournal *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->fenetre, &ps);
  DessinerJournal(dc, w);
  EndPaint(w->fenetre, &ps);
}

LRESULT CALLBACK JournalProc(HWND h, UINT message, WPARAM wp, LPARAM lp) {
  FenetreJournal *w = AttacherEtat<FenetreJournal>(h, message, lp);
  // Some messages arrive before the window has its record, and the default handling answers those.
  if (!w) return DefWindowProcA(h, message, wp, lp);
  switch (message) {
    case WM_CREATE: SurCreation(w); return 0;
    case WM_COMMAND: SurCommande(w, LOWORD(wp), HIWORD(wp), (HWND)lp); return 0;
    case WM_TIMER: SurMinuterie(w); return 0;
    case WM_KEYDOWN: SurTouche(w, wp); return 0;
    // The casts to short keep the sign of the coordinates, which may be negative.
    case WM_LBUTTONDOWN: SurClic(w, (short)LOWORD(lp), (short)HIWORD(lp)); return 0;
    case WM_PAINT: SurPeinture(w); return 0;
    case MessageVerrou: AnnoncerVerrou(w); return 0;
    // Closing the port gives it back to other programs. PostQuitMessage is what ends the message
    // loop.
    case WM_DESTROY:
      KillTimer(h, MinuterieSaisie);
      FermerPortCat();
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcA(h, message, wp, lp);
  }
}

// A file (not a folder) of that name, or one whose attributes cannot even be read.
int FichierPresent(const char *nom) {
  DWORD attributs = GetFileAttributesA(nom);
  // Only the two "not found" errors mean that there is no log yet. After any other, such as a
  // denied access, the file counts as present, so it is locked and not replaced by an empty log.
  if (attributs == INVALID_FILE_ATTRIBUTES) {
    DWORD erreur = GetLastError();
    return erreur != ERROR_FILE_NOT_FOUND && erreur != ERROR_PATH_NOT_FOUND;
  }
  return (attributs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// An entry with id 0 opens a new menu, and one without text is a separator.
HMENU Menus() {
  static const EntreeMenu menus[] = {
      {"&Fichier", 0}, {"&Importer un fichier ADIF", CmdImporter}, {"&Exporter en Cabrillo", CmdExporter},
      {nullptr, 0},    {"&Quitter", CmdQuitter},
      {"&Contact", 0}, {"&Ajouter", CmdAjouter}, {"&Modifier", CmdModifier}, {"&Supprimer", CmdSupprimer},
      {"&Nouveau (vider les champs)", CmdNouveau},
      {"&Poste", 0},   {"&Lire le poste", CmdLirePoste},
      {"&Aide", 0},    {"À &propos", CmdAPropos},
  };
  return CreerMenus(menus, sizeof menus / sizeof menus[0]);
}

}  // namespace

// Has to run before OuvrirFenetreJournal, because the window reads the log and its lock while it
// is being created. After a result of 0 the program ends without a window.
int DemarrerJournal(FenetreJournal *w) {
  memset(w, 0, sizeof *w);
  if (!OuvrirJournal(&w->journal)) return 0;
  GetPrivateProfileStringA("Radio", "Indicatif", "", w->indicatif, sizeof w->indicatif, "quilor.ini");
  NettoyerAscii(w->indicatif);
  MajusculesAscii(w->indicatif);
  if (!LireLocatorStation(w->locator, sizeof w->locator)) w->locator[0] = 0;
  // endommage starts at -1 because 0 has a meaning: the damage comes before the first contact.
  int ignores = 0, pleins = 0, endommage = -1;
  int lus = LireAdif(&w->journal, FichierJournal, 0, &ignores, &pleins, &endommage);
  // A missing journal.adi is the normal first start and leaves an empty log that can be changed.
  // An existing file that does not read locks it. Damage is tested before size, so it is the
  // reason given when both apply.
  if (lus < 0 && FichierPresent(FichierJournal)) {
    w->verrou = JournalIllisible;
  } else if (endommage >= 0) {
    // Saving would drop every contact after the damage.
    w->verrou = JournalEndommage;
    w->contactsAvantDommage = endommage;
  } else if (pleins > 0) {
    w->verrou = JournalTropGrand;
  }
  // Fills visibles, so the first painting already has its list.
  FiltrerContacts(&w->journal);
  snprintf(w->etat, sizeof w->etat, "%s",
           "Tapez des lettres pour filtrer la liste. Entrée dans un champ = Ajouter.");
  return 1;
}

// Ends what OuvrirJournal began; the record w stays with the caller, who frees it afterwards.
void ArreterJournal(FenetreJournal *w) { FermerJournal(&w->journal); }

// The class has to be registered before the window is created. WM_CREATE, and with it SurCreation,
// runs inside OuvrirFenetre, so the controls exist when this returns.
HWND OuvrirFenetreJournal(HINSTANCE instance, FenetreJournal *w, int affichage) {
  EnregistrerClasse(instance, Classe, JournalProc, COLOR_BTNFACE, nullptr);
  return OuvrirFenetre(instance, Classe, Titre, 168, 8, 942, 657, Menus(), w, affichage);
}
