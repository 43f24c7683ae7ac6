// installer's one window: its state and the routines its three files share.
#pragma once
#include <windows.h>

#include "installer_logique.h"
#include "telechargement.h"

enum IdInstaller {
  IdListe = 100,
  IdSuivant = 101,
  IdPrecedent = 102,
  IdAnnuler = 103,
  IdVersDesinstaller = 104,
  IdAjouterFichier = 105,
  IdNom = 106,
  IdIconeBureau = 107,
  IdInstaller = 108,
  IdLancer = 109,
  IdDesinstaller = 111,
  IdManquantes = 112,
  IdListeFichiers = 113,
  IdVersTelecharger = 114,
  IdAdresse = 115,
  IdTelecharger = 116,
  IdStatut = 117,
  IdLancerFichier = 118,
  IdArreter = 119,
  IdAutreAdresse = 120,
  IdPageOfficielle = 121,
  IdDecompresser = 122,
};

constexpr int kControlesMax = 24;
constexpr int kInstallesMax = 32;

struct Installeur {
  HWND fenetre;
  int pageCourante;
  HWND controles[kControlesMax];
  int nombreControles;
  char programmeChoisi[64];
  char listeFichiers[kListeFichiersTaille];
  int resultatVerification;
  char fonctionsManquantes[6000];
  char nomAffichage[64];
  int sessionSeule;
  int occupe;
  volatile int demandeArret;
  char programmesInstalles[kInstallesMax][64];
  int nombreInstalles;
  char texteStatut[400];
  char adresseTelechargement[512];
  char fichierTelecharge[64];
  // 1 when fichierTelecharge came over https with the certificate checked: only such a file is
  // offered to be started or unpacked.
  int telechargeSecurise;
  LigneCatalogue catalogue[kLignesCatalogue];
  int lignesCatalogue;
  int catalogueAJour;
  int ligneChoisie;
  HFONT policeTitre;
};
extern Installeur g;

constexpr const char kCleDesinstallation[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// ---- installer_win.cpp ----
void ChangerPage(int page);
HWND CreerControlePage(const char* classe, const char* texte, DWORD style, int x, int y, int largeur, int hauteur,
                       int id);
// Page 3, the text naming the desktop when the icon box was checked.
void PageTerminee(int icone);
void BoutonsBas(const char* precedent, const char* principal, int idPrincipal, int actif);
// A name resolved at the drive roots C: to Z: (the name itself when no drive holds it).
const char* CheminSurDisques(const char* nom, char chemin[MAX_PATH]);
// The size of a file named as listed (low 32 bits), 0 when not found.
DWORD TailleFichier(const char* nom);
// A function of the platform library, looked up now (null when missing).
void* Fonction(const char* nom);
int Origine(const char* nom);
void Lancer(const char* chemin);

// ---- installation_win.cpp ----
void PageOptions();
void InstallerProgramme();
void PageDesinstaller();
void DesinstallerSelection();
int ListerInstalles();
int LireValeurDesinstallation(const char* cle, const char* valeur, char* tampon, DWORD taille);

// ---- telechargement_win.cpp ----
void PageTelechargement();
void PageCatalogue();
void Telecharger();
void TelechargerLigne();
void DecrireSelection();
void LancerFichier();
void Decompresser();
void OuvrirPageOfficielle();
void AfficherStatut(const char* texte);
void PomperMessages();
