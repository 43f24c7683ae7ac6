// The main window's keys, pointer and game pads during a link.
#pragma once

#include <windows.h>

// The key, button, move and wheel rows of the window procedure; 1 when the message was taken.
int SurEntreeFenetre(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);
// The pad poller for this link, reading the XInputGetState found at login.
void DemarrerManettes(HWND fenetre, void* lireEtat);
