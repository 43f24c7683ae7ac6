// installer: the window, its header, the page mechanism, the commands, and the pages that
// choose and check a program (0, 1) and end an installation (3).
#include "installer_win.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "commun.h"
#include "ecrire_texte.h"
#include "fenetres.h"

// Global, so it starts zeroed: handles null, counts 0, strings empty. The controls are destroyed
// at each page change, so what must outlive a page, such as the chosen program, its file list and
// the verdict, is kept here.
Installeur g;

namespace {

constexpr int kLargeur = 622, kHauteur = 474;
constexpr COLORREF kBandeau = RGB(0, 103, 192);
constexpr COLORREF kSousTitre = RGB(205, 226, 255);
constexpr COLORREF kVert = RGB(15, 123, 15), kOrange = RGB(202, 120, 16), kRouge = RGB(196, 43, 28);

// Indexed by g.pageCourante: the seven titles must stay in the order of the page numbers 0 to 6
// that ChangerPage takes.
const char* const kTitres[] = {"Choisir le programme",      "Vérification",
                               "Options",                   "Installation terminée",
                               "Désinstaller un programme", "Télécharger par internet",
                               "Logiciels à télécharger"};

// ---- Page 0 ----

// 1 when a program installer recorded carries this file name.
int DejaInstalle(const char* nom) {
  // The list is read again on each call, so once for each candidate file that reaches this test.
  int n = ListerInstalles();
  for (int i = 0; i < n; i++) {
    char programme[64];
    if (LireValeurDesinstallation(g.programmesInstalles[i], "Programme", programme, sizeof programme) &&
        lstrcmpiA(programme, nom) == 0)
      return 1;
  }
  return 0;
}

// Looks only at the root of each drive from C: to Z:, never in subfolders. A row is the file name,
// a tab, then size and origin; PageSuivante relies on that tab to get the name back.
void PageChoix() {
  CreerControlePage("STATIC",
                    "Choisissez le programme Windows (.exe) à installer parmi ceux trouvés sur vos disques (clé ou "
                    "disque FAT préparé sous Windows, fichiers que vous avez copiés).",
                    0, 24, 84, 572, 44, 0);
  HWND liste = CreerControlePage("LISTBOX", "",
                                 WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_USETABSTOPS | LBS_NOTIFY, 20,
                                 134, 580, 206, IdListe);
  DWORD lecteurs = GetLogicalDrives();
  int listes = 0;
  for (char lettre = 'C'; lettre <= 'Z'; lettre++) {
    // Bit 0 of the mask is A:, so 'C' tests bit 2, the value 4.
    if (!(lecteurs & (1u << (lettre - 'A')))) continue;
    char motif[16];
    std::snprintf(motif, sizeof motif, "%c:\\*.exe", lettre);
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(motif, &d);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      int origine = Origine(d.cFileName);
      // The cheap tests come first, and DejaInstalle, which goes through the recorded programs,
      // runs last. The limit of 40 characters keeps the name well within the 64 bytes of
      // g.programmeChoisi.
      if (origine == 1 || std::strlen(d.cFileName) > 40 || DejaInstalle(d.cFileName)) continue;
      // The search matches the start of a row, which is how a bare name finds a row that goes on
      // with a tab and a size. A name met on two drives is thus shown once, for the first drive,
      // and CheminSurDisques tries the drives in the same order.
      if (SendMessageA(liste, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(d.cFileName)) !=
          LB_ERR)
        continue;
      char ligne[128];
      std::snprintf(ligne, sizeof ligne, "%s\t%u Ko, %s", d.cFileName, KiloOctets(d.nFileSizeLow),
                    Traduire(origine == 2 ? "disque externe" : "vos fichiers"));
      AjouterLigne(liste, ligne);
      listes++;
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  if (listes) {
    CreerControlePage("STATIC", "Les programmes fournis avec QUILOR OS et ceux déjà installés ne sont pas montrés.", 0,
                      24, 346, 572, 40, 0);
    // The list is sorted, so row 0 is the first by name and not the first one found.
    SendMessageA(liste, LB_SETCURSEL, 0, 0);
    SetFocus(liste);
  } else {
    // The opening parenthesis is what PageSuivante tests to refuse this row, since a double click
    // or IDOK can still reach it while the button is disabled.
    AjouterLigne(liste, "(aucun programme à installer n'a été trouvé)");
    CreerControlePage("STATIC",
                      "Branchez un disque ou une clé FAT contenant le .exe et ses .dll (dans le dossier principal), "
                      "puis redémarrez.",
                      0, 24, 346, 572, 40, 0);
  }
  CreerControlePage("BUTTON", "Désinstaller...", WS_TABSTOP, 20, 392, 130, 32, IdVersDesinstaller);
  CreerControlePage("BUTTON", "Télécharger...", WS_TABSTOP, 160, 392, 130, 32, IdVersTelecharger);
  BoutonsBas(nullptr, "Suivant >", IdSuivant, listes > 0);
}

// ---- Page 1 ----

void AjouterLigneFichier(HWND liste, const char* nom) {
  char ligne[kListeFichiersTaille + 32];
  std::snprintf(ligne, sizeof ligne, "%s\t%u Ko", nom, KiloOctets(TailleFichier(nom)));
  AjouterLigne(liste, ligne);
}

// Fits AjouterLigneFichier to the callback PourChaqueFichier takes; the untyped pointer carries
// the list box handle.
void AjouterAuxFichiers(const char* nom, void* liste) {
  AjouterLigneFichier(static_cast<HWND>(liste), nom);
}

// Runs the check again each time the page is built and restarts g.listeFichiers from the program
// and the files the check names. Files added by hand survive only because AjouterUnFichier puts
// them back.
void PageVerification() {
  g.listeFichiers[0] = 0;
  g.fonctionsManquantes[0] = 0;
  char reponse[512] = "";
  QlrVerifierFn verifier = reinterpret_cast<QlrVerifierFn>(Fonction("QlrVerifier"));
  g.resultatVerification = verifier ? verifier(g.programmeChoisi, g.fonctionsManquantes, sizeof g.fonctionsManquantes,
                                               reponse, sizeof reponse)
                                    : kResultatSansVerification;
  if (!verifier) reponse[0] = 0;
  // The last byte of both buffers is forced to zero, so the loops below stop inside them whatever
  // the looked-up function wrote.
  g.fonctionsManquantes[sizeof g.fonctionsManquantes - 1] = 0;
  reponse[sizeof reponse - 1] = 0;
  AjouterFichier(g.listeFichiers, g.programmeChoisi);
  // Splits the answer in place. With "a.dll|b.dll", n is 5, the bar becomes a terminator and p
  // moves on 6 to "b.dll"; after the last name fin is 0, so p stops on the terminator and the loop
  // ends.
  for (char* p = reponse; *p;) {
    size_t n = std::strcspn(p, "|");
    char fin = p[n];
    p[n] = 0;
    AjouterFichier(g.listeFichiers, p);
    p += n + (fin ? 1 : 0);
  }
  char texte[1200];
  std::snprintf(texte, sizeof texte, Traduire("Programme : %s (%u Ko)"), g.programmeChoisi,
                KiloOctets(TailleFichier(g.programmeChoisi)));
  CreerControlePage("STATIC", texte, 0, 24, 80, 572, 20, 0);
  int version = 0;
  // The version is asked for only when the check function was missing, and stays 0 when QlrVersion
  // is missing too.
  if (g.resultatVerification == kResultatSansVerification) {
    QlrSansArgumentFn v = reinterpret_cast<QlrSansArgumentFn>(Fonction("QlrVersion"));
    version = v ? v() : 0;
  }
  TexteVerification(g.resultatVerification, version, texte, sizeof texte);
  // A negative verdict gets the taller text, as no list is created below it; SurPeinture chooses
  // the height of the coloured bar by the same test.
  CreerControlePage("STATIC", texte, 0, 44, 108, 552, g.resultatVerification < 0 ? 100 : 44, 0);
  if (g.resultatVerification >= 0) {
    static char manquantes[7000];
    if (g.resultatVerification == 0) {
      std::snprintf(manquantes, sizeof manquantes, "%s", Traduire("Rien ne manque."));
    } else {
      size_t n = 0;
      // An edit control needs CR LF to break a line, so one pass may write two characters.
      // Starting at 6996 at the latest, it fills 6996 and 6997 and leaves 6998 for the terminator,
      // within the 7000 bytes.
      for (const char* p = g.fonctionsManquantes; *p && n <= 6996; p++) {
        if (*p == '\n') manquantes[n++] = '\r';
        manquantes[n++] = *p;
      }
      manquantes[n] = 0;
    }
    CreerControlePage("EDIT", manquantes, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 20,
                      160, 580, 96, IdManquantes);
    CreerControlePage("STATIC", "Fichiers installés avec lui (le programme et ses bibliothèques) :", 0, 24, 266, 440,
                      20, 0);
    HWND liste =
        CreerControlePage("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS, 20, 290, 440, 92, IdListeFichiers);
    PourChaqueFichier(g.listeFichiers, AjouterAuxFichiers, liste);
    CreerControlePage("BUTTON", "Ajouter un fichier...", WS_TABSTOP, 470, 290, 130, 32, IdAjouterFichier);
  }
  // A program that is itself an installer is started directly instead of going on to the options
  // page. Otherwise a negative verdict leaves the next button disabled.
  if (EstProgrammeInstallation(g.resultatVerification))
    BoutonsBas("< Précédent", "Lancer l'installation", IdLancer, 1);
  else
    BoutonsBas("< Précédent", "Suivant >", IdSuivant, g.resultatVerification >= 0);
}

struct RetourFichiers {
  HWND liste;
};

// Called for each saved name after page 1 was rebuilt. The first test skips names the check has
// already listed; the second adds a row only if the name really entered g.listeFichiers, so that
// the screen and the list agree.
void RemettreFichier(const char* nom, void* contexte) {
  if (DansListeFichiers(g.listeFichiers, nom)) return;
  AjouterFichier(g.listeFichiers, nom);
  if (DansListeFichiers(g.listeFichiers, nom)) AjouterLigneFichier(static_cast<RetourFichiers*>(contexte)->liste, nom);
}

// Adds the file, saves the whole list, rebuilds page 1, then replays the saved names. The save
// must come before ChangerPage, which makes PageVerification empty the list.
void AjouterUnFichier() {
  char nom[260] = "";
  OPENFILENAMEA o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = g.fenetre;
  // The filter is pairs of label and pattern ended by two zeros: the last one written here and the
  // literal's own terminator.
  o.lpstrFilter = "Tous les fichiers\0*.*\0Bibliothèques (*.dll)\0*.dll\0";
  o.lpstrFile = nom;
  o.nMaxFile = sizeof nom;
  o.lpstrTitle = "Ajouter un fichier au programme";
  o.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&o)) return;
  AjouterFichier(g.listeFichiers, NomDeBase(nom));
  char gardee[kListeFichiersTaille];
  std::memcpy(gardee, g.listeFichiers, sizeof gardee);
  ChangerPage(1);
  // The handle is fetched after the rebuild, because the former list box was destroyed with the
  // old page.
  RetourFichiers r = {GetDlgItem(g.fenetre, IdListeFichiers)};
  PourChaqueFichier(gardee, RemettreFichier, &r);
}

void PageSuivante() {
  if (g.pageCourante == 0) {
    HWND liste = GetDlgItem(g.fenetre, IdListe);
    LRESULT i = SendMessageA(liste, LB_GETCURSEL, 0, 0);
    if (i == LB_ERR) return;
    char texte[512] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first and a row that would not fit
    // with its terminator is refused.
    if (SendMessageA(liste, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof texte)) return;
    SendMessageA(liste, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(texte));
    if (texte[0] == '(') return;
    // Keeps what precedes the tab: "jeu.exe", tab, "120 Ko, vos fichiers" gives "jeu.exe".
    texte[std::strcspn(texte, "\t")] = 0;
    lstrcpynA(g.programmeChoisi, texte, sizeof g.programmeChoisi);
    // The display name went with the previous choice, so it is emptied along with the change of
    // program.
    g.nomAffichage[0] = 0;
    ChangerPage(1);
  } else if (g.pageCourante == 1 && g.resultatVerification >= 0) {
    ChangerPage(2);
  }
}

// ---- The header ----

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT bandeau = {0, 0, 620, 64};
  HBRUSH bleu = CreateSolidBrush(kBandeau);
  FillRect(dc, &bandeau, bleu);
  DeleteObject(bleu);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // Created at the first paint and kept in g for the next ones, unlike the brushes, which are made
  // and deleted at each paint.
  if (!g.policeTitre)
    g.policeTitre = CreateFontA(-18, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI Semibold");
  HGDIOBJ avant = SelectObject(dc, g.policeTitre);
  const char* titre = kTitres[g.pageCourante];
  EcrireTexte(dc, 24, 10, titre, lstrlenA(titre));
  SelectObject(dc, avant);
  SetTextColor(dc, kSousTitre);
  char sousTitre[200] = "";
  // Work in progress takes precedence over the page's own subtitle. Pages count from 0, so page 1
  // reads step 2 of 3; pages 3 and 4 have no subtitle when idle.
  if (g.occupe)
    std::snprintf(sousTitre, sizeof sousTitre, "%s",
                  g.pageCourante == 5 ? "Téléchargement en cours..." : "Installation en cours, patientez...");
  else if (g.pageCourante <= 2)
    std::snprintf(sousTitre, sizeof sousTitre, Traduire("Installer un programme - étape %d sur 3"),
                  g.pageCourante + 1);
  else if (g.pageCourante == 5)
    std::snprintf(sousTitre, sizeof sousTitre, "%s", "Le vrai fichier de l'éditeur, enregistré tel quel");
  else if (g.pageCourante == 6)
    std::snprintf(sousTitre, sizeof sousTitre, "%s", "Depuis le site officiel de chaque éditeur");
  if (sousTitre[0]) EcrireTexte(dc, 24, 36, sousTitre, lstrlenA(sousTitre));
  if (g.pageCourante == 1) {
    // Starts beside the verdict text of PageVerification, at its left, and follows its height:
    // down to 200 for a negative verdict, 148 otherwise.
    RECT barre = {24, 110, 32, g.resultatVerification < 0 ? 200 : 148};
    CouleurVerdict c = CouleurVerification(g.resultatVerification);
    HBRUSH b = CreateSolidBrush(c == VerdictVert ? kVert : c == VerdictOrange ? kOrange : kRouge);
    FillRect(dc, &barre, b);
    DeleteObject(b);
  }
  EndPaint(f, &ps);
}

void SurCommande(WORD id, WORD notification) {
  int page = g.pageCourante;
  switch (id) {
    // Windows dialog keyboard handling sends IDOK for Enter when no default button takes it; no
    // control here has that id. It runs the main action of the page, and does nothing on pages 3
    // and 4.
    case IDOK:
      if (page == 0 || page == 1) PageSuivante();
      else if (page == 2) InstallerProgramme();
      else if (page == 5) Telecharger();
      else if (page == 6) TelechargerLigne();
      break;
    case IdListe:
      if (page == 0 && notification == LBN_DBLCLK) PageSuivante();
      else if (page == 6 && notification == LBN_SELCHANGE) DecrireSelection();
      else if (page == 6 && notification == LBN_DBLCLK) TelechargerLigne();
      break;
    case IdSuivant:
      PageSuivante();
      break;
    case IdPrecedent:
      // Page 2 returns to 1, which runs the check again; page 5 returns to the catalogue, 6; the
      // others return to 0.
      ChangerPage(page == 2 ? 1 : page == 5 ? 6 : 0);
      break;
    case IdAnnuler:
      // During work the window stays and only the stop flag is raised; when idle, the same button
      // closes the window.
      if (g.occupe) g.demandeArret = 1;
      else DestroyWindow(g.fenetre);
      break;
    case IdVersDesinstaller:
      ChangerPage(4);
      break;
    case IdAjouterFichier:
      if (page == 1) AjouterUnFichier();
      break;
    case IdInstaller:
      if (page == 2) InstallerProgramme();
      break;
    case IdLancer: {
      char chemin[MAX_PATH];
      Lancer(CheminSurDisques(g.programmeChoisi, chemin));
      DestroyWindow(g.fenetre);
      break;
    }
    case IdDesinstaller:
      if (page == 4) DesinstallerSelection();
      break;
    case IdVersTelecharger:
    case IdAutreAdresse:
      // Both are emptied before the page is built, so no status or file name from an earlier
      // download carries over.
      g.texteStatut[0] = 0;
      g.fichierTelecharge[0] = 0;
      ChangerPage(id == IdVersTelecharger ? 6 : 5);
      break;
    case IdTelecharger:
      if (page == 6) TelechargerLigne();
      else if (page == 5) Telecharger();
      break;
    case IdLancerFichier:
      LancerFichier();
      break;
    case IdArreter:
      g.demandeArret = 1;
      break;
    case IdPageOfficielle:
      if (page == 6) OuvrirPageOfficielle();
      break;
    case IdDecompresser:
      Decompresser();
      break;
  }
}

LRESULT CALLBACK FenetreInstaller(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_COMMAND:
      SurCommande(LOWORD(w), HIWORD(w));
      return 0;
    case WM_DESTROY:
      // Posts the quit message that makes GetMessage return 0, the usual end of a message loop.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

void* Fonction(const char* nom) { return reinterpret_cast<void*>(FonctionQuilor(nom)); }

int Origine(const char* nom) {
  QlrNomFn origine = reinterpret_cast<QlrNomFn>(Fonction("QlrOrigine"));
  // Without QlrOrigine the answer is 0, so PageChoix hides nothing as supplied with the system and
  // labels each file as the user's.
  return origine ? origine(nom) : 0;
}

void Lancer(const char* chemin) {
  QlrLancerFn lancer = reinterpret_cast<QlrLancerFn>(Fonction("QlrLancer"));
  if (lancer) lancer(chemin, "");
}

const char* CheminSurDisques(const char* nom, char chemin[MAX_PATH]) {
  // A name that already has a drive or a backslash is returned as it is. The result may therefore
  // be nom itself or the caller's buffer, and both must live as long as it is used.
  if (std::strchr(nom, ':') || std::strchr(nom, '\\')) return nom;
  DWORD lecteurs = GetLogicalDrives();
  for (char lettre = 'C'; lettre <= 'Z'; lettre++) {
    if (!(lecteurs & (1u << (lettre - 'A')))) continue;
    std::snprintf(chemin, MAX_PATH, "%c:\\%s", lettre, nom);
    if (GetFileAttributesA(chemin) != INVALID_FILE_ATTRIBUTES) return chemin;
  }
  return nom;
}

DWORD TailleFichier(const char* nom) {
  char chemin[MAX_PATH];
  WIN32_FIND_DATAA d;
  // The directory search gives the size without opening the file.
  HANDLE h = FindFirstFileA(CheminSurDisques(nom, chemin), &d);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  return d.nFileSizeLow;
}

// For a child window the menu argument carries the control id. The handle is recorded in
// g.controles for ChangerPage to destroy, so a page must keep to kControlesMax controls: one
// beyond that would stay on screen after a page change.
HWND CreerControlePage(const char* classe, const char* texte, DWORD style, int x, int y, int largeur, int hauteur,
                       int id) {
  HWND c = CreerFenetre(classe, texte, style | WS_CHILD | WS_VISIBLE, x, y, largeur, hauteur, g.fenetre,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr));
  if (c) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  if (c && g.nombreControles < kControlesMax) g.controles[g.nombreControles++] = c;
  return c;
}

void BoutonsBas(const char* precedent, const char* principal, int idPrincipal, int actif) {
  if (precedent) CreerControlePage("BUTTON", precedent, WS_TABSTOP, 20, 392, 120, 32, IdPrecedent);
  // Reads g.pageCourante, which must be set before the call. On page 3 the closing button takes
  // the place of the main one, so PageTerminee passes no main button.
  if (g.pageCourante == 3)
    CreerControlePage("BUTTON", "Terminer", WS_TABSTOP | BS_DEFPUSHBUTTON, 430, 392, 170, 32, IdAnnuler);
  else
    CreerControlePage("BUTTON", "Annuler", WS_TABSTOP, 320, 392, 100, 32, IdAnnuler);
  if (principal) {
    HWND b = CreerControlePage("BUTTON", principal, WS_TABSTOP | BS_DEFPUSHBUTTON, 430, 392, 170, 32, idPrincipal);
    EnableWindow(b, actif ? TRUE : FALSE);
  }
}

void ChangerPage(int page) {
  for (int i = 0; i < g.nombreControles; i++) DestroyWindow(g.controles[i]);
  g.nombreControles = 0;
  // Set before the page is built, because BoutonsBas reads it; the repaint asked for at the end
  // then draws the matching header.
  g.pageCourante = page;
  switch (page) {
    case 0: PageChoix(); break;
    case 1: PageVerification(); break;
    case 2: PageOptions(); break;
    case 3: PageTerminee(0); break;
    case 4: PageDesinstaller(); break;
    case 5: PageTelechargement(); break;
    case 6: PageCatalogue(); break;
  }
  InvalidateRect(g.fenetre, nullptr, TRUE);
}

// ---- Page 3 ----

void PageTerminee(int icone) {
  char texte[1024];
  // The three inserts are the name, the session note and the desktop note; a translation must keep
  // them in this order.
  std::snprintf(texte, sizeof texte,
                Traduire("« %s » est installé%s.\n\nVous le trouverez dans le menu Démarrer%s. Pour le retirer : clic "
                         "droit sur son entrée du menu Démarrer puis « Désinstaller », ou le bouton « Désinstaller » de "
                         "cet assistant."),
                g.nomAffichage, g.sessionSeule ? Traduire(" pour cette session") : "",
                icone ? Traduire(" et sur le bureau") : "");
  // Does the same clearing as ChangerPage, so it can also be called directly, with the icon flag
  // that ChangerPage always passes as 0.
  g.pageCourante = 3;
  for (int i = 0; i < g.nombreControles; i++) DestroyWindow(g.controles[i]);
  g.nombreControles = 0;
  CreerControlePage("STATIC", texte, 0, 24, 88, 572, 120, 0);
  CreerControlePage("BUTTON", "Lancer maintenant", WS_TABSTOP, 20, 392, 160, 32, IdLancer);
  BoutonsBas(nullptr, nullptr, 0, 0);
  InvalidateRect(g.fenetre, nullptr, TRUE);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  // 0 would mean the first catalogue row, so no selection has to be set explicitly.
  g.ligneChoisie = -1;
  if (!EnregistrerClasseProgramme(instance, "Installer", FenetreInstaller)) return 1;
  // Centres the window: on a screen 1024 wide, x is (1024 - 622) / 2 = 201.
  g.fenetre = CreerFenetre("Installer", "Installer un programme", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           (GetSystemMetrics(SM_CXSCREEN) - kLargeur) / 2,
                           (GetSystemMetrics(SM_CYSCREEN) - 522) / 2, kLargeur, kHauteur, nullptr, nullptr, instance);
  if (!g.fenetre) return 1;
  CommandeInstaller commande;
  LireCommande(ligne, &commande);
  int page = 0;
  if (commande.sorte == CommandeDesinstaller) {
    page = 4;
  } else if (commande.sorte == CommandeTelecharger) {
    lstrcpynA(g.adresseTelechargement, commande.texte, sizeof g.adresseTelechargement);
    page = 5;
  } else if (commande.sorte == CommandeFichier) {
    char chemin[MAX_PATH];
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(CheminSurDisques(commande.texte, chemin), &d);
    if (h != INVALID_HANDLE_VALUE) {
      FindClose(h);
      // Both halves are tested because a file of exactly 4 GiB has a low half of 0. A missing or
      // empty file leaves page at 0, the choice page.
      if (d.nFileSizeLow || d.nFileSizeHigh) {
        lstrcpynA(g.programmeChoisi, NomDeBase(commande.texte), sizeof g.programmeChoisi);
        page = 1;
      }
    }
  }
  ChangerPage(page);
  ShowWindow(g.fenetre, affichage);
  UpdateWindow(g.fenetre);
  // Started only once the page exists and the window is shown. Without an address, page 5 simply
  // opens and waits.
  if (page == 5 && g.adresseTelechargement[0]) Telecharger();
  return BoucleDialogue(g.fenetre);
}
