// Names of the files that travel during a link: what an offered name becomes before anything is
// created, the free final name, and the shortening of names to the room a path leaves.
#pragma once

#include <cstddef>
#include <cstdint>

// Cleans a name in place (terminated, buffer of at least 202 units): "fichier" for an empty
// name or one of dots and blanks; device names (CON, COM1...) get "_" before them.
void NettoyerNomFichier(char16_t* nom);
// The offered UTF-8 name as it may be stored: only its last part, separators, control and
// direction marks and reserved characters as "_", then cleaned. nom holds 202 units.
void NomDepuisOffre(const uint8_t* utf8, size_t longueur, char16_t* nom);
// folder + "\" + the name's part before its extension, " (n)" for n > 1, then the extension;
// at most 259 units and a terminator in chemin (260 units).
void NomLibre(const char16_t* dossier, const char16_t* nom, uint32_t n, char16_t* chemin);
// Copies nom (at most 200 units) into sortie (201 units), cut to place units keeping an
// extension of at most 16 units and never splitting a surrogate pair.
void RaccourcirNom(const char16_t* nom, size_t place, char16_t* sortie);
// The name as sent in an offer: at most 200 UTF-8 bytes, keeping an extension of at most 16
// units; "fichier" for an empty name. Returns the byte count.
size_t NomPourOffre(const char16_t* nom, uint8_t* sortie);
// The size of an offered file for the question: "512 octets", "1,5 Ko", "2,0 Go"...
void TexteTaille(uint64_t taille, char16_t* texte, size_t capacite);
