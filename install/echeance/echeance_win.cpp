// echeance: the always-on-top window where the user chooses when the computer restarts into a
// ready update; it follows the engine's schedule once a second.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "commun.h"
#include "echeance_texte.h"
#include "fenetres.h"

namespace {

enum { IdMaintenant = 10, IdUneHeure = 11, IdQuatreHeures = 12, IdFermer = 13 };
constexpr UINT_PTR kMinuterie = 1;

// The last schedule read, what the window currently shows of it, and its controls. LireRendezVous
// fills rv; AfficherRendezVous compares it with etatMontre and urgentMontre.
struct Programme {
  RendezVous rv;
  // -1 matches no displayed state, so the first AfficherRendezVous writes all the texts.
  int etatMontre = -1, urgentMontre = -1;
  HFONT normale, titre, heure;
  HWND ligneTitre, texte, ligneHeure, maintenant, uneHeure, quatreHeures, fermer;
};
Programme g;

int MajCommandeAvecReponse(const char* commande, char* reponse, int taille) {
  // Emptied first, so the buffer is a valid string even if the command writes nothing.
  reponse[0] = 0;
  return QuilorMajCommande(commande, reponse, taille);
}

int LireRendezVous() {
  char reponse[240];
  // A failed command counts as no schedule: the callers see a state below 1 and close the window
  // or do not open it.
  if (!MajCommandeAvecReponse("rendezvous", reponse, sizeof reponse)) {
    g.rv.etat = -1;
    return -1;
  }
  reponse[sizeof reponse - 1] = 0;
  return LireReponseRendezVous(reponse, &g.rv);
}

HFONT Police(int hauteur, int graisse) {
  return CreateFontA(hauteur, 0, 0, 0, graisse, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Segoe UI");
}

void TexteAvecVersion(HWND controle, const char* format) {
  char t[700];
  // The translated format must keep its single %s. An empty version is replaced by a translated
  // word so that the sentence still reads well.
  std::snprintf(t, sizeof t, Traduire(format), g.rv.version[0] ? g.rv.version : Traduire("nouvelle"));
  DefinirTexte(controle, t);
}

void LigneHeure(int etat) {
  SYSTEMTIME maintenant;
  GetLocalTime(&maintenant);
  char heure[80], ligne[200];
  // The clock time is worked out again at each call from the local time and the seconds left.
  TexteHeure(g.rv.secondes, maintenant.wHour, maintenant.wMinute, Traduire("%u h %02u (dans %u min)"),
             Traduire("%u h %02u (dans %u h %02u min)"), heure, sizeof heure);
  // States 1 and 2 give the clock time of the restart; the others count down in minutes and
  // seconds, so 299 shows as 4:59.
  if (etat == 1)
    std::snprintf(ligne, sizeof ligne, Traduire("Sans choix (ou si vous fermez cette fenêtre) : redémarrage à %s."), heure);
  else if (etat == 2)
    std::snprintf(ligne, sizeof ligne, Traduire("Redémarrage à %s."), heure);
  else
    std::snprintf(ligne, sizeof ligne, Traduire("Redémarrage dans %u:%02u"), g.rv.secondes / 60, g.rv.secondes % 60);
  DefinirTexte(g.ligneHeure, ligne);
}

void AfficherRendezVous(HWND f, int etat) {
  // Titles, texts and buttons are rewritten only when the state or the urgency changes. The timer
  // comes every second, and only the time line below needs that pace.
  if (etat != g.etatMontre || g.rv.urgent != g.urgentMontre) {
    g.etatMontre = etat;
    g.urgentMontre = g.rv.urgent;
    const char* securite = "Mise à jour de sécurité importante";
    if (g.rv.urgent) DefinirTexte(f, securite);
    if (etat == 1) {
      ShowWindow(g.uneHeure, SW_SHOW);
      // An urgent update offers one hour at most, so the four-hour button is hidden.
      ShowWindow(g.quatreHeures, g.rv.urgent ? SW_HIDE : SW_SHOW);
      ShowWindow(g.fermer, SW_HIDE);
      if (g.rv.urgent) {
        DefinirTexte(g.ligneTitre, securite);
        TexteAvecVersion(g.texte,
                         "La version %s corrige un problème de sécurité important. Elle est téléchargée et vérifiée, et "
                         "sera mise en service au redémarrage de l'ordinateur.\n\nRedémarrez maintenant, ou dans 1 heure "
                         "au plus tard. Enregistrez d'abord votre travail dans les autres programmes.");
      } else {
        DefinirTexte(g.ligneTitre, "Une mise à jour de QUILOR OS est prête");
        TexteAvecVersion(g.texte,
                         "La version %s est téléchargée et vérifiée. Elle sera mise en service au redémarrage de "
                         "l'ordinateur.\n\nPour votre sécurité, les mises à jour sont obligatoires : choisissez seulement "
                         "quand redémarrer. Enregistrez d'abord votre travail dans les autres programmes.");
      }
    } else if (etat == 2) {
      ShowWindow(g.uneHeure, SW_HIDE);
      ShowWindow(g.quatreHeures, SW_HIDE);
      ShowWindow(g.fermer, SW_SHOW);
      DefinirTexte(g.ligneTitre, g.rv.urgent ? securite : "Redémarrage prévu pour la mise à jour");
      TexteAvecVersion(g.texte,
                       "La version %s sera mise en service au redémarrage prévu.\n\nCinq minutes avant, un dernier "
                       "avertissement s'affichera. Vous pouvez aussi redémarrer tout de suite.");
    } else {
      ShowWindow(g.uneHeure, SW_HIDE);
      ShowWindow(g.quatreHeures, SW_HIDE);
      ShowWindow(g.fermer, SW_HIDE);
      if (etat == 3)
        DefinirTexte(g.ligneTitre, g.rv.urgent ? "Sécurité : redémarrage dans quelques minutes"
                                               : "Redémarrage dans quelques minutes");
      else
        DefinirTexte(g.ligneTitre, g.rv.urgent ? securite : "Redémarrage dans quelques minutes");
      TexteAvecVersion(g.texte,
                       "Enregistrez maintenant votre travail dans les autres programmes : l'ordinateur va redémarrer pour "
                       "mettre en service la version %s de QUILOR OS.");
      // Brings the window back above the others for the last warning. Being inside the change
      // test, it happens once on entering state 3 and not at every tick.
      if (etat == 3) SetWindowPos(f, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
  }
  LigneHeure(etat);
}

void ChoisirRendezVous(HWND f, const char* choix) {
  char commande[64], reponse[240];
  // The choice is cut at 39 characters; with the 11 of "rendezvous " that makes 50, within the 64
  // bytes.
  std::snprintf(commande, sizeof commande, "rendezvous %.39s", choix);
  // On failure the answer buffer holds the text shown to the user.
  if (!MajCommandeAvecReponse(commande, reponse, sizeof reponse)) {
    reponse[sizeof reponse - 1] = 0;
    MessageBoxA(f, Traduire(reponse), Traduire("Mise à jour prévue"), MB_OK | MB_ICONINFORMATION);
  }
  // The schedule is read again after success and failure alike, so the window shows the engine's
  // state and not the choice that was asked for.
  int etat = LireRendezVous();
  if (etat < 1)
    DestroyWindow(f);
  else
    AfficherRendezVous(f, etat);
}

void SurCreation(HWND f) {
  g.normale = Police(-14, 400);
  g.titre = Police(-20, 600);
  g.heure = Police(-16, 700);
  g.ligneTitre = CreerFenetrePolice(f, "STATIC", "", 0, 24, 18, 532, 28, 0, g.titre);
  g.texte = CreerFenetrePolice(f, "STATIC", "", 0, 24, 56, 532, 124, 0, g.normale);
  g.ligneHeure = CreerFenetrePolice(f, "STATIC", "", 0, 24, 186, 532, 44, 0, g.heure);
  g.maintenant = CreerFenetrePolice(f, "BUTTON", "Redémarrer maintenant", WS_TABSTOP, 24, 240, 190, 34, IdMaintenant,
                                    g.normale);
  g.uneHeure = CreerFenetrePolice(f, "BUTTON", "Dans 1 heure", WS_TABSTOP, 226, 240, 160, 34, IdUneHeure, g.normale);
  g.quatreHeures = CreerFenetrePolice(f, "BUTTON", "Dans 4 heures", WS_TABSTOP, 396, 240, 160, 34, IdQuatreHeures,
                                      g.normale);
  // Shares its place with the four-hour button, which spans 396 to 556; AfficherRendezVous shows
  // at most one of the two.
  g.fermer = CreerFenetrePolice(f, "BUTTON", "Fermer", WS_TABSTOP, 456, 240, 100, 34, IdFermer, g.normale);
  // One tick a second drives the countdown and notices a schedule changed or cancelled elsewhere.
  SetTimer(f, kMinuterie, 1000, nullptr);
}

LRESULT CALLBACK FenetreEcheance(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_TIMER: {
      int etat = LireRendezVous();
      // Nothing left to plan: the window closes by itself, without going through WM_CLOSE and its
      // default choice.
      if (etat < 1)
        DestroyWindow(f);
      else
        AfficherRendezVous(f, etat);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IdMaintenant:
          // The second button, No, is the default, so a hasty Enter does not restart the computer.
          if (MessageBoxA(f,
                          Traduire("Redémarrer l'ordinateur maintenant pour mettre en service la mise à jour ?\n\n"
                                   "Enregistrez d'abord votre travail dans les autres programmes."),
                          Traduire("Mise à jour prévue"), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES)
            ChoisirRendezVous(f, "maintenant");
          break;
        case IdUneHeure:
          // The choice is a number of minutes: 60 for one hour, 240 for four.
          ChoisirRendezVous(f, "60");
          break;
        case IdQuatreHeures:
          ChoisirRendezVous(f, "240");
          break;
        case IdFermer:
          DestroyWindow(f);
          break;
        case IDCANCEL:
          // Esc takes the same path as the title bar's close button, so the default choice below
          // applies to it too.
          SendMessageA(f, WM_CLOSE, 0, 0);
          break;
      }
      return 0;
    case WM_CLOSE:
      // Closing in state 1 does not avoid the restart: it books the longest delay offered, 60
      // minutes if urgent and 240 otherwise. In states 2 and 3 the window just closes and the
      // schedule stands.
      if (g.etatMontre == 1) ChoisirRendezVous(f, g.rv.urgent ? "60" : "240");
      // ChoisirRendezVous may already have destroyed the window, hence the test before destroying
      // it here.
      if (IsWindow(f)) DestroyWindow(f);
      return 0;
    case WM_DESTROY:
      KillTimer(f, kMinuterie);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Read before any window exists: with nothing to show, the program ends silently with code 0.
  int etat = LireRendezVous();
  if (etat <= 0) return 0;
  if (!EnregistrerClasseProgramme(instance, "MajPrevue", FenetreEcheance)) return 1;
  HWND f = CreateWindowExA(WS_EX_TOPMOST, "MajPrevue", Traduire("Mise à jour de QUILOR OS"), WS_CAPTION | WS_SYSMENU,
                           CW_USEDEFAULT, CW_USEDEFAULT, 596, 336, nullptr, nullptr, instance, nullptr);
  if (!f) return 1;
  // Fills the texts and hides the unused buttons before the window is shown, so the user does not
  // see empty lines or overlapping buttons until the first tick.
  AfficherRendezVous(f, etat);
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
