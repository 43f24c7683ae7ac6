// orvalde: the remote desktop client.
#include "fenetre.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int montrer)
{
    HWND fenetre = DemarrerOrvalde(instance);
    if (!fenetre) return 1;
    // The command line is applied while the window exists but has not been shown here yet.
    AppliquerLigneCommande(fenetre, ligne);
    ShowWindow(fenetre, montrer);
    UpdateWindow(fenetre);
    return BoucleMessages(fenetre);
}
