// parametres' window: three tabs of controls shown and hidden together, the settings written to
// quilor.ini, and a 50 ms timer that lends the update engine its working time.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commun.h"
#include "fenetres.h"
#include "parametres.h"

namespace {

const char Classe[] = "Parametres";
const char Ini[] = "quilor.ini";

// Command numbers of the controls. The three tab buttons must stay consecutive from IdOnglet0,
// because the tab index is added to it or subtracted from it, also in the message a second copy
// posts to the first.
enum {
  IdEnregistrer = 1, IdFermer = 2, IdIndicatif = 10, IdLocator = 11, IdDecalage = 12, IdClavier = 20, IdFond = 21,
  IdOnglet0 = 30, IdRechercher = 40, IdInstaller = 41, IdRedemarrer = 42, IdAuto = 43, IdAdresse = 44,
  IdEnvoyerAdresse = 45, IdHistorique = 46, IdRetour = 47, IdAnnuler = 48, IdDisque = 49, IdAutoSeul = 50,
  IdManques = 51, IdEffacer = 52, IdComptes = 53, IdBarre = 60, IdNoms = 61, IdSon = 70, IdVolume = 71,
  IdComptee = 95, IdAccord = 96, IdLuminosite = 97, IdVoir = 97, IdNouveautes = 99, IdLangue = 101
};
const UINT_PTR MinuterieMoteur = 1;
const COLORREF Bleu = RGB(0, 103, 192);
const COLORREF FondBarre = RGB(205, 210, 218);
// Progress bar, 600 pixels wide and drawn on the window itself. It lies between the last hint
// line, which ends at 192, and the progress text at 216, so no control covers it.
const RECT Barre = {20, 198, 620, 212};

// The state shared by the window procedure and its helpers, reset by OuvrirParametres; it has room
// for one window at a time in the process.
Parametres etat;

// Finds a platform function by name and gives it its real type, passing through a neutral function
// pointer type. The result can be null, so callers test it before the call.
template <class F>
F Fonction(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

HWND Element(int id) { return GetDlgItem(etat.fenetre, id); }

// Creates a control and records it under its tab, so that ChoisirOnglet can show or hide it. A
// negative tab means visible on all three. A control beyond OngletsMax would be created but not
// recorded, and would no longer follow the tab changes: raise the constant when adding many.
HWND CreerControle(HWND parent, int onglet, const char *classe, const char *texte, DWORD style, int x, int y, int l,
                   int h, int id) {
  style |= WS_CHILD;
  if (onglet < 0 || onglet == etat.onglet) style |= WS_VISIBLE;
  HWND f = CreerFenetre(classe, texte, style, x, y, l, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        nullptr);
  if (onglet >= 0 && onglet < 3 && etat.nombres[onglet] < OngletsMax) etat.controles[onglet][etat.nombres[onglet]++] = f;
  return f;
}

// Labels have the number 0 and cannot be told apart by Element; those whose text changes are kept
// in etat by their handle.
HWND Etiquette(int onglet, const char *texte, int x, int y, int l, int h) {
  return CreerControle(etat.fenetre, onglet, "STATIC", texte, 0, x, y, l, h, 0);
}
HWND Bouton(int onglet, const char *texte, int x, int y, int l, int h, int id, DWORD style = 0) {
  return CreerControle(etat.fenetre, onglet, "BUTTON", texte, style, x, y, l, h, id);
}

// Values longer than 63 characters are cut. The returned string is a copy, so its c_str() may be
// used within the calling expression.
std::string LireIni(const char *section, const char *cle, const char *defaut) {
  char valeur[64];
  GetPrivateProfileStringA(section, cle, defaut, valeur, sizeof valeur, Ini);
  return valeur;
}

// Translates first and compares with what is displayed, so that refreshes repeated by the timer do
// not redraw an unchanged text.
void DefinirTexteSiChange(HWND f, const char *texte) {
  const char *t = Traduire(texte);
  char actuel[1024];
  GetWindowTextA(f, actuel, sizeof actuel);
  if (strcmp(actuel, t) != 0) SetWindowTextA(f, t);
}

// Both sides are reduced to true or false, because any nonzero value counts as enabled.
void Activer(HWND f, int actif) {
  if ((IsWindowEnabled(f) != 0) != (actif != 0)) EnableWindow(f, actif);
}
void Cocher(HWND f, int coche) {
  WPARAM v = coche ? BST_CHECKED : BST_UNCHECKED;
  if (static_cast<WPARAM>(SendMessageA(f, BM_GETCHECK, 0, 0)) != v) SendMessageA(f, BM_SETCHECK, v, 0);
}
// Gives 1 or 0, the state displayed now, which for an automatic box is already the one after the
// click.
int Coche(int id) { return SendMessageA(Element(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// ---- Interface width, looked up again while it is missing ----

int LargeurInterface(const char *texte, void *) {
  static InterfaceLargeurTexteFn largeur = nullptr;
  if (!largeur) largeur = Fonction<InterfaceLargeurTexteFn>("InterfaceLargeurTexte");
  // Until the measuring function is found, a byte counts as 7 pixels: "abc" is 21 wide.
  return largeur ? largeur(texte) : 7 * static_cast<int>(strlen(texte));
}

void Couper(const char *texte, int largeur, int limite, void (*ligne)(const char *, int, void *), void *contexte,
            int lignesMax) {
  CouperLignes(texte, largeur, limite, ligne, contexte, lignesMax, LargeurInterface, nullptr);
}

// ---- Updates tab ----

void LireInfoMaj(InfoMaj *info) {
  memset(info, 0, sizeof *info);
  info->taille = sizeof *info;
  MajInfoFn maj = Fonction<MajInfoFn>("MajInfo");
  if (maj) maj(info);
}

// Receives the wrapped hint. With a maximum of 3 lines the wrap also sends empty ones, which clear
// the labels left over from a longer hint.
void LigneAide(const char *texte, int index, void *) {
  if (index >= 0 && index < 3) DefinirTexteSiChange(etat.aide[index], texte);
}

// The second and later lines of one entry are indented, so that entries can be told apart in the
// list.
void LigneHistorique(const char *texte, int index, void *) {
  char ligne[600];
  snprintf(ligne, sizeof ligne, Traduire("%s%s"), index > 0 ? "      " : "", texte);
  AjouterLigne(Element(IdHistorique), ligne);
}

// Refills the list from entry 1 on, stopping at the first one refused or after 40. The function is
// looked up again after each entry, and the loop also ends if it is no longer found.
void LireHistorique(void) {
  HWND liste = Element(IdHistorique);
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  QlrIndexTexteFn historique = Fonction<QlrIndexTexteFn>("MajHistorique");
  for (int n = 1; historique && n <= 40; n++) {
    char texte[401] = "";
    // The call is told 400 although the buffer has 401 bytes: the last one is reserved for the NUL
    // written below.
    if (!historique(n, texte, 400)) break;
    texte[400] = 0;
    Couper(texte, 550, 56, LigneHistorique, nullptr, 99);
    historique = Fonction<QlrIndexTexteFn>("MajHistorique");
  }
  if (SendMessageA(liste, LB_GETCOUNT, 0, 0) == 0) AjouterLigne(liste, "(rien pour l'instant)");
}

}  // namespace

// Reads the engine's state, has CalculerVueMaj turn it into texts and flags, and touches just the
// controls that differ, since it may run at each tick. Returns the phase, which SurMinuterie
// compares with the previous one, or 0 when updates are unavailable; then nothing beyond the
// version line is changed.
int ActualiserMaj(HWND) {
  InfoMaj info;
  LireInfoMaj(&info);
  VueMaj v;
  CalculerVueMaj(&info, etat.verrou, &v);
  DefinirTexteSiChange(etat.version, v.version);
  if (!v.disponible) return 0;
  DefinirTexteSiChange(etat.etat, v.etat);
  DefinirTexteSiChange(etat.change, v.change);
  // The whole hint is remembered so that it is measured and wrapped again only after a change.
  if (strcmp(v.aide, etat.aideVue) != 0) {
    snprintf(etat.aideVue, sizeof etat.aideVue, "%s", v.aide);
    Couper(v.aide, 600, 200, LigneAide, nullptr, 3);
  }
  DefinirTexteSiChange(etat.progres, v.progres);
  if (v.pourMille != etat.dernierPourMille) {
    etat.dernierPourMille = v.pourMille;
    // The bar is not a control, so its rectangle has to be repainted explicitly. On another tab
    // nothing is needed: ChoisirOnglet repaints the whole window.
    if (etat.onglet == 1) InvalidateRect(etat.fenetre, &Barre, TRUE);
  }
  Activer(Element(IdRechercher), v.actif40);
  Activer(Element(IdInstaller), v.actif41);
  DefinirTexteSiChange(Element(IdInstaller), v.texte41);
  Activer(Element(IdDisque), v.actif49);
  Activer(Element(IdRedemarrer), v.actif42);
  Activer(Element(IdRetour), v.actif47);
  DefinirTexteSiChange(Element(IdRetour), v.texte47);
  Activer(Element(IdAnnuler), v.actif48);
  DefinirTexteSiChange(Element(IdAnnuler), v.texte48);
  Cocher(Element(IdAuto), v.coche43);
  Cocher(Element(IdAutoSeul), v.coche50);
  Activer(Element(IdAutoSeul), v.actif50);
  Cocher(Element(IdComptee), v.coche95);
  // The history is read again when the phase, the ready revision or the planned return changes,
  // and only while the engine is idle. Going from {2, 0, 0} to {0, 42, 0} reads it; going from {0,
  // 0, 0} to {2, 0, 0} just records the new key.
  int cle[3] = {static_cast<int>(info.phase), static_cast<int>(info.revisionPrete),
                static_cast<int>(info.retourVersPrecedente)};
  if (memcmp(cle, etat.cleHistorique, sizeof cle) != 0) {
    memcpy(etat.cleHistorique, cle, sizeof cle);
    if (info.phase == 0) LireHistorique();
  }
  return v.phase;
}

namespace {

// Runs one update command and returns its result, nonzero for success. A failure shows the reply
// if there is one. Both ways end with a refresh, which also puts the check boxes back to what the
// platform reports.
int CommandeMaj(const char *commande) {
  char reponse[240];
  int r = QuilorMajCommande(commande, reponse, sizeof reponse);
  if (r) {
    ActualiserMaj(etat.fenetre);
    return r;
  }
  if (reponse[0]) MessageBoxA(etat.fenetre, Traduire(reponse), Traduire("Mise à jour"), MB_OK | MB_ICONWARNING);
  ActualiserMaj(etat.fenetre);
  return 0;
}

// Answering No cancels nothing: the change still waits for the next start, and the tab is simply
// refreshed.
void ProposerRedemarrage(const char *texte) {
  char question[600];
  snprintf(question, sizeof question,
           Traduire("%s\n\nLe changement se fera au prochain démarrage de l'ordinateur.\nRedémarrer maintenant ?"),
           Traduire(texte));
  if (MessageBoxA(etat.fenetre, question, Traduire("Mise à jour"), MB_YESNO | MB_ICONQUESTION) == IDYES)
    CommandeMaj("redemarrer");
  else
    ActualiserMaj(etat.fenetre);
}

// The tick count is 32 bits wide and wraps after about 49 days; AvancerMoteur works with
// differences and accepts this.
uint32_t Horloge(void *) { return GetTickCount(); }
// A missing engine answers 0, the same as one with nothing left to do, which ends the tick's loop.
int Avance(void *) {
  QlrSansArgumentFn avance = Fonction<QlrSansArgumentFn>("MajAvance");
  return avance ? avance() : 0;
}

// One tick: the engine gets its time, the tab is refreshed if needed, and the end of an operation
// may lead to the restart question.
void SurMinuterie(void) {
  // The question box runs its own message loop, so WM_TIMER keeps arriving while this function is
  // still active. Without the flag those ticks would enter the engine again and could open the
  // question twice.
  if (etat.moteur.reentree) return;
  etat.moteur.reentree = 1;
  if (AvancerMoteur(&etat.moteur, etat.onglet == 1, Horloge, Avance, nullptr)) {
    int p = ActualiserMaj(etat.fenetre);
    // Idle after phase 2 or 3 means that a transfer or its verification has just ended. A
    // cancelled or failed operation ends this way too, hence the second condition: a revision must
    // be ready and planned for the next start.
    if (p == 0 && (etat.moteur.dernierePhase == 2 || etat.moteur.dernierePhase == 3)) {
      InfoMaj info;
      LireInfoMaj(&info);
      if (info.revisionPrete && info.changementAuDemarrage)
        ProposerRedemarrage(info.sourceDisque ? "La mise à jour est copiée depuis le disque et vérifiée."
                                              : "La mise à jour est téléchargée et vérifiée.");
    }
    // Stored after the comparison above, which needs the old phase. With 0 recorded here, the next
    // tick does not ask again.
    etat.moteur.dernierePhase = p;
  }
  etat.moteur.reentree = 0;
}

// Disk message: each line translated and kept while the whole stays within the buffer.
void LigneDisque(const char *texte, int, void *) {
  const char *t = Traduire(texte);
  size_t n = strlen(etat.disque), l = strlen(t);
  // Room is needed for the text, its newline and the NUL. A line that does not fit is left out
  // whole, so the message is not cut in the middle of a line.
  if (n + l + 1 + 1 > DisqueMessageTaille) return;
  memcpy(etat.disque + n, t, l);
  etat.disque[n + l] = '\n';
  etat.disque[n + l + 1] = 0;
}
// Adds a paragraph in lines of at most 560 pixels and fewer than 110 characters, to keep the
// message box at a readable width.
void AjouterDisque(const char *texte) { Couper(texte, 560, 110, LigneDisque, nullptr, 99); }
void LigneVide(void) { LigneDisque("", 0, nullptr); }

// Works on a copy and removes the newlines at its end, which would show as blank space above the
// buttons. Returns the button chosen.
int MontrerDisque(UINT genre) {
  char texte[DisqueMessageTaille];
  snprintf(texte, sizeof texte, "%s", etat.disque);
  size_t n = strlen(texte);
  while (n > 0 && texte[n - 1] == '\n') texte[--n] = 0;
  return MessageBoxA(etat.fenetre, Traduire(texte), Traduire("Mise à jour depuis un disque"), genre);
}

// Has the engine look for an update on the disks, then builds one message in etat.disque: the
// reply, the folders seen, and either the reason why nothing can be installed or what changes and
// a question. The install command is sent only after a Yes.
void InstallerDepuisDisque(void) {
  char reponse[240];
  int r = QuilorMajCommande("disque", reponse, sizeof reponse);
  ActualiserMaj(etat.fenetre);
  // Read after the command, so that it describes the version the search has just found.
  InfoMaj info;
  LireInfoMaj(&info);
  // The lines are appended to this buffer, so the text of the previous message must be cleared
  // first.
  etat.disque[0] = 0;
  AjouterDisque(reponse);
  QlrIndexTexteFn disque = Fonction<QlrIndexTexteFn>("MajDisque");
  for (int n = 1; disque && n <= 8; n++) {
    char texte[241] = "";
    if (!disque(n, texte, 240)) break;
    texte[240] = 0;
    // The heading comes with the first folder, so that it does not appear above an empty list.
    if (n == 1) {
      LigneVide();
      AjouterDisque("Dossiers de mise à jour vus sur les disques :");
    }
    char ligne[300];
    snprintf(ligne, sizeof ligne, "- %.250s", texte);
    AjouterDisque(ligne);
    disque = Fonction<QlrIndexTexteFn>("MajDisque");
  }
  LigneVide();
  // Nothing usable was found: the message explains how to prepare a disk and ends there, without a
  // question.
  if (!r) {
    AjouterDisque("Pour installer sans réseau : copiez le dossier MAJ, tel que GitHub le fournit, sur un disque FAT de "
                  "cet ordinateur (disque interne ou disque virtuel ; les clés USB ne sont pas encore lues), puis "
                  "cliquez de nouveau sur ce bouton.");
    MontrerDisque(MB_OK | MB_ICONWARNING);
    return;
  }
  char change[205];
  // The field may be full without a NUL, so the length is bounded by the field's size before it is
  // copied.
  snprintf(change, sizeof change, "%.*s", static_cast<int>(strnlen(info.ceQuiChange, sizeof info.ceQuiChange)),
           info.ceQuiChange);
  if (change[0]) {
    char ligne[260];
    snprintf(ligne, sizeof ligne, "Ce qui change : %.200s", change);
    AjouterDisque(ligne);
    LigneVide();
  }
  // An update was found but there is no disk to keep it on, so the question is not asked.
  if (!info.disqueMaj) {
    AjouterDisque("Elle ne peut pas être installée : il n'y a aucun disque où la conserver (il faut un disque de "
                  "travail, ou un volume FAT portant le fichier QUILOR.OK).");
    MontrerDisque(MB_OK | MB_ICONWARNING);
    return;
  }
  AjouterDisque("Chaque fichier sera copié puis contrôlé ; la nouvelle version sera mise en service au prochain "
                "démarrage.");
  LigneVide();
  AjouterDisque("L'installer maintenant ?");
  if (MontrerDisque(MB_YESNO | MB_ICONQUESTION) == IDYES) CommandeMaj("installer");
}

void Retour(void) {
  InfoMaj info;
  LireInfoMaj(&info);
  char question[400];
  // A previous revision is named by its number; 0 means there is none and the return goes to the
  // startup medium.
  if (info.revisionPrecedente)
    snprintf(question, sizeof question, "Revenir à la révision %u, celle d'avant la dernière mise à jour ?",
             info.revisionPrecedente);
  else
    snprintf(question, sizeof question, "%s", "Revenir à la version du support de démarrage (CD ou clé USB) ?");
  // The bound passed to strncat is the free space less one byte, kept for the NUL.
  strncat(question, "\n\nVos fichiers et vos réglages ne sont pas touchés.", sizeof question - strlen(question) - 1);
  // The order of the conditions matters: the command is sent only after a Yes, and the restart is
  // proposed only if the command succeeded.
  if (MessageBoxA(etat.fenetre, Traduire(question), Traduire("Mise à jour"), MB_YESNO | MB_ICONQUESTION) == IDYES &&
      CommandeMaj("retour"))
    ProposerRedemarrage("Le retour est enregistré.");
}

// "source " takes 7 bytes and the address at most 199, so with the NUL 207 of the 220 bytes are
// used. The confirmation appears only on success, since CommandeMaj shows the refusal itself.
void EnvoyerAdresse(void) {
  char adresse[200];
  GetWindowTextA(Element(IdAdresse), adresse, sizeof adresse);
  char commande[220];
  snprintf(commande, sizeof commande, "source %s", adresse);
  if (CommandeMaj(commande))
    MessageBoxA(etat.fenetre, Traduire("L'adresse des mises à jour est enregistrée."), Traduire("Mise à jour"),
                MB_OK | MB_ICONINFORMATION);
}

// Creates the controls of the updates tab, most of them without their final text: ActualiserMaj
// fills the labels and sets the buttons at the first refresh.
void CreerOngletMaj(HWND f) {
  etat.version = Etiquette(1, "", 20, 58, 600, 20);
  etat.etat = Etiquette(1, "", 20, 82, 600, 20);
  etat.change = Etiquette(1, "", 20, 104, 600, 20);
  for (int i = 0; i < 3; i++) etat.aide[i] = Etiquette(1, "", 20, 132 + 20 * i, 600, 20);
  etat.progres = Etiquette(1, "", 20, 216, 600, 20);
  Bouton(1, "Rechercher des mises à jour", 20, 244, 196, 32, IdRechercher);
  Bouton(1, "Télécharger et installer", 221, 244, 190, 32, IdInstaller);
  Bouton(1, "Installer depuis un disque...", 416, 244, 204, 32, IdDisque);
  Bouton(1, "Redémarrer l'ordinateur", 20, 544, 200, 32, IdRedemarrer);
  // Disabled from the start: the box reports a state and offers no choice.
  Bouton(1, "Machine comptée (anonyme, toujours)", 236, 549, 270, 22, IdComptee, BS_AUTOCHECKBOX | WS_DISABLED);
  Bouton(1, "Rechercher automatiquement après chaque démarrage", 20, 286, 600, 22, IdAuto, BS_AUTOCHECKBOX);
  Bouton(1, "et télécharger tout seul la nouvelle version (mise en service au démarrage suivant)", 40, 310, 580, 22,
         IdAutoSeul, BS_AUTOCHECKBOX);
  char reponse[240];
  // The reply may say that automatic updates are imposed. The lock is set here, before the first
  // refresh, because CalculerVueMaj uses it to keep the second box disabled. Both boxes must
  // already exist, as their texts are replaced.
  if (QuilorMajCommande("rendezvous", reponse, sizeof reponse) &&
      (strstr(reponse, " obligatoire") || strstr(reponse, " depannage"))) {
    etat.verrou = 1;
    DefinirTexte(Element(IdAuto), "Mises à jour automatiques et obligatoires (pour votre sécurité)");
    EnableWindow(Element(IdAuto), FALSE);
    DefinirTexte(Element(IdAutoSeul),
                 strstr(reponse, " depannage")
                     ? "téléchargées seules ; mode dépannage : en service au prochain démarrage, sans redémarrage imposé"
                     : "téléchargées seules ; vous choisissez l'heure du redémarrage (maintenant, dans 1 h ou dans 4 h)");
  }
  Etiquette(1, "Adresse", 20, 346, 70, 20);
  InfoMaj info;
  LireInfoMaj(&info);
  char adresse[129];
  // The address is written once, at creation. Refreshes leave the field alone, so they do not
  // erase what the user is typing.
  snprintf(adresse, sizeof adresse, "%.*s", static_cast<int>(strnlen(info.adresseSource, sizeof info.adresseSource)),
           info.adresseSource);
  CreerControle(f, 1, "EDIT", adresse, WS_BORDER | ES_AUTOHSCROLL, 90, 342, 360, 28, IdAdresse);
  Bouton(1, "Enregistrer l'adresse", 460, 340, 160, 32, IdEnvoyerAdresse);
  Etiquette(1, "Historique (le plus récent en haut)", 20, 382, 400, 20);
  Bouton(1, "Voir les nouveautés", 440, 376, 180, 26, IdNouveautes);
  CreerControle(f, 1, "LISTBOX", "", WS_VSCROLL | LBS_NOTIFY, 20, 406, 600, 82, IdHistorique);
  Bouton(1, "Revenir à la version précédente", 20, 498, 330, 32, IdRetour);
  Bouton(1, "Annuler la mise à jour en attente", 360, 498, 260, 32, IdAnnuler);
}

// ---- Missing functions ----

void AjouterManque(void *liste, const char *ligne) { AjouterLigne(static_cast<HWND>(liste), ligne); }

// Rebuilds the list: reads the entries from number 1 until the first refusal or the limit of 512,
// then lets LignesManques group them by function.
void ActualiserManques(void) {
  HWND liste = Element(IdManques);
  SendMessageA(liste, LB_RESETCONTENT, 0, 0);
  // Static because 512 rows of 171 bytes, 87552 in all, are a lot for the stack.
  static char entrees[ManquesMax][ManqueTaille + 1];
  int n = 0;
  for (; n < ManquesMax; n++) {
    QlrIndexTexteFn manque = Fonction<QlrIndexTexteFn>("QlrManque");
    entrees[n][0] = 0;
    if (!manque || manque(n + 1, entrees[n], ManqueTaille) < 1) break;
    // LignesManques needs terminated rows, and the extra byte of each row serves for this.
    entrees[n][ManqueTaille] = 0;
  }
  if (n == 0) AjouterLigne(liste, "(rien : aucun logiciel lancé n'a demandé une fonction que le système n'offre pas)");
  else LignesManques(entrees, n, AjouterManque, liste);
  // There is nothing to erase in an empty list, so the button follows the count.
  EnableWindow(Element(IdEffacer), n > 0);
}

void CreerOngletManques(HWND f) {
  Etiquette(2,
            "Quand un logiciel demande une fonction que QUILOR OS n'offre pas encore, le système le note ici, tout "
            "seul. C'est la liste de ce qu'il faut lui ajouter pour que ces logiciels tournent.",
            20, 58, 600, 40);
  Etiquette(2,
            "La liste reste sur cet ordinateur (C:\\manques.txt). Seuls les rapports techniques anonymes, si vous les "
            "acceptez, en envoient l'essentiel.",
            20, 100, 600, 40);
  CreerControle(f, 2, "LISTBOX", "", WS_VSCROLL | LBS_NOTIFY, 20, 148, 600, 292, IdManques);
  Bouton(2, "Envoyer des rapports techniques anonymes à QUILOR pour aider à corriger le système", 20, 450, 600, 22,
         IdAccord, BS_AUTOCHECKBOX);
  Bouton(2, "Effacer la liste", 20, 498, 160, 32, IdEffacer);
  // Has the same number as the brightness trackbar; SurCommandeDe separates the two by the sending
  // window.
  Bouton(2, "Voir ce qui est envoyé...", 190, 498, 210, 32, IdVoir);
}

// ---- General tab ----

void AfficherLuminosite(void) {
  QlrLuminositeFn lum = Fonction<QlrLuminositeFn>("QlrLuminosite");
  // -1 asks for the current level without setting one. A negative answer, or no function at all,
  // means that the screen cannot be adjusted.
  int v = lum ? lum(-1) : -1;
  // The lowest position is 5, so the slider cannot ask for a completely dark screen.
  SendMessageA(etat.luminosite, TBM_SETRANGE, TRUE, MAKELPARAM(5, 100));
  if (v < 0) {
    EnableWindow(etat.luminosite, FALSE);
    SendMessageA(etat.luminosite, TBM_SETPOS, TRUE, 100);
    DefinirTexte(etat.pourcentage, "");
    DefinirTexte(etat.noteLuminosite,
                 "Cet écran n'a pas de rétroéclairage réglable par le système : rien n'est changé.");
  } else {
    EnableWindow(etat.luminosite, TRUE);
    SendMessageA(etat.luminosite, TBM_SETPOS, TRUE, v);
    char p[32];
    snprintf(p, sizeof p, Traduire("%d %%"), v);
    DefinirTexte(etat.pourcentage, p);
    DefinirTexte(etat.noteLuminosite, "Appliquée tout de suite (aussi par les touches de luminosité du clavier).");
  }
}

void LibelleVolume(void) {
  char t[80];
  snprintf(t, sizeof t, Traduire("Volume du morse : %d %%"), etat.volume);
  DefinirTexte(Element(IdVolume), t);
}

const char *LibelleBarre(void) { return etat.gauche ? "Programmes à gauche" : "Programmes au milieu"; }
const char *LibelleNoms(void) { return etat.noms ? "Icônes et noms des fenêtres" : "Icônes seules"; }

// Reads the settings into etat before creating the buttons whose labels depend on them. The fields
// typed by the user stay in their edit controls and are read back by Enregistrer.
void CreerOngletGeneral(HWND f) {
  Etiquette(0, "Station radio", 20, 58, 200, 20);
  Etiquette(0, "Indicatif", 20, 88, 120, 20);
  CreerControle(f, 0, "EDIT", LireIni("Radio", "Indicatif", "").c_str(), WS_BORDER, 180, 84, 200, 28, IdIndicatif);
  Etiquette(0, "Locator (ex. JN36)", 20, 124, 150, 20);
  CreerControle(f, 0, "EDIT", LireIni("Radio", "Locator", "").c_str(), WS_BORDER, 180, 120, 200, 28, IdLocator);
  etat.son = IndexSon(LireIni("Son", "Demarrage", "QRV").c_str());
  etat.volume = VolumeMorse(LireIni("Son", "VolumeMorse", "50").c_str());
  // An absent key and an unknown value differ: without the key the keyboard is "ch", while a value
  // that is not in the list gives index 0, "fr".
  etat.clavier = IndexClavier(LireIni("Systeme", "Clavier", "ch").c_str());
  std::string fond = LireIni("Systeme", "Fond", "quilor");
  etat.gauche = BarreAGauche(LireIni("Bureau", "Barre", "milieu").c_str());
  etat.noms = NomsDansLaBarre(LireIni("Bureau", "NomsDansLaBarre", "non").c_str());
  // The starting language is kept so that Enregistrer can tell whether a new copy has to be
  // launched.
  etat.langue = etat.langueDepart = IndexLangue(LireIni("Systeme", "Langue", "fr").c_str());
  Etiquette(0, "Son de démarrage et d'arrêt (morse)", 400, 58, 230, 20);
  Bouton(0, SonLibelles[etat.son], 400, 84, 220, 28, IdSon);
  Bouton(0, "", 400, 120, 220, 28, IdVolume);
  // The button is created empty, because LibelleVolume finds it by its number and needs it to
  // exist.
  LibelleVolume();
  Etiquette(0, "Système", 20, 168, 200, 20);
  Etiquette(0, "Clavier", 20, 198, 120, 20);
  Bouton(0, ClavierLibelles[etat.clavier], 180, 194, 200, 28, IdClavier);
  Etiquette(0, "Fond d'écran", 20, 234, 120, 20);
  // Disabled, so it only shows the value; Enregistrer does not write this key.
  Bouton(0, LibelleFond(fond.c_str()), 180, 230, 210, 28, IdFond, WS_DISABLED);
  Etiquette(0, "Barre des tâches", 400, 168, 200, 20);
  Bouton(0, LibelleBarre(), 400, 194, 220, 28, IdBarre);
  Bouton(0, LibelleNoms(), 400, 230, 220, 28, IdNoms);
  Etiquette(0, "Comptes et disque chiffré", 400, 276, 220, 20);
  Bouton(0, "Comptes et mot de passe...", 400, 302, 220, 28, IdComptes);
  Etiquette(0, "Luminosité de l'écran", 400, 346, 220, 20);
  etat.luminosite = CreerControle(f, 0, TRACKBAR_CLASSA, "", WS_TABSTOP, 400, 370, 170, 30, IdLuminosite);
  etat.pourcentage = Etiquette(0, "", 576, 376, 44, 20);
  etat.noteLuminosite = Etiquette(0, "", 400, 404, 220, 60);
  Etiquette(0, "Heure locale = UTC +", 20, 270, 150, 20);
  CreerControle(f, 0, "EDIT", LireIni("Systeme", "DecalageUTC", "1").c_str(), WS_BORDER, 180, 266, 60, 28, IdDecalage);
  Etiquette(0, "heure(s)", 250, 270, 100, 20);
  HWND memoire = Etiquette(0, "", 20, 312, 360, 20);
  Etiquette(0, "QUILOR OS - développé par Elvon QUILOR", 20, 336, 360, 20);
  Bouton(0, "Enregistrer", 180, 370, 200, 32, IdEnregistrer);
  Etiquette(0, "Langue / Language", 400, 476, 220, 20);
  Bouton(0, LangueLibelles[etat.langue], 400, 500, 220, 28, IdLangue);
  AfficherLuminosite();
  MEMORYSTATUSEX m = {};
  // GlobalMemoryStatusEx fails unless the structure's size is set beforehand.
  m.dwLength = sizeof m;
  GlobalMemoryStatusEx(&m);
  char ligne[160];
  // A shift by 20 bits turns bytes into units of 1048576: 8589934592 bytes are shown as 8192.
  snprintf(ligne, sizeof ligne, Traduire("Mémoire utilisée : %u Mo sur %u Mo"),
           static_cast<unsigned>((m.ullTotalPhys - m.ullAvailPhys) >> 20), static_cast<unsigned>(m.ullTotalPhys >> 20));
  DefinirTexte(memoire, ligne);
}

// Writes the settings one by one; at the first refused write nothing is applied.
bool Ecrire(const char *section, const char *cle, const char *valeur) {
  return WritePrivateProfileStringA(section, cle, valeur, Ini) != 0;
}

// Gathers the edit fields and the choices held in etat, then writes them. The chain stops at the
// first refused write; keys written before it remain in the file, but the system is not told to
// apply them.
void Enregistrer(void) {
  char indicatif[32], locator[32], decalage[32], volume[16];
  GetWindowTextA(Element(IdIndicatif), indicatif, sizeof indicatif);
  GetWindowTextA(Element(IdLocator), locator, sizeof locator);
  GetWindowTextA(Element(IdDecalage), decalage, sizeof decalage);
  snprintf(volume, sizeof volume, "%d", etat.volume);
  bool fait = Ecrire("Radio", "Indicatif", indicatif) && Ecrire("Radio", "Locator", locator) &&
              Ecrire("Systeme", "DecalageUTC", decalage) && Ecrire("Systeme", "Langue", LangueCodes[etat.langue]);
  // Called as soon as the language key is in the file, before the message boxes below ask for
  // their translations.
  if (fait) OublierLangueActive();
  // The choices are indices into parallel tables: the code is written to the file, while the
  // button shows the label at the same index.
  fait = fait && Ecrire("Systeme", "Clavier", ClavierCodes[etat.clavier]) &&
         Ecrire("Bureau", "Barre", etat.gauche ? "gauche" : "milieu") &&
         Ecrire("Bureau", "NomsDansLaBarre", etat.noms ? "oui" : "non") &&
         Ecrire("Son", "Demarrage", SonValeurs[etat.son]) && Ecrire("Son", "VolumeMorse", volume);
  if (!fait) {
    MessageBoxA(etat.fenetre,
                Traduire("Les réglages n'ont pas pu être enregistrés : quilor.ini ne peut pas être écrit."),
                Traduire("Paramètres"), MB_OK | MB_ICONWARNING);
    return;
  }
  QlrSansArgumentFn actualiser = Fonction<QlrSansArgumentFn>("QlrActualiser");
  if (actualiser) actualiser();
  MessageBoxA(etat.fenetre, Traduire("Les réglages sont enregistrés et appliqués."), Traduire("Paramètres"),
              MB_OK | MB_ICONINFORMATION);
  // The texts of the controls were set at creation, so a new language needs a fresh copy of the
  // program. ExecuterParametres starts it after its message loop if relancer is set. WM_CLOSE is
  // posted, so this function returns before the window is destroyed.
  if (etat.langue != etat.langueDepart) {
    etat.langueDepart = etat.langue;
    etat.relancer = 1;
    PostMessageA(etat.fenetre, WM_CLOSE, 0, 0);
  }
}

// Shows the controls of one tab and hides those of the other two. The lists and states are
// refreshed as their tab comes to the front, and the whole window is repainted because the
// underline and the progress bar are drawn on it.
void ChoisirOnglet(int onglet) {
  etat.onglet = onglet;
  for (int t = 0; t < 3; t++)
    for (int i = 0; i < etat.nombres[t]; i++) ShowWindow(etat.controles[t][i], t == onglet ? SW_SHOW : SW_HIDE);
  if (onglet == 2) ActualiserManques();
  if (onglet == 1) ActualiserMaj(etat.fenetre);
  InvalidateRect(etat.fenetre, nullptr, TRUE);
}

void SurCreation(HWND f) {
  // Must come first: CreateWindowExA has not returned yet, and the helpers below take their parent
  // from etat.fenetre.
  etat.fenetre = f;
  Bouton(-1, "Général", 20, 12, 130, 32, IdOnglet0);
  Bouton(-1, "Mise à jour", 156, 12, 130, 32, IdOnglet0 + 1);
  Bouton(-1, "Ce qui manque", 292, 12, 130, 32, IdOnglet0 + 2);
  Bouton(-1, "Fermer", 520, 544, 100, 32, IdFermer);
  CreerOngletGeneral(f);
  CreerOngletMaj(f);
  CreerOngletManques(f);
  // ReleveSimple answers 1 for a consent given; other answers leave the box empty.
  Cocher(Element(IdAccord), ReleveSimple("accord") == 1);
  // Comes after the three tabs are created, because it shows, hides and refreshes their controls.
  ChoisirOnglet(etat.onglet);
  if (etat.onglet == 0) SetFocus(Element(IdIndicatif));
  // Started last, so that a tick finds all the controls in place.
  SetTimer(f, MinuterieMoteur, 50, nullptr);
}

// Carries out one command. The choices of the general tab change only etat and a label until
// Enregistrer writes them, whereas the update commands take effect at once.
void SurCommande(int id) {
  switch (id) {
    case IdOnglet0:
    case IdOnglet0 + 1:
    case IdOnglet0 + 2: ChoisirOnglet(id - IdOnglet0); break;
    case IdFermer: DestroyWindow(etat.fenetre); break;
    case IdSon:
      // After the last choice the first comes back: 2 + 1 modulo 3 is 0. The divisor must follow
      // the size of SonValeurs and SonLibelles.
      etat.son = (etat.son + 1) % 3;
      DefinirTexte(Element(IdSon), SonLibelles[etat.son]);
      break;
    case IdVolume:
      etat.volume = VolumeSuivant(etat.volume);
      LibelleVolume();
      break;
    case IdClavier:
      // Nine keyboards: the divisor has to match ClavierCodes and ClavierLibelles.
      etat.clavier = (etat.clavier + 1) % 9;
      DefinirTexte(Element(IdClavier), ClavierLibelles[etat.clavier]);
      break;
    case IdBarre:
      etat.gauche = !etat.gauche;
      DefinirTexte(Element(IdBarre), LibelleBarre());
      break;
    case IdNoms:
      etat.noms = !etat.noms;
      DefinirTexte(Element(IdNoms), LibelleNoms());
      break;
    case IdLangue:
      // Switches between the indices 0 and 1; a third language would need a modulo as for the
      // keyboard.
      etat.langue = !etat.langue;
      DefinirTexte(Element(IdLangue), LangueLibelles[etat.langue]);
      break;
    case IdComptes: {
      QlrSansArgumentFn comptes = Fonction<QlrSansArgumentFn>("QlrComptes");
      if (comptes) comptes();
      break;
    }
    case IdEnregistrer: Enregistrer(); break;
    case IdRechercher: CommandeMaj("chercher"); break;
    case IdInstaller: CommandeMaj("installer"); break;
    case IdAnnuler: CommandeMaj("annuler"); break;
    case IdRedemarrer:
      if (MessageBoxA(etat.fenetre,
                      Traduire("Redémarrer l'ordinateur maintenant ?\n\nEnregistrez d'abord votre travail dans les "
                               "autres programmes."),
                      Traduire("Mise à jour"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        CommandeMaj("redemarrer");
      break;
    // The automatic box has already changed when its command arrives, so Coche gives the state
    // wanted. If the command is refused, the refresh in CommandeMaj puts the box back.
    case IdAuto: CommandeMaj(Coche(IdAuto) ? "automatique oui" : "automatique non"); break;
    // Clearing this box gives up only the unattended download; the automatic search stays on.
    case IdAutoSeul: CommandeMaj(Coche(IdAutoSeul) ? "automatique installer" : "automatique oui"); break;
    case IdEnvoyerAdresse: EnvoyerAdresse(); break;
    case IdRetour: Retour(); break;
    case IdDisque: InstallerDepuisDisque(); break;
    // Ticks the box again if a command reaches it, as it offers no choice.
    case IdComptee: Cocher(Element(IdComptee), 1); break;
    case IdNouveautes: ShellExecuteA(etat.fenetre, "open", "nouveautes.exe", nullptr, nullptr, SW_SHOWNORMAL); break;
    case IdEffacer:
      if (MessageBoxA(etat.fenetre,
                      Traduire("Effacer la liste de ce qui manque aux logiciels ?\n\nElle se remplira de nouveau toute "
                               "seule, au fil des logiciels lancés."),
                      Traduire("Ce qui manque"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        QlrSansArgumentFn efface = Fonction<QlrSansArgumentFn>("QlrManquesEfface");
        if (efface) efface();
        ActualiserManques();
      }
      break;
    case IdAccord:
      // If the platform refuses, the box is set again from the consent it reports, so it does not
      // show a choice that was not recorded.
      if (!ReleveSimple(Coche(IdAccord) ? "accord oui" : "accord non"))
        Cocher(Element(IdAccord), ReleveSimple("accord") == 1);
      break;
  }
}

// Button 97 of tab 2 and the trackbar 97 of tab 0 share their number: the sender tells them apart.
void SurCommandeDe(int id, HWND emetteur) {
  if (id == IdVoir && emetteur != etat.luminosite) {
    // ShellExecuteA reports failure with a value of 32 or less.
    if (reinterpret_cast<INT_PTR>(ShellExecuteA(etat.fenetre, "open", "depannage.exe", "--voir", nullptr,
                                                SW_SHOWNORMAL)) <= 32)
      MessageBoxA(etat.fenetre, Traduire("Dépannage n'a pas pu être ouvert."), Traduire("Paramètres"),
                  MB_OK | MB_ICONWARNING);
    return;
  }
  SurCommande(id);
}

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  // The tab buttons are 130 wide and 136 apart, so tab 1 is underlined from 156 to 286.
  RECT souligne = {20 + 136 * etat.onglet, 47, 150 + 136 * etat.onglet, 50};
  HBRUSH bleu = CreateSolidBrush(Bleu);
  FillRect(dc, &souligne, bleu);
  if (etat.onglet == 1 && etat.dernierPourMille >= 0) {
    HBRUSH fond = CreateSolidBrush(FondBarre);
    FillRect(dc, &Barre, fond);
    DeleteObject(fond);
    RECT fait = Barre;
    // At 750 per mille the filled part is 600 * 750 / 1000 = 450 pixels and ends at 470.
    fait.right = Barre.left + 600 * etat.dernierPourMille / 1000;
    FillRect(dc, &fait, bleu);
  }
  DeleteObject(bleu);
  EndPaint(f, &ps);
}

LRESULT CALLBACK Procedure(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE: SurCreation(f); return 0;
    case WM_COMMAND: SurCommandeDe(LOWORD(w), reinterpret_cast<HWND>(l)); return 0;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(l) == etat.luminosite && IsWindowEnabled(etat.luminosite)) {
        QlrLuminositeFn lum = Fonction<QlrLuminositeFn>("QlrLuminosite");
        // Sends the slider's position to the platform; the level is then read back, so the slider
        // and the percentage show what was actually set.
        if (lum) lum(static_cast<int>(SendMessageA(etat.luminosite, TBM_GETPOS, 0, 0)));
        AfficherLuminosite();
      }
      return 0;
    case WM_TIMER:
      if (w == MinuterieMoteur) SurMinuterie();
      return 0;
    case WM_PAINT: SurPeinture(f); return 0;
    case WM_DESTROY:
      KillTimer(f, MinuterieMoteur);
      // Ends the message loop of ExecuterParametres, whichever way the window was closed.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

Parametres *EtatParametres(void) { return &etat; }

// Creates the window with the given tab, 0 to 2, in front, and leaves it hidden for the caller to
// show. Returns null on failure.
HWND OuvrirParametres(HINSTANCE instance, int onglet) {
  // The state must be ready before CreateWindowExA, which runs SurCreation before it returns; a
  // reset afterwards would lose the handles of the controls.
  etat = Parametres{};
  etat.onglet = onglet;
  etat.dernierPourMille = -1;
  // An idle engine gives a key of zeros, so starting from -1 makes the first idle refresh read the
  // history.
  for (int &c : etat.cleHistorique) c = -1;
  // Registers the class of the trackbar, without which the brightness control could not be
  // created.
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  EnregistrerClasseProgramme(instance, Classe, Procedure);
  return CreateWindowExA(0, Classe, Traduire("Paramètres"), WS_OVERLAPPEDWINDOW, 320, 28, 642, 630, nullptr, nullptr,
                         instance, nullptr);
}

// Runs the program to its end. If a window of this class exists, its tab is chosen by a posted
// command, 30 + 2 for the missing functions, and this copy leaves with 0. A window that cannot be
// created gives 1.
int ExecuterParametres(HINSTANCE instance, const char *ligne, int affichage) {
  int onglet = OngletDemande(ligne);
  HWND autre = FindWindowA(Classe, nullptr);
  if (autre) {
    // A minimized window has to be restored, as bringing it to the foreground does not do so.
    if (IsIconic(autre)) ShowWindow(autre, SW_RESTORE);
    SetForegroundWindow(autre);
    PostMessageA(autre, WM_COMMAND, static_cast<WPARAM>(IdOnglet0 + onglet), 0);
    return 0;
  }
  HWND f = OuvrirParametres(instance, onglet);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  MSG m;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error; the comparison ends the loop in both
  // cases.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // Started once this window is gone, so that the fresh copy finds no window to hand its tab to.
  if (etat.relancer) QuilorLancer("parametres.exe", "");
  return 0;
}
