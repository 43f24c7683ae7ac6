// The "Ajouter une imprimante" window: the printers found on the network, polled every 400 ms,
// or a printer described by hand with the help of the system's printer catalogue.
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "ecrire_texte.h"
#include "imprimantes.h"

namespace {

const UINT_PTR MinuterieReseau = 2;
const char TitreAjout[] = "Ajouter une imprimante";
// The controls of the two views. MontrerVueReseau shows one list and hides the other, so a new
// control that belongs to a single view has to be entered here; the "Ajouter" and "Annuler"
// buttons are in neither because both views use them.
const int Manuels[] = {IdNom, IdSorte, IdAide, IdAdresse, IdExemple, IdSupport, IdCouleur, IdMot, IdChercher,
                       IdFamilles, IdResultat, IdReseau};
const int Reseaux[] = {IdNomReseau, IdChercherReseau, IdALaMain};

// A reference to the record that EtatImprimantes hands out, not a copy: what is written here, the
// status text for instance, is written in that record.
Imprimantes &e = *EtatImprimantes();
std::string catalogue;
bool catalogueLu = false;

HWND Element(int id) { return GetDlgItem(e.ajout, id); }

// Sends one command to the library. The answer is emptied first, so a missing function gives 0
// with an empty text and the callers fall back on their own message. The last byte is forced to 0
// to end the text; taille must therefore be at least 1.
int Commande(const char *commande, char *reponse, int taille) {
  QlrCommandeFn c = reinterpret_cast<QlrCommandeFn>(
      reinterpret_cast<void (*)(void)>(FonctionQuilor("QlrImprimantesCommande")));
  reponse[0] = 0;
  if (!c) return 0;
  int r = c(commande, reponse, taille);
  reponse[taille - 1] = 0;
  return r;
}

// Guards each use of e.trouvee as an index: -1 means no choice, and the number of printers found
// can shrink between two polls.
bool Choisie(void) { return e.trouvee >= 0 && e.trouvee < e.nombreTrouvees; }

void ActiverAjout(void) {
  // By hand the button is always enabled. In the network view it starts disabled, and becomes
  // enabled for a chosen printer that can be added and has no installed name yet.
  bool actif = !e.vueReseau;
  if (e.vueReseau && Choisie()) actif = e.trouvees[e.trouvee].ajoutable && !e.trouvees[e.trouvee].nomInstalle[0];
  EnableWindow(Element(IdAjout), actif);
}

void MontrerVueReseau(int reseau) {
  e.vueReseau = reseau;
  for (int id : Manuels) ShowWindow(Element(id), reseau ? SW_HIDE : SW_SHOW);
  for (int id : Reseaux) ShowWindow(Element(id), reseau ? SW_SHOW : SW_HIDE);
  char reponse[200];
  Commande("reseau etat", reponse, sizeof reponse);
  // Has to follow the loops above, which have just shown this button: when the network state is
  // "coupee" the way back to the network view is hidden again.
  if (!reseau && ChampEtatReseau(reponse) == "coupee") ShowWindow(Element(IdReseau), SW_HIDE);
  ActiverAjout();
  InvalidateRect(e.ajout, nullptr, TRUE);
  SetFocus(Element(reseau ? IdNomReseau : IdNom));
}

// Adapts the form to one kind of printer, an index into Sortes that the caller has checked.
// Rebuilds the paper list, selects its first entry, and enables the paper, address and colour
// controls that this kind uses.
void RemplirSupports(int sorte) {
  const SorteImprimante &s = Sortes[sorte];
  HWND b = Element(IdSupport);
  SendMessageA(b, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < s.nombreSupports; i++) AjouterChoix(b, s.supports[i].libelle);
  SendMessageA(b, CB_SETCURSEL, 0, 0);
  EnableWindow(b, s.nombreSupports > 0);
  EnableWindow(Element(IdAdresse), s.prefixe != nullptr);
  EnableWindow(Element(IdCouleur), s.couleur);
  // A disabled box keeps its check mark, and AjouterALaMain reads the mark, so it is removed for a
  // kind without colour.
  if (!s.couleur) SendMessageA(Element(IdCouleur), BM_SETCHECK, BST_UNCHECKED, 0);
  DefinirTexte(Element(IdAide), s.aide);
}

void NouvelleRecherche(void) {
  char reponse[400];
  if (Commande("reseau cherche", reponse, sizeof reponse)) {
    e.recherche = 1;
    // The number of polls still made once the search is over. SonderReseau counts down from the
    // first poll that finds it finished, so late changes are still picked up before polling rests.
    e.sondages = 3;
    e.nombreTrouvees = e.premiereTrouvee = 0;
    // The old choice pointed into the list that has just been emptied, so it is dropped together
    // with its proposed name.
    e.trouvee = -1;
    e.etatReseau[0] = 0;
    SetWindowTextA(Element(IdNomReseau), "");
    ActiverAjout();
    InvalidateRect(e.ajout, nullptr, FALSE);
    MontrerVueReseau(1);
  } else {
    MessageBoxA(e.ajout, Traduire(reponse[0] ? reponse : "La recherche n'a pas pu être lancée."), Traduire(TitreAjout),
                MB_OK | MB_ICONINFORMATION);
  }
}

// Reads and checks the printer name for both ways of adding. nom must hold 64 bytes, the size
// given to GetWindowTextA. On refusal the user is told, the focus returns to the field and the
// caller must give up.
bool Nom(int id, char *nom) {
  GetWindowTextA(Element(id), nom, 64);
  if (NomImprimanteValide(nom)) return true;
  MessageBoxA(e.ajout,
              Traduire("Donnez un nom à l'imprimante : un seul mot, 31 caractères au plus (par exemple « Bureau » ou "
                       "« Etiquettes »)."),
              Traduire(TitreAjout), MB_OK | MB_ICONINFORMATION);
  SetFocus(Element(id));
  return false;
}

// The answer of a successful add becomes the main window's status, and the window goes.
void Reussi(const char *reponse) {
  snprintf(e.etat, sizeof e.etat, "%s", reponse);
  InvalidateRect(e.fenetre, &e.zoneEtat, FALSE);
  // Comes last: destroying the window runs WM_DESTROY before returning, which sets e.ajout to null
  // and enables the main window again. Callers return straight after.
  DestroyWindow(e.ajout);
}

void AjouterReseau(void) {
  if (!Choisie() || !e.trouvees[e.trouvee].ajoutable) return;
  char nom[64];
  if (!Nom(IdNomReseau, nom)) return;
  char commande[120], reponse[400];
  // The longest command fits: 14 characters of text, at most 11 for the number, one space and 63
  // for the name make 89 of the 119 available.
  snprintf(commande, sizeof commande, "reseau ajoute %d %s", e.trouvees[e.trouvee].identifiant, nom);
  snprintf(e.etatReseau, sizeof e.etatReseau, "%s", "Le système questionne l'imprimante (dix secondes au plus)...");
  InvalidateRect(e.ajout, nullptr, FALSE);
  // The command runs on this thread and no message is handled until it returns, so the waiting
  // text must be painted now or it would not be seen.
  UpdateWindow(e.ajout);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (Commande(commande, reponse, sizeof reponse)) {
    Reussi(reponse);
    return;
  }
  // Clears the waiting text, so the status line goes back to describing the chosen printer behind
  // the error message.
  e.etatReseau[0] = 0;
  InvalidateRect(e.ajout, nullptr, FALSE);
  MessageBoxA(e.ajout, Traduire(reponse[0] ? reponse : "L'imprimante n'a pas pu être ajoutée."), Traduire(TitreAjout),
              MB_OK | MB_ICONWARNING);
}

void AjouterALaMain(void) {
  // Enter arrives here as command 1 whatever field has the focus. In the catalogue's search box it
  // starts the search; a click on "Ajouter" moves the focus to the button and so passes on to the
  // adding.
  if (GetFocus() == Element(IdMot)) {
    ChercherCatalogue();
    return;
  }
  int sorte = static_cast<int>(SendMessageA(Element(IdSorte), CB_GETCURSEL, 0, 0));
  if (sorte < 0 || sorte > 10) sorte = 0;
  // An empty paper list answers CB_ERR, so a kind without papers passes -1 to CommandeAjout.
  int support = static_cast<int>(SendMessageA(Element(IdSupport), CB_GETCURSEL, 0, 0));
  char nom[64];
  if (!Nom(IdNom, nom)) return;
  char adresse[160];
  GetWindowTextA(Element(IdAdresse), adresse, sizeof adresse);
  const SorteImprimante &s = Sortes[sorte];
  // A kind with a prefix is reached over the network and needs an address; an empty one, or one
  // with a space in it, is refused before the command is built.
  if (s.prefixe && (!adresse[0] || strchr(adresse, ' '))) {
    MessageBoxA(e.ajout,
                Traduire("Écrivez l'adresse de l'imprimante sur le réseau : son adresse IP (par exemple 192.168.1.50) "
                         "ou son nom.\n\nElle se lit sur l'écran de l'imprimante, ou sur la feuille « état du réseau » "
                         "qu'elle sait imprimer."),
                Traduire(TitreAjout), MB_OK | MB_ICONINFORMATION);
    SetFocus(Element(IdAdresse));
    return;
  }
  std::string commande =
      CommandeAjout(nom, sorte, adresse, support, SendMessageA(Element(IdCouleur), BM_GETCHECK, 0, 0) == BST_CHECKED);
  DefinirTexte(Element(IdResultat), s.prefixe && !strcmp(s.prefixe, "ipp://")
                                        ? "Le système questionne l'imprimante (dix secondes au plus)..."
                                        : "Ajout...");
  UpdateWindow(e.ajout);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  char reponse[400];
  if (Commande(commande.c_str(), reponse, sizeof reponse)) {
    Reussi(reponse);
    return;
  }
  DefinirTexte(Element(IdResultat), "");
  MessageBoxA(e.ajout, Traduire(reponse[0] ? reponse : "L'imprimante n'a pas pu être ajoutée."), Traduire(TitreAjout),
              MB_OK | MB_ICONWARNING);
}

void AppliquerFamille(void) {
  // With no row selected the answer is LB_ERR, which is -1 and fails the range check below.
  int s = static_cast<int>(SendMessageA(Element(IdFamilles), LB_GETCURSEL, 0, 0));
  const std::string *texte = Catalogue();
  if (s < 0 || s >= static_cast<int>(e.familles.size()) || !texte) return;
  char l[ChampFamilleMax], c[ChampFamilleMax], support[ChampFamilleMax];
  // Row s of the list matches e.familles[s], the family's starting offset in the catalogue text.
  // The two null arguments are the fields not needed here.
  LireFamilleImprimante(texte->c_str() + e.familles[static_cast<size_t>(s)], nullptr, nullptr, l, c, support);
  char t[900];
  // The translated sentence serves as the format, so a translation must keep the three %s in the
  // same order.
  snprintf(t, sizeof t, Traduire("Langages : %s.   Liaison : %s.\nAvec QUILOR OS : %s."), l, c, support);
  DefinirTexte(Element(IdResultat), t);
  int sorte = SorteDepuisSupport(support, ComparerLocale);
  if (sorte >= 0) {
    // Setting the selection by message sends no CBN_SELCHANGE, so RemplirSupports has to be called
    // directly to bring the form in line with the new kind.
    SendMessageA(Element(IdSorte), CB_SETCURSEL, static_cast<WPARAM>(sorte), 0);
    RemplirSupports(sorte);
  }
}

HWND Controle(const char *classe, const char *texte, DWORD style, int x, int y, int l, int h, int id, HFONT police) {
  return CreerFenetrePolice(e.ajout, classe, texte, style, x, y, l, h, id, police);
}

void SurCreation(HWND f) {
  // Stored first, since Controle and Element both work through e.ajout. WM_CREATE arrives while
  // CreateWindowExA is still running, before OuvrirAjout has the handle.
  e.ajout = f;
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // 420 - 84 is 336 pixels, exactly six rows of 56. The painting, the clicks and the wheel rely on
  // these six rows.
  e.zoneReseau = {24, 84, W - 24, 420};
  HFONT n = e.normale, p = e.petite;
  const DWORD Edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, Liste = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
  // The limit of 31 matches the length announced in the message of Nom; the network name field
  // further down gets the same.
  SendMessageA(Controle("EDIT", "", Edit, 170, 62, 220, 26, IdNom, n), EM_LIMITTEXT, 31, 0);
  HWND sortes = Controle("COMBOBOX", "", Liste, 170, 98, W - 194, 240, IdSorte, n);
  for (const SorteImprimante &s : Sortes) AjouterChoix(sortes, s.libelle);
  SendMessageA(sortes, CB_SETCURSEL, 0, 0);
  Controle("STATIC", "", 0, 170, 127, W - 194, 34, IdAide, p);
  Controle("EDIT", "", Edit, 170, 164, 260, 26, IdAdresse, n);
  Controle("STATIC", "IP ou nom : 192.168.1.50", 0, 440, 169, W - 464, 20, IdExemple, p);
  Controle("COMBOBOX", "", Liste, 170, 200, 220, 200, IdSupport, n);
  Controle("BUTTON", "Imprimer en couleur", WS_TABSTOP | BS_AUTOCHECKBOX, 410, 202, 200, 24, IdCouleur, n);
  Controle("EDIT", "", Edit, 24, 298, 300, 26, IdMot, n);
  Controle("BUTTON", "Chercher", WS_TABSTOP, 334, 296, 110, 30, IdChercher, n);
  // Without LBS_SORT, rows stay in the order they are added. Sorting would break the match between
  // a row and its entry in e.familles.
  Controle("LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 24, 334, W - 48, 112,
           IdFamilles, p);
  Controle("STATIC", "", 0, 24, 452, W - 48, 66, IdResultat, p);
  // Takes the same place as "Chercher de nouveau" below; the two belong to different views and are
  // not shown together.
  Controle("BUTTON", "Imprimantes du réseau...", WS_TABSTOP, 24, H - 42, 190, 30, IdReseau, n);
  SendMessageA(Controle("EDIT", "", Edit, 170, 468, 220, 26, IdNomReseau, n), EM_LIMITTEXT, 31, 0);
  Controle("BUTTON", "Chercher de nouveau", WS_TABSTOP, 24, H - 42, 170, 30, IdChercherReseau, n);
  Controle("BUTTON", "Ajouter à la main...", WS_TABSTOP, 204, H - 42, 170, 30, IdALaMain, n);
  Controle("BUTTON", "Ajouter", WS_TABSTOP | BS_DEFPUSHBUTTON, W - 232, H - 42, 104, 30, IdAjout, n);
  Controle("BUTTON", "Annuler", WS_TABSTOP, W - 120, H - 42, 96, 30, IdAnnulerAjout, n);
  RemplirSupports(0);
  e.nombreTrouvees = 0;
  e.trouvee = -1;
  e.premiereTrouvee = 0;
  e.etatReseau[0] = 0;
  e.recherche = 0;
  char reponse[400];
  if (Commande("reseau cherche", reponse, sizeof reponse)) {
    e.recherche = 1;
    e.sondages = 3;
  }
  // When the search could not start, e.recherche is 0 and the window opens on the form to fill in
  // by hand.
  MontrerVueReseau(e.recherche);
  SetTimer(f, MinuterieReseau, 400, nullptr);
}

// Draws the network view from the shared record alone, without asking the library; SonderReseau
// keeps the record fresh and invalidates the window when something has changed.
void PeindreReseau(HDC dc, const RECT &client) {
  int W = client.right;
  EcrireCouleur(dc, 24, 58, e.normale, RGB(60, 60, 60), "Imprimantes trouvées sur le réseau");
  char t[600];
  if (e.recherche) snprintf(t, sizeof t, "%s", Traduire("Recherche en cours..."));
  else if (e.nombreTrouvees)
    snprintf(t, sizeof t, Traduire("Recherche terminée : %d trouvée%s"), e.nombreTrouvees, e.nombreTrouvees >= 2 ? "s" : "");
  else snprintf(t, sizeof t, "%s", Traduire("Recherche terminée"));
  EcrireCouleurRect(dc, e.petite, e.recherche ? RGB(0, 95, 184) : RGB(96, 96, 96), t, RECT{300, 60, W - 24, 80},
                    DT_RIGHT | DT_SINGLELINE);
  const RECT &z = e.zoneReseau;
  CadreBlanc(dc, &z);
  if (!e.nombreTrouvees)
    EcrireCouleurRect(dc, e.petite, RGB(96, 96, 96),
                      e.recherche
                          ? "Le système demande aux imprimantes du réseau local de s'annoncer. Celles qui répondent "
                            "s'affichent ici."
                          : "Aucune imprimante ne s'est annoncée sur le réseau local.\n\nVérifiez qu'elle est allumée "
                            "et reliée au même réseau que cet ordinateur, puis « Chercher de nouveau ». Si elle "
                            "n'apparaît toujours pas : « Ajouter à la main... », avec son adresse.",
                      RECT{z.left + 20, z.top + 24, z.right - 20, z.bottom - 10}, DT_WORDBREAK);
  const UINT Ligne = DT_SINGLELINE | DT_END_ELLIPSIS;
  // Draws at most six rows, starting with the first visible one: k gives the place on screen and i
  // the index in the list.
  for (int k = 0; k < 6 && e.premiereTrouvee + k < e.nombreTrouvees; k++) {
    int i = e.premiereTrouvee + k, y = z.top + 56 * k;
    const ImprimanteReseau &r = e.trouvees[i];
    // Red when the printer cannot be added, grey when it is already installed, green when it can
    // be added. The dot and the row's last line share this colour.
    COLORREF marque = !r.ajoutable ? RGB(196, 43, 28) : r.nomInstalle[0] ? RGB(110, 110, 110) : RGB(16, 124, 16);
    if (i == e.trouvee)
      RemplirCouleur(dc, z.left, y, z.right, y + 56, RGB(221, 235, 250));
    else if (k > 0)
      RemplirCouleur(dc, z.left + 8, y, z.right - 8, y + 1, RGB(236, 240, 245));
    IconeImprimante(dc, z.left + 8, y + 8, 0);
    EcrireCouleurRect(dc, e.noms, RGB(20, 20, 20), r.nom, RECT{z.left + 44, y + 3, z.right - 150, y + 21}, Ligne);
    EcrireCouleurRect(dc, e.petite, RGB(110, 110, 110), r.adresse, RECT{z.right - 146, y + 5, z.right - 10, y + 21},
                      DT_RIGHT | DT_SINGLELINE);
    EcrireCouleurRect(dc, e.petite, RGB(70, 70, 70), r.modele[0] ? r.modele : Traduire("(modèle non annoncé)"),
                      RECT{z.left + 44, y + 20, z.right - 10, y + 36}, Ligne);
    HBRUSH b = CreateSolidBrush(marque);
    // The null pen keeps an outline from being drawn around the dot.
    HGDIOBJ ab = SelectObject(dc, b), as = SelectObject(dc, GetStockObject(NULL_PEN));
    RoundRect(dc, z.left + 44, y + 40, z.left + 54, y + 50, 10, 10);
    SelectObject(dc, ab);
    SelectObject(dc, as);
    DeleteObject(b);
    // For a printer that cannot be added, langages holds the reason, which is shown as a sentence;
    // otherwise it holds the languages.
    std::string raison = r.langages;
    if (r.nomInstalle[0]) snprintf(t, sizeof t, Traduire("Déjà installée sous le nom « %.31s »"), r.nomInstalle);
    else if (r.ajoutable) {
      // Cuts the remark that begins at this mark. When the mark is missing, find answers npos and
      // substr keeps the whole text.
      size_t d = raison.find(" (d'après");
      snprintf(t, sizeof t, Traduire("Langage : %.160s"), raison.substr(0, d).c_str());
    } else {
      // Subtracting 32 turns an ASCII small letter into its capital, so 'p' (112) becomes 'P'
      // (80). Other first bytes stay as they are.
      if (!raison.empty() && raison[0] >= 'a' && raison[0] <= 'z') raison[0] = static_cast<char>(raison[0] - 32);
      snprintf(t, sizeof t, "%s", raison.c_str());
    }
    EcrireCouleurRect(dc, e.petite, marque, t, RECT{z.left + 60, y + 37, z.right - 10, y + 53}, Ligne);
  }
  if (e.nombreTrouvees > 6) {
    // A position bar in proportion to the list: with 8 printers and the third at the top, it runs
    // from 2 * 336 / 8 = 84 to 8 * 336 / 8 = 336 below the top.
    int h = z.bottom - z.top, n = e.nombreTrouvees;
    RemplirCouleur(dc, z.right - 4, z.top + e.premiereTrouvee * h / n, z.right - 1,
                   z.top + (e.premiereTrouvee + 6) * h / n, RGB(170, 182, 198));
  }
  t[0] = 0;
  // A command's waiting text comes first, then the advice to choose a printer, then the
  // description of the chosen one. With nothing found and no waiting text, t stays empty and
  // nothing is drawn.
  if (e.etatReseau[0]) snprintf(t, sizeof t, "%s", e.etatReseau);
  else if (!Choisie() && e.nombreTrouvees)
    snprintf(t, sizeof t, "%s",
             Traduire("Cliquez sur votre imprimante, puis sur « Ajouter ». Si elle n'y est pas : « Ajouter à la "
                      "main... »."));
  else if (Choisie()) {
    const ImprimanteReseau &r = e.trouvees[e.trouvee];
    if (!r.ajoutable)
      snprintf(t, sizeof t, Traduire("« %.60s » ne peut pas être ajoutée d'ici : %.170s."), r.nom, r.langages);
    else if (r.nomInstalle[0])
      snprintf(t, sizeof t, Traduire("« %.60s » est déjà dans vos imprimantes, sous le nom « %.31s »."), r.nom,
               r.nomInstalle);
    else
      snprintf(t, sizeof t,
               Traduire("« %.60s » : %.160s. « Ajouter » l'installe sous le nom ci-dessous (vous pouvez le changer)."),
               r.nom, r.langages);
  }
  if (t[0])
    EcrireCouleurRect(dc, e.petite, RGB(60, 60, 60), t, RECT{24, z.bottom + 8, W - 24, z.bottom + 42}, DT_WORDBREAK);
  EcrireCouleur(dc, 24, z.bottom + 52, e.normale, RGB(60, 60, 60), "Nom");
}

void PeindreAjout(HWND f, HDC dc) {
  RECT c;
  GetClientRect(f, &c);
  int W = c.right;
  // The background comes first, because PeindreDouble hands over a new bitmap whose content is
  // undefined.
  FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  EcrireCouleur(dc, 24, 12, e.titre, RGB(30, 50, 135), TitreAjout);
  RemplirCouleur(dc, 24, 48, W - 24, 49, RGB(214, 223, 235));
  if (e.vueReseau) {
    PeindreReseau(dc, c);
    return;
  }
  const COLORREF Gris = RGB(60, 60, 60);
  EcrireCouleur(dc, 24, 66, e.normale, Gris, "Nom");
  EcrireCouleur(dc, 24, 102, e.normale, Gris, "Sorte d'imprimante");
  EcrireCouleur(dc, 24, 168, e.normale, Gris, "Adresse");
  EcrireCouleur(dc, 24, 204, e.normale, Gris, "Papier");
  RemplirCouleur(dc, 24, 242, W - 24, 243, RGB(214, 223, 235));
  EcrireCouleur(dc, 24, 252, e.normale, RGB(30, 50, 135), "Quel langage comprend mon imprimante ?");
  EcrireCouleur(dc, 24, 274, e.petite, RGB(96, 96, 96),
                "Cherchez son modèle ou sa série dans le catalogue du système :");
}

void SurClicReseau(int x, int y) {
  const RECT &z = e.zoneReseau;
  if (!e.vueReseau || x < z.left || x >= z.right || y < z.top || y >= z.bottom) return;
  // Rows are 56 pixels high: a click 120 pixels below the top gives 120 / 56 = 2, the third
  // visible row, to which the scrolled rows are added.
  int rang = (y - z.top) / 56 + e.premiereTrouvee;
  e.etatReseau[0] = 0;
  if (rang < e.nombreTrouvees) {
    e.trouvee = rang;
    // The proposed name is offered for a printer that can be added; for another the field is
    // emptied, so the previous name does not remain.
    SetWindowTextA(Element(IdNomReseau), e.trouvees[rang].ajoutable ? e.trouvees[rang].nomPropose : "");
  } else {
    e.trouvee = -1;
    SetWindowTextA(Element(IdNomReseau), "");
  }
  ActiverAjout();
  InvalidateRect(e.ajout, nullptr, FALSE);
}

}  // namespace

// Compares n bytes on both sides without regard to case. The invariant locale keeps the result
// independent of the user's regional settings.
int ComparerLocale(const char *a, const char *b, int n) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, n, b, n) == CSTR_EQUAL;
}

// Loads the catalogue on first use and keeps it. Null when neither place has a file of an accepted
// size; the next call then tries again. Once loaded the text does not change, so the offsets kept
// in e.familles stay valid.
const std::string *Catalogue(void) {
  if (catalogueLu) return &catalogue;
  for (const char *chemin : {"C:\\imprimantes.txt", "imprimantes.txt"}) {
    HANDLE f = CreateFileA(chemin, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    DWORD taille = GetFileSize(f, nullptr);
    if (taille == INVALID_FILE_SIZE || taille < 1 || taille > CatalogueMax) {
      CloseHandle(f);
      // A file that is empty or larger than CatalogueMax counts as absent, and the second place is
      // tried.
      continue;
    }
    catalogue.assign(taille, '\0');
    DWORD lu = 0;
    // An unreadable file is kept as an empty text.
    if (!ReadFile(f, &catalogue[0], taille, &lu, nullptr) || lu != taille) catalogue.clear();
    CloseHandle(f);
    // Added even to an emptied text, so the size is at least 1 and ChercherCatalogue can subtract
    // one from it.
    catalogue += '\n';
    catalogueLu = true;
    return &catalogue;
  }
  return nullptr;
}

void ChercherCatalogue(void) {
  char mot[64];
  GetWindowTextA(Element(IdMot), mot, sizeof mot);
  HWND liste = Element(IdFamilles);
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  DefinirTexte(Element(IdResultat), "");
  // Emptied together with the list box, before the early returns, so no row or offset of an
  // earlier search survives.
  e.familles.clear();
  if (strlen(mot) < 2) {
    DefinirTexte(Element(IdResultat), "Écrivez un modèle, une série ou un fabricant : « XP-830 », « LaserJet », "
                                      "« TM-T20 », « P-touch »...");
    return;
  }
  const std::string *texte = Catalogue();
  if (!texte) {
    DefinirTexte(Element(IdResultat), "Le catalogue des imprimantes (imprimantes.txt) n'est pas sur ce disque.");
    return;
  }
  // The text ends with the line feed added at loading.
  std::vector<size_t> debuts = ChercherFamilles(texte->c_str(), texte->size() - 1, mot, ComparerLocale);
  for (size_t i = 0; i < debuts.size() && i < FamillesMontrees; i++) {
    char f[ChampFamilleMax], d[ChampFamilleMax], ligne[400];
    LireFamilleImprimante(texte->c_str() + debuts[i], f, d, nullptr, nullptr, nullptr);
    snprintf(ligne, sizeof ligne, Traduire("%.40s - %.150s"), f, d);
    AjouterLigne(liste, ligne);
    // Pushed once for each row added, which keeps index i of the list on entry i of e.familles.
    e.familles.push_back(debuts[i]);
  }
  char t[300];
  if (debuts.empty())
    snprintf(t, sizeof t, "%s",
             "Rien dans le catalogue pour ce mot. Essayez la série (« LaserJet », « PIXMA », « XP- ») ou le fabricant.");
  else if (debuts.size() <= FamillesMontrees)
    snprintf(t, sizeof t, Traduire("%d famille(s) trouvée(s) : cliquez sur la vôtre."), static_cast<int>(debuts.size()));
  else
    snprintf(t, sizeof t, Traduire("%d familles trouvées (les %d premières sont montrées) : cliquez sur la vôtre."),
             static_cast<int>(debuts.size()), FamillesMontrees);
  DefinirTexte(Element(IdResultat), t);
}

// Run by the timer. Reads the printer list and the search state again, and repaints only when
// something differs. Does nothing in the form view or once the remaining polls are used up.
void SonderReseau(void) {
  if (!e.vueReseau || e.sondages <= 0) return;
  int avant = e.nombreTrouvees, rechercheAvant = e.recherche;
  memcpy(e.trouveesAvant, e.trouvees, sizeof e.trouvees);
  // Zeroing the whole array gives unused entries the same bytes at each poll, so the memcmp below
  // is not misled by leftovers.
  memset(e.trouvees, 0, sizeof e.trouvees);
  e.nombreTrouvees = 0;
  for (int n = 1; n <= 32 && e.nombreTrouvees < 32; n++) {
    char commande[32], reponse[420];
    snprintf(commande, sizeof commande, "reseau ligne %d", n);
    if (!Commande(commande, reponse, sizeof reponse)) break;
    // An answer that cannot be read does not advance the count, so the next one takes the same
    // slot and the list has no gaps.
    if (LireImprimanteReseau(reponse, &e.trouvees[e.nombreTrouvees])) e.nombreTrouvees++;
  }
  char etatReponse[420];
  Commande("reseau etat", etatReponse, sizeof etatReponse);
  e.recherche = ChampEtatReseau(etatReponse) == "en cours";
  // A choice beyond the end of the new list is dropped.
  if (e.trouvee >= e.nombreTrouvees) e.trouvee = -1;
  if (avant != e.nombreTrouvees || rechercheAvant != e.recherche ||
      memcmp(e.trouveesAvant, e.trouvees, sizeof e.trouvees) != 0) {
    ActiverAjout();
    InvalidateRect(e.ajout, nullptr, FALSE);
  }
  // Three polls that find the search finished use up the count, a little over a second at 400 ms
  // each.
  if (!e.recherche) e.sondages--;
}

void OuvrirAjout(void) {
  // One window at a time: a second request brings the open one to the front.
  if (e.ajout) {
    SetForegroundWindow(e.ajout);
    return;
  }
  RECT r;
  GetWindowRect(e.fenetre, &r);
  // WS_CLIPCHILDREN keeps the copied image from being drawn over the controls. 680 by 600 is the
  // outer size, which is why SurCreation measures the client area for its layout.
  HWND f = CreerFenetre("ImprimantesAjout", TitreAjout, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                        r.left + 110, r.top + 20, 680, 600, e.fenetre, nullptr, GetModuleHandleA(nullptr));
  if (!f) return;
  // Makes the window modal. Done after the creation has succeeded, since WM_DESTROY is what
  // enables the main window again.
  EnableWindow(e.fenetre, FALSE);
  ShowWindow(f, SW_SHOW);
  UpdateWindow(f);
}

LRESULT CALLBACK ProcedureAjout(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        // 1 and 2 are IDOK and IDCANCEL, the commands that dialog keyboard handling sends for
        // Enter and Escape.
        case 1:
        case IdAjout:
          if (e.vueReseau) AjouterReseau();
          else AjouterALaMain();
          break;
        case 2:
        case IdAnnulerAjout: DestroyWindow(f); break;
        case IdSorte:
          if (HIWORD(w) == CBN_SELCHANGE) {
            int s = static_cast<int>(SendMessageA(Element(IdSorte), CB_GETCURSEL, 0, 0));
            if (s >= 0 && s <= 10) RemplirSupports(s);
          }
          break;
        case IdChercher: ChercherCatalogue(); break;
        case IdFamilles:
          if (HIWORD(w) == LBN_SELCHANGE) AppliquerFamille();
          break;
        case IdReseau:
        case IdChercherReseau: NouvelleRecherche(); break;
        case IdALaMain: MontrerVueReseau(0); break;
      }
      return 0;
    case WM_TIMER: SonderReseau(); return 0;
    // The casts to short keep the sign: coordinates can be negative, and as unsigned words they
    // would become large positive values.
    case WM_LBUTTONDOWN: SurClicReseau(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    case WM_MOUSEWHEEL:
      if (e.vueReseau && e.nombreTrouvees > 6) {
        // Moves one row per message whatever the distance turned. With 8 printers the first
        // visible row stays between 0 and 2, so the six places remain filled.
        int p = e.premiereTrouvee + (GET_WHEEL_DELTA_WPARAM(w) < 0 ? 1 : -1);
        if (p > e.nombreTrouvees - 6) p = e.nombreTrouvees - 6;
        e.premiereTrouvee = p < 0 ? 0 : p;
        InvalidateRect(f, nullptr, FALSE);
      }
      return 0;
    case WM_CLOSE: DestroyWindow(f); return 0;
    // Claims the erasing as done: PeindreAjout fills the whole background itself, and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PeindreDouble(f, PeindreAjout); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(w), RGB(70, 70, 70));
      // The returned brush fills the control's background, here white like the window. It is a
      // stock object, so nobody has to delete it.
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_DESTROY:
      KillTimer(f, MinuterieReseau);
      // Tells OuvrirAjout that a new window may be created.
      e.ajout = nullptr;
      // Comes before the call that brings the main window forward, because a disabled window takes
      // no mouse or keyboard input.
      EnableWindow(e.fenetre, TRUE);
      SetForegroundWindow(e.fenetre);
      ActualiserImprimantes();
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}
