// Managed stations: what a computer reports about itself, kept in its section of the
// settings file, and when it was last seen.
#pragma once

#include <cstddef>
#include <cstdint>

// Minutes since 1601-01-01 00:00 UTC; tests set their own clock.
extern uint64_t (*MinutesDepuis1601)(void);
uint64_t MinutesSysteme(void);

// Bytes below 0x20 and 0x7F become blanks, so that a value can never add a line or a section.
void BlanchirControles(char* texte);

// Deletes j1..j8, then writes the known keys of the "key=value" lines (journal lines to j1..j8,
// the first eight only), then vu.
void RangerInfosStation(const char* adresse, const uint8_t* texte, size_t longueur);
void EcrireVu(const char* adresse);
// The key's UTF-8 value as UTF-16 with its terminator; 0 and an empty text when the value is
// empty, not valid UTF-8, or too long for the capacity.
size_t LireCleStation(const char* adresse, const char* cle, char16_t* sortie, size_t capacite);
