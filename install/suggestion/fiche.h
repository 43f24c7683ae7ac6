// The suggestion form's portable logic: checks, the server address, the multipart body and
// the reader of the server's short JSON answer.
#pragma once
#include <cstddef>
#include <cstdint>

struct FicheSuggestion {
  char type[16];
  char prenom[64];
  char nom[64];
  char indicatif[24];
  char email[96];
  char message[8000];
  int joindreRapport;
  int joindreCapture;
};

constexpr size_t kMessageMinimum = 10;

// 1 when the message is long enough to go (10 bytes or more).
int MessageSuffisant(const char* message);
// 1 when a non-empty e-mail address has its '@', its '.' and no blank where they belong.
int EmailPlausible(const char* email);

struct AdresseServeur {
  int securise;
  char hote[100];
  unsigned port;
  char chemin[200];
};
// Splits an http:// or https:// address; 0 when it is not one (the caller's
// "l'adresse du serveur est incorrecte"): other scheme, host empty or past 99, port 0 or past 65535.
int DecouperAdresse(const char* adresse, AdresseServeur* sortie);

// The request body. AjouterOctets doubles (used + length + 1) when full; a failed growth frees
// the body and marks it absent, and every later append does nothing.
struct CorpsRequete {
  unsigned char* donnees;
  size_t nombre;
  size_t capacite;
  int absent;
};
int PrendreCorps(CorpsRequete& corps);
void LibererCorps(CorpsRequete& corps);
void AjouterOctets(CorpsRequete& corps, const void* octets, size_t taille);

// One part of the form: text (no file name) or file.
struct PartieFormulaire {
  const char* nom;
  const char* fichier;  // nullptr for a text part
  const char* typeContenu;
  const void* octets;
  size_t taille;
};

constexpr const char* kLimiteBase = "----QUILOROS-suggestion-7f3a91";
constexpr size_t kLimiteAlea = 16;
// kLimiteBase, '-', then kLimiteAlea characters [0-9a-z] drawn from the generator.
void TirerLimite(char limite[64], uint64_t (*alea)(void* contexte), void* contexte);
// 1 when no part holds the boundary.
int LimiteLibre(const PartieFormulaire* parties, int nombre, const char* limite);
void AjouterChampTexte(CorpsRequete& corps, const char* limite, const char* nom, const char* valeur);
void AjouterChampFichier(CorpsRequete& corps, const char* limite, const char* nom, const char* fichier,
                         const char* typeContenu, const void* octets, size_t taille);
// The whole body: every part, then the closing line.
void ConstruireCorps(CorpsRequete& corps, const char* limite, const PartieFormulaire* parties, int nombre);

// Reads the value of "nom" in a short JSON answer; 1 when found with a value.
int LireChamp(const char* reponse, const char* nom, char* sortie, size_t taille);

// The send confirmation, naming the host actually used and whether the link is encrypted.
// Texts come from traduire (the caller's Traduire); machine may be empty.
void TexteConfirmation(const FicheSuggestion& fiche, const AdresseServeur& adresse, const char* machine,
                       const char* (*traduire)(const char*), char* sortie, size_t taille);
