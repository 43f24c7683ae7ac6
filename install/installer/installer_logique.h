// The program installer's rules, without windows: the check's verdict, the file list, the
// command line, the lines of the installed programs, the error texts and the block copy.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- The check ----

constexpr int kResultatSansVerification = -10;
// The page-1 text of a QlrVerifier result (formats translated before formatting; the inserted
// explanations are not). versionQuilor: QlrVersion's answer, for -10.
void TexteVerification(int resultat, int versionQuilor, char* sortie, size_t taille);
enum CouleurVerdict { VerdictVert, VerdictOrange, VerdictRouge };
CouleurVerdict CouleurVerification(int resultat);
// 1 when the check's result is an installer program that page 1 starts ("Lancer l'installation").
int EstProgrammeInstallation(int resultat);

// ---- The file list: bare names separated by '|', the program first ----

constexpr int kListeFichiersTaille = 1024;
// 1 when an entry equals the name in full (without regard to case).
int DansListeFichiers(const char* liste, const char* nom);
// Appends the name (with a '|' when the list is not empty) when it is not empty, not present and
// the list's length plus the name's stays within 1021; otherwise nothing changes.
void AjouterFichier(char* liste, const char* nom);
// Calls chacun for every entry of the list, in order.
void PourChaqueFichier(const char* liste, void (*chacun)(const char* nom, void* contexte), void* contexte);

// ---- Names ----

// The base name: after the last '\', '/' or ':'.
const char* NomDeBase(const char* chemin);
// The program's name cut at its last '.' (the uninstall key name and the default display name).
void SansExtension(const char* programme, char* sortie, size_t taille);
// Kilobytes shown for a size: rounded up.
uint32_t KiloOctets(uint64_t octets);

// ---- The command line ----

enum SorteCommande { CommandeVide, CommandeDesinstaller, CommandeTelecharger, CommandeFichier };
struct CommandeInstaller {
  SorteCommande sorte;
  char texte[512];  // the address (511 characters) or the file named
};
void LireCommande(const char* ligne, CommandeInstaller* sortie);

// ---- The installed programs ----

// The page-4 line: "%.40s\tinstallé le JJ.MM.AAAA" when the date has exactly 8 characters, else
// the name alone (cut at 40).
void LigneInstalle(const char* nom, const char* date, char* sortie, size_t taille);
// The InstallDate value "%04d%02d%02d".
void DateInstallation(int annee, int mois, int jour, char sortie[16]);

// ---- Downloads ----

// The reason text of a WinHTTP error.
const char* TexteErreurReseau(unsigned long code);

// ---- Copying a file in blocks ----

// A file side of a copy, so that tests put in a file layer of their own.
struct CoteCopie {
  void* contexte;
  // Reads up to n bytes: 1 with *faits set (0 at the end of the file), 0 on failure.
  int (*lire)(void* contexte, void* tampon, uint32_t n, uint32_t* faits);
  // Writes n bytes: 1 with *faits set, 0 on failure.
  int (*ecrire)(void* contexte, const void* tampon, uint32_t n, uint32_t* faits);
};
// Copies exactly taille bytes (64 bits) through the buffer; 0 when the source ends early, a read
// or a write fails or a write is short.
int CopierParBlocs(const CoteCopie& source, const CoteCopie& destination, uint64_t taille, void* tampon,
                   uint32_t tailleTampon);

// ---- The built-in catalogue ----

constexpr int kLignesCatalogueIntegre = 15;
extern const char* const kCatalogueIntegre[kLignesCatalogueIntegre];
