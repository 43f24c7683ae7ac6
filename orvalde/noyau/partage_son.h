// The lent sound cards as kept in PartagerSON: "S:" playback "|E:" recording ";" per card,
// each name escaped so that any UTF-16 unit survives the settings file.
#pragma once

#include <cstddef>

enum { NomCarteMax = 31, PartagerSonMax = 8192, PlaceCartePartagee = 328 };

// The core of a device name: the text after the first '(' without a final ')', when there is
// something there; else the whole name. Returns its length; core points into name.
size_t NoyauNom(const char16_t* nom, const char16_t** noyau);
// Appends the escaped name (at most NomCarteMax units of it) to texte, kept terminated within
// capacite; 0 when it would not fit, texte then unchanged.
int EchapperNom(const char16_t* nom, char* texte, size_t capacite);
// Reads a name up to the delimiter: the position after it, or null on a bad escape, a zero
// unit, more than NomCarteMax units, or no delimiter.
const char* LireNomEchappe(const char* texte, char delimiteur, char16_t nom[NomCarteMax + 1]);
// Every record in order until the first malformed one; records with both names empty are
// skipped. The number handed to the callback.
int LirePartagerSon(const char* texte, void (*rappel)(void* contexte, const char16_t* lecture, const char16_t* enregistrement),
                    void* contexte);
