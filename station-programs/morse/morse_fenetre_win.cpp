/* The Morse trainer window: controls, commands, keying consent, timer and painting. */
#include "morse_fenetre.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cat.h"
#include "commun.h"
#include "horloge_ms.h"

namespace {

const char Classe[] = "Morse";
const char Titre[] = "Morse - entraînement à la télégraphie";
const int FenetreX = 190, FenetreY = 30, FenetreLargeur = 902, FenetreHauteur = 604;
// Position of the first "+" button and distance between parameter groups; the rest of a group is
// placed leftwards from its "+". The fourth lands at 208 + 3 * 216 = 856.
const int ParametreX0 = 208, ParametrePas = 216;
const int BandeX = 24, BandeY = 132;
// The timing summary has fewer columns because it starts at x = 354, to the right of the buttons,
// while the other cells start at 24.
const int ColonnesCellule = 106, ColonnesResume = 66;

const COLORREF Bleu = RGB(0, 103, 192);
const COLORREF Regle = RGB(198, 198, 198);
const COLORREF Texte = RGB(26, 26, 26);
const COLORREF Gris = RGB(110, 110, 110);
const COLORREF Vert = RGB(16, 124, 16);

const char MessageConsentement[] =
    "ATTENTION : LE POSTE VA ÉMETTRE.\n\nSi vous activez cette option, chaque point et chaque trait fera passer "
    "le poste en\némission (ligne DTR du port CAT, poste en mode CW avec manipulation par DTR).\n\nAvant "
    "d'accepter : antenne ou charge fictive branchée, puissance réduite, fréquence\nlibre, et licence qui "
    "autorise l'émission.\n\nActiver la manipulation du poste ?";

// Random source handed to TirerExercice. It needs no context, and SurCreation seeds the generator.
int Tirage(void *) { return rand(); }

// ---- The wave device, without callback: buffers are refilled from the timer ----

int OuvrirSon(void *c) {
  FenetreMorse *f = static_cast<FenetreMorse *>(c);
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = FrequenceEchantillons;
  format.wBitsPerSample = 16;
  // One channel of 16 bits makes 2 bytes per sample. The block size and the byte rate must agree
  // with the other fields or the format is rejected.
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = FrequenceEchantillons * 2;
  if (waveOutOpen(&f->son, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    f->son = nullptr;
    return 0;
  }
  for (int i = 0; i < NombreTampons; i++) {
    WAVEHDR &h = f->entetes[i];
    // The flags must be zero before a header is prepared. Preparing does not set WHDR_DONE, so
    // TamponFini answers 0 for a buffer until the driver has handed it back.
    memset(&h, 0, sizeof h);
    h.lpData = reinterpret_cast<LPSTR>(f->tampons[i]);
    // The length is in bytes, not samples, hence sizeof on the whole buffer.
    h.dwBufferLength = sizeof f->tampons[i];
    waveOutPrepareHeader(f->son, &h, sizeof h);
  }
  return 1;
}

// Stops playback but keeps the device open. The driver hands back the queued buffers marked
// WHDR_DONE, so TamponFini then reports them as finished.
void ReinitialiserSon(void *c) {
  FenetreMorse *f = static_cast<FenetreMorse *>(c);
  if (f->son) waveOutReset(f->son);
}

// With no callback, this flag is how the end of a buffer becomes known; the driver sets it and
// waveOutWrite clears it again.
int TamponFini(void *c, int i) { return (static_cast<FenetreMorse *>(c)->entetes[i].dwFlags & WHDR_DONE) ? 1 : 0; }

int16_t *EchantillonsSon(void *c, int i) { return static_cast<FenetreMorse *>(c)->tampons[i]; }

// waveOutWrite returns at once and the driver reads the samples later, so the buffer must be left
// alone until TamponFini answers 1.
void EnvoyerSon(void *c, int i) {
  FenetreMorse *f = static_cast<FenetreMorse *>(c);
  waveOutWrite(f->son, &f->entetes[i], sizeof f->entetes[i]);
}

// The order matters: a queued buffer can be neither unprepared nor closed over, so the reset comes
// first. Clearing son makes a second call harmless, and clearing appareil tells the engine that no
// device is left.
void FermerSon(FenetreMorse *f) {
  if (!f->son) return;
  waveOutReset(f->son);
  for (WAVEHDR &h : f->entetes) waveOutUnprepareHeader(f->son, &h, sizeof h);
  waveOutClose(f->son);
  f->son = nullptr;
  f->moteur.appareil = 0;
}

// ---- Painting ----

void DessinerTitre(HDC dc, int y, const char *texte) {
  DessinerTexte(dc, 14, y, Bleu, texte);
  // The rule is a rectangle one pixel high, 18 pixels below the top of the title.
  RECT r = {14, y + 18, 886, y + 19};
  HBRUSH pinceau = CreateSolidBrush(Regle);
  FillRect(dc, &r, pinceau);
  DeleteObject(pinceau);
}

// Renders the tape and the lamp state into the caller's picture, then copies it to the window.
// Full painting and the timer share it, so both show the same thing.
void DessinerBande(FenetreMorse *f, HDC dc) {
  PeindreBande(&f->moteur.bande, f->moteur.etatCle, f->image);
  PeindreImage(dc, BandeX, BandeY, BandeLargeur, BandeHauteur, f->image);
}

// Draws the window's whole content from the record, so whatever must survive a repaint has to be
// stored there first. The buffer ligne can be reused because its cell is drawn before it is
// refilled.
void DessinerMorse(FenetreMorse *f, HDC dc) {
  DessinerTitre(dc, 4, "Entraînement (méthode de Koch)");
  DessinerTitre(dc, 344, "Convertisseur texte / Morse");
  char ligne[200];
  LigneLecon(ligne, sizeof ligne, f->parametres[ParamLecon].valeur);
  DessinerCellule(dc, 24, 68, Texte, ligne, ColonnesCellule);
  ResumeTemps(ligne, sizeof ligne, f->parametres[ParamCaracteres].valeur, f->parametres[ParamEffective].valeur);
  DessinerCellule(dc, 354, 100, Gris, ligne, ColonnesResume);
  DessinerBande(f, dc);
  DessinerCellule(dc, 24, 196, Bleu, f->etat, ColonnesCellule);
  DessinerCellule(dc, 24, 262, Texte, f->resultats[0], ColonnesCellule);
  DessinerCellule(dc, 24, 280, Texte, f->resultats[1], ColonnesCellule);
  DessinerCellule(dc, 24, 298, Vert, f->resultats[2], ColonnesCellule);
  DessinerCellule(dc, 24, 316, Gris, f->resultats[3], ColonnesCellule);
  // The heading line is blue and the three below it dark, at y = 402, 420, 438 and 456.
  for (int k = 0; k < 4; k++) DessinerCellule(dc, 24, 402 + 18 * k, k ? Texte : Bleu, f->conv.lignes[k], ColonnesCellule);
  DessinerCellule(dc, 24, 482, Gris,
                  "Morse : lettres séparées par un espace, mots par une barre /     Exemple :  -.-. --.- / -.. -..-",
                  ColonnesCellule);
}

// Draws at once over what is there, without the background erase that ToutRedessiner asks for.
void DessinerMaintenant(FenetreMorse *f) {
  HDC dc = GetDC(f->fenetre);
  DessinerMorse(f, dc);
  ReleaseDC(f->fenetre, dc);
}

void AfficherEtatMorse(FenetreMorse *f, const char *texte) {
  // The text is stored before it is drawn, so the next WM_PAINT shows the same status. Anything
  // past 159 bytes is cut off.
  snprintf(f->etat, sizeof f->etat, "%s", texte);
  HDC dc = GetDC(f->fenetre);
  DessinerCellule(dc, 24, 196, Bleu, f->etat, ColonnesCellule);
  ReleaseDC(f->fenetre, dc);
}

void AfficherParametre(FenetreMorse *f, int i) {
  char texte[48];
  // The unit brings its own leading space: 20 gives "20 mots/min", while the lesson, which has no
  // unit, gives "1".
  snprintf(texte, sizeof texte, Traduire("%d%s"), f->parametres[i].valeur, Traduire(f->parametres[i].unite));
  SetWindowTextA(static_cast<HWND>(f->parametres[i].controle), texte);
}

// Merely marks the window as dirty; the drawing happens when WM_PAINT is handled.
void ToutRedessiner(FenetreMorse *f) { InvalidateRect(f->fenetre, nullptr, TRUE); }

// ---- Emission ----

void Arreter(FenetreMorse *f, const char *message) {
  // A null message is for callers that write their own status afterwards, so the user does not see
  // two in a row.
  ArreterEmission(&f->moteur, HorlogeMs());
  if (message) AfficherEtatMorse(f, message);
}

// Plays the list held by the engine, so Construire must have filled it beforehand.
void Demarrer(FenetreMorse *f) { DemarrerSon(&f->moteur, HorlogeMs()); }

// The speeds are read here, when the list is built. A later change of speed therefore takes effect
// at the next start or replay. The returned count lets ConvertirTexte detect a text with nothing
// to send.
int Construire(FenetreMorse *f, const char *texte) {
  return ConstruireElements(&f->moteur.liste, texte, f->parametres[ParamCaracteres].valeur,
                            f->parametres[ParamEffective].valeur);
}

void NouvelExercice(FenetreMorse *f) {
  TirerExercice(f->envoye, sizeof f->envoye, f->parametres[ParamLecon].valeur, f->parametres[ParamGroupes].valeur,
                Tirage, nullptr);
  // Opens the exercise for one scoring; VerifierCopie closes it again.
  f->exerciceActif = 1;
  for (char *l : f->resultats) l[0] = 0;
  SetWindowTextA(f->copie, "");
  Construire(f, f->envoye);
  Demarrer(f);
  AfficherEtatMorse(f, "Émission en cours : lisez le voyant et la bande, notez ce que vous lisez (papier ou « Votre copie »).");
  // The old result lines were emptied above, but the status call redraws its own cell alone, so
  // the whole window has to be repainted.
  ToutRedessiner(f);
  SetFocus(f->copie);
}

void VerifierCopie(FenetreMorse *f) {
  // An empty envoye means no exercise was ever drawn. A cleared exerciceActif means that it has
  // been scored or that the converter has sent something since. Either way, the totals are not
  // touched.
  if (!f->envoye[0] || !f->exerciceActif) {
    AfficherEtatMorse(f, "Rien à vérifier : lancez d'abord un exercice avec « Démarrer ».");
    return;
  }
  // Asking for the correction ends an emission still in progress, silently, since the status is
  // written below.
  if (f->moteur.enCours) Arreter(f, nullptr);
  char copie[SaisieMax + 1];
  GetWindowTextA(f->copie, copie, sizeof copie);
  NoterCopie(f->envoye, copie, f->parametres[ParamLecon].valeur, &f->totaux, f->resultats);
  f->exerciceActif = 0;
  AfficherEtatMorse(f, "Exercice corrigé. « Rejouer » réémet le même texte, « Démarrer » en tire un nouveau.");
  ToutRedessiner(f);
}

// Converts the field's text and, when envoyer is set, also sends it. The Morse button "Convertir"
// and Enter in the field pass 0, "Jouer" passes 1.
void ConvertirTexte(FenetreMorse *f, int envoyer) {
  char saisie[SaisieMax + 1];
  GetWindowTextA(f->convertisseur, saisie, sizeof saisie);
  int resultat = ConvertirSource(&f->conv, saisie);
  if (resultat == ConversionVide) {
    AfficherEtatMorse(f, EtatConversion(&f->conv, resultat));
  } else if (envoyer) {
    PreparerEnvoi(&f->conv);
    // What follows is no exercise: "Vérifier" must refuse it and its end gets the short message.
    // envoye is kept, so "Rejouer" still sends the last exercise.
    f->exerciceActif = 0;
    // A list of one element or none holds nothing worth sending; "###" ends up here.
    if (Construire(f, f->conv.source) <= 1) {
      AfficherEtatMorse(f, "Rien à émettre : aucun caractère de ce texte n'a de code Morse.");
    } else {
      Demarrer(f);
      AfficherEtatMorse(f, "Émission du texte du convertisseur sur le voyant et la bande.");
    }
  } else {
    AfficherEtatMorse(f, EtatConversion(&f->conv, resultat));
  }
  ToutRedessiner(f);
}

void Rejouer(FenetreMorse *f) {
  if (!f->envoye[0]) {
    AfficherEtatMorse(f, "Rien à rejouer : lancez d'abord un exercice avec « Démarrer ».");
    return;
  }
  // The list is rebuilt because the converter may have replaced it, and it takes the speeds now
  // set. exerciceActif is left as it was, so a scored exercise cannot be scored again by replaying
  // it.
  Construire(f, f->envoye);
  Demarrer(f);
  AfficherEtatMorse(f, "Même texte, réémis.");
}

// ---- Keying the transceiver ----

void RefuserManipulation(FenetreMorse *f, const char *etat) {
  // BM_SETCHECK sends no command to the window, so clearing the mark does not call
  // BasculerManipulation again.
  SendMessageA(f->caseManipuler, BM_SETCHECK, BST_UNCHECKED, 0);
  if (etat) AfficherEtatMorse(f, etat);
}

void ActiverManipulation(FenetreMorse *f, const char *port, const char *nom) {
  // The line is lowered before the engine is allowed to key, so that keying starts from the
  // released state.
  LigneDtrCat(0);
  f->moteur.manipulation = 1;
  char etat[EtatMorseMax];
  snprintf(etat, sizeof etat,
           Traduire("MANIPULATION DU POSTE ACTIVE sur %s%s%s : les émissions passent par la ligne DTR."), port,
           nom ? " - " : "", nom ? nom : "");
  AfficherEtatMorse(f, etat);
}

void BasculerManipulation(FenetreMorse *f) {
  // The box has already toggled itself when its command arrives, so its state is what the user now
  // wants.
  int cochee = SendMessageA(f->caseManipuler, BM_GETCHECK, 0, 0) == BST_CHECKED;
  // An emission is stopped before keying changes either way; otherwise it could begin or cease to
  // key the transceiver in mid-sign.
  Arreter(f, nullptr);
  if (!cochee) {
    f->moteur.manipulation = 0;
    // The line is lowered while the port is still open, since afterwards it can no longer be
    // driven from here.
    LigneDtrCat(0);
    FermerPortCat();
    AfficherEtatMorse(f, "Manipulation du poste désactivée.");
    return;
  }
  // No is the default button, so Enter pressed by reflex refuses. The timer goes on running behind
  // the box, but manipulation is still 0.
  if (MessageBoxA(f->fenetre, Traduire(MessageConsentement), Traduire("Morse"),
                  MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    RefuserManipulation(f, "Manipulation du poste non activée.");
    return;
  }
  // Drops a link left open earlier, so the port is reopened with the settings as they are now.
  FermerPortCat();
  char port[CatLongueurPort];
  int vitesse;
  LireReglagesCat(port, &vitesse);
  if (!OuvrirPortCat(port, vitesse, 200, 1)) {
    char message[300];
    snprintf(message, sizeof message,
             Traduire("Impossible d'ouvrir le port %s (voir Paramètres).\nLa manipulation du poste reste désactivée."),
             port);
    MessageBoxA(f->fenetre, message, Traduire("Morse"), MB_ICONWARNING | MB_OK);
    // The box has just explained the failure, so the status line keeps its text.
    RefuserManipulation(f, nullptr);
    return;
  }
  char reponse[32];
  // nom stays null when the identification command fails. Keying uses the DTR line and does not
  // depend on a reply, so the user is then asked whether to go on.
  const char *nom = CatCommande("ID;", reponse, sizeof reponse) ? NomPosteCat(reponse) : nullptr;
  if (nom) {
    ActiverManipulation(f, port, nom);
    return;
  }
  char question[300];
  snprintf(question, sizeof question,
           Traduire("Le poste ne répond pas aux commandes CAT sur %s.\nLa ligne DTR de ce port serait manipulée quand "
                    "même.\n\nContinuer ?"),
           port);
  if (MessageBoxA(f->fenetre, question, Traduire("Morse"), MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) == IDYES) {
    ActiverManipulation(f, port, nullptr);
  } else {
    // Unlike the first refusal, this one comes with the port open, so it has to be closed here.
    FermerPortCat();
    RefuserManipulation(f, "Manipulation du poste non activée.");
  }
}

// ---- Messages ----

HMENU CreerMenuMorse(void) {
  // An entry with identifier 0 opens a menu, and the entries after it belong to that menu.
  // "Vérifier" chosen here arrives without a source window and so checks the copy.
  static const EntreeMenu menus[] = {
      {"&Fichier", 0},  {"&Quitter", IdQuitter},
      {"&Exercice", 0}, {"&Démarrer", IdDemarrer}, {"&Arrêter", IdArreter}, {"&Rejouer", IdRejouer},
      {"&Vérifier la copie", IdVerifier},
      {"&Aide", 0},     {"À &propos", IdAPropos},
  };
  return CreerMenus(menus, sizeof menus / sizeof menus[0]);
}

void SurCreation(FenetreMorse *f) {
  HWND w = f->fenetre;
  InitialiserParametres(f->parametres);
  for (int i = 0; i < NombreParametres; i++) {
    int x = ParametreX0 + ParametrePas * i;
    CreerEtiquette(w, f->parametres[i].libelle, x - 184, 34, 78);
    CreerBouton(w, "-", x - 108, 30, 26, IdMoins + i);
    HWND valeur = CreerEtiquette(w, "", x - 80, 34, 78);
    SetWindowLongPtrA(valeur, GWL_STYLE, GetWindowLongPtrA(valeur, GWL_STYLE) | SS_CENTER);
    // AfficherParametre writes through this handle, so it must be stored before the call below.
    f->parametres[i].controle = valeur;
    AfficherParametre(f, i);
    CreerBouton(w, "+", x, 30, 26, IdPlus + i);
  }
  CreerBouton(w, "Démarrer", 24, 94, 96, IdDemarrer);
  CreerBouton(w, "Arrêter", 126, 94, 96, IdArreter);
  CreerBouton(w, "Rejouer", 228, 94, 96, IdRejouer);
  CreerEtiquette(w, "Votre copie", 24, 232, 90);
  f->copie = CreerSaisie(w, "", 116, 228, 650, IdCopie);
  CreerBouton(w, "Vérifier", 776, 227, 100, IdVerifier);
  f->convertisseur = CreerSaisie(w, "CQ CQ DE QUILOR", 24, 370, 630, IdConvertisseur);
  CreerBouton(w, "Convertir", 664, 369, 104, IdConvertir);
  CreerBouton(w, "Jouer", 776, 369, 100, IdJouer);
  f->caseManipuler = CreateWindowExA(0, "BUTTON", Traduire("Manipuler le poste par la ligne DTR du port CAT (le poste émettra)"),
                                     WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 24, 512, 600, 24, w,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdManipuler)), nullptr, nullptr);
  snprintf(f->etat, sizeof f->etat, "%s", "Prêt. Choisissez la leçon et les vitesses, puis « Démarrer ».");
  srand(GetTickCount());
  // The engine reaches the wave device through these functions alone and hands f back to them as
  // their first argument.
  SortieSon son = {f, OuvrirSon, ReinitialiserSon, TamponFini, EchantillonsSon, EnvoyerSon};
  InitialiserMoteur(&f->moteur, &son, HorlogeMs());
  // Timer messages come late or get merged under load. That is why the engine is given the clock's
  // time on each tick instead of counting ticks.
  SetTimer(w, MinuterieMorse, 10, nullptr);
}

void SurCommande(FenetreMorse *f, int id, HWND source) {
  if (id >= IdMoins && id < IdPlus + NombreParametres) {
    // Both ranges start at a multiple of 4, so the remainder is the parameter's index: 22 lowers
    // parameter 2 and 27 raises parameter 3.
    ChangerParametre(f->parametres, id % 4, id < IdPlus ? -1 : +1);
    // One change can move another parameter, as when the effective speed pushes up the character
    // speed, so the labels are all rewritten.
    for (int i = 0; i < NombreParametres; i++) AfficherParametre(f, i);
    DessinerMaintenant(f);
    return;
  }
  switch (id) {
    case IdVerifier:
      // Enter in either field sends this same command; the source tells the converter field from
      // the copy field. The button and the menu fall through to the check.
      if (source && source == f->convertisseur)
        ConvertirTexte(f, 0);
      else
        VerifierCopie(f);
      break;
    case IdDemarrer: NouvelExercice(f); break;
    // The message is chosen before the call, while enCours still tells whether something was being
    // sent.
    case IdArreter: Arreter(f, f->moteur.enCours ? "Émission arrêtée." : "Aucune émission en cours."); break;
    case IdRejouer: Rejouer(f); break;
    case IdManipuler: BasculerManipulation(f); break;
    case IdConvertir: ConvertirTexte(f, 0); break;
    case IdJouer: ConvertirTexte(f, 1); break;
    case IdQuitter: DestroyWindow(f->fenetre); break;
  }
}

void SurMinuterie(FenetreMorse *f) {
  MesurerLatence(&f->moteur.bande, HorlogeMs());
  int drapeaux = TickMoteur(&f->moteur, HorlogeMs());
  // The flags are independent bits, so one tick can both end the emission and ask for a redraw.
  if (drapeaux & TickTermine)
    AfficherEtatMorse(f, f->exerciceActif ? "Émission terminée : tapez ce que vous avez lu dans « Votre copie », puis « Vérifier »."
                                          : "Émission terminée.");
  // Just the tape is redrawn, not the whole window, since this can happen at the timer's pace.
  if (drapeaux & TickRedessiner) {
    HDC dc = GetDC(f->fenetre);
    DessinerBande(f, dc);
    ReleaseDC(f->fenetre, dc);
    // Gives the tape the time at which the drawing ended, for its estimate of the redraw delay.
    FinRedessin(&f->moteur.bande, HorlogeMs());
  }
}

void SurPeinture(FenetreMorse *f) {
  PAINTSTRUCT ps;
  // BeginPaint also validates the dirty region; without it WM_PAINT would keep coming back.
  HDC dc = BeginPaint(f->fenetre, &ps);
  DessinerMorse(f, dc);
  EndPaint(f->fenetre, &ps);
}

void SurDestruction(FenetreMorse *f) {
  // The key is released first, while the port is still open. Quitting from the menu skips
  // WM_CLOSE, so this cannot be left to that message.
  LibererCle(&f->moteur);
  FermerSon(f);
  LigneDtrCat(0);
  FermerPortCat();
  KillTimer(f->fenetre, MinuterieMorse);
  // Ends the loop in BoucleMorse with exit code 0.
  PostQuitMessage(0);
}

LRESULT CALLBACK ProcedureMorse(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  FenetreMorse *f = AttacherEtat<FenetreMorse>(fenetre, message, l);
  // Messages can arrive before the record is attached or after it is detached; they get the
  // default handling.
  if (!f) return DefWindowProcA(fenetre, message, w, l);
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(f, LOWORD(w), reinterpret_cast<HWND>(l)); return 0;
    case WM_TIMER:
      if (w == MinuterieMorse) SurMinuterie(f);
      return 0;
    case WM_PAINT: SurPeinture(f); return 0;
    case WM_CLOSE:
      LibererCle(&f->moteur);
      DestroyWindow(fenetre);
      return 0;
    case WM_DESTROY: SurDestruction(f); return 0;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window receives. The pointer is cleared before the
      // record is freed, so EtatFenetreMorse cannot return freed memory.
      SetWindowLongPtrA(fenetre, GWLP_USERDATA, 0);
      HeapFree(GetProcessHeap(), 0, f);
      break;
  }
  return DefWindowProcA(fenetre, message, w, l);
}

}  // namespace

FenetreMorse *EtatFenetreMorse(HWND fenetre) { return EtatFenetre<FenetreMorse>(fenetre); }

HWND OuvrirFenetreMorse(HINSTANCE instance, uint32_t *image, int affichage) {
  EnregistrerClasse(instance, Classe, ProcedureMorse, COLOR_BTNFACE, LoadCursor(nullptr, IDC_ARROW));
  // The zeroed memory is the initial state: no sound device, no exercise, empty texts.
  // WM_NCDESTROY frees it with HeapFree, so it must come from the same heap.
  FenetreMorse *f = static_cast<FenetreMorse *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(FenetreMorse)));
  if (!f) return nullptr;
  // The picture still belongs to the caller; destroying the window does not free it.
  f->image = image;
  HWND fenetre = OuvrirFenetre(instance, Classe, Titre, FenetreX, FenetreY, FenetreLargeur, FenetreHauteur,
                               CreerMenuMorse(), f, affichage);
  if (!fenetre) HeapFree(GetProcessHeap(), 0, f);
  return fenetre;
}

int BoucleMorse(HWND fenetre) {
  MSG m;
  // GetMessageA returns 0 for WM_QUIT and -1 on error, so comparing with 0 ends the loop in both
  // cases.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Enter in a field arrives as command 1 from that field.
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN && IsChild(fenetre, m.hwnd)) {
      char classe[8];
      // A longer class name is cut to seven characters and so cannot be mistaken for "Edit".
      if (GetClassNameA(m.hwnd, classe, sizeof classe) && lstrcmpiA(classe, "Edit") == 0) {
        SendMessageA(fenetre, WM_COMMAND, MAKEWPARAM(IdVerifier, 0), reinterpret_cast<LPARAM>(m.hwnd));
        // The key goes no further: without TranslateMessage there is no WM_CHAR, at which a
        // single-line field would beep.
        continue;
      }
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}
