/*
 * Turns key, pointer and game pad events into short byte messages and hands them to EnvoyerEntree.
 * Keys and pointer are sent only while LaLiaison.relie is set, and a failed send posts the end of
 * the link; pads leave both matters to the caller and report failure by returning 0. The held-key
 * bits and the last pointer state persist between calls, so RemettreEntree has to run before a
 * fresh start.
 */
#include "entree.h"

#include <cstring>

#include "liaison.h"
#include "reception.h"

int (*EnvoyerEntree)(const uint8_t* message, size_t n) = EnvoyerMessage;

namespace {

// Indexed by the extended flag, then the scan code. UI thread only.
uint8_t tenues[2][32];
int derniersBoutons = -1;  // no button set equals it
uint32_t dernierEnvoi;

void FinSurEchec(int envoye)
{
    if (!envoye && Appels.Poster) Appels.Poster(AppFinLiaison, FinNormale, 0);
}

}  // namespace

void EnvoyerTouche(uint32_t lParam, int relache)
{
    uint8_t scan = (uint8_t)(lParam >> 16);
    int etendue = (lParam >> 24) & 1;
    if (!LaLiaison.relie.load() || !scan) return;
    if (relache)
        tenues[etendue][scan / 8] &= (uint8_t)~(1u << (scan % 8));
    else
        tenues[etendue][scan / 8] |= (uint8_t)(1u << (scan % 8));
    const uint8_t touche[4] = {2, scan, (uint8_t)etendue, (uint8_t)(relache ? 1 : 0)};
    FinSurEchec(EnvoyerEntree(touche, 4));
}

void RelacherTouches(void)
{
    // Without a link nothing is sent, but the bits are still cleared, so no key counts as held in
    // the next one.
    const int relie = LaLiaison.relie.load();
    for (int etendue = 0; etendue < 2; etendue++)
        for (int scan = 1; scan < 256; scan++)
            if (relie && ToucheTenue((uint8_t)scan, etendue)) {
                const uint8_t touche[4] = {2, (uint8_t)scan, (uint8_t)etendue, 1};
                EnvoyerEntree(touche, 4);
            }
    memset(tenues, 0, sizeof tenues);
}

int ToucheTenue(uint8_t scan, int etendue)
{
    return (tenues[etendue & 1][scan / 8] >> (scan % 8)) & 1;
}

int BoutonsSouris(uint32_t etatTouches)
{
    // The middle button is 0x10 and moves down two places to 4; masking drops Shift and Ctrl.
    return (int)((etatTouches & 3) | ((etatTouches >> 2) & 4));
}

int SensRoue(int16_t delta)
{
    return delta > 0 ? -1 : 1;
}

void PointDistant(int32_t x, int32_t y, const CadreEcran& cadre, uint32_t largeur, uint32_t hauteur, uint16_t* dx,
                  uint16_t* dy)
{
    int64_t w = cadre.droite - cadre.gauche, h = cadre.bas - cadre.haut;
    // An empty picture would otherwise divide by zero.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    int64_t px = ((int64_t)x - cadre.gauche) * (int64_t)largeur / w;
    int64_t py = ((int64_t)y - cadre.haut) * (int64_t)hauteur / h;
    // The upper limit comes first: a screen size of 0 makes it -1, which the lower limit then
    // lifts to 0.
    if (px > (int64_t)largeur - 1) px = (int64_t)largeur - 1;
    if (py > (int64_t)hauteur - 1) py = (int64_t)hauteur - 1;
    if (px < 0) px = 0;
    if (py < 0) py = 0;
    *dx = (uint16_t)px;
    *dy = (uint16_t)py;
}

void EnvoyerSouris(int32_t x, int32_t y, int boutons, int roue, const CadreEcran& cadre, uint32_t largeur,
                   uint32_t hauteur, uint32_t maintenant)
{
    if (!LaLiaison.relie.load()) return;
    // The unsigned difference stays right when the millisecond counter wraps. At 14 ms a move is
    // dropped, at 15 it goes.
    if (roue == 0 && boutons == derniersBoutons && maintenant - dernierEnvoi <= 14) return;
    dernierEnvoi = maintenant;
    derniersBoutons = boutons;
    uint16_t dx, dy;
    PointDistant(x, y, cadre, largeur, hauteur, &dx, &dy);
    const uint8_t souris[7] = {3, (uint8_t)dx, (uint8_t)(dx >> 8), (uint8_t)dy, (uint8_t)(dy >> 8), (uint8_t)boutons,
                               (uint8_t)(int8_t)roue};
    FinSurEchec(EnvoyerEntree(souris, 7));
}

void RemettreEntree(void)
{
    memset(tenues, 0, sizeof tenues);
    derniersBoutons = -1;
    dernierEnvoi = 0;
}

int PasseManettes(TableManettes* table, int auPremierPlan, LectureManette lire)
{
    for (uint32_t i = 0; i < 4; i++) {
        uint8_t etat[16];
        memset(etat, 0, sizeof etat);
        if (lire(i, etat) != 0) {
            if (table->presente[i]) {
                // Cleared before the send, so the departure is announced once even if that send
                // fails.
                table->presente[i] = 0;
                const uint8_t partie[2] = {10, (uint8_t)(0x80 + i)};
                if (!EnvoyerEntree(partie, 2)) return 0;
            }
            continue;
        }
        // Behind another window the pad reads as neutral, so nothing stays pressed remotely.
        uint8_t octets[12];
        if (auPremierPlan)
            memcpy(octets, etat + 4, 12);
        else
            memset(octets, 0, 12);
        // The comparison covers the 12 record bytes and leaves out the packet number. A pad that
        // was absent is sent even if its state equals the old one.
        if (table->presente[i] && !memcmp(octets, table->dernier[i], 12)) continue;
        table->presente[i] = 1;
        memcpy(table->dernier[i], octets, 12);
        uint8_t message[14] = {10, (uint8_t)i};
        memcpy(message + 2, octets, 12);
        // The pads after this one are not read in this pass.
        if (!EnvoyerEntree(message, 14)) return 0;
    }
    return 1;
}
