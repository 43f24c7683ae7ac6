/*
 * Sends the main window's keys, pointer and wheel to the remote computer while a link is up, and
 * polls the game pads from a thread of its own. The window procedure offers each message to
 * SurEntreeFenetre first, and an answer of 1 ends its handling there. The pad thread reads
 * LesManettes, so DemarrerManettes fills it before starting the thread, which leaves by itself
 * once the link is down.
 */
#include "entree_fenetre.h"

#include <mmsystem.h>

#include "entree.h"
#include "liaison.h"

namespace {

typedef DWORD(WINAPI* FonctionXInput)(DWORD, void*);

struct Manettes {
    HWND fenetre;
    FonctionXInput lire;
};
Manettes LesManettes;

uint32_t LireManette(uint32_t index, uint8_t etat[16])
{
    return LesManettes.lire(index, etat);
}

DWORD WINAPI ThreadManettes(LPVOID)
{
    TableManettes table = {};
    // Without the 1 ms timer period, Sleep(2) could last a whole default tick of about 15 ms.
    timeBeginPeriod(1);
    while (LaLiaison.relie.load() && (LaLiaison.options & OptionManettes)) {
        if (!PasseManettes(&table, GetForegroundWindow() == LesManettes.fenetre, LireManette)) break;
        Sleep(2);
    }
    timeEndPeriod(1);
    return 0;
}

void Souris(HWND fenetre, LPARAM point, WPARAM etat, int roue)
{
    int boutons = BoutonsSouris((uint32_t)etat);
    // Capture follows every message, so a drag that leaves the window still ends remotely.
    if (boutons) {
        if (GetCapture() != fenetre) SetCapture(fenetre);
    } else if (GetCapture() == fenetre) {
        ReleaseCapture();
    }
    RECT client;
    GetClientRect(fenetre, &client);
    CadreEcran cadre = CadreAffichage(LaLiaison.largeur, LaLiaison.hauteur, client.right, client.bottom);
    EnvoyerSouris((int16_t)LOWORD(point), (int16_t)HIWORD(point), boutons, roue, cadre, LaLiaison.largeur,
                  LaLiaison.hauteur, GetTickCount());
}

}  // namespace

int SurEntreeFenetre(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tested before the link state, so held keys are released remotely whenever the focus goes.
    if (message == WM_KILLFOCUS) {
        RelacherTouches();
        return 0;  // default handling follows
    }
    if (!LaLiaison.relie.load()) return 0;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        EnvoyerTouche((uint32_t)lParam, 0);
        return 1;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        EnvoyerTouche((uint32_t)lParam, 1);
        return 1;
    // Taken so that DefWindowProcW neither beeps nor opens a menu for Alt with a letter.
    case WM_SYSCHAR:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        SetFocus(fenetre);
        Souris(fenetre, lParam, wParam, 0);
        return 1;
    case WM_MOUSEMOVE:
        Souris(fenetre, lParam, wParam, 0);
        return 1;
    case WM_MOUSEWHEEL: {
        // Wheel messages carry screen coordinates, negative left of or above the primary display,
        // hence the signed casts.
        POINT p = {(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
        ScreenToClient(fenetre, &p);
        LPARAM client = (LPARAM)(uint32_t)MAKELONG((WORD)p.x, (WORD)p.y);
        Souris(fenetre, client, LOWORD(wParam), SensRoue((int16_t)HIWORD(wParam)));
        return 1;
    }
    }
    return 0;
}

void DemarrerManettes(HWND fenetre, void* lireEtat)
{
    if (!lireEtat) return;
    LesManettes.fenetre = fenetre;
    LesManettes.lire = (FonctionXInput)lireEtat;
    HANDLE t = CreateThread(nullptr, 0, ThreadManettes, nullptr, 0, nullptr);
    // Closing the handle does not stop the thread.
    if (t) CloseHandle(t);
}
