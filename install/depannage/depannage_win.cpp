// depannage: shows the machine's troubleshooting report, the anonymous technical report that
// would be sent with the user's consent state, asks that consent once, and has a test mode that
// sends the anonymous report without a window. The platform library makes, keeps and sends the
// reports; this program asks, shows and waits.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adresses.h"
#include "commun.h"
#include "depannage_texte.h"
#include "fenetres.h"

namespace {

// Sizes in bytes, the final zero included.
constexpr int kTailleRapport = 524288;
constexpr int kTailleAnonyme = 65536;
constexpr int kTailleEtat = 240;
// Private messages posted by this program to its own windows, to put off slow or modal work until
// the message loop runs.
constexpr UINT kConstruire = WM_APP + 1;
constexpr UINT kEnvoyerTout = WM_APP + 2;
constexpr UINT_PTR kMinuterie = 1;
constexpr const char* kTitreRapports = "Rapports techniques anonymes";

// IdActualiser to IdEnvoyerJournal must stay consecutive and in the order of the labels:
// SurCreationRapport numbers its buttons IdActualiser + i, and DisposerRapport places them by the
// same index.
enum {
  IdRapport = 10,
  IdActualiser = 11,
  IdCopier = 12,
  IdScribel = 13,
  IdFermer = 14,
  IdVoirEnvoi = 15,
  IdEnvoyerJournal = 16,
  IdVueEnvoi = 30,
  IdEnvoyerMaintenant = 31,
  IdFermerEnvoi = 32,
  IdOui = 40,
  IdNon = 41,
  IdVoirQuestion = 42
};

// State shared by the window procedures and the modes. WinMain makes the fonts, each WM_CREATE
// stores its own controls, and the texts read from the library land in anonyme and etat, where the
// next reading overwrites them.
struct Programme {
  char* rapport;  // the local report, taken at the start of the report window
  char anonyme[kTailleAnonyme];
  char etat[kTailleEtat];
  HFONT normale, titre, fixe;
  HWND envoi;              // the send window, at most one
  int envoiPrincipale;     // its destruction ends the program ("--voir")
  HWND vueEnvoi, statutEnvoi, boutonEnvoi;
  HWND vueRapport, statutRapport, boutons[6];
};
// Static storage starts at zero, so g.envoi is null and envoiPrincipale is 0 until a mode sets
// them.
Programme g;

// QlrReleve with an answer buffer, looked up at each use; 0 when the library or the function is missing.
int ReleveTexte(const char* question, char* tampon, int taille) {
  // Emptied first, so that a missing function leaves an empty string and not the text of the
  // previous call.
  if (tampon && taille > 0) tampon[0] = 0;
  QlrCommandeFn f = reinterpret_cast<QlrCommandeFn>(reinterpret_cast<void*>(FonctionQuilor("QlrReleve")));
  int r = f ? f(question, tampon, taille) : 0;
  // The last byte is forced to zero, which ends the string even if the answer filled the whole
  // buffer.
  if (tampon && taille > 0) tampon[taille - 1] = 0;
  return r;
}

int Rapport(char* tampon, int taille) {
  QlrTexteFn f = reinterpret_cast<QlrTexteFn>(reinterpret_cast<void*>(FonctionQuilor("QlrRapport")));
  return f ? f(tampon, taille) : 0;
}

HWND Enfant(HWND parent, DWORD etendu, const char* classe, const char* texte, DWORD style, int id, HFONT police) {
  return CreerFenetrePolice(parent, etendu, classe, texte, style, 0, 0, 10, 10, id, police);
}

// The view does not wrap: long lines scroll sideways, and the fixed font keeps columns aligned.
// g.fixe must exist before this call.
HWND VueRapport(HWND parent, int id, int limite) {
  HWND v = Enfant(parent, WS_EX_CLIENTEDGE, "EDIT", "",
                  ES_READONLY | ES_MULTILINE | WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_AUTOVSCROLL, id, g.fixe);
  SendMessageA(v, EM_LIMITTEXT, static_cast<WPARAM>(limite), 0);
  return v;
}

void Placer(HWND f, const Place& p) { MoveWindow(f, p.x, p.y, p.largeur, p.hauteur, TRUE); }

int DemarrerScribel(HWND f) {
  // ShellExecute returns a value above 32 on success and an error code up to 32 otherwise.
  return reinterpret_cast<INT_PTR>(ShellExecuteA(f, "open", "scribel.exe", "C:\\RAPPORT.TXT", nullptr, SW_SHOWNORMAL)) >
         32;
}

// Every mode's loop: Tab and Esc work in the top-level window each message belongs to.
int Boucle() {
  // The report or question window can be open together with the send window, so the dialog window
  // is worked out for each message from its control's root. A message without a window gives null.
  return BoucleDialogue(nullptr, [](HWND, const MSG *m) { return m->hwnd ? GetAncestor(m->hwnd, GA_ROOT) : nullptr; });
}

int Classe(const char* nom, WNDPROC procedure) {
  return EnregistrerClasseProgramme(GetModuleHandleA(nullptr), nom, procedure);
}

// ---- The send window ----

void LigneEtat() {
  // Rereads consent, anonymous report and sending state, then rewrites both the view and the
  // status line. It replaces the contents of g.anonyme and g.etat, so a caller that still needs
  // the old state text must copy it first.
  int accord = ReleveSimple("accord");
  if (ReleveTexte("rapport", g.anonyme, kTailleAnonyme) <= 0)
    std::snprintf(g.anonyme, sizeof g.anonyme, "%s",
                  Traduire("Le rapport n'a pas pu être fait (ce programme a besoin de QUILOR OS)."));
  SetWindowTextA(g.vueEnvoi, g.anonyme);
  // State 0 leaves only the consent text on the line; any other state adds its own text after two
  // spaces.
  int etat = ReleveTexte("etat", g.etat, kTailleEtat);
  char ligne[600];
  std::snprintf(ligne, sizeof ligne, "%s  %s", Traduire(TexteAccord(accord)), etat ? Traduire(g.etat) : "");
  DefinirTexte(g.statutEnvoi, ligne);
}

void EnvoyerRapport(HWND f) {
  // The consent only changes the wording here: without a recorded yes, the question adds that
  // automatic sending stays off. Sending this one report depends on the answer to the box.
  int accord = ReleveSimple("accord");
  char question[800];
  std::snprintf(question, sizeof question, "%s%s", Traduire("Envoyer ce rapport à QUILOR maintenant (connexion chiffrée vers "),
                kHoteRapports);
  size_t n = std::strlen(question);
  // The second half is written over the final zero of the first. n is at most 799 after
  // truncation, so at least one byte remains. The text is a format: a translation must keep its
  // single %s.
  std::snprintf(question + n, sizeof question - n,
                Traduire(") ?\n\nIl part tel que vous le voyez : rien d'autre, ni votre nom, ni votre indicatif, ni vos "
                         "fichiers, ni votre adresse IP.%s"),
                accord == 1 ? "" : Traduire("\n\nL'envoi automatique reste coupé : seul ce rapport part."));
  if (MessageBoxA(f, question, Traduire(kTitreRapports), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  LigneEtat();
  // The order only starts the sending; its outcome is read later from "etat" by the timer.
  ReleveSimple("envoie");
  DefinirTexte(g.statutEnvoi, "Envoi en cours...");
  // The button stays disabled until SurfinEnvoi sees the end, so it cannot start a second sending
  // meanwhile.
  EnableWindow(g.boutonEnvoi, FALSE);
  SetTimer(f, kMinuterie, 300, nullptr);
}

void SurfinEnvoi(HWND f) {
  int r = ReleveTexte("etat", g.etat, kTailleEtat);
  // 1 means still sending: the timer keeps running and asks again 300 ms later.
  if (r == 1) return;
  // The timer must stop before the message boxes below: they run their own message loop, and
  // further ticks would open more boxes.
  KillTimer(f, kMinuterie);
  EnableWindow(g.boutonEnvoi, TRUE);
  char etat[kTailleEtat];
  // LigneEtat reads the state again into g.etat, so the text that belongs to r is saved for the
  // failure box.
  std::memcpy(etat, g.etat, sizeof etat);
  LigneEtat();
  if (r == 2)
    MessageBoxA(f, Traduire("Merci ! Le rapport est bien arrivé chez QUILOR."), Traduire(kTitreRapports),
                MB_OK | MB_ICONINFORMATION);
  else
    MessageBoxA(f, Traduire(etat), Traduire(kTitreRapports), MB_OK | MB_ICONWARNING);
}

LRESULT CALLBACK FenetreEnvoi(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      // Stored during creation, so OuvrirEnvoi can test g.envoi as soon as CreateWindowExA
      // returns.
      g.envoi = f;
      CreerFenetrePolice(f, "STATIC", "Voici exactement ce qui part chez QUILOR, ligne par ligne :", 0, 16, 12, 700, 24, 0,
                         g.titre);
      CreerFenetrePolice(f, "STATIC",
                         "Révision et version du système, noyau 32 ou 64 bits, mémoire, modèle du processeur, matériel "
                         "sans pilote (identifiants et classe), ce qui a mal marché (programme planté, fonction ou "
                         "bibliothèque absente, micrologiciel absent...), et la liste du matériel qui fonctionne (modèles "
                         "seulement).",
                         0, 16, 38, 700, 54, 0, g.normale);
      CreerFenetrePolice(f, "STATIC",
                         "Jamais votre nom, indicatif, e-mail, vos documents, carnets, réglages, ni votre adresse IP. Le "
                         "numéro de machine est tiré au hasard : il sert seulement à compter les machines.",
                         0, 16, 94, 700, 36, 0, g.normale);
      g.vueEnvoi = VueRapport(f, IdVueEnvoi, kTailleAnonyme);
      g.statutEnvoi = Enfant(f, 0, "STATIC", "", 0, 0, g.normale);
      g.boutonEnvoi = Enfant(f, 0, "BUTTON", "Envoyer maintenant", WS_TABSTOP, IdEnvoyerMaintenant, g.normale);
      Enfant(f, 0, "BUTTON", "Fermer", WS_TABSTOP | BS_DEFPUSHBUTTON, IdFermerEnvoi, g.normale);
      // Comes last because it writes into the view and the status line created above.
      LigneEtat();
      return 0;
    case WM_SIZE: {
      int largeur = LOWORD(l), hauteur = HIWORD(l);
      // The view takes the height left between the fixed texts and the bottom rows. For a client
      // height of 500 it runs from 134 to 406, the status line from 414 to 450 and the buttons
      // from 456 to 486.
      MoveWindow(g.vueEnvoi, 16, 134, largeur - 32, hauteur - 228, TRUE);
      MoveWindow(g.statutEnvoi, 16, hauteur - 86, largeur - 32, 36, TRUE);
      MoveWindow(g.boutonEnvoi, largeur - 326, hauteur - 44, 190, 30, TRUE);
      MoveWindow(GetDlgItem(f, IdFermerEnvoi), largeur - 126, hauteur - 44, 110, 30, TRUE);
      return 0;
    }
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {600, 360};
      return 0;
    case WM_COMMAND:
      // The dialog loop turns Esc into IDCANCEL, so Esc closes the window like the button.
      if (LOWORD(w) == IDCANCEL || LOWORD(w) == IdFermerEnvoi) DestroyWindow(f);
      if (LOWORD(w) == IdEnvoyerMaintenant) EnvoyerRapport(f);
      return 0;
    case kEnvoyerTout:
      EnvoyerRapport(f);
      return 0;
    case WM_TIMER:
      if (w == kMinuterie) SurfinEnvoi(f);
      return 0;
    case WM_DESTROY:
      KillTimer(f, kMinuterie);
      // Cleared so that the next OuvrirEnvoi creates a new window and does not use a dead handle.
      g.envoi = nullptr;
      // With "--voir" this is the only main window and its end must end the loop. Otherwise the
      // report or question window is still open and the program goes on.
      if (g.envoiPrincipale) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

void OuvrirEnvoi(HWND proprietaire, int envoyerTout) {
  static int enregistree = 0;
  // Registered at the first opening only; a failure leaves 0 and is tried again at the next call.
  if (!enregistree) enregistree = Classe("DepannageEnvoi", FenetreEnvoi);
  // An open window is brought forward and refreshed, so the single g.envoi handle and its controls
  // are never replaced while in use.
  if (g.envoi) {
    SetForegroundWindow(g.envoi);
    LigneEtat();
  } else {
    CreateWindowExA(0, "DepannageEnvoi", Traduire("Rapports techniques anonymes - ce qui est envoyé"),
                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 760, 560, proprietaire, nullptr,
                    GetModuleHandleA(nullptr), nullptr);
  }
  // Posted, not called: the modal question then opens from the message loop, after the window has
  // been created and this call has returned.
  if (envoyerTout && g.envoi) PostMessageA(g.envoi, kEnvoyerTout, 0, 0);
}

// ---- The report window ----

void ConstruireRapport(HWND f) {
  // The report is made in this thread and blocks the window meanwhile, hence the wait cursor, put
  // back at the end on both paths.
  HCURSOR avant = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  DefinirTexte(g.statutRapport, "Préparation du rapport...");
  UpdateWindow(f);
  int n = Rapport(g.rapport, kTailleRapport);
  if (n > 0) {
    // n may reach or pass the buffer size; the zero then goes to the last byte. With n = 524288 it
    // is written at index 524287.
    g.rapport[n < kTailleRapport ? n : kTailleRapport - 1] = 0;
    SetWindowTextA(g.vueRapport, g.rapport);
    char statut[400];
    // Kilobytes are rounded up, so 1 byte shows as 1 and 1025 bytes as 2. The translated format
    // must keep its one %d.
    std::snprintf(statut, sizeof statut,
                  Traduire("Rapport écrit dans C:\\RAPPORT.TXT (%d Ko). Il n'est pas envoyé : vous pouvez le lire, le "
                           "copier, puis le joindre à « Suggestion ou problème »."),
                  static_cast<int>((static_cast<long long>(n) + 1023) / 1024));
    DefinirTexte(g.statutRapport, statut);
  } else {
    SetWindowTextA(g.vueRapport,
                   Traduire("Le rapport n'a pas pu être fait.\r\n\r\nCe programme a besoin de QUILOR OS (sous un autre "
                            "système, il ne sait rien de la machine)."));
    DefinirTexte(g.statutRapport, "Aucun rapport.");
  }
  SetCursor(avant);
}

void SurCreationRapport(HWND f) {
  g.vueRapport = VueRapport(f, IdRapport, kTailleRapport);
  g.statutRapport = Enfant(f, 0, "STATIC", "", 0, 0, g.normale);
  const char* textes[6] = {"Actualiser", "Tout copier", "Ouvrir dans le Scribel", "Fermer", "Voir ce qui est envoyé",
                           "Envoyer le journal maintenant"};
  // Index 3, "Fermer", is the default button, so Enter closes the window.
  for (int i = 0; i < 6; i++)
    g.boutons[i] = Enfant(f, 0, "BUTTON", textes[i], WS_TABSTOP | (i == 3 ? BS_DEFPUSHBUTTON : 0), IdActualiser + i,
                          g.normale);
  // Posted so that LancerRapport can show and paint the window first; a direct call would keep it
  // off the screen until the report is done.
  PostMessageA(f, kConstruire, 0, 0);
}

void SurCommandeRapport(HWND f, int id) {
  switch (id) {
    case IDCANCEL:
    case IdFermer:
      DestroyWindow(f);
      break;
    case IdActualiser:
      ConstruireRapport(f);
      break;
    case IdCopier:
      // WM_COPY takes only the selection, so the whole text is selected first (0 to -1).
      SendMessageA(g.vueRapport, EM_SETSEL, 0, -1);
      SendMessageA(g.vueRapport, WM_COPY, 0, 0);
      DefinirTexte(g.statutRapport, "Le rapport est copié : vous pouvez le coller dans un message (Ctrl+V).");
      break;
    case IdScribel:
      if (!DemarrerScribel(f))
        MessageBoxA(f, Traduire("Le Scribel n'a pas pu être ouvert."), Traduire("Dépannage"), MB_OK | MB_ICONWARNING);
      break;
    case IdVoirEnvoi:
      OuvrirEnvoi(f, 0);
      break;
    case IdEnvoyerJournal:
      OuvrirEnvoi(f, 1);
      break;
  }
}

LRESULT CALLBACK FenetreRapport(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreationRapport(f);
      return 0;
    case kConstruire:
      ConstruireRapport(f);
      return 0;
    case WM_SIZE: {
      // DisposerRapport owns all the geometry; its button array follows the same order as
      // g.boutons.
      DispositionRapport d = DisposerRapport(LOWORD(l), HIWORD(l));
      Placer(g.vueRapport, d.vue);
      Placer(g.statutRapport, d.statut);
      for (int i = 0; i < 6; i++) Placer(g.boutons[i], d.boutons[i]);
      return 0;
    }
    case WM_GETMINMAXINFO:
      // The minimum is below the 1060 client width under which the two left buttons move up, so
      // both layouts can occur. The window opens 900 wide, in the narrow one.
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {860, 320};
      return 0;
    case WM_COMMAND:
      SurCommandeRapport(f, LOWORD(w));
      return 0;
    case WM_DESTROY:
      // The send window is owned by this one, so the system destroys it too when the report window
      // closes.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

// ---- The consent question ----

LRESULT CALLBACK FenetreQuestion(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: {
      CreerFenetrePolice(f, "STATIC", "Envoyer des rapports techniques anonymes pour aider à corriger QUILOR OS ?", 0, 20,
                         16, 560, 48, 0, g.titre);
      CreerFenetrePolice(f, "STATIC",
                         "Quand un programme plante, qu'il lui manque une fonction ou une bibliothèque, ou qu'une souris, "
                         "un clavier ou une carte n'a pas de pilote, QUILOR OS peut l'envoyer à QUILOR (Elvon), qui "
                         "corrige alors le système pour tout le monde dans les mises à jour.",
                         0, 20, 70, 560, 60, 0, g.normale);
      CreerFenetrePolice(f, "STATIC",
                         "Ce qui part : la révision du système, le modèle du processeur, la mémoire, le matériel sans "
                         "pilote, ce qui a mal marché, et la liste du matériel qui fonctionne (modèles seulement), avec un "
                         "numéro de machine tiré au hasard.",
                         0, 20, 136, 560, 66, 0, g.normale);
      CreerFenetrePolice(f, "STATIC",
                         "Jamais : votre nom, indicatif, e-mail, vos documents, carnets, réglages ni votre adresse IP.\n\n"
                         "Vous pourrez changer d'avis à tout moment : Paramètres, page « Ce qui manque ».",
                         0, 20, 208, 560, 80, 0, g.normale);
      CreerFenetrePolice(f, "BUTTON", "Voir ce qui est envoyé...", WS_TABSTOP, 20, 300, 200, 32, IdVoirQuestion, g.normale);
      CreerFenetrePolice(f, "BUTTON", "Oui, envoyer", WS_TABSTOP, 340, 300, 120, 32, IdOui, g.normale);
      // "Non" is the default button, so Enter without another choice refuses.
      CreerFenetrePolice(f, "BUTTON", "Non", WS_TABSTOP | BS_DEFPUSHBUTTON, 470, 300, 110, 32, IdNon, g.normale);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdOui:
          ReleveSimple("accord oui");
          DestroyWindow(f);
          break;
        case IdNon:
        // Esc arrives as IDCANCEL and is recorded as a refusal, unlike WM_CLOSE, which records
        // nothing.
        case IDCANCEL:
          ReleveSimple("accord non");
          DestroyWindow(f);
          break;
        case IdVoirQuestion:
          // Looking at the report answers nothing: the question stays open behind the send window
          // it owns.
          OuvrirEnvoi(f, 0);
          break;
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(f);  // no answer recorded: the question comes again at the next start
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

// ---- The modes ----

int LancerEssai() {
  // Makes the report before the sending order; its return value goes into the result line.
  int rapport = ReleveTexte("rapport", g.anonyme, kTailleAnonyme);
  ReleveSimple("envoie");
  int r = 0;
  // Polls at most 600 times, 200 ms apart, about two minutes. If the state is still 1 by then, the
  // line says RATE with etat=1 and the exit code is 3.
  for (int essai = 0; essai < 600; essai++) {
    r = ReleveTexte("etat", g.etat, kTailleEtat);
    if (r != 1) break;
    Sleep(200);
  }
  char ligne[512];
  LigneEssaiEnvoi(r, rapport, ReleveSimple("accord"), g.etat, ligne, sizeof ligne);
  // CREATE_ALWAYS replaces the result of an earlier run, so the file holds one line.
  HANDLE f = CreateFileA("C:\\depannage-essai.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD ecrit;
    WriteFile(f, ligne, static_cast<DWORD>(std::strlen(ligne)), &ecrit, nullptr);
    CloseHandle(f);
  }
  // The exit code follows the sending alone: 0 for state 2, 3 for the rest, even when the result
  // file could not be written.
  return r == 2 ? 0 : 3;
}

int LancerQuestion(int affichage) {
  // Zero or more means an answer is already recorded, so the question is not shown again.
  if (ReleveSimple("accord") >= 0) return 0;
  if (!Classe("DepannageQuestion", FenetreQuestion)) return 0;
  // Without WS_SYSMENU the title bar has no close button, which leads the user to one of the three
  // buttons.
  HWND f = CreateWindowExA(0, "DepannageQuestion", Traduire(kTitreRapports), WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                           602, 386, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!f) return 0;
  // A show command of 0 is SW_HIDE; it is replaced so that the window cannot stay invisible.
  ShowWindow(f, affichage ? affichage : SW_SHOWNORMAL);
  UpdateWindow(f);
  SetFocus(GetDlgItem(f, IdNon));
  Boucle();
  return 0;
}

int LancerVoir() {
  // Set before the window exists, so that its WM_DESTROY ends the loop whenever it comes.
  g.envoiPrincipale = 1;
  OuvrirEnvoi(nullptr, 0);
  if (!g.envoi) return 1;
  return Boucle();
}

int LancerRapport(int affichage) {
  // The buffer must exist before the window, whose creation posts the message that fills it. It is
  // kept until the process ends.
  g.rapport = static_cast<char*>(std::malloc(kTailleRapport));
  if (!g.rapport || !Classe("Depannage", FenetreRapport)) return 1;
  HWND f = CreateWindowExA(0, "Depannage", Traduire("Dépannage - rapport de la machine"), WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!f) return 1;
  ShowWindow(f, affichage ? affichage : SW_SHOWNORMAL);
  UpdateWindow(f);
  return Boucle();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR ligne, int affichage) {
  ModeDepannage mode = LireModeDepannage(ligne);
  // Test mode leaves before the fonts are made and before any window is created.
  if (mode == ModeEssaiEnvoi) return LancerEssai();
  // The fonts come before every window, since the WM_CREATE handlers hand them to their controls.
  g.normale = PoliceSegoe(13, 400);
  g.titre = PoliceSegoe(17, 600);
  g.fixe = PoliceFixe();
  if (mode == ModeQuestion) return LancerQuestion(affichage);
  if (mode == ModeVoir) return LancerVoir();
  return LancerRapport(affichage);
}
