// The main window's side of file transfer: the sender thread started at login, drops and the
// "Envoyer un fichier..." entry, the question for an offered file, and teardown's file steps.
#pragma once

#include <windows.h>

#include <cstdint>

enum { SysEnvoyerFichier = 0x7F00 };

// At login with OptionFichiers: the queue, the sender thread, the menu entry and drops.
void DemarrerFichiers(HWND fenetre);
// WM_DROPFILES and the menu entry's open-file dialog, during a link.
void SurDepotFichiers(HDROP depot);
void ChoisirFichiers(HWND fenetre);
// WM_APP + 5: asks the user about the offer and answers the remote computer.
void ProposerReception(HWND fenetre, uint32_t numero);
// Teardown, before the goodbye: stops the sender; the paths queued and the sends cut off.
uint32_t ArreterEnvoiFenetre(void);
// Teardown, after the receiver: deletes a file still arriving (1 with its name) and takes the
// entry and drops away.
int FermerFichiersFenetre(HWND fenetre, WCHAR nom[202]);
