// Where orvalde.ini lies and how the command line splits into words.
#pragma once

#include <cstddef>

enum { TailleCheminReglages = 272, MotsLigne = 3, TailleMot = 200 };

// profil: the USERPROFILE value, or null when unset or longer than its 260-byte buffer;
// programme: the program's full path, or null when it was cut.
void CheminReglagesDepuis(const char* profil, const char* programme, char sortie[TailleCheminReglages]);

// Blanks and double quotes both separate (quotes never group); at most three words, each cut
// at 199 characters. Returns the number of words.
int DecouperLigne(const char* ligne, char mots[MotsLigne][TailleMot]);

// Word 3 asks for the microphone when it is "micro", whatever its case.
int EstMotMicro(const char* mot);
