// The remote management window: one managed station, its state, report and journal, and the
// buttons that wake it, show the desktop, restart or shut it down.
#pragma once

#include <windows.h>

#include <cstdint>

// Opens it for the address typed in the main window (or brings it forward).
void OuvrirGestion(void);
// Null when closed.
HWND FenetreGestion(void);
// After a login: the window goes when it shows another station, and the link's address becomes
// the management station.
void GestionApresLiaison(const char* adresse);
// Sends the magic packet to the station's hardware address (the typed one first).
void Reveiller(HWND proprietaire, const char* adresse);
// Restart (1) or shut down (2) the window's station, in the link or over a connection of its own.
void RedemarrerOuEteindre(int genre);
// The whole client area, drawn off screen first.
void PeindreGestion(HWND fenetre, HDC dc);
// The management window's end of the core's posts; set once at start-up.
int PosterFenetreGestion(uint32_t n, uintptr_t wParam, intptr_t lParam);
