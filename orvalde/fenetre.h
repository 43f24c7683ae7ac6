// The main window of orvalde: the connection form, the remote screen during a link, and the
// teardown. WinMain and the window tests both start it from here.
#pragma once

#include <windows.h>

enum {
    IdAdresse = 10,
    IdCompte = 11,
    IdMotDePasse = 12,
    IdSeRelier = 13,
    IdEtat = 14,
    IdPreter = 15,
    IdPartager = 16,
    IdMicro = 20,
    IdGestion = 40,
    IdReveiller = 41,
};

// Winsock, the settings path, the four locks, the class and the main window (hidden until
// shown); null when the window cannot be created.
HWND DemarrerOrvalde(HINSTANCE instance);
// The address, account and "micro" words of the command line.
void AppliquerLigneCommande(HWND fenetre, const char* ligne);
// The message loop until the window is destroyed.
int BoucleMessages(HWND fenetre);

LRESULT CALLBACK ProcOrvalde(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);
void FermerLiaison(const WCHAR* raison);
// The main window, and its status line.
HWND FenetreOrvalde(void);
void MontrerEtatPrincipal(const WCHAR* texte);
// At most 199 UTF-16 characters of a window's text as UTF-8; empty when it does not fit.
void TexteFenetreUtf8(HWND fenetre, char* destination, int taille);
