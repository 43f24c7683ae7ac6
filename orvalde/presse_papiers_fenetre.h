// The main window's side of the shared clipboard during a link.
#pragma once

#include <windows.h>

// At login: the first tick takes what the clipboard holds; with images agreed, the sender starts.
void DebuterPressePapiers(void);
// Timer 1: what was received goes on the clipboard, then a local change goes out.
void SurMinuteriePressePapiers(HWND fenetre);
// Received content onto the local clipboard, while the window is in front.
void AppliquerPressePapiers(HWND fenetre);
// Teardown: the image sender stopped and its pending image freed.
void ArreterImagesPressePapiers(void);
