// Conversions between the client's UTF-16 texts and the UTF-8 of the wire and settings file.
#pragma once

#include <cstddef>
#include <cstdint>

// Appends source to destination so that at most capacity - 1 units and a terminator remain.
void AjouterTexte(char16_t* destination, size_t capacite, const char16_t* source);
// Appends an ASCII (or UTF-8 taken byte for byte) text or an unsigned decimal.
void AjouterAscii(char16_t* destination, size_t capacite, const char* source);
void AjouterNombre(char16_t* destination, size_t capacite, uint32_t valeur);
// Bytes of UTF-8 for source (never a partial sequence, never a terminator); destination may
// be null to count only.
size_t VersUtf8(const char16_t* source, uint8_t* destination, size_t limite);
// At most 200 UTF-16 units, no terminator; bad sequences become U+FFFD.
size_t DepuisUtf8(const uint8_t* source, size_t longueur, char16_t* destination);
// The same with capacite units at most; longueur units always suffice.
size_t DepuisUtf8Borne(const uint8_t* source, size_t longueur, char16_t* destination, size_t capacite);
size_t LongueurTexte(const char16_t* texte);
