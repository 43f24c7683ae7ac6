// The device-lending dialog: this computer's COM ports, sound cards and usbipd's USB devices,
// one of which the user lends or takes back.
#pragma once

#include <windows.h>

enum { TailleLigneSon = 400, LignesSonMax = 48 };

// The sound-card lines come from the card layer when it sets these: ListerLignesSon fills
// up to max lines (under the device lock) and returns their count; ChoisirLigneSon acts on
// line i (flips the card's lent mark and rewrites PartagerSON, or composes a detail) and
// writes the text of the information box. Unset, the dialog has no card lines.
extern int (*ListerLignesSon)(WCHAR (*lignes)[TailleLigneSon], int max);
extern void (*ChoisirLigneSon)(int ligne, WCHAR* texte, int taille);

// WM_COMMAND 16 of the main window without a link.
void OuvrirPartageUSB(HWND principale);
LRESULT CALLBACK ProcPartageUSB(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam);

// usbipd.exe in an absolute folder of PATH (never the current or the program's folder);
// 0 when there is none.
int TrouverUsbipd(WCHAR chemin[MAX_PATH]);
