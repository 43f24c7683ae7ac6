// installer: the options page, installing (the uninstall entry and the copy to the work disk),
// and the installed programs' page with uninstalling.
#include "installer_win.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commun.h"
#include "fenetres.h"

namespace {

typedef int(QLR_CC* QlrRaccourciFn)(const char*, int);

// 1 MiB. The buffer comes from the heap in CopierFichiers, since a block of this size would use up
// a default thread stack.
constexpr DWORD kBlocCopie = 1 << 20;

// Totals gathered over the file list. kilo rounds each file up on its own while octets stays
// exact: two files of 1 byte give kilo 2, but KiloOctets(octets) gives 1. The options page shows
// the second figure, the uninstall entry stores the first.
struct Somme {
  int nombre;
  unsigned long long octets;
  DWORD kilo;
};

// Callback for PourChaqueFichier. It only adds, so the caller must hand over a zeroed Somme.
void Compter(const char* nom, void* contexte) {
  Somme* s = static_cast<Somme*>(contexte);
  DWORD taille = TailleFichier(nom);
  s->nombre++;
  s->octets += taille;
  s->kilo += KiloOctets(taille);
}

// ---- The uninstall entry ----

// A value of an existing entry, kept so that a failed reinstallation puts the entry back.
struct ValeurGardee {
  std::string nom;
  DWORD type;
  std::vector<BYTE> donnees;
};

std::vector<ValeurGardee> GarderValeurs(HKEY cle) {
  std::vector<ValeurGardee> valeurs;
  DWORD nomMax = 0, donneesMax = 0;
  if (RegQueryInfoKeyA(cle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nomMax, &donneesMax,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return valeurs;
  // The longest name length is reported without its terminator, so the buffer needs room for one
  // more character. The margin also keeps both buffers non-empty for a key without values.
  std::vector<char> nom(nomMax + 2);
  std::vector<BYTE> donnees(donneesMax + 2);
  for (DWORD i = 0;; i++) {
    // n and d go in as capacities and come back as lengths, so they are set again on every pass;
    // otherwise a short value would shrink the room for the next one.
    DWORD n = static_cast<DWORD>(nom.size()), d = static_cast<DWORD>(donnees.size()), type = 0;
    LONG r = RegEnumValueA(cle, i, nom.data(), &n, nullptr, &type, donnees.data(), &d);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    // On return n leaves out the terminator and d is the exact byte count. The bytes are kept raw
    // with their type, so texts and the REG_DWORD go back in the same way.
    valeurs.push_back({std::string(nom.data(), n), type, std::vector<BYTE>(donnees.begin(), donnees.begin() + d)});
  }
  return valeurs;
}

// The value names that EcrireEntree writes. A value added there must be added here too, or a
// failed reinstallation would leave it behind in an entry that did not have it.
const char* const kValeurs[] = {"DisplayName", "DisplayIcon", "InstallDate", "UninstallString",
                                "EstimatedSize", "Programme", "Fichiers"};

// Works in two steps: it deletes the values of kValeurs that the entry did not have before, then
// writes the kept ones back with their old type and bytes. Values outside kValeurs are not
// deleted.
void RemettreValeurs(HKEY cle, const std::vector<ValeurGardee>& gardees) {
  for (const char* v : kValeurs) {
    bool avait = false;
    // Registry value names ignore case, hence lstrcmpiA. Inside this loop g is the kept value and
    // hides the global g.
    for (const ValeurGardee& g : gardees) avait = avait || lstrcmpiA(g.nom.c_str(), v) == 0;
    if (!avait) RegDeleteValueA(cle, v);
  }
  for (const ValeurGardee& v : gardees)
    RegSetValueExA(cle, v.nom.c_str(), 0, v.type, v.donnees.data(), static_cast<DWORD>(v.donnees.size()));
}

// The length passed includes the final NUL, which belongs to the data of a REG_SZ value.
int EcrireTexteRegistre(HKEY cle, const char* nom, const char* texte) {
  return RegSetValueExA(cle, nom, 0, REG_SZ, reinterpret_cast<const BYTE*>(texte),
                        static_cast<DWORD>(std::strlen(texte) + 1)) == ERROR_SUCCESS;
}

// The chain stops at the first write that fails and returns 0; values already written stay, and
// InstallerProgramme undoes them. taille is in kilobytes, the unit of EstimatedSize.
int EcrireEntree(HKEY cle, const char* nomCle, DWORD taille) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char date[16], desinstaller[128];
  DateInstallation(t.wYear, t.wMonth, t.wDay, date);
  // The fixed part takes 28 characters and the caller's key name at most 63, so the command with
  // its NUL needs 92 of the 128 bytes.
  std::snprintf(desinstaller, sizeof desinstaller, "installer.exe /desinstaller %s", nomCle);
  return EcrireTexteRegistre(cle, "DisplayName", g.nomAffichage) &&
         EcrireTexteRegistre(cle, "DisplayIcon", g.programmeChoisi) && EcrireTexteRegistre(cle, "InstallDate", date) &&
         EcrireTexteRegistre(cle, "UninstallString", desinstaller) &&
         RegSetValueExA(cle, "EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&taille), sizeof taille) ==
             ERROR_SUCCESS &&
         EcrireTexteRegistre(cle, "Programme", g.programmeChoisi) &&
         EcrireTexteRegistre(cle, "Fichiers", g.listeFichiers);
}

// ---- The copy ----

int LireFichier(void* contexte, void* tampon, uint32_t n, uint32_t* faits) {
  DWORD lus = 0;
  // At the end of a file ReadFile succeeds with 0 bytes. That matches the contract of CoteCopie,
  // and CopierParBlocs takes it as a source that ended early.
  BOOL ok = ReadFile(static_cast<HANDLE>(contexte), tampon, n, &lus, nullptr);
  *faits = lus;
  return ok ? 1 : 0;
}

// Passes on the count actually written instead of judging it; CopierParBlocs compares it with the
// count asked for and refuses a short write.
int EcrireFichier(void* contexte, const void* tampon, uint32_t n, uint32_t* faits) {
  DWORD ecrits = 0;
  BOOL ok = WriteFile(static_cast<HANDLE>(contexte), tampon, n, &ecrits, nullptr);
  *faits = ecrits;
  return ok ? 1 : 0;
}

// Copies one listed file to C:, block by block; a file that cannot be wholly copied is removed.
int CopierSurC(const char* nom, void* tampon) {
  char chemin[MAX_PATH], destination[MAX_PATH];
  HANDLE source = CreateFileA(CheminSurDisques(nom, chemin), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER taille;
  // The size is read once before copying, and exactly that many bytes must then arrive for the
  // copy to count.
  if (!GetFileSizeEx(source, &taille)) {
    CloseHandle(source);
    return 0;
  }
  // Drive and folders are dropped, so the copy lands in the root of C:. A name such as
  // "E:\dossier/prog.exe" becomes "C:\prog.exe".
  std::snprintf(destination, sizeof destination, "C:\\%s", NomDeBase(nom));
  HANDLE cible = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (cible == INVALID_HANDLE_VALUE) {
    CloseHandle(source);
    return 0;
  }
  // Each side fills in just the callback it needs: CopierParBlocs calls lire on the source and
  // ecrire on the destination, so the null ones are not reached.
  CoteCopie lecture = {source, LireFichier, nullptr}, ecriture = {cible, nullptr, EcrireFichier};
  int ok = CopierParBlocs(lecture, ecriture, static_cast<uint64_t>(taille.QuadPart), tampon, kBlocCopie);
  CloseHandle(source);
  // A close that fails counts as a failed copy. The close must also come before the deletion: the
  // file was opened without sharing, and DeleteFileA would be refused while the handle is open.
  if (!CloseHandle(cible)) ok = 0;
  if (!ok) DeleteFileA(destination);
  return ok;
}

// Context shared by all files of one installation: a single buffer, and a failure flag that stays
// set once raised.
struct Copie {
  void* tampon;
  int echec;
};

// PourChaqueFichier cannot be stopped from its callback, so after a failure the remaining names
// return at once. A name for which Origine does not give 2 is passed over and does not count as a
// failure.
void CopierSiExterne(const char* nom, void* contexte) {
  Copie* c = static_cast<Copie*>(contexte);
  if (c->echec || Origine(nom) != 2) return;
  if (!CopierSurC(nom, c->tampon)) c->echec = 1;
}

int CopierFichiers() {
  // A session-only installation succeeds without copying anything. PageOptions sets this flag, so
  // that page must have been built before.
  if (g.sessionSeule) return 1;
  Copie c = {HeapAlloc(GetProcessHeap(), 0, kBlocCopie), 0};
  if (!c.tampon) return 0;
  PourChaqueFichier(g.listeFichiers, CopierSiExterne, &c);
  HeapFree(GetProcessHeap(), 0, c.tampon);
  return !c.echec;
}

// The writer and the reader of an entry both build its path here, relative to HKEY_LOCAL_MACHINE,
// so they cannot drift apart.
void CheminEntree(const char* nomCle, char* chemin, size_t taille) {
  std::snprintf(chemin, taille, "%s\\%s", kCleDesinstallation, nomCle);
}

}  // namespace

// ---- Page 2 ----

void PageOptions() {
  Somme s = {};
  PourChaqueFichier(g.listeFichiers, Compter, &s);
  QlrSansArgumentFn disque = reinterpret_cast<QlrSansArgumentFn>(Fonction("QlrDisqueTravail"));
  // When QlrDisqueTravail cannot be found, this counts as having no work disk. The flag then
  // chooses the text and the button below, and later whether CopierFichiers copies.
  g.sessionSeule = disque && disque() ? 0 : 1;
  CreerControlePage("STATIC", "Nom affiché dans le menu Démarrer et sur le bureau", 0, 24, 84, 572, 20, 0);
  // A name already held in g.nomAffichage is kept. Otherwise QlrNomAffiche is asked, and if it is
  // absent or fails the file name without its extension serves.
  if (!g.nomAffichage[0]) {
    QlrCommandeFn nom = reinterpret_cast<QlrCommandeFn>(Fonction("QlrNomAffiche"));
    if (!nom || !nom(g.programmeChoisi, g.nomAffichage, sizeof g.nomAffichage))
      SansExtension(g.programmeChoisi, g.nomAffichage, sizeof g.nomAffichage);
    g.nomAffichage[sizeof g.nomAffichage - 1] = 0;
  }
  HWND champ = CreerControlePage("EDIT", g.nomAffichage, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 24, 110, 320, 28,
                                 IdNom);
  // This limits what the user types, not the text the field is created with. 40 is also where
  // LigneInstalle cuts the name.
  SendMessageA(champ, EM_LIMITTEXT, 40, 0);
  HWND icone = CreerControlePage("BUTTON", "Créer une icône sur le bureau", WS_TABSTOP | BS_AUTOCHECKBOX, 24, 156,
                                 300, 24, IdIconeBureau);
  SendMessageA(icone, BM_SETCHECK, BST_CHECKED, 0);
  char texte[600];
  if (g.sessionSeule)
    std::snprintf(texte, sizeof texte, "%s",
                  "Aucun disque de travail n'est branché : QUILOR OS ne peut rien conserver. Le programme peut "
                  "seulement être installé pour cette session ; il faudra recommencer après un redémarrage. Pour "
                  "garder vos programmes, ajoutez un disque dur vierge à la machine.");
  else
    std::snprintf(texte, sizeof texte,
                  Traduire("Le programme et ses fichiers (%d fichier(s), %u Ko) seront copiés sur le disque de "
                           "travail : il restera installé aux prochains démarrages, même sans le disque d'origine."),
                  s.nombre, KiloOctets(s.octets));
  CreerControlePage("STATIC", texte, 0, 44, 204, 552, 84, 0);
  BoutonsBas("< Précédent", g.sessionSeule ? "Installer (session)" : "Installer", IdInstaller, 1);
  SetFocus(champ);
}

// Writes the uninstall entry, then copies the files, and goes on only while ok holds. Success
// notifies the system and shows the final page; a failure at any step falls through to the code
// that puts the registry back.
void InstallerProgramme() {
  int icone = IsDlgButtonChecked(g.fenetre, IdIconeBureau) == BST_CHECKED;
  GetDlgItemTextA(g.fenetre, IdNom, g.nomAffichage, sizeof g.nomAffichage);
  if (!g.nomAffichage[0]) SansExtension(g.programmeChoisi, g.nomAffichage, sizeof g.nomAffichage);
  g.occupe = 1;
  // InvalidateRect only marks the window, and UpdateWindow paints it at once. Without that the new
  // state would not show, as this thread handles no messages during the work below.
  InvalidateRect(g.fenetre, nullptr, TRUE);
  UpdateWindow(g.fenetre);
  Sleep(120);
  Somme s = {};
  PourChaqueFichier(g.listeFichiers, Compter, &s);
  char nomCle[64], chemin[300];
  // The key is named after the program file, not the display name, so installing again under
  // another display name reopens the same entry.
  SansExtension(g.programmeChoisi, nomCle, sizeof nomCle);
  CheminEntree(nomCle, chemin, sizeof chemin);
  HKEY cle;
  // Starting at 0 matters: if the key cannot be opened, neither branch of the failure path matches
  // and the unset cle is not used.
  DWORD disposition = 0;
  int ok = RegCreateKeyExA(HKEY_LOCAL_MACHINE, chemin, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                           nullptr, &cle, &disposition) == ERROR_SUCCESS;
  // An entry of an earlier installation comes back as it was when this one fails.
  std::vector<ValeurGardee> gardees;
  // The values must be kept before EcrireEntree overwrites them. A newly created key has nothing
  // to keep.
  if (ok && disposition == REG_OPENED_EXISTING_KEY) gardees = GarderValeurs(cle);
  if (ok) ok = EcrireEntree(cle, nomCle, s.kilo);
  if (ok) ok = CopierFichiers();
  if (ok) {
    RegCloseKey(cle);
    g.occupe = 0;
    QlrSansArgumentFn actualiser = reinterpret_cast<QlrSansArgumentFn>(Fonction("QlrActualiser"));
    // The calls to QlrActualiser and QlrRaccourci are optional: a function that is not found is
    // skipped and the installation still counts as done.
    if (actualiser) actualiser();
    if (icone) {
      QlrRaccourciFn raccourci = reinterpret_cast<QlrRaccourciFn>(Fonction("QlrRaccourci"));
      if (raccourci) raccourci(g.programmeChoisi, 0);
    }
    PageTerminee(icone);
    return;
  }
  g.occupe = 0;
  // An entry that existed gets its values back; one created by this attempt is removed whole.
  if (disposition == REG_OPENED_EXISTING_KEY) {
    RemettreValeurs(cle, gardees);
    RegCloseKey(cle);
  } else if (disposition == REG_CREATED_NEW_KEY) {
    RegCloseKey(cle);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, chemin);
  }
  InvalidateRect(g.fenetre, nullptr, TRUE);
  MessageBoxA(g.fenetre,
              Traduire("L'installation a échoué : un fichier n'a pas pu être copié (mémoire ou disque plein ?),\nou le "
                       "registre n'a pas pu être écrit. Rien n'a été installé."),
              Traduire("Installer un programme"), MB_OK | MB_ICONWARNING);
}

// ---- The installed programs ----

int LireValeurDesinstallation(const char* cle, const char* valeur, char* tampon, DWORD taille) {
  char chemin[300];
  CheminEntree(cle, chemin, sizeof chemin);
  // The buffer is emptied before the key is opened, so a caller that ignores the result reads ""
  // after a failure. PageDesinstaller relies on this.
  if (taille) tampon[0] = 0;
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, chemin, 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
  DWORD type = 0, n = taille;
  LONG r = RegQueryValueExA(h, valeur, nullptr, &type, reinterpret_cast<BYTE*>(tampon), &n);
  RegCloseKey(h);
  // A text too long for the buffer, or a value of another type, is a failure; the buffer is
  // emptied again because it may hold unusable bytes.
  if (r != ERROR_SUCCESS || type != REG_SZ) {
    if (taille) tampon[0] = 0;
    return 0;
  }
  // A REG_SZ value may be stored without its NUL. With taille 16, "20261219" stored without one
  // gives n = 8 and the end goes at index 8; a text filling all 16 bytes loses its last character
  // to the NUL at index 15.
  if (taille) tampon[n < taille ? n : taille - 1] = 0;
  return 1;
}

// Rebuilds g.programmesInstalles from the start. PageDesinstaller adds its rows in this same
// order, which lets DesinstallerSelection use the selected row as an index.
int ListerInstalles() {
  g.nombreInstalles = 0;
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCleDesinstallation, 0, KEY_READ, &h) != ERROR_SUCCESS) return 0;
  // i counts registry keys and g.nombreInstalles counts kept entries; they part ways as soon as a
  // key is passed over.
  for (DWORD i = 0; g.nombreInstalles < kInstallesMax; i++) {
    char nom[64];
    DWORD n = sizeof nom;
    LONG r = RegEnumKeyExA(h, i, nom, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // A longer name is none of installer's: it is passed over, and the enumeration goes on.
    if (r != ERROR_SUCCESS) continue;
    char programme[64];
    // Only whether "Programme" can be read matters, its content is not used: the value marks an
    // entry as one written by EcrireEntree.
    if (LireValeurDesinstallation(nom, "Programme", programme, sizeof programme))
      lstrcpynA(g.programmesInstalles[g.nombreInstalles++], nom, 64);
  }
  RegCloseKey(h);
  return g.nombreInstalles;
}

void PageDesinstaller() {
  int n = ListerInstalles();
  CreerControlePage("STATIC",
                    "Programmes que vous avez installés. La désinstallation supprime leurs fichiers, leur entrée du "
                    "menu Démarrer et leur icône du bureau.",
                    0, 24, 84, 572, 44, 0);
  HWND liste = CreerControlePage("LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOTIFY,
                                 20, 134, 580, 206, IdListe);
  for (int i = 0; i < n; i++) {
    char nom[64], date[16], ligne[128];
    LireValeurDesinstallation(g.programmesInstalles[i], "DisplayName", nom, sizeof nom);
    LireValeurDesinstallation(g.programmesInstalles[i], "InstallDate", date, sizeof date);
    // A missing display name falls back to the key name, and a missing date is "", for which
    // LigneInstalle leaves the date out.
    LigneInstalle(nom[0] ? nom : g.programmesInstalles[i], date, ligne, sizeof ligne);
    AjouterLigne(liste, ligne);
  }
  // This row is not a program. The button is disabled for it, and DesinstallerSelection refuses
  // index 0 when the count is 0.
  if (!n) AjouterLigne(liste, "(aucun programme installé)");
  SendMessageA(liste, LB_SETCURSEL, 0, 0);
  CreerControlePage("BUTTON", "< Retour", WS_TABSTOP, 20, 392, 120, 32, IdPrecedent);
  CreerControlePage("BUTTON", "Fermer", WS_TABSTOP, 320, 392, 100, 32, IdAnnuler);
  HWND b = CreerControlePage("BUTTON", "Désinstaller", WS_TABSTOP | BS_DEFPUSHBUTTON, 430, 392, 170, 32,
                             IdDesinstaller);
  EnableWindow(b, n > 0);
}

void DesinstallerSelection() {
  LRESULT i = SendMessageA(GetDlgItem(g.fenetre, IdListe), LB_GETCURSEL, 0, 0);
  // The registry is listed again, so the index is checked against the present entries, and the
  // name in the question comes from that same listing.
  if (i == LB_ERR || i < 0 || i >= ListerInstalles()) return;
  const char* cle = g.programmesInstalles[i];
  char nomCle[64], nom[64];
  // cle points into the global table, which another ListerInstalles overwrites, so the name is
  // copied before the message box opens.
  lstrcpynA(nomCle, cle, sizeof nomCle);
  LireValeurDesinstallation(nomCle, "DisplayName", nom, sizeof nom);
  char question[400];
  std::snprintf(question, sizeof question,
                Traduire("Désinstaller « %s » ?\nSes fichiers copiés, son entrée du menu Démarrer et son icône seront "
                         "supprimés."),
                nom[0] ? nom : nomCle);
  if (MessageBoxA(g.fenetre, Traduire(question), Traduire("Désinstaller un programme"), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  QlrNomFn desinstaller = reinterpret_cast<QlrNomFn>(Fonction("QlrDesinstaller"));
  if (!desinstaller || !desinstaller(nomCle))
    MessageBoxA(g.fenetre, Traduire("La désinstallation a échoué."), Traduire("Désinstaller un programme"),
                MB_OK | MB_ICONWARNING);
  // The page is rebuilt after success and failure alike, so the list shows what the registry now
  // holds.
  ChangerPage(4);
}
