// Helpers shared by the tests of commun and of the station programs: whole files read and
// written; under Windows, scratch paths, pumped messages and answered message boxes.
#ifndef QUILOR_COMMUN_TEST_ESSAIS_H
#define QUILOR_COMMUN_TEST_ESSAIS_H

#include <string>

// The whole file, or an empty text when it cannot be read.
std::string LireFichier(const std::string &chemin);
// Replaces the file with texte: 1 when all of it was written, else 0.
int EcrireFichier(const std::string &chemin, const std::string &texte);

#if defined(_WIN32)
#include <windows.h>

// nom in the temporary folder.
std::string Temporaire(const char *nom);
// Dispatches this thread's messages for about ms milliseconds.
void Pomper(DWORD ms);
// The text of the message box captioned titre, then the box closed with OK; empty when none
// comes within about five seconds.
std::string Avertissement(const char *titre);
#endif

#endif
