// The installer's downloads and catalogue, without windows: address splitting, the stored file's
// name, and the catalogue reader.
#pragma once
#include <cstddef>

struct AdresseTelechargement {
  int securise;
  char hote[200];
  unsigned port;
  char chemin[600];
};
enum ResultatAdresse { AdresseBonne = 1, SchemaInconnu = 0, PasDeFichier = -1 };
// Splits an address (leading blanks skipped); SchemaInconnu for neither https:// nor http://,
// PasDeFichier for an empty host, a bad port (0, past 65535, no digit after ':') or no file path.
ResultatAdresse DecouperTelechargement(const char* adresse, AdresseTelechargement* sortie);

// The name of the file from the Content-Disposition header (may be null) or the path, cleaned:
// [A-Za-z0-9-.] kept, others '_', 40 characters at most; empty, beginning with '.', or a device
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) gives "telecharge.bin".
void NomFichierTelecharge(const char* disposition, const char* chemin, char nom[41]);
// The k-th name tried for storing (k from 1): the name itself, then NAME-k.EXT.
void NomCandidat(const char* nom, int k, char* sortie, size_t taille);
constexpr int kCandidatsMax = 99;

struct LigneCatalogue {
  char nom[48];
  char description[140];
  char telechargement[240];
  char page[200];
};
constexpr int kLignesCatalogue = 48;
// One line "name|description|download|page"; 1 when kept.
int LireLigneCatalogue(const char* ligne, size_t longueur, LigneCatalogue* sortie);
// The whole file: -1 when it does not begin with "# QUILOR OS catalogue 1", else the rows kept.
int LireCatalogue(const char* texte, size_t longueur, LigneCatalogue* lignes, int maximum);
