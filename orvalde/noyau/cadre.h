// Where the remote screen is drawn in the client area: aspect kept, centred, never enlarged.
#pragma once

#include <cstdint>

struct CadreEcran {
    int32_t gauche, haut, droite, bas;
};

CadreEcran CadreAffichage(uint32_t largeur, uint32_t hauteur, int32_t largeurClient, int32_t hauteurClient);

// The client rectangle to repaint for a changed remote rectangle: rounded outward, one pixel
// wider on each side.
CadreEcran RectangleAInvalider(const CadreEcran& cadre, uint32_t largeur, uint32_t hauteur, int32_t gauche,
                               int32_t haut, int32_t droite, int32_t bas);
