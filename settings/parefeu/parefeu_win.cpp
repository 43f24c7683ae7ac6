// parefeu's window: the filter's policy and counters, four options, the ordered rules with their
// form and the last 40 log lines, mirrored from the platform once a second.
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "fenetres.h"
#include "parefeu.h"
#include "quilor.h"

namespace {

const char Classe[] = "PareFeu";
const UINT_PTR Minuterie = 1;

// State of the single window, shared by the helpers below: control handles plus the rule count and
// log version last displayed. A second window open at the same time would overwrite it.
PareFeu etat;

struct Option {
  int id;
  const char *libelle, *mot;
  int x, largeur;
};
// Row order is part of the contract: ids run consecutively from IdOptions, SurCommande uses id -
// IdOptions as the index, and ActualiserEtatFiltrage lists its four states in the same order. The
// third text is the command word, sent with " oui" or " non".
const Option Options[4] = {{10, "Mode strict (sortant bloqué)", "strict", 20, 224},
                           {11, "Répondre au ping", "ping", 250, 164},
                           {12, "Demander pour un programme", "demander", 420, 250},
                           {13, "Journal dans parefeu.log", "fichier", 676, 204}};

int Largeur(const char *texte) { return InterfaceLargeurTexte(texte); }

HWND Element(int id) { return GetDlgItem(etat.fenetre, id); }

// Needs etat.fenetre to be set already. For a child window the menu argument carries the control
// id, which is how Element finds it later.
HWND Controle(const char *classe, const char *texte, DWORD style, int x, int y, int l, int h, int id = 0) {
  return CreerFenetre(classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, l, h, etat.fenetre,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr);
}

// Called every second, so the text is set only when it differs, which avoids needless repainting.
// The comparison uses the translated text, since that is what the control holds.
void DefinirSiChange(HWND f, const std::string &texte) {
  const char *t = Traduire(texte.c_str());
  char actuel[1024];
  GetWindowTextA(f, actuel, sizeof actuel);
  if (strcmp(actuel, t) != 0) SetWindowTextA(f, t);
}

// Longer text is cut to the given length. The + 1 leaves room for the NUL, so the length may be at
// most 63 for this buffer; callers ask for 23 or 31.
std::string Champ(int id, int caracteres) {
  char b[64];
  GetWindowTextA(Element(id), b, caracteres + 1);
  return b;
}

int Selection(void) { return static_cast<int>(SendMessageA(Element(IdRegles), LB_GETCURSEL, 0, 0)); }

// Refills the list by asking for rules 1, 2, 3 and so on until one is missing, so row i always
// stands for rule i + 1. Emptying the list loses the selection, hence the row to restore; -1
// leaves nothing selected.
void ActualiserRegles(int garder) {
  HWND liste = Element(IdRegles);
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  for (int n = 1;; n++) {
    RegleFiltrage r = {};
    if (!PareFeuRegle(n, &r)) break;
    std::string ligne = LigneRegle(n, r, Largeur);
    if (LangueActive()) AjouterLigne(liste, ligne.c_str());
    else SendMessageA(liste, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ligne.c_str()));
  }
  if (garder >= 0) SendMessageA(liste, LB_SETCURSEL, static_cast<WPARAM>(garder), 0);
}

// Sends one command, shows the platform's answer and reloads the rules, whether or not the command
// was accepted. The result is passed back so that a caller can adjust the selection.
int CommandePareFeu(const std::string &commande, int garder) {
  char reponse[200] = "";
  int r = PareFeuCommande(commande.c_str(), reponse, sizeof reponse);
  // Forces an end to the text even if the answer fills all 200 bytes.
  reponse[sizeof reponse - 1] = 0;
  DefinirTexte(etat.message, reponse);
  ActualiserRegles(garder);
  // Differs from an ordinary rule count, so the next refresh reloads the list once more.
  etat.reglesVues = -1;
  return r;
}

// Gathers the form and sends it under the given verb, either "ajouter" or "modifier" with a
// number. A combo box without a selection gives -1, which the builder accepts for the protocol.
void ConstruireRegle(const std::string &verbe, int garder) {
  FormulaireRegle f;
  f.action = static_cast<int>(SendMessageA(Element(IdAction), CB_GETCURSEL, 0, 0));
  f.sens = static_cast<int>(SendMessageA(Element(IdSens), CB_GETCURSEL, 0, 0));
  f.protocole = static_cast<int>(SendMessageA(Element(IdProtocole), CB_GETCURSEL, 0, 0));
  f.portLocal = Champ(IdPortLocal, 23);
  f.adresse = Champ(IdAdresse, 23);
  f.portDistant = Champ(IdPortDistant, 23);
  f.programme = Champ(IdProgramme, 23);
  f.note = Champ(IdNote, 31);
  f.active = SendMessageA(Element(IdActive), BM_GETCHECK, 0, 0) == BST_CHECKED;
  std::string commande, refus;
  // On refusal the reason is displayed and nothing is sent; the form keeps its contents so the
  // user can correct the field.
  if (!ConstruireCommandeRegle(verbe.c_str(), f, &commande, &refus)) {
    DefinirTexte(etat.message, refus.c_str());
    return;
  }
  CommandePareFeu(commande, garder);
}

// Copies the selected rule into the form, reading it again from the platform instead of parsing
// the displayed line, which may be cut or translated.
void MontrerRegle(void) {
  int s = Selection();
  RegleFiltrage r = {};
  // Without a selection, or if the rule no longer exists, the form is left as it was.
  if (s < 0 || !PareFeuRegle(s + 1, &r)) return;
  SendMessageA(Element(IdAction), CB_SETCURSEL, r.autoriser ? 0 : 1, 0);
  SendMessageA(Element(IdSens), CB_SETCURSEL, r.sortant ? 1 : 0, 0);
  for (int i = 0; i < 4; i++)
    if (ProtocolesNumeros[i] == r.protocole) SendMessageA(Element(IdProtocole), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  SetWindowTextA(Element(IdPortLocal), TextePorts(r.portLocalBas, r.portLocalHaut).c_str());
  SetWindowTextA(Element(IdAdresse), TexteAdresse(r).c_str());
  SetWindowTextA(Element(IdPortDistant), TextePorts(r.portDistantBas, r.portDistantHaut).c_str());
  std::string programme = ChampRegle(r.programme, sizeof r.programme);
  // An empty program is shown as the default word, as the port and address texts already do for an
  // absent condition, so sending the form back unchanged adds no piece for it.
  SetWindowTextA(Element(IdProgramme), programme.empty() ? "tous" : programme.c_str());
  SetWindowTextA(Element(IdNote), ChampRegle(r.note, sizeof r.note).c_str());
  SendMessageA(Element(IdActive), BM_SETCHECK, r.active ? BST_CHECKED : BST_UNCHECKED, 0);
  char ligne[120];
  // A translation of this format must keep %d and %u in this order, because the arguments are
  // passed by position.
  snprintf(ligne, sizeof ligne, Traduire("Règle %d : a décidé %u fois."), s + 1, r.decisions);
  DefinirTexte(etat.message, ligne);
}

void SurCommande(int id, int notification) {
  if (id == IdRegles) {
    if (notification == LBN_SELCHANGE) MontrerRegle();
    return;
  }
  if (id >= IdOptions && id < IdOptions + 4) {
    const Option &o = Options[id - IdOptions];
    // An automatic check box has already changed when its click arrives, so this is the new state:
    // unticking the second box sends "ping non".
    bool coche = SendMessageA(Element(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    CommandePareFeu(std::string(o.mot) + (coche ? " oui" : " non"), Selection());
    // Sets the boxes from what the platform now reports, so a refused change returns to its real
    // state at once.
    ActualiserEtatFiltrage();
    return;
  }
  if (id == IdAjouter) {
    // The current count is the row a new last rule will take: with two rules, row 2. If the
    // command is refused that row does not exist and nothing is selected.
    ConstruireRegle("ajouter", static_cast<int>(SendMessageA(Element(IdRegles), LB_GETCOUNT, 0, 0)));
    return;
  }
  // Relies on the button ids being consecutive from IdAjouter to IdDescendre, as SurCreation
  // assigns them.
  if (id < IdModifier || id > IdDescendre) return;
  int s = Selection();
  if (s < 0) {
    DefinirTexte(etat.message, "Choisissez d'abord une règle dans la liste.");
    return;
  }
  int n = s + 1;
  char texte[64];
  switch (id) {
    case IdModifier:
      snprintf(texte, sizeof texte, "modifier %d", n);
      ConstruireRegle(texte, s);
      break;
    case IdSupprimer: {
      char question[80];
      snprintf(question, sizeof question, Traduire("Supprimer la règle %d ?"), n);
      if (MessageBoxA(etat.fenetre, question, Traduire("Pare-feu"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        snprintf(texte, sizeof texte, "supprimer %d", n);
        // After a removal the same row would hold the following rule, so the selection is dropped
        // and another deletion needs a new choice.
        CommandePareFeu(texte, -1);
      }
      break;
    }
    case IdMonter:
    case IdDescendre: {
      bool monter = id == IdMonter;
      snprintf(texte, sizeof texte, "%s %d", monter ? "monter" : "descendre", n);
      // The selection follows the moved rule: moving rule 3 up takes it from row 2 to row 1. If
      // refused, it stays on the row that CommandePareFeu restored.
      if (CommandePareFeu(texte, s))
        SendMessageA(Element(IdRegles), LB_SETCURSEL, static_cast<WPARAM>(monter ? s - 1 : s + 1), 0);
      break;
    }
  }
}

void Ajouter(HWND combo, const char *const *textes, int n) {
  for (int i = 0; i < n; i++) AjouterChoix(combo, textes[i]);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Builds the controls, fills them once, then starts the timer. The refresh has to come after the
// last control, because it looks up the boxes and lists by id.
void SurCreation(HWND f) {
  // Must come first: CreateWindowExA has not returned yet during WM_CREATE, and Controle needs the
  // parent handle.
  etat.fenetre = f;
  // Neither -1 matches an ordinary count or version, so the first refresh fills both lists.
  etat.reglesVues = -1;
  etat.versionVue = -1;
  etat.etat = Controle("STATIC", "", 0, 20, 10, 860, 20);
  for (const Option &o : Options) Controle("BUTTON", o.libelle, BS_AUTOCHECKBOX, o.x, 36, o.largeur, 24, o.id);
  etat.message = Controle("STATIC", "Règles : la première qui correspond décide ; sans règle, la politique ci-dessus "
                                    "s'applique.",
                          0, 20, 70, 860, 20);
  Controle("STATIC", LigneTitres(Largeur).c_str(), 0, 29, 92, 600, 20);
  // Without LBS_NOTIFY the list would send no LBN_SELCHANGE and choosing a rule would not fill the
  // form.
  Controle("LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 20, 112, 860, 136, IdRegles);
  const char *boutons[] = {"Ajouter", "Modifier", "Supprimer", "Monter", "Descendre"};
  for (int i = 0; i < 5; i++) Controle("BUTTON", boutons[i], 0, 20 + 100 * i, 256, 92, 28, IdAjouter + i);
  const struct {
    const char *texte;
    int x, l;
  } etiquettes[] = {{"Action", 20, 100},     {"Sens", 150, 100},           {"Protocole", 280, 100},
                    {"Port local", 390, 100}, {"Adresse distante", 500, 160}, {"Port distant", 680, 100}};
  for (const auto &e : etiquettes) Controle("STATIC", e.texte, 0, e.x, 294, e.l, 20);
  const char *actions[] = {"Autoriser", "Bloquer"};
  const char *sens[] = {"Entrant", "Sortant"};
  // The height of 200 includes the part that drops down, not just the closed box. Position 0 must
  // remain "Autoriser", since MontrerRegle and the command builder work with positions.
  Ajouter(Controle("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 314, 120, 200, IdAction), actions, 2);
  Ajouter(Controle("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 150, 314, 120, 200, IdSens), sens, 2);
  // This list must stay in step with ProtocolesNumeros, which MontrerRegle searches to find the
  // position to select.
  Ajouter(Controle("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 280, 314, 100, 200, IdProtocole), ProtocolesAffiches,
          4);
  Controle("EDIT", "tous", WS_BORDER | ES_AUTOHSCROLL, 390, 314, 100, 28, IdPortLocal);
  Controle("EDIT", "toutes", WS_BORDER | ES_AUTOHSCROLL, 500, 314, 170, 28, IdAdresse);
  Controle("EDIT", "tous", WS_BORDER | ES_AUTOHSCROLL, 680, 314, 100, 28, IdPortDistant);
  HWND active = Controle("BUTTON", "Active", BS_AUTOCHECKBOX, 794, 316, 86, 24, IdActive);
  SendMessageA(active, BM_SETCHECK, BST_CHECKED, 0);
  Controle("STATIC", "Programme (exemple : web.exe)", 0, 20, 350, 260, 20);
  Controle("STATIC", "Commentaire", 0, 300, 350, 200, 20);
  Controle("EDIT", "tous", WS_BORDER | ES_AUTOHSCROLL, 20, 370, 270, 28, IdProgramme);
  Controle("EDIT", "", WS_BORDER | ES_AUTOHSCROLL, 300, 370, 580, 28, IdNote);
  Controle("STATIC", "Journal (E : entrant, S : sortant) - les événements les plus récents sont en bas", 0, 20, 408,
           860, 20);
  Controle("LISTBOX", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 20, 428, 860, 158, IdJournal);
  etat.entrants = Controle("STATIC", "", 0, 20, 592, 860, 20);
  etat.refus = Controle("STATIC", "", 0, 20, 612, 860, 20);
  ActualiserEtatFiltrage();
  SetTimer(f, Minuterie, 1000, nullptr);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w), HIWORD(w)); return 0;
    case WM_TIMER: ActualiserEtatFiltrage(); return 0;
    case WM_DESTROY:
      KillTimer(f, Minuterie);
      // Ends the message loop in WinMain, where GetMessageA then returns 0.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

// Mirrors the platform's state in the window. Cheap texts and boxes are compared each time, while
// the rules and the log are read again only when their count or version has changed.
void ActualiserEtatFiltrage(void) {
  EtatFiltrage e = {};
  // The record's size is filled in before the call, so the platform can tell which layout the
  // caller uses.
  e.taille = sizeof e;
  if (!PareFeuInfo(&e)) return;
  DefinirSiChange(etat.etat, LigneEtat(e));
  // Same order as Options. The first is inverted: strict mode is ticked when outgoing traffic is
  // not allowed.
  const uint32_t coches[4] = {e.sortantAutorise == 0, e.ping != 0, e.demander != 0, e.fichierJournal != 0};
  for (int i = 0; i < 4; i++) {
    HWND b = Element(IdOptions + i);
    WPARAM v = coches[i] ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageA(b, BM_GETCHECK, 0, 0)) != v) SendMessageA(b, BM_SETCHECK, v, 0);
  }
  DefinirSiChange(etat.entrants, LigneEntrants(e));
  DefinirSiChange(etat.refus, LigneRefus(e));
  if (static_cast<long>(e.regles) != etat.reglesVues) {
    etat.reglesVues = static_cast<long>(e.regles);
    // The argument is evaluated before the list is emptied, so the user's selection survives the
    // reload.
    ActualiserRegles(Selection());
  }
  if (static_cast<long>(e.versionJournal) != etat.versionVue) {
    etat.versionVue = static_cast<long>(e.versionJournal);
    HWND journal = Element(IdJournal);
    SendMessageA(journal, LB_RESETCONTENT, 0, 0);
    int ajoutees = 0;
    // Starts at the line that leaves at most 40 to show, so 100 lines are read from 61. The test
    // on the count keeps an empty log from asking for a line.
    for (uint32_t i = PremiereLigneJournal(e.lignesJournal); e.lignesJournal && i <= e.lignesJournal; i++) {
      char ligne[65] = "";
      // A line that cannot be read, or is empty, is skipped. The buffer has one byte more than the
      // size passed, which the next statement uses for a final NUL.
      if (PareFeuJournal(static_cast<int>(i), ligne, 64) <= 0) continue;
      ligne[64] = 0;
      if (LangueActive()) AjouterLigne(journal, ligne);
      else SendMessageA(journal, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ligne));
      ajoutees++;
      if (i == UINT32_MAX) break;
    }
    // Brings the newest lines into view: with 40 added, row 33 goes to the top and the last seven
    // follow.
    if (ajoutees > 7) SendMessageA(journal, LB_SETTOPINDEX, static_cast<WPARAM>(ajoutees - 7), 0);
  }
}

PareFeu *EtatPareFeu(void) { return &etat; }

HWND OuvrirPareFeu(HINSTANCE instance) {
  // Cleared before the window is created, because WM_CREATE runs inside CreateWindowExA and stores
  // the handles here; clearing later would lose them.
  etat = PareFeu{};
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = Classe;
  // The result is not needed: on a second opening in the same process registration fails because
  // the class exists, and that class then serves.
  RegisterClassA(&wc);
  return CreateWindowExA(0, Classe, Traduire("Pare-feu"), WS_OVERLAPPEDWINDOW, 190, 8, 902, 676, nullptr, nullptr,
                         instance, nullptr);
}
