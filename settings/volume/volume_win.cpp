// volume's window: the default devices, the master volume, the virtual cables and the listening
// link, read from the sound service every two seconds, and the test note.
#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"
#include "ecrire_texte.h"
#include "fenetres.h"
#include "volume.h"

namespace {

const char Classe[] = "PanneauSon";
const UINT_PTR Minuterie = 1;
// The position in this table is the box number k used by Remplir, SurCommande and son.boites: 0
// and 1 are the default devices, 2 and 3 the two ends of the listening link. Reordering it means
// changing them all.
const int BoitesIds[4] = {IdSortie, IdEntree, IdEcouteEntree, IdEcouteSortie};

// The one state of the window, shared by the procedure, the drawing and the commands. OuvrirSon
// resets it, so one window at a time is supported.
Son son;

// Looks up a service function by name and gives it the caller's type. Callers test the result for
// null and then use a fallback value or skip the call.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

// Works once SurCreation has stored the window in son.fenetre.
HWND Element(int id) { return GetDlgItem(son.fenetre, id); }

HWND CreerControleSon(const char *classe, const char *texte, DWORD style, int x, int y, int l, int h, int id,
                      HFONT police) {
  HWND f = CreerFenetre(classe, texte, style | WS_CHILD | WS_VISIBLE, x, y, l, h, son.fenetre,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr);
  if (f && police) SendMessageA(f, WM_SETFONT, reinterpret_cast<WPARAM>(police), 1);
  return f;
}

void Message(const char *texte) {
  AfficherMessage(&son.ligne, texte);
}

// Works out the buttons from son and from the current selections of the listening boxes, so it
// must run after those boxes are filled and after cableChoisi changes.
void EtatBoutonsSon(void) {
  EnableWindow(Element(IdAjouterCable), son.cables.size() < CablesMax);
  // The chosen number can outlive its cable, for instance when another program removes it, so it
  // is looked for in the current list.
  bool cable = false;
  for (int c : son.cables) cable = cable || c == son.cableChoisi;
  EnableWindow(Element(IdRetirerCable), cable && son.cableChoisi != 0);
  bool choix = SendMessageA(Element(IdEcouteEntree), CB_GETCURSEL, 0, 0) >= 0 &&
               SendMessageA(Element(IdEcouteSortie), CB_GETCURSEL, 0, 0) >= 0;
  EnableWindow(Element(IdEcouter), choix);
  // State 2, a link waiting for a device, can be stopped as well as a running one.
  EnableWindow(Element(IdArreter), son.etatEcoute != 0);
}

void Remplir(int k, const Boite &b) {
  HWND boite = Element(BoitesIds[k]);
  SendMessageA(boite, CB_RESETCONTENT, 0, 0);
  // The entries are kept beside the control because the list shows labels alone; SurCommande turns
  // the selected index back into an identifier through this copy.
  son.boites[k] = b;
  for (const std::string &l : b.libelles) AjouterChoix(boite, l.c_str());
  // A selection of -1 leaves the box empty. CB_SETCURSEL sends no CBN_SELCHANGE, so filling a box
  // never triggers a command.
  SendMessageA(boite, CB_SETCURSEL, static_cast<WPARAM>(b.selection), 0);
}

}  // namespace

// Passing -1 reads the volume and 0 to 100 sets it. Without the service function the answer is
// 100.
int VolumeGeneral(int v) {
  QlrEntierFn volume = Fonction<QlrEntierFn>("QlrVolume");
  return volume ? volume(v) : 100;
}

// Reads the volume back from the service rather than trusting the value just asked for, then
// aligns the figure, the slider and the mute box. TBM_SETPOS sends no WM_HSCROLL, so this cannot
// loop.
void AfficherVolume(void) {
  int v = VolumeGeneral(-1);
  char t[32];
  snprintf(t, sizeof t, Traduire("%d %%"), v);
  DefinirTexte(son.chiffre, t);
  SendMessageA(Element(IdVolume), TBM_SETPOS, TRUE, v);
  SendMessageA(Element(IdMuet), BM_SETCHECK, v == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Takes a full reading into a local, compares its snapshot with the last one shown, and only then
// touches son and the controls. The timer passes 0 and stops at an unchanged snapshot; a command
// passes 1 to refill the boxes even so.
void ActualiserSon(int force) {
  LectureSon l = {};
  QlrIndexTexteFn ligne = Fonction<QlrIndexTexteFn>("QlrSon");
  for (int i = 1; ligne && i <= PeripheriquesMax; i++) {
    char t[241] = "";
    // The service is told 240 characters and the buffer has 241 bytes, so the terminator written
    // next always fits. A result below 1 marks the end of the devices.
    if (ligne(i, t, 240) < 1) break;
    t[240] = 0;
    if (!AjouterLigneSon(&l, t)) break;
    ligne = Fonction<QlrIndexTexteFn>("QlrSon");
  }
  char entree[33] = "", sortie[33] = "";
  QlrSonEcouteFn ecoute = Fonction<QlrSonEcouteFn>("QlrSonEcoute");
  // Without the function, the state is 0 and both ends stay empty, which reads as no listening
  // link.
  int etat = ecoute ? ecoute(entree, sortie, 32) : 0;
  entree[32] = sortie[32] = 0;
  TerminerLecture(&l, etat, entree, sortie);
  if (!force && l.instantane == son.instantane) return;
  // Refilling would disturb a list the user has open. Leaving before the snapshot is stored keeps
  // the change pending, so a later tick picks it up. This holds for forced refreshes too.
  for (int id : BoitesIds)
    if (SendMessageA(Element(id), CB_GETDROPPEDSTATE, 0, 0)) return;
  son.instantane = l.instantane;
  // A change noticed by the timer makes the old status out of date. A forced refresh keeps it,
  // because CommandeSon has just written its reply there.
  if (!force && son.ligne.texte[0]) Message("");
  son.nombre = l.nombre;
  memcpy(son.peripheriques, l.peripheriques, sizeof son.peripheriques);
  // When the link itself has changed, choices not yet applied are dropped so that the boxes show
  // the new link.
  if (etat != son.etatEcoute || !MemeTexte(entree, son.ecouteEntree) || !MemeTexte(sortie, son.ecouteSortie)) {
    son.choixEntree[0] = son.choixSortie[0] = 0;
  }
  son.etatEcoute = etat;
  snprintf(son.ecouteEntree, sizeof son.ecouteEntree, "%s", entree);
  snprintf(son.ecouteSortie, sizeof son.ecouteSortie, "%s", sortie);
  // A pending choice whose device has gone is forgotten, which lets the box return to the link's
  // own end.
  if (!ChoixPresent(son.peripheriques, son.nombre, 1, son.choixEntree)) son.choixEntree[0] = 0;
  if (!ChoixPresent(son.peripheriques, son.nombre, 0, son.choixSortie)) son.choixSortie[0] = 0;
  son.cables = Cables(son.peripheriques, son.nombre);
  Remplir(0, BoiteDefaut(son.peripheriques, son.nombre, 0));
  Remplir(1, BoiteDefaut(son.peripheriques, son.nombre, 1));
  // The pending choice wins over the link: with usb:1 linked and usb:2 picked but not applied, a
  // refresh keeps usb:2 selected. If both are empty, BoiteEcoute falls back on a default device.
  Remplir(2, BoiteEcoute(son.peripheriques, son.nombre, 1, son.choixEntree[0] ? son.choixEntree : son.ecouteEntree));
  Remplir(3, BoiteEcoute(son.peripheriques, son.nombre, 0, son.choixSortie[0] ? son.choixSortie : son.ecouteSortie));
  // Must follow the four Remplir calls, since it reads the selections they set.
  EtatBoutonsSon();
  InvalidateRect(son.fenetre, &son.zoneCables, FALSE);
  InvalidateRect(son.fenetre, &son.zoneEcoute, FALSE);
}

// Sends one command and returns the service's result, 0 for a refusal. Success puts the reply in
// the status line; refusal shows it in a box, or a general sentence when the reply is empty.
int CommandeSon(const char *commande) {
  char reponse[400] = "";
  QlrCommandeFn c = Fonction<QlrCommandeFn>("QlrSonCommande");
  int r = c ? c(commande, reponse, sizeof reponse) : 0;
  reponse[sizeof reponse - 1] = 0;
  if (r) {
    Message(reponse);
    ActualiserSon(1);
    return r;
  }
  Message("");
  MessageBoxA(son.fenetre, Traduire(reponse[0] ? reponse : "Le système n'a pas pu le faire."), Traduire("Son"),
              MB_OK | MB_ICONINFORMATION);
  // After a refusal the box still shows what the user picked. The forced refresh puts back the
  // service's real state although the snapshot has not changed.
  ActualiserSon(1);
  return 0;
}

namespace {

// Does nothing when no output is open, so it can be called before a new note and at destruction.
// The order matters: the reset makes the driver give the buffer back, and a header still in use
// could not be unprepared.
void FermerNote(void) {
  if (!son.sortieOnde) return;
  waveOutReset(son.sortieOnde);
  waveOutUnprepareHeader(son.sortieOnde, &son.entete, sizeof son.entete);
  waveOutClose(son.sortieOnde);
  son.sortieOnde = nullptr;
}

void JouerNote(void) {
  // The previous note must be stopped first, since its buffer and header are about to be
  // rewritten.
  FermerNote();
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 48000;
  f.wBitsPerSample = 16;
  // Two channels of 2 bytes make 4 bytes a frame, and 48000 × 4 = 192000 bytes a second.
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 192000;
  HWAVEOUT sortie = nullptr;
  // No callback is asked for, so the output stays open after the note ends, until the next note or
  // the window's destruction.
  if (waveOutOpen(&sortie, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    MessageBoxA(son.fenetre,
                Traduire("La sortie par défaut ne peut pas jouer : aucune carte son n'est en service, ou un autre "
                         "logiciel la tient.\n\nVoyez le Gestionnaire de périphériques."),
                Traduire("Son"), MB_OK | MB_ICONINFORMATION);
    return;
  }
  son.sortieOnde = sortie;
  // waveOutWrite returns before the sound is played, so the samples and header live in son, not on
  // the stack.
  EchantillonsNote(son.note);
  son.entete = WAVEHDR{};
  son.entete.lpData = reinterpret_cast<LPSTR>(son.note);
  son.entete.dwBufferLength = sizeof son.note;
  waveOutPrepareHeader(sortie, &son.entete, sizeof son.entete);
  waveOutWrite(sortie, &son.entete, sizeof son.entete);
}

void RetirerCable(void) {
  char id[32];
  snprintf(id, sizeof id, "cable:%d", son.cableChoisi);
  // A cable in use by the listening link, running or waiting, is not removed; the user is told to
  // stop the link first.
  if (son.etatEcoute && (MemeTexte(son.ecouteEntree, id) || MemeTexte(son.ecouteSortie, id))) {
    MessageBoxA(son.fenetre,
                Traduire("Ce câble sert à l'écoute réglée plus bas : arrêtez d'abord l'écoute, puis retirez le câble."),
                Traduire("Son"), MB_OK | MB_ICONINFORMATION);
  } else {
    char question[300];
    snprintf(question, sizeof question,
             Traduire("Retirer le câble %d ?\n\nLes logiciels réglés sur ce câble ne le trouveront plus. Vous pourrez "
                      "en recréer un ensuite."),
             son.cableChoisi);
    if (MessageBoxA(son.fenetre, question, Traduire("Son"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
      char commande[40];
      snprintf(commande, sizeof commande, "cable retire %d", son.cableChoisi);
      // The choice is cleared on success alone, so a refused removal leaves the row selected for
      // another try.
      if (CommandeSon(commande)) son.cableChoisi = 0;
    }
  }
  EtatBoutonsSon();
}

// Handles a box by its number k and a button by its identifier. The default boxes act at once; the
// listening boxes just record a choice until IdEcouter is pressed.
void SurCommande(int id, int notification) {
  int k = -1;
  for (int i = 0; i < 4; i++)
    if (BoitesIds[i] == id) k = i;
  if (k >= 0) {
    if (notification != CBN_SELCHANGE) return;
    int s = static_cast<int>(SendMessageA(Element(id), CB_GETCURSEL, 0, 0));
    // The index comes from the control and is checked against the stored entries, which also
    // covers -1 for no selection.
    if (s < 0 || s >= EntreesBoiteMax || s >= static_cast<int>(son.boites[k].identifiants.size())) return;
    const std::string &ident = son.boites[k].identifiants[static_cast<size_t>(s)];
    if (k < 2) {
      char commande[80];
      // Entry 0 has an empty identifier, so "auto" is sent instead; picking cable:1 as output
      // sends "sortie cable:1". The text is copied out first because ident refers into son.boites,
      // which CommandeSon's refresh replaces.
      snprintf(commande, sizeof commande, "%s %s", k == 0 ? "sortie" : "entree", s == 0 ? "auto" : ident.c_str());
      CommandeSon(commande);
    } else {
      snprintf(k == 2 ? son.choixEntree : son.choixSortie, sizeof son.choixEntree, "%s", ident.c_str());
      EtatBoutonsSon();
    }
    return;
  }
  switch (id) {
    // Muting remembers the current volume and sets 0; the next click restores it. At 40, one click
    // gives 0 and another gives 40. With nothing remembered it returns to 100. AfficherVolume then
    // sets the check mark from the real volume.
    case IdMuet: {
      int v = VolumeGeneral(-1);
      if (v != 0) {
        son.volumeMuet = v;
        VolumeGeneral(0);
      } else {
        VolumeGeneral(son.volumeMuet > 0 ? son.volumeMuet : 100);
      }
      AfficherVolume();
      break;
    }
    case IdNote: JouerNote(); break;
    case IdPeripheriques: ShellExecuteA(son.fenetre, "open", "peripheriques.exe", nullptr, nullptr, SW_SHOWNORMAL); break;
    case IdAjouterCable: CommandeSon("cable ajoute"); break;
    case IdRetirerCable: RetirerCable(); break;
    // Sends both ends together, input first, for example "ecoute usb:1 hda:0".
    case IdEcouter: {
      int a = static_cast<int>(SendMessageA(Element(IdEcouteEntree), CB_GETCURSEL, 0, 0));
      int b = static_cast<int>(SendMessageA(Element(IdEcouteSortie), CB_GETCURSEL, 0, 0));
      if (a < 0 || b < 0 || a >= static_cast<int>(son.boites[2].identifiants.size()) ||
          b >= static_cast<int>(son.boites[3].identifiants.size()))
        break;
      char commande[100];
      snprintf(commande, sizeof commande, "ecoute %s %s", son.boites[2].identifiants[static_cast<size_t>(a)].c_str(),
               son.boites[3].identifiants[static_cast<size_t>(b)].c_str());
      CommandeSon(commande);
      break;
    }
    case IdArreter: CommandeSon("ecoute arret"); break;
    // 2 is IDCANCEL, the identifier a dialog loop sends for the Escape key.
    case 2:
    case IdFermer: DestroyWindow(son.fenetre); break;
  }
}

// Paints the whole client area from son without calling the service, so what is drawn matches the
// last accepted refresh. Positions are fixed and must agree with the controls placed in
// SurCreation.
void Dessiner(HWND f, HDC dc) {
  RECT client;
  GetClientRect(f, &client);
  int W = client.right;
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF Titre = RGB(30, 50, 135), Gris = RGB(96, 96, 96), Pale = RGB(120, 120, 120);
  EcrireCouleur(dc, 24, 14, son.polices[0], Titre, "Son");
  RemplirCouleur(dc, 24, 46, W - 24, 47, RGB(214, 223, 235));
  EcrireCouleur(dc, 24, 64, son.polices[1], Gris, "Sortie par défaut");
  EcrireCouleur(dc, 24, 98, son.polices[1], Gris, "Entrée par défaut");
  EcrireCouleur(dc, 24, 132, son.polices[1], Gris, "Volume général");
  RemplirCouleur(dc, 24, 230, W - 24, 231, RGB(214, 223, 235));
  EcrireCouleur(dc, 24, 240, son.polices[3], Titre, "Câbles audio virtuels");
  EcrireCouleur(
      dc, 24, 270, son.polices[4], Gris,
      "Un câble envoie le son d'un logiciel dans un autre : l'un joue sur sa sortie, l'autre enregistre sur son "
      "entrée.");
  const RECT &z = son.zoneCables;
  CadreBlanc(dc, &z);
  if (son.cables.empty())
    EcrireCouleur(dc, z.left + 12, z.top + 5, son.polices[4], Pale,
                  "Aucun câble pour l'instant. « Ajouter un câble » en crée un (quatre au plus).");
  for (size_t i = 0; i < son.cables.size(); i++) {
    // Rows are 24 pixels high, the same figure SurClic divides by: the third cable starts at 292 +
    // 48 = 340.
    int n = son.cables[i], y = z.top + 24 * static_cast<int>(i);
    if (n == son.cableChoisi)
      RemplirCouleur(dc, z.left, y, z.right, y + 24, RGB(221, 235, 250));
    else if (i > 0)
      RemplirCouleur(dc, z.left + 8, y, z.right - 8, y + 1, RGB(236, 240, 245));
    char titre[32];
    snprintf(titre, sizeof titre, Traduire("Câble %d"), n);
    EcrireCouleur(dc, z.left + 12, y + 2, son.polices[3], RGB(20, 20, 20), titre);
    int largeurTitre = LargeurTexte(dc, titre, -1);
    bool utilise = false;
    std::string usage = UsageCable(son.peripheriques, son.nombre, n, &utilise);
    SelectObject(dc, son.polices[4]);
    SetTextColor(dc, utilise ? RGB(0, 95, 184) : Pale);
    RECT ru = {z.left, y + 4, z.right - 12, y + 24};
    DessinerTexteRect(dc, usage.c_str(), -1, &ru, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    int largeurUsage = LargeurTexte(dc, usage.c_str(), -1);
    std::string programmes = ProgrammesCable(son.peripheriques, son.nombre, n);
    SetTextColor(dc, RGB(70, 70, 70));
    // The program names get the space between the title and the usage text, with 16 pixels free on
    // both sides, and end in an ellipsis when too long.
    RECT rp = {z.left + largeurTitre + 28, y + 4, z.right - largeurUsage - 28, y + 24};
    DessinerTexteRect(dc, programmes.c_str(), -1, &rp, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  RemplirCouleur(dc, 24, 400, W - 24, 401, RGB(214, 223, 235));
  EcrireCouleur(dc, 24, 408, son.polices[3], Titre, "Écoute");
  // The width depends on the font in the context, so the heading's font is selected before
  // measuring. The explanation then starts 14 pixels after the heading, at 24 + width + 14.
  SelectObject(dc, son.polices[3]);
  int largeurEcoute = LargeurTexte(dc, "Écoute", -1);
  EcrireCouleur(dc, largeurEcoute + 38, 411, son.polices[4], Gris,
                "entendre une entrée sur une sortie : par exemple le poste dans les haut-parleurs de l'ordinateur.");
  EcrireCouleur(dc, 24, 440, son.polices[1], Gris, "Écouter l'entrée");
  EcrireCouleur(dc, 396, 440, son.polices[1], Gris, "sur la sortie");
  if (son.etatEcoute == 1)
    EcrireCouleur(dc, 24, 476, son.polices[1], RGB(16, 124, 16), "L'écoute est en marche.");
  else if (son.etatEcoute == 2)
    EcrireCouleur(dc, 24, 476, son.polices[1], RGB(157, 93, 0),
                  "En attente : une des deux cartes manque, ou la sortie est prise.");
  else
    EcrireCouleur(dc, 24, 476, son.polices[1], Pale, "Pas d'écoute en ce moment.");
  if (son.ligne.texte[0]) {
    SelectObject(dc, son.polices[4]);
    SetTextColor(dc, RGB(60, 60, 60));
    RECT r = son.ligne.rect;
    DessinerTexteRect(dc, son.ligne.texte, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
  }
}

void SurCreation(HWND f) {
  // CreateWindowExA has not returned yet, so the handle is stored here first; Element and
  // CreerControleSon depend on it.
  son.fenetre = f;
  son.ligne.fenetre = f;
  son.volumeMuet = 100;
  RECT c;
  GetClientRect(f, &c);
  int W = c.right, H = c.bottom;
  // 96 pixels high, exactly four rows of 24, to match CablesMax.
  son.zoneCables = {24, 292, W - 24, 388};
  son.zoneEcoute = {24, 470, W - 300, 500};
  son.ligne.rect = {24, 508, W - 24, 542};
  son.polices[0] = PoliceSegoe(22, 400);
  son.polices[1] = PoliceSegoe(14, 400);
  son.polices[2] = PoliceSegoe(20, 600);
  son.polices[3] = PoliceSegoe(15, 600);
  son.polices[4] = PoliceSegoe(13, 400);
  HFONT normale = son.polices[1];
  const DWORD Liste = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
  CreerControleSon("COMBOBOX", "", Liste, 160, 60, W - 184, 220, IdSortie, normale);
  CreerControleSon("COMBOBOX", "", Liste, 160, 94, W - 184, 220, IdEntree, normale);
  HWND barre = CreateWindowExA(0, TRACKBAR_CLASSA, Traduire(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 20,
                               152, W - 120, 36, f, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdVolume)), nullptr,
                               nullptr);
  // With a range of 0 to 100 the slider's position is the percentage itself.
  SendMessageA(barre, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageA(barre, TBM_SETTICFREQ, 10, 0);
  son.chiffre = CreerControleSon("STATIC", "", SS_RIGHT, W - 92, 156, 68, 28, -1, son.polices[2]);
  CreerControleSon("BUTTON", "Muet", WS_TABSTOP | BS_AUTOCHECKBOX, 26, 196, 120, 24, IdMuet, normale);
  CreerControleSon("BUTTON", "Jouer une note", WS_TABSTOP, W - 176, 192, 152, 30, IdNote, normale);
  CreerControleSon("BUTTON", "Ajouter un câble", WS_TABSTOP, W - 336, 235, 152, 30, IdAjouterCable, normale);
  CreerControleSon("BUTTON", "Retirer ce câble", WS_TABSTOP, W - 176, 235, 152, 30, IdRetirerCable, normale);
  CreerControleSon("COMBOBOX", "", Liste, 132, 436, 254, 200, IdEcouteEntree, normale);
  CreerControleSon("COMBOBOX", "", Liste, 480, 436, W - 504, 200, IdEcouteSortie, normale);
  CreerControleSon("BUTTON", "Écouter", WS_TABSTOP, W - 290, 470, 110, 30, IdEcouter, normale);
  CreerControleSon("BUTTON", "Arrêter l'écoute", WS_TABSTOP, W - 176, 470, 152, 30, IdArreter, normale);
  CreerControleSon("STATIC", "", SS_ETCHEDHORZ, 16, H - 58, W - 32, 2, -1, normale);
  CreerControleSon("BUTTON", "Gestionnaire de périphériques", WS_TABSTOP, 20, H - 44, 220, 30, IdPeripheriques, normale);
  CreerControleSon("BUTTON", "Fermer", WS_TABSTOP | BS_DEFPUSHBUTTON, W - 120, H - 44, 96, 30, IdFermer, normale);
  // The first fill needs all the controls to exist. It is forced because a service without devices
  // must still fill the boxes.
  AfficherVolume();
  ActualiserSon(1);
  // Asked after the first refresh, so the hint stays in the status line until a command or a
  // change seen by the timer replaces it.
  char reponse[32] = "";
  QlrCommandeFn ecran = Fonction<QlrCommandeFn>("QlrSonCommande");
  if (ecran && ecran("ecran etat", reponse, sizeof reponse)) {
    reponse[sizeof reponse - 1] = 0;
    if (strcmp(reponse, "absent") == 0)
      Message("Son par l'écran (HDMI / DisplayPort) : prêt, mais aucun écran avec son n'est branché. Il paraîtra dans "
              "« Sortie par défaut ».");
  }
  SetTimer(f, Minuterie, 2000, nullptr);
}

void SurClic(int x, int y) {
  const RECT &z = son.zoneCables;
  // Clicks outside the zone leave the choice alone. The test also keeps y - z.top from being
  // negative before the conversion to size_t.
  if (x < z.left || x >= z.right || y < z.top || y >= z.bottom) return;
  size_t rang = static_cast<size_t>((y - z.top) / 24);
  // A click at y 345 gives (345 - 292) / 24 = 2, the third cable. A click below the last one
  // clears the choice.
  son.cableChoisi = rang < son.cables.size() ? son.cables[rang] : 0;
  EtatBoutonsSon();
  InvalidateRect(son.fenetre, &son.zoneCables, FALSE);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommande(LOWORD(w), HIWORD(w)); return 0;
    case WM_HSCROLL:
      // The slider sends its moves as WM_HSCROLL, including during a drag, so the volume follows
      // the thumb.
      if (reinterpret_cast<HWND>(l) == Element(IdVolume)) {
        VolumeGeneral(static_cast<int>(SendMessageA(Element(IdVolume), TBM_GETPOS, 0, 0)));
        AfficherVolume();
      }
      return 0;
    // Going through short keeps negative coordinates negative, since LOWORD and HIWORD are
    // unsigned.
    case WM_LBUTTONDOWN: SurClic(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))); return 0;
    case WM_TIMER: ActualiserSon(0); return 0;
    // Dessiner fills the background itself, so erasing it first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PeindreDouble(f, Dessiner); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    // Stops the timer and the note before freeing the fonts, then ends the message loop. The font
    // handles are cleared because son outlives the window.
    case WM_DESTROY:
      KillTimer(f, Minuterie);
      FermerNote();
      for (HFONT &p : son.polices) {
        DeleteObject(p);
        p = nullptr;
      }
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

// Gives access to the live state, not a copy; the tests read it to check what the window holds.
Son *EtatSon(void) { return &son; }

HWND OuvrirSon(HINSTANCE instance) {
  // Must come before CreateWindowExA, which runs SurCreation before it returns; a later reset
  // would wipe the handles and readings just stored.
  son = Son{};
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  HBRUSH blanc = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  if (!EnregistrerClasseProgramme(instance, Classe, Procedure, blanc)) return nullptr;
  return CreateWindowExA(0, Classe, Traduire("Son"), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 260,
                         20, 760, 640, nullptr, nullptr, instance, nullptr);
}

int ConsoleSon(const char *ligne) {
  int v;
  // v is read only when VolumeDemande returns 1, as other arguments leave it unset.
  if (VolumeDemande(ligne, &v)) VolumeGeneral(v);
  char t[80];
  // The volume is read back after the setting, so the printed figure is the service's own.
  int n = snprintf(t, sizeof t, Traduire("Volume general : %d %%\r\n"), VolumeGeneral(-1));
  DWORD ecrit;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), t, static_cast<DWORD>(n), &ecrit, nullptr);
  return 0;
}
