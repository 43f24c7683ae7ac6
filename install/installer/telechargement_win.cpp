// installer: downloads over WinHTTP (page 5) and the program catalogue (page 6).
#include "installer_win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "adresses.h"
#include "commun.h"
#include "echange_http.h"
#include "fenetres.h"

namespace {

constexpr DWORD kBlocTelechargement = 16384;
// Bytes between two progress texts: 256 Ko, or sixteen full blocks, so the window is not redrawn
// for each read.
constexpr unsigned long long kPasProgression = 262144;
// Includes the final zero, so at most 23999 bytes of the catalogue are read.
constexpr DWORD kCatalogueTaille = 24000;
constexpr const char kCheminCatalogue[] = "/quilor-radio-linux/quilor-os/catalogue.txt";

// The text is kept in g.texteStatut as well as shown, because PageTelechargement fills its status
// control from there when the page is built again. Pumping afterwards lets the text be painted
// while the caller is still busy.
void Statut(const char* texte) {
  lstrcpynA(g.texteStatut, texte, sizeof g.texteStatut);
  AfficherStatut(g.texteStatut);
  PomperMessages();
}

// Compares the last four characters without regard to case, so fin must be four long, dot
// included. A name that is nothing but the extension is refused.
int FinitPar(const char* nom, const char* fin) {
  size_t n = std::strlen(nom);
  return n > 4 && lstrcmpiA(nom + n - 4, fin) == 0;
}

// Whether the stored file may be started or unpacked: fetched over https with the certificate checked.
int Executable(const char* extension) {
  // Telecharger clears both fields before each try and Transferer sets them only once the file is
  // complete, so a failed download gives 0, and so does one made over http.
  return g.fichierTelecharge[0] && g.telechargeSecurise && FinitPar(g.fichierTelecharge, extension);
}

void HoteCatalogue(char* hote, DWORD taille) {
  // A bare file name makes Windows look for quilor.ini in its own directory. The default given
  // here covers a missing key only; a key that is present but empty returns an empty string, hence
  // the test that follows.
  GetPrivateProfileStringA("Installer", "HoteCatalogue", kHoteCatalogue, hote, taille, "quilor.ini");
  if (!hote[0]) lstrcpynA(hote, kHoteCatalogue, static_cast<int>(taille));
}

// The request of a download or of the catalogue, closed on every way out.
struct Requete {
  // Null when OuvrirEchange failed; the destructor passes it on all the same, so FermerEchange has
  // to accept null.
  EchangeHttp* e;
  ~Requete() { FermerEchange(e); }
};

// While a request waits the window is repainted and "Arrêter" or the close box take effect.
int PomperTelechargement() {
  // Given to EnvoyerEchange and LireEchange as their waiting callback. When one of them fails,
  // Transferer looks at g.demandeArret to tell a stop asked by the user from a network error.
  PomperMessages();
  return g.demandeArret;
}

// 0 stands for a header that is missing or cannot be read as a number. For the length this means
// "not announced", and Transferer then skips its disk space and completeness checks.
DWORD NombreEntete(HINTERNET requete, DWORD quoi) {
  DWORD valeur = 0, taille = sizeof valeur;
  if (!WinHttpQueryHeaders(requete, quoi | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &valeur, &taille,
                           WINHTTP_NO_HEADER_INDEX))
    return 0;
  return valeur;
}

// Creates the target at C: without replacing a file: the name, then NAME-2.EXT... NAME-99.EXT.
HANDLE CreerCible(const char* nom, char* stocke, size_t tailleStocke, char* cible, size_t tailleCible, DWORD* erreur) {
  // Only a name already taken leads to the next candidate; another error, such as a refused
  // access, would come back for each name and ends the search. On failure stocke and cible hold
  // the last name tried, which Transferer shows in its message, and erreur the reason. With all 99
  // names taken, that reason is the "exists" error.
  for (int k = 1; k <= kCandidatsMax; k++) {
    NomCandidat(nom, k, stocke, tailleStocke);
    std::snprintf(cible, tailleCible, "C:\\%s", stocke);
    // CREATE_NEW tests and creates in one step, so no other program can take the name in between.
    // The share mode of 0 keeps others from opening the file while it is being written.
    HANDLE f = CreateFileA(cible, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) return f;
    *erreur = GetLastError();
    if (*erreur != ERROR_FILE_EXISTS && *erreur != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes the mark in an alternate data stream of the file, where Windows looks for the zone a file
// came from; 3 is the Internet zone. The file's own bytes do not change. On a file system without
// such streams the creation fails and the download is kept unmarked.
void MarquerInternet(const char* cible) {
  char flux[MAX_PATH + 32];
  std::snprintf(flux, sizeof flux, "%s:Zone.Identifier", cible);
  HANDLE f = CreateFileA(flux, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  static const char kZone[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
  DWORD ecrits;
  // The final zero of the string is left out of the stream.
  WriteFile(f, kZone, sizeof kZone - 1, &ecrits, nullptr);
  CloseHandle(f);
}

// The download proper: the request, the answer checked, the file written and marked as come
// from the Internet; the final status text in texte.
void Transferer(const AdresseTelechargement& a, char* texte, size_t taille) {
  // One place more than the fields of AdresseTelechargement, and a byte gives at most one wide
  // character, so both conversions fit.
  WCHAR hote[201], chemin[601];
  MultiByteToWideChar(CP_ACP, 0, a.hote, -1, hote, 201);
  MultiByteToWideChar(CP_ACP, 0, a.chemin, -1, chemin, 601);
  hote[200] = chemin[600] = 0;
  Requete p = {OuvrirEchange(L"QUILOR OS", hote, a.port, L"GET", chemin, a.securise, nullptr)};
  if (!p.e || !EnvoyerEchange(p.e, nullptr, nullptr, 0, PomperTelechargement)) {
    // Read before any other call can change it. The stop is tested first because it also makes the
    // request fail; nothing has been received at this point, hence the 0 Ko.
    DWORD e = GetLastError();
    if (g.demandeArret)
      std::snprintf(texte, taille, Traduire("Téléchargement arrêté après %u Ko. Rien n'a été gardé."), 0u);
    else
      std::snprintf(texte, taille, Traduire("Le téléchargement n'a pas commencé : %s (erreur %u)."),
                    Traduire(TexteErreurReseau(e)), static_cast<unsigned>(e));
    return;
  }
  HINTERNET requete = RequeteEchange(p.e);
  DWORD statut = NombreEntete(requete, WINHTTP_QUERY_STATUS_CODE);
  if (statut == 404) {
    std::snprintf(texte, taille, "%s",
                  Traduire("Le site répond que ce fichier n'existe pas (réponse 404) : vérifiez l'adresse."));
    return;
  }
  if (statut != 200) {
    std::snprintf(texte, taille, Traduire("Le site n'a pas donné le fichier (réponse %u)."),
                  static_cast<unsigned>(statut));
    return;
  }
  // 0 when the site does not announce a length, as with a chunked answer.
  DWORD annonce = NombreEntete(requete, WINHTTP_QUERY_CONTENT_LENGTH);
  WCHAR dispositionW[301];
  // WinHTTP counts in bytes, both ways. One character is held back for the zero: a header of 300
  // characters returns 600 bytes, and 600 / 2 = 300 is the last index of dispositionW. A longer
  // header makes the query fail, and the name then comes from the path.
  DWORD octets = sizeof dispositionW - sizeof(WCHAR);
  char disposition[301] = "";
  if (WinHttpQueryHeaders(requete, WINHTTP_QUERY_CUSTOM, L"Content-Disposition", dispositionW, &octets,
                          WINHTTP_NO_HEADER_INDEX)) {
    dispositionW[octets / sizeof(WCHAR)] = 0;
    if (!WideCharToMultiByte(CP_ACP, 0, dispositionW, -1, disposition, sizeof disposition, nullptr, nullptr))
      disposition[0] = 0;
    disposition[300] = 0;
  }
  char cheminCourt[301];
  lstrcpynA(cheminCourt, a.chemin, sizeof cheminCourt);
  char nom[41];
  NomFichierTelecharge(disposition[0] ? disposition : nullptr, cheminCourt, nom);
  ULARGE_INTEGER libre;
  // Done before the target is created, so a refusal leaves nothing to delete. libre receives the
  // space available to the current user, which a quota can make smaller than the free space of the
  // disk.
  if (annonce && GetDiskFreeSpaceExA("C:\\", &libre, nullptr, nullptr) && libre.QuadPart < annonce) {
    std::snprintf(texte, taille,
                  Traduire("Pas assez de place sur C: pour ce fichier : il fait %u Ko, il reste %u Ko. Rien n'a été "
                           "téléchargé."),
                  static_cast<unsigned>(annonce / 1024), static_cast<unsigned>(libre.QuadPart / 1024));
    return;
  }
  char stocke[64], cible[MAX_PATH];
  DWORD erreur = 0;
  HANDLE f = CreerCible(nom, stocke, sizeof stocke, cible, sizeof cible, &erreur);
  if (f == INVALID_HANDLE_VALUE) {
    std::snprintf(texte, taille, Traduire("Impossible de créer %s (erreur %u)."), cible, static_cast<unsigned>(erreur));
    return;
  }
  // Static to keep 16 KB off the stack. A single buffer is enough because g.occupe prevents a
  // second download during the first.
  static char bloc[kBlocTelechargement];
  unsigned long long recus = 0, derniereProgression = 0;
  // Null as long as all goes well; otherwise it points to the text in raison. The checks after the
  // loop run only while it is null, so the first reason found is the one shown.
  const char* echec = nullptr;
  char raison[300];
  // Ends on a stop, a read error, the end of the answer or a write error. The partial file is not
  // deleted here: each exit leads to the common closing and deletion below.
  for (;;) {
    PomperMessages();
    if (g.demandeArret) {
      std::snprintf(raison, sizeof raison, Traduire("Téléchargement arrêté après %u Ko. Rien n'a été gardé."),
                    static_cast<unsigned>(recus / 1024));
      echec = raison;
      break;
    }
    DWORD lus = 0;
    if (!LireEchange(p.e, bloc, sizeof bloc, &lus, PomperTelechargement)) {
      DWORD e = GetLastError();
      // The stop makes the pending read fail; going round again gives its own message instead of a
      // network error.
      if (g.demandeArret) continue;  // said at the top of the loop
      std::snprintf(raison, sizeof raison, Traduire("Téléchargement interrompu après %u Ko : %s."),
                    static_cast<unsigned>(recus / 1024), Traduire(TexteErreurReseau(e)));
      echec = raison;
      break;
    }
    // A successful read of no bytes is the end of the answer.
    if (!lus) break;
    DWORD ecrits = 0;
    // A write that took only part of the block counts as a failure, since the rest would be
    // missing from the file.
    if (!WriteFile(f, bloc, lus, &ecrits, nullptr) || ecrits != lus) {
      std::snprintf(raison, sizeof raison, Traduire("Écriture impossible après %u Ko : le disque est plein ?"),
                    static_cast<unsigned>(recus / 1024));
      echec = raison;
      break;
    }
    recus += lus;
    // Compares the distance since the last text rather than testing for a multiple: a read may
    // return less than a full block, and recus could then step over each exact multiple.
    if (recus - derniereProgression >= kPasProgression) {
      char progression[120];
      if (annonce)
        std::snprintf(progression, sizeof progression, Traduire("Reçu : %u Ko sur %u Ko..."),
                      static_cast<unsigned>(recus / 1024), static_cast<unsigned>(annonce / 1024));
      else
        std::snprintf(progression, sizeof progression, Traduire("Reçu : %u Ko..."), static_cast<unsigned>(recus / 1024));
      derniereProgression = recus;
      Statut(progression);
    }
  }
  // Closed before a possible DeleteFileA, which would fail on a file still open without sharing.
  // The result is kept because a delayed write error can show up at closing; it is judged after
  // the length.
  int ferme = CloseHandle(f);
  // A connection that ends early can look like a normal end, so the count has the last word: 600
  // bytes received out of 1000 announced is a failure, and the file is deleted.
  if (!echec && annonce && recus != annonce) {
    std::snprintf(raison, sizeof raison, Traduire("Fichier incomplet : %u octets reçus sur %u annoncés."),
                  static_cast<unsigned>(recus), static_cast<unsigned>(annonce));
    echec = raison;
  }
  if (!echec && !ferme) {
    std::snprintf(raison, sizeof raison, Traduire("Écriture impossible après %u Ko : le disque est plein ?"),
                  static_cast<unsigned>(recus / 1024));
    echec = raison;
  }
  if (echec) {
    DeleteFileA(cible);
    std::snprintf(texte, taille, "%s", echec);
    return;
  }
  // The name is stored without "C:\". It and the flag must be set before the advice is chosen,
  // because Executable reads both: an .exe fetched over http gets the plain "Il est rangé sur C:."
  // text.
  lstrcpynA(g.fichierTelecharge, stocke, sizeof g.fichierTelecharge);
  g.telechargeSecurise = a.securise;
  MarquerInternet(cible);
  const char* conseil = Executable(".exe")
                            ? "« Lancer ce fichier » le démarre : un programme d'installation s'installe alors lui-même."
                        : Executable(".zip") ? "C'est une archive : « Décompresser » la range dans C:\\Programmes et lance "
                                               "son programme d'installation s'il en a un."
                                             : "Il est rangé sur C:.";
  std::snprintf(texte, taille, Traduire("Téléchargé : %s (%u Ko), tel que le site l'a servi.\r\n%s"), cible,
                KiloOctets(recus), Traduire(conseil));
}

// The catalogue read from its server into g.catalogue: 1 when at least one row was kept.
int LireCatalogueServeur(const char* hoteTexte) {
  WCHAR hote[201], chemin[64];
  MultiByteToWideChar(CP_ACP, 0, hoteTexte, -1, hote, 201);
  MultiByteToWideChar(CP_ACP, 0, kCheminCatalogue, -1, chemin, 64);
  hote[200] = 0;
  // Transferer leaves the delays at null; here they are given because PageCatalogue waits for this
  // answer while it builds the page.
  const DelaisHttp delais = {4000, 4000, 4000, 6000};
  Requete p = {OuvrirEchange(L"QUILOR OS", hote, INTERNET_DEFAULT_HTTPS_PORT, L"GET", chemin, 1, &delais)};
  // Without this a stop left over from an earlier download would end the reading at its first
  // wait.
  g.demandeArret = 0;
  if (!p.e || !EnvoyerEchange(p.e, nullptr, nullptr, 0, PomperTelechargement) ||
      NombreEntete(RequeteEchange(p.e), WINHTTP_QUERY_STATUS_CODE) != 200)
    return 0;
  static char texte[kCatalogueTaille];
  DWORD lus = 0;
  // Each read is appended after the previous ones, and one byte stays free for the zero written at
  // texte[lus].
  while (lus < kCatalogueTaille - 1) {
    DWORD n = 0;
    if (!LireEchange(p.e, texte + lus, kCatalogueTaille - 1 - lus, &n, PomperTelechargement) || !n) break;
    lus += n;
  }
  texte[lus] = 0;
  if (!lus) return 0;
  int lignes = LireCatalogue(texte, lus, g.catalogue, kLignesCatalogue);
  // Both a foreign file (-1) and a catalogue without a usable row (0) send the caller to the
  // built-in list.
  if (lignes <= 0) return 0;
  g.lignesCatalogue = lignes;
  return 1;
}

// The list comes wholly from the server or wholly from kCatalogueIntegre, never from a mix. The
// built-in rows go through the same line reader; a row it refuses does not advance the count, so
// the next one takes its slot. g.catalogueAJour stays 0 in that case, which makes PageCatalogue
// ask the server again at its next display.
void ChargerCatalogue(const char* hote) {
  g.lignesCatalogue = 0;
  g.catalogueAJour = LireCatalogueServeur(hote);
  if (g.catalogueAJour) return;
  g.lignesCatalogue = 0;
  for (const char* ligne : kCatalogueIntegre)
    if (g.lignesCatalogue < kLignesCatalogue &&
        LireLigneCatalogue(ligne, std::strlen(ligne), &g.catalogue[g.lignesCatalogue]))
      g.lignesCatalogue++;
}

}  // namespace

void AfficherStatut(const char* texte) { DefinirTexte(GetDlgItem(g.fenetre, IdStatut), texte); }

void PomperMessages() {
  // The request is only raised here. Telecharger and LireCatalogueServeur lower it before they
  // begin, so a click during one read is still seen at the next test.
  if (PomperSansSaisie(GetDlgItem(g.fenetre, IdArreter))) g.demandeArret = 1;
}

void PageTelechargement() {
  CreerControlePage("STATIC",
                    "Écrivez l'adresse du fichier à télécharger, telle que le site de l'éditeur du logiciel la donne "
                    "(elle commence par https:// ou http://). Le fichier est enregistré sur C: tel que le site le sert, "
                    "sans être modifié.",
                    0, 24, 84, 572, 60, 0);
  HWND champ = CreerControlePage("EDIT", g.adresseTelechargement, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 24, 152, 572,
                                 28, IdAdresse);
  SendMessageA(champ, EM_LIMITTEXT, 511, 0);
  CreerControlePage("STATIC", g.texteStatut, 0, 24, 200, 572, 130, IdStatut);
  // While a download runs the stored name is empty, so neither button is created and Telecharger
  // can put "Arrêter" in the same place. Once the file is complete the rebuilt page shows the
  // button that suits it.
  if (Executable(".exe"))
    CreerControlePage("BUTTON", "Lancer ce fichier", WS_TABSTOP, 160, 392, 150, 32, IdLancerFichier);
  else if (Executable(".zip"))
    CreerControlePage("BUTTON", "Décompresser", WS_TABSTOP, 160, 392, 150, 32, IdDecompresser);
  BoutonsBas("< Précédent", "Télécharger", IdTelecharger, 1);
  SetFocus(champ);
}

void Telecharger() {
  // Messages are pumped during the transfer, so this function can be entered again from within
  // itself; the flag turns that call away before it touches the address or the stored name.
  if (g.occupe) return;
  // On another page the edit field does not exist, and the address already in g is used.
  if (g.pageCourante == 5)
    GetDlgItemTextA(g.fenetre, IdAdresse, g.adresseTelechargement, sizeof g.adresseTelechargement);
  const char* adresse = g.adresseTelechargement;
  while (*adresse == ' ' || *adresse == '\t') adresse++;
  // The previous file is forgotten even when the new address is then refused, so it can no longer
  // be started or unpacked.
  g.fichierTelecharge[0] = 0;
  g.telechargeSecurise = 0;
  AdresseTelechargement a;
  ResultatAdresse r = DecouperTelechargement(adresse, &a);
  if (r == SchemaInconnu) {
    Statut("L'adresse doit commencer par https:// ou http://.");
    return;
  }
  if (r != AdresseBonne) {
    Statut("L'adresse doit désigner un fichier : https://editeur/dossier/fichier.exe");
    return;
  }
  g.texteStatut[0] = 0;
  // Set before the page changes, so that a message handled from here on finds the download already
  // under way. The controls are touched only after ChangerPage, since they belong to the page it
  // builds.
  g.occupe = 1;
  g.demandeArret = 0;
  ChangerPage(5);
  EnableWindow(GetDlgItem(g.fenetre, IdTelecharger), FALSE);
  CreerControlePage("BUTTON", "Arrêter", WS_TABSTOP, 160, 392, 150, 32, IdArreter);
  char texte[400];
  std::snprintf(texte, sizeof texte, Traduire("Connexion à %s..."), a.hote);
  Statut(texte);
  Transferer(a, texte, sizeof texte);
  // The order matters: the result goes into g.texteStatut before the second ChangerPage, because
  // the rebuilt page takes its text from there and its buttons from Executable.
  g.occupe = 0;
  lstrcpynA(g.texteStatut, texte, sizeof g.texteStatut);
  ChangerPage(5);
}

void LancerFichier() {
  // Tested again on the click: a refused address clears the stored file without rebuilding the
  // page, so the button may still be there.
  if (!Executable(".exe")) return;
  Lancer(g.fichierTelecharge);
  DestroyWindow(g.fenetre);
}

void Decompresser() {
  if (!Executable(".zip")) return;
  char archive[MAX_PATH], dossier[MAX_PATH], message[300] = "", texte[800];
  std::snprintf(archive, sizeof archive, "C:\\%s", g.fichierTelecharge);
  // The folder is the archive's name without its four-character extension, which Executable has
  // just confirmed: "jeu.zip" gives C:\Programmes\jeu. An archive stored as "jeu-2.zip" gets a
  // folder of its own, jeu-2.
  std::snprintf(dossier, sizeof dossier, "C:\\Programmes\\%s", g.fichierTelecharge);
  size_t n = std::strlen(dossier);
  if (n > 4) dossier[n - 4] = 0;
  Statut("Décompression...");
  QlrDezipperFn dezipper = reinterpret_cast<QlrDezipperFn>(Fonction("QlrDezipper"));
  // Fonction may find no QlrDezipper; the message is then empty. A result below 1 is a failure
  // explained by the function's own message, which is closed with a zero in its last place before
  // use.
  if (!dezipper || dezipper(archive, dossier, message, sizeof message) < 1) {
    if (!dezipper) message[0] = 0;
    message[sizeof message - 1] = 0;
    std::snprintf(texte, sizeof texte, Traduire("L'archive n'a pas pu être ouverte : %s"), message);
    Statut(texte);
    return;
  }
  message[sizeof message - 1] = 0;
  // The narrowest patterns come first: "monsetup.exe" is found only by the third. Only the top of
  // the folder is searched, and the first match of the first pattern that has one is taken.
  for (const char* motif : {"setup*.exe", "install*.exe", "*setup*.exe"}) {
    char recherche[MAX_PATH + 16];
    std::snprintf(recherche, sizeof recherche, "%s\\%s", dossier, motif);
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(recherche, &d);
    if (h == INVALID_HANDLE_VALUE) continue;
    // Only the first name is needed, and it stays in d after the search is closed.
    FindClose(h);
    char programme[MAX_PATH + 16];
    std::snprintf(programme, sizeof programme, "%s\\%s", dossier, d.cFileName);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The full path is given as the program, so spaces in it need no quotes, and the current
    // directory is the unpacked folder, for installers that look for their files there. Closing
    // the two handles does not end the program; nothing waits for it.
    if (CreateProcessA(programme, nullptr, nullptr, nullptr, FALSE, 0, nullptr, dossier, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      std::snprintf(texte, sizeof texte, Traduire("%s\r\nLe programme d'installation (%s) est lancé : suivez ses écrans."),
                    message, d.cFileName);
    } else {
      std::snprintf(texte, sizeof texte,
                    Traduire("%s\r\nLe programme d'installation (%s) n'a pas pu être lancé (erreur %u)."), message,
                    d.cFileName, static_cast<unsigned>(GetLastError()));
    }
    Statut(texte);
    // A program that was found but did not start also ends the search, so its error stays on
    // screen.
    return;
  }
  std::snprintf(texte, sizeof texte,
                Traduire("%s\r\nPas de programme d'installation : le logiciel se lance depuis ce dossier (l'Explorateur "
                         "de fichiers l'ouvre)."),
                message);
  Statut(texte);
  ShellExecuteA(g.fenetre, "open", dossier, nullptr, nullptr, SW_SHOWNORMAL);
}

void PageCatalogue() {
  char hote[200];
  HoteCatalogue(hote, sizeof hote);
  // Created before the rest of the page so that the wait for the server can be announced in it.
  HWND statut = CreerControlePage("STATIC", "", 0, 24, 326, 572, 54, IdStatut);
  // A list read from the server is kept for later displays; an empty or built-in one is tried
  // again.
  if (!g.lignesCatalogue || !g.catalogueAJour) {
    char texte[300];
    std::snprintf(texte, sizeof texte, "%s%s...", Traduire("Lecture de la liste des logiciels sur "), hote);
    DefinirTexte(statut, texte);
    // Paints the announcement at once, before the request holds up the building of the page.
    UpdateWindow(g.fenetre);
    ChargerCatalogue(hote);
    DefinirTexte(statut, "");
  }
  CreerControlePage("STATIC",
                    "Choisissez un logiciel : il est téléchargé depuis le site officiel de son éditeur, tel quel.", 0,
                    24, 84, 572, 22, 0);
  char source[300];
  if (g.catalogueAJour)
    std::snprintf(source, sizeof source, "%s%s).", Traduire("Liste à jour (lue sur "), hote);
  else
    std::snprintf(source, sizeof source, "%s%s%s", Traduire("Liste intégrée ("), hote,
                  Traduire(" n'a pas répondu : pas d'Internet ?)."));
  CreerControlePage("STATIC", source, 0, 24, 106, 572, 20, 0);
  HWND liste = CreerControlePage("LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOTIFY,
                                 20, 130, 580, 190, IdListe);
  // Rows are added in the order of g.catalogue, and DecrireSelection uses the selected index
  // directly as an index into it. Sorting the list box would break that link.
  for (int i = 0; i < g.lignesCatalogue; i++) {
    char ligne[120];
    std::snprintf(ligne, sizeof ligne, "%s\t%s", g.catalogue[i].nom,
                  g.catalogue[i].telechargement[0] ? "" : Traduire("(page officielle)"));
    AjouterLigne(liste, ligne);
  }
  CreerControlePage("BUTTON", "< Précédent", WS_TABSTOP, 20, 392, 110, 32, IdPrecedent);
  CreerControlePage("BUTTON", "Autre adresse...", WS_TABSTOP, 136, 392, 120, 32, IdAutreAdresse);
  CreerControlePage("BUTTON", "Page officielle", WS_TABSTOP, 262, 392, 120, 32, IdPageOfficielle);
  HWND telecharger =
      CreerControlePage("BUTTON", "Télécharger", WS_TABSTOP | BS_DEFPUSHBUTTON, 430, 392, 170, 32, IdTelecharger);
  EnableWindow(telecharger, FALSE);
  if (g.lignesCatalogue) {
    // The earlier choice is kept if it still exists; the list may have become shorter since, and
    // then the first row is selected.
    int choisie = g.ligneChoisie >= 0 && g.ligneChoisie < g.lignesCatalogue ? g.ligneChoisie : 0;
    SendMessageA(liste, LB_SETCURSEL, static_cast<WPARAM>(choisie), 0);
    SetFocus(liste);
  }
  // Selecting by LB_SETCURSEL sends no notification, so the description is asked for here, once
  // the list, the status text and the button all exist.
  DecrireSelection();
}

void DecrireSelection() {
  LRESULT i = SendMessageA(GetDlgItem(g.fenetre, IdListe), LB_GETCURSEL, 0, 0);
  if (i == LB_ERR || i < 0 || i >= g.lignesCatalogue) {
    // -1 makes TelechargerLigne and OuvrirPageOfficielle do nothing.
    g.ligneChoisie = -1;
    AfficherStatut("");
    return;
  }
  g.ligneChoisie = static_cast<int>(i);
  const LigneCatalogue& l = g.catalogue[i];
  char texte[400];
  std::snprintf(texte, sizeof texte, "%s : %s.\r\n%s", l.nom, l.description,
                Traduire(l.telechargement[0]
                             ? "« Télécharger » prend le fichier sur le site officiel de l'éditeur."
                             : "Pas de lien direct : « Page officielle » ouvre la page de l'éditeur dans le navigateur."));
  AfficherStatut(texte);
  EnableWindow(GetDlgItem(g.fenetre, IdTelecharger), l.telechargement[0] ? TRUE : FALSE);
}

void TelechargerLigne() {
  // Checks the row itself rather than relying on the button being disabled.
  if (g.ligneChoisie < 0 || g.ligneChoisie >= g.lignesCatalogue || !g.catalogue[g.ligneChoisie].telechargement[0])
    return;
  // The address must be in g before ChangerPage: the page puts it in its edit field, and
  // Telecharger, finding page 5 current, reads it back from there.
  lstrcpynA(g.adresseTelechargement, g.catalogue[g.ligneChoisie].telechargement, sizeof g.adresseTelechargement);
  g.texteStatut[0] = 0;
  ChangerPage(5);
  Telecharger();
}

void OuvrirPageOfficielle() {
  if (g.ligneChoisie < 0 || g.ligneChoisie >= g.lignesCatalogue) return;
  const char* page = g.catalogue[g.ligneChoisie].page;
  HINSTANCE r = ShellExecuteA(g.fenetre, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute returns no real handle: a value above 32 is success, a lower one an error code.
  if (reinterpret_cast<INT_PTR>(r) <= 32) {
    char texte[400];
    std::snprintf(texte, sizeof texte,
                  Traduire("Aucun navigateur ne peut ouvrir la page (en mode 64 bits, il n'y en a pas encore).\r\n"
                           "Adresse : %s"),
                  page);
    AfficherStatut(texte);
  }
}
