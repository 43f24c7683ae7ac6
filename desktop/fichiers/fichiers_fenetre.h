// The file explorer's window, opened by the program and by the window tests.
#ifndef QUILOR_FICHIERS_FENETRE_H
#define QUILOR_FICHIERS_FENETRE_H

#include <windows.h>

// Applies the command line (filter, start folder), creates and shows the window and lists the
// folder; null when the class or the window cannot be made.
HWND OuvrirExplorateur(HINSTANCE instance, const char *ligne, int affichage);

#endif
