/*
 * Fits a remote screen into the client area and maps changed remote rectangles onto that frame, in
 * 64-bit integers so that products of two sizes do not overflow.
 */
#include "cadre.h"

CadreEcran CadreAffichage(uint32_t largeur, uint32_t hauteur, int32_t largeurClient, int32_t hauteurClient)
{
    int64_t w = largeur, h = hauteur, cw = largeurClient, ch = hauteurClient, dw, dh;
    if (cw >= w && ch >= h) {
        dw = w;
        dh = h;
    } else if (w * ch < h * cw) {
        // Height is the tighter limit: 1920 x 1080 in 1920 x 1000 gives 1920 * 1000 / 1080 = 1777
        // wide, centred from 71.
        dw = w * ch / h;
        dh = ch;
    } else {
        dw = cw;
        dh = h * cw / w;
    }
    if (dw <= 0) dw = 1;
    if (dh <= 0) dh = 1;
    CadreEcran c;
    c.gauche = (int32_t)((cw - dw) / 2);
    c.haut = (int32_t)((ch - dh) / 2);
    c.droite = c.gauche + (int32_t)dw;
    c.bas = c.haut + (int32_t)dh;
    return c;
}

CadreEcran RectangleAInvalider(const CadreEcran& cadre, uint32_t largeur, uint32_t hauteur, int32_t gauche,
                               int32_t haut, int32_t droite, int32_t bas)
{
    // The remote sizes must not be zero, as they divide below.
    int64_t dw = cadre.droite - cadre.gauche, dh = cadre.bas - cadre.haut, w = largeur, h = hauteur;
    CadreEcran r;
    r.gauche = (int32_t)(cadre.gauche + (gauche * dw) / w - 1);
    r.haut = (int32_t)(cadre.haut + (haut * dh) / h - 1);
    r.droite = (int32_t)(cadre.gauche + (droite * dw + w - 1) / w + 1);
    r.bas = (int32_t)(cadre.haut + (bas * dh + h - 1) / h + 1);
    return r;
}
