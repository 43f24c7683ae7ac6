// The functions of quilor.dll that the desktop programs look up by name, with their shapes.
#ifndef QUILOR_DESKTOP_PLATEFORME_H
#define QUILOR_DESKTOP_PLATEFORME_H

#include <stdint.h>

#include "quilor.h"

// Files, shortcuts and the recycle bin.
typedef int(QLR_CC *QlrOrigineFn)(const char *nom);                  // 0..4, the origin class
typedef int(QLR_CC *QlrCorbeilleJetteFn)(const char *chemin);        // 0 moved into the bin, else an error code
typedef int(QLR_CC *QlrEffaceFn)(const char *chemin);                // 0 overwritten and deleted
typedef int(QLR_CC *QlrRaccourciFn)(const char *nom, int reserve);   // nonzero when put on the desktop
typedef int(QLR_CC *QlrCorbeilleFn)(int n, char *sortie, int taille);  // entry n from 1: one line, 0 after the last
typedef int(QLR_CC *QlrCorbeilleActionFn)(int lettre, uint32_t numero);  // restore or destroy: 0, else a code
typedef int(QLR_CC *QlrCorbeilleVideFn)(void);                       // the number of entries destroyed
// Tasks and measures.
typedef int(QLR_CC *QlrTacheFn)(int n, char *sortie, int taille);    // process n from 1: one line, 0 after the last
typedef int(QLR_CC *QlrTacheDetailFn)(uint32_t pid, char *sortie, int taille);
typedef int(QLR_CC *QlrTacheFinFn)(uint32_t pid);                    // nonzero when ended
typedef int(QLR_CC *QlrDebitFn)(uint32_t *recus, uint32_t *envoyes);  // nonzero with both running totals
typedef int(QLR_CC *QlrCoeursFn)(uint32_t *inactif, int nombre, uint32_t *tops);  // the core count
// Devices.
typedef int(QLR_CC *QlrMaterielFn)(int n, char *sortie, int taille);  // device n from 1: one line, 0 after the last

#endif
