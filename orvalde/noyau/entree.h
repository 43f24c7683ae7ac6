// The local user's keys, pointer and game pads as the messages the remote computer reads:
// Touche {2, scan, extended, released}, Souris {3, x, y, buttons, wheel}, Manette {10, ...}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cadre.h"

// Where input messages go: EnvoyerMessage, or a test's recorder.
extern int (*EnvoyerEntree)(const uint8_t* message, size_t n);

// A key message's lParam (scan code in bits 16-23, extended flag in bit 24) during a link.
void EnvoyerTouche(uint32_t lParam, int relache);
// Releases every key still held on the remote side; the sets are empty afterwards.
void RelacherTouches(void);
int ToucheTenue(uint8_t scan, int etendue);

// MK_LBUTTON, MK_RBUTTON, MK_MBUTTON of a mouse message as bits 0, 1, 2.
int BoutonsSouris(uint32_t etatTouches);
// -1 for a turn away from the user (positive delta), else +1.
int SensRoue(int16_t delta);
// The remote pixel under a client point of the letterboxed view, clamped to the screen.
void PointDistant(int32_t x, int32_t y, const CadreEcran& cadre, uint32_t largeur, uint32_t hauteur, uint16_t* dx,
                  uint16_t* dy);
// Moves with unchanged buttons go at most once per 15 ms; presses and wheel turns always go.
void EnvoyerSouris(int32_t x, int32_t y, int boutons, int roue, const CadreEcran& cadre, uint32_t largeur,
                   uint32_t hauteur, uint32_t maintenant);
// Held keys and the pointer throttle back to their first state.
void RemettreEntree(void);

// XInputGetState's answer: 0 with the 16-byte XINPUT_STATE (packet number, then the 12-byte
// gamepad record), non-zero when no pad is there.
typedef uint32_t (*LectureManette)(uint32_t index, uint8_t etat[16]);
struct TableManettes {
    int presente[4];
    uint8_t dernier[4][12];
};
// One polling pass over the four pads; only changes are sent. 0 when a send failed.
int PasseManettes(TableManettes* table, int auPremierPlan, LectureManette lire);
