/*
 * Turns one or two locators into a two-line report of positions, distance and bearing. ExecuterQth
 * settles which locator is the station's own, converts that one first, then the distant one, and
 * stops with a message at the first that fails. Text is only appended to the caller's string, and
 * printing is left to the caller.
 */
#include "calcul.h"

#include <stdarg.h>
#include <stdio.h>

#include "radio.h"

namespace {

void Ecrire(std::string *sortie, const char *format, ...) {
  char ligne[256];
  va_list args;
  va_start(args, format);
  vsnprintf(ligne, sizeof ligne, format, args);
  va_end(args);
  *sortie += ligne;
}

}  // namespace

const char UsageQth[] =
    "Usage : qth LOCATOR_DISTANT            (utilise votre locator des Parametres)\n"
    "        qth VOTRE_LOCATOR LOCATOR_DISTANT\n"
    "Exemple : qth JN36 FN31\n";


int ExecuterQth(int argc, const char *const *argv, const char *locatorReglages, std::string *sortie) {
  char propre[QthLocatorTaille], distant[QthLocatorTaille];
  if (argc >= 3) {
    // At most 15 characters are kept, so a longer locator is cut before the check and a refusal
    // shows the cut text. Arguments after the second are ignored.
    snprintf(propre, sizeof propre, "%s", argv[1]);
    snprintf(distant, sizeof distant, "%s", argv[2]);
  } else if (argc == 2 && locatorReglages && locatorReglages[0]) {
    snprintf(propre, sizeof propre, "%s", locatorReglages);
    snprintf(distant, sizeof distant, "%s", argv[1]);
  } else {
    *sortie += UsageQth;
    return QthRefus;
  }
  double lat1, lon1, lat2, lon2;
  if (!locator_vers_position(propre, &lat1, &lon1)) {
    Ecrire(sortie, "Locator invalide : %s\n", propre);
    return QthRefus;
  }
  if (!locator_vers_position(distant, &lat2, &lon2)) {
    Ecrire(sortie, "Locator invalide : %s\n", distant);
    return QthRefus;
  }
  Ecrire(sortie, "De %s (%.2f, %.2f) vers %s (%.2f, %.2f)\n", propre, lat1, lon1, distant, lat2, lon2);
  Ecrire(sortie, "Distance : %.0f km    Azimut : %.0f degres\n", distance_km(lat1, lon1, lat2, lon2),
         azimut_deg(lat1, lon1, lat2, lon2));
  return QthReussi;
}
