// cartelin's window: the maker drivers installed, the examination of a driver file and its
// installation, every platform call a QlrPilote command; the slow ones on the single job.
#include <windows.h>

#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cartelin.h"
#include "commun.h"
#include "ecrire_texte.h"

namespace {

const char Classe[] = "Cartelinricant";
const UINT_PTR Minuterie = 1;

// Program-level: a job still running when the window closes only touches this record.
Cartelin carte;

HWND Element(int id) { return GetDlgItem(carte.fenetre, id); }

// Sends one command to the driver service and returns its result, or -1 if the function is
// missing. The reply is emptied before the call and ended with a NUL after it, so callers can read
// it as a string in both cases. taille must be at least 1.
int Pilote(const char *commande, char *reponse, int taille) {
  QlrCommandeFn p = reinterpret_cast<QlrCommandeFn>(reinterpret_cast<void (*)(void)>(FonctionQuilor("QlrPilote")));
  reponse[0] = 0;
  if (!p) return -1;
  int r = p(commande, reponse, taille);
  reponse[taille - 1] = 0;
  return r;
}

// Installing needs a verdict of 1 or 2; removing and retrying need at least one real driver line.
// Fermer is not touched, so it stays usable during a job.
void ActiverBoutons(void) {
  bool libre = !carte.travail.occupe;
  EnableWindow(Element(IdRetirer), libre && carte.nombrePilotes > 0);
  EnableWindow(Element(IdReessayer), libre && carte.nombrePilotes > 0);
  EnableWindow(Element(IdChoisir), libre);
  EnableWindow(Element(IdInstaller), libre && (carte.verdict == 1 || carte.verdict == 2));
}

// Asks the service for the state, the cards and the driver list, then rebuilds the list box. The
// selected position is kept if it still exists; otherwise nothing is selected. It runs on the
// window's thread.
void ActualiserPilotes(void) {
  // The three commands share this buffer, so each answer is turned into text before the next call
  // overwrites it.
  static char reponse[4096];
  carte.etatPilotes = TexteEtat(Pilote("etat", reponse, sizeof reponse), reponse);
  int r = Pilote("cartes", reponse, sizeof reponse);
  carte.cartes = TexteCartes(r, reponse);
  HWND liste = Element(IdPilotes);
  int garde = static_cast<int>(SendMessageA(liste, LB_GETCURSEL, 0, 0));
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  r = Pilote("liste", reponse, sizeof reponse);
  std::vector<std::string> lignes = LignesPilotes(r, reponse);
  carte.nombrePilotes = static_cast<int>(lignes.size());
  // This line is only a notice: nombrePilotes stays 0, so the buttons remain disabled and
  // SurCommande refuses index 0 if it is selected.
  if (lignes.empty()) AjouterLigne(liste, "(aucun pilote de fabricant installé)");
  for (const std::string &l : lignes) AjouterLigne(liste, l.c_str());
  if (garde >= 0 && garde < carte.nombrePilotes) SendMessageA(liste, LB_SETCURSEL, static_cast<WPARAM>(garde), 0);
}

// Runs as the job and writes only the Travail members, which FinTravail copies once the end
// message arrives. Its static buffer is separate from the one in ActualiserPilotes, and a single
// job at a time keeps it from being shared.
DWORD WINAPI Examiner(LPVOID) {
  static char reponse[4096];
  carte.verdictTravail = Pilote(carte.commandeTravail, reponse, sizeof reponse);
  carte.rapportTravail = RapportExamen(reponse);
  CopierBorne(carte.etatTravail, sizeof carte.etatTravail, TexteVerdict(carte.verdictTravail).c_str());
  PostMessageA(carte.fenetre, MessageFinTravail, 1, 0);
  return 0;
}

DWORD WINAPI Installer(LPVOID) {
  static char reponse[2048];
  int r = Pilote("installer", reponse, sizeof reponse);
  CopierBorne(carte.etatTravail, sizeof carte.etatTravail, TexteInstallation(r, reponse).c_str());
  // After a successful installation the verdict becomes -9, which is neither 1 nor 2, so Installer
  // is disabled and the report disappears. On failure both stay as Lancer copied them, and the
  // user can try again.
  if (r > 0) {
    carte.verdictTravail = -9;
    carte.rapportTravail.clear();
  }
  PostMessageA(carte.fenetre, MessageFinTravail, 2, 0);
  return 0;
}

// Serves both commands: a non-null parameter means removal, null means retry. For the first line
// of the list the command is "retirer 1" or "reessayer 1".
DWORD WINAPI RetirerOuReessayer(LPVOID p) {
  char commande[32], reponse[1024];
  snprintf(commande, sizeof commande, "%s %d", p ? "retirer" : "reessayer", carte.ligneTravail);
  Pilote(commande, reponse, sizeof reponse);
  CopierBorne(carte.etatTravail, sizeof carte.etatTravail, TexteIssue(reponse).c_str());
  PostMessageA(carte.fenetre, MessageFinTravail, 3, 0);
  return 0;
}

// The job starts from the window's verdict and report and the start text.
void Lancer(LPTHREAD_START_ROUTINE routine, void *parametre, const char *texte) {
  // These copies let FinTravail take the results back without knowing which job ran.
  // RetirerOuReessayer, for one, never touches them, so the examination shown survives a removal.
  carte.verdictTravail = carte.verdict;
  carte.rapportTravail = carte.rapport;
  CopierBorne(carte.etatTravail, sizeof carte.etatTravail, Traduire(texte));
  LancerTravail(&carte.travail, routine, parametre, Traduire(texte));
}

void LancerExamen(void) {
  // The command is built before the job starts, and SurCommande accepts no new one until it ends.
  // The buffer has room for the 9 characters of the prefix, 259 of path and the NUL.
  snprintf(carte.commandeTravail, sizeof carte.commandeTravail, "%s", CommandeExamen(carte.chemin).c_str());
  // A new examination starts from an empty report, emptied here on the window thread.
  carte.rapport.clear();
  Lancer(Examiner, nullptr, "Lecture du pilote et vérification de sa signature...");
}

void Repeindre(void) { InvalidateRect(carte.fenetre, nullptr, FALSE); }

// Brings the job's results into the displayed members on the window's thread. occupe is cleared
// first because ActiverBoutons depends on it and on the new verdict.
void FinTravail(WPARAM numero) {
  carte.travail.occupe = 0;
  carte.verdict = carte.verdictTravail;
  carte.rapport = carte.rapportTravail;
  CopierBorne(carte.etat, sizeof carte.etat, carte.etatTravail);
  ActualiserPilotes();
  ActiverBoutons();
  // Comes after ActiverBoutons because a disabled button cannot take the focus. Only an
  // examination, job 1, moves the focus.
  if (numero == 1 && (carte.verdict == 1 || carte.verdict == 2)) SetFocus(Element(IdInstaller));
  Repeindre();
}

void Choisir(void) {
  // Holds 259 characters and the NUL, the same limit as CheminMax.
  char fichier[260] = "";
  OPENFILENAMEA o = {};
  o.lStructSize = sizeof o;
  o.hwndOwner = carte.fenetre;
  // The dialog expects pairs of label and pattern, each ended by a NUL, and one more NUL at the
  // end. The last one added here plus the string's own terminator make that double ending. The
  // string must live until the dialog returns.
  std::string filtre = std::string(Traduire("Pilotes (*.zip, *.cab, *.inf)")) + '\0' + "*.zip;*.cab;*.inf" + '\0' +
                       Traduire("Tous les fichiers") + '\0' + "*.*" + '\0';
  o.lpstrFilter = filtre.c_str();
  o.lpstrFile = fichier;
  o.nMaxFile = sizeof fichier;
  o.lpstrTitle = Traduire("Choisir le pilote téléchargé chez le fabricant");
  o.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // A cancelled dialog leaves the earlier path, verdict and report in place.
  if (!GetOpenFileNameA(&o)) return;
  carte.chemin = fichier;
  LancerExamen();
}

void SurCommande(int id) {
  // Id 2 is the value of IDCANCEL. Closing is accepted even while a job runs; the other commands
  // are dropped by the busy test that follows.
  if (id == IdFermer || id == 2) {
    DestroyWindow(carte.fenetre);
    return;
  }
  if (carte.travail.occupe) return;
  switch (id) {
    case IdChoisir: Choisir(); break;
    case IdInstaller:
      // The verdict is tested again here, since a WM_COMMAND can reach the window without a click
      // on an enabled button.
      if (carte.verdict == 1 || carte.verdict == 2)
        Lancer(Installer, nullptr, "Le système vous demande de confirmer l'installation...");
      break;
    case IdRetirer:
    case IdReessayer: {
      int s = static_cast<int>(SendMessageA(Element(IdPilotes), LB_GETCURSEL, 0, 0));
      // Covers both an empty selection and the notice line of an empty list, whose index 0 is not
      // below a count of 0.
      if (s < 0 || s >= carte.nombrePilotes) {
        CopierBorne(carte.etat, sizeof carte.etat, Traduire("Choisissez d'abord un pilote dans la liste."));
        Repeindre();
        break;
      }
      // The service's lines are numbered from 1, the list box's from 0.
      carte.ligneTravail = s + 1;
      // The address of carte serves only as a non-null mark for removal; the routine does not read
      // through it.
      Lancer(RetirerOuReessayer, id == IdRetirer ? &carte : nullptr,
             id == IdRetirer ? "Le système vous demande de confirmer le retrait..."
                             : "Le système vous demande de confirmer...");
      break;
    }
  }
}

HWND Controle(const char *classe, const char *texte, DWORD style, DWORD etendu, int x, int y, int l, int h, int id) {
  return CreerFenetrePolice(carte.fenetre, etendu, classe, texte, style, x, y, l, h, id, carte.etiquettes);
}

void SurCreation(HWND f) {
  // Stored before anything else because Controle and Element need it while the creation call is
  // still running.
  carte.fenetre = f;
  carte.travail.fenetre = f;
  CreerPolicesPage(&carte.titre, &carte.etiquettes, &carte.titres, 15, 600);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  Controle("LISTBOX", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, 24, 164, W - 48, 88, IdPilotes);
  Controle("BUTTON", "Retirer", WS_TABSTOP, 0, 24, 258, 110, 28, IdRetirer);
  Controle("BUTTON", "Réessayer", WS_TABSTOP, 0, 144, 258, 110, 28, IdReessayer);
  Controle("BUTTON", "Choisir le fichier du pilote...", WS_TABSTOP, 0, 24, 378, 230, 30, IdChoisir);
  Controle("BUTTON", "Installer", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 20, H - 44, 130, 30, IdInstaller);
  Controle("BUTTON", "Fermer", WS_TABSTOP, 0, W - 116, H - 44, 96, 30, IdFermer);
  // The list is filled before the buttons are set, as Retirer and Réessayer depend on
  // nombrePilotes.
  ActualiserPilotes();
  ActiverBoutons();
  SetTimer(f, Minuterie, 5000, nullptr);
  // A path from the command line is examined at once, and the window opens with that job already
  // running.
  if (!carte.chemin.empty()) LancerExamen();
  else CopierBorne(carte.etat, sizeof carte.etat, Traduire("Choisissez le fichier du pilote téléchargé chez le fabricant."));
}

// Draws all the texts at fixed heights between the controls placed by SurCreation: for instance,
// the list ends at 252, its buttons at 286, and the next heading starts at 300.
void Peindre(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  RECT blanc = {0, 0, W, H - 58};
  FillRect(dc, &blanc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, carte.titre);
  SetTextColor(dc, RGB(30, 50, 135));
  const char titre[] = "Pilote réseau du fabricant";
  EcrireTexte(dc, 24, 16, titre, static_cast<int>(strlen(titre)));
  RECT trait = {24, 48, W - 24, 49};
  HBRUSH b = CreateSolidBrush(RGB(214, 223, 235));
  FillRect(dc, &trait, b);
  DeleteObject(b);
  const UINT Plusieurs = DT_WORDBREAK | DT_NOPREFIX;
  EcrireCouleurRect(dc, carte.etiquettes, RGB(20, 20, 20), carte.etatPilotes, RECT{24, 58, W - 24, 96}, Plusieurs);
  // carte.cartes is kept under 600 bytes by TexteCartes, which leaves 100 for the label; snprintf
  // cuts anything beyond.
  char t[700];
  snprintf(t, sizeof t, Traduire("Cartes réseau de cet ordinateur : %s"), carte.cartes.c_str());
  EcrireCouleurRect(dc, carte.etiquettes, RGB(96, 96, 96), t, RECT{24, 98, W - 24, 136}, Plusieurs);
  EcrireCouleurRect(dc, carte.titres, RGB(30, 50, 135), "Pilotes installés", RECT{24, 142, W - 24, 162}, DT_SINGLELINE);
  EcrireCouleurRect(dc, carte.titres, RGB(30, 50, 135), "Installer un pilote", RECT{24, 300, W - 24, 320},
                    DT_SINGLELINE);
  EcrireCouleurRect(
      dc, carte.etiquettes, RGB(96, 96, 96),
      "Téléchargez chez le fabricant de la carte la version « .zip » (ou « .cab ») du pilote pour 64 bits. Les "
      "programmes d'installation (.exe) ne sont pas pris en charge et ne sont jamais lancés.",
      RECT{24, 322, W - 24, 372}, DT_WORDBREAK);
  if (!carte.rapport.empty()) {
    // Green for verdict 1, orange for 2, red for the rest. The bar is drawn only beside a report,
    // so a window with nothing examined shows no colour.
    COLORREF barre = carte.verdict == 1 ? RGB(16, 137, 62) : carte.verdict == 2 ? RGB(196, 120, 0) : RGB(190, 30, 30);
    RECT r = {24, 418, 28, 566};
    HBRUSH bb = CreateSolidBrush(barre);
    FillRect(dc, &r, bb);
    DeleteObject(bb);
    EcrireCouleurRect(dc, carte.etiquettes, RGB(20, 20, 20), carte.rapport, RECT{36, 418, W - 24, 566}, Plusieurs);
  }
  // The status line sits below the report area, which ends at 566, and stops above the button row.
  EcrireCouleurRect(dc, carte.titres, RGB(20, 20, 20), carte.etat, RECT{24, 572, W - 24, H - 62}, Plusieurs);
  EndPaint(f, &ps);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w)); return 0;
    case WM_TIMER:
      // The refresh is skipped during a job, so the window's thread does not query the service
      // while the job is using it.
      if (!carte.travail.occupe) {
        ActualiserPilotes();
        ActiverBoutons();
        Repeindre();
      }
      return 0;
    case WM_PAINT: Peindre(f); return 0;
    case WM_DESTROY:
      KillTimer(f, Minuterie);
      LibererPolicesPage(&carte.titre, &carte.etiquettes, &carte.titres);
      // Clearing the handles cuts the link between a job still running and the closed window. The
      // job goes on writing to carte, which is global and stays valid.
      carte.fenetre = nullptr;
      carte.travail.fenetre = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (message == MessageFinTravail) {
        FinTravail(w);
        return 0;
      }
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

Cartelin *EtatCartelin(void) { return &carte; }

// Resets the global record, then creates the window. The path and carte.travail must be ready
// before CreerFenetre, because WM_CREATE is handled inside it and may start the examination. A
// null command line counts as an empty one, and a failed class registration returns null.
HWND OuvrirCartelin(HINSTANCE instance, const char *ligne) {
  carte.fenetre = nullptr;
  carte.chemin = CheminDepuisLigne(ligne ? ligne : "");
  // Any value other than 1 or 2 would keep Installer disabled; -9 is also what a successful
  // installation leaves.
  carte.verdict = -9;
  carte.rapport.clear();
  carte.etat[0] = 0;
  carte.nombrePilotes = 0;
  carte.travail.occupe = 0;
  carte.travail.etat = carte.etat;
  carte.travail.tailleEtat = sizeof carte.etat;
  carte.travail.activerBoutons = ActiverBoutons;
  if (!EnregistrerClasseProgramme(instance, Classe, Procedure)) return nullptr;
  return CreerFenetre(Classe, "Pilote réseau du fabricant", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 300, 40, 640, 680,
                      nullptr, nullptr, instance);
}

// Returns 1 if the window cannot be opened, and otherwise 0 after the loop has ended and the last
// job is finished.
int ExecuterCartelin(HINSTANCE instance, const char *ligne) {
  HWND f = OuvrirCartelin(instance, ligne);
  if (!f) return 1;
  ShowWindow(f, SW_SHOW);
  UpdateWindow(f);
  // The lambda gives the loop the current window handle, which becomes null once WM_DESTROY has
  // been handled.
  BoucleDialogue(f, [](HWND, const MSG *) { return carte.fenetre; });
  // The call in progress is never cut, nor the C runtime torn down under it.
  AttendreTravail(&carte.travail);
  return 0;
}
