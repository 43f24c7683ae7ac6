// qth: distance and initial bearing between two Maidenhead locators.
#ifndef QUILOR_QTH_CALCUL_H
#define QUILOR_QTH_CALCUL_H

#include <string>

enum { QthReussi = 0, QthRefus = 1, QthLocatorTaille = 16 };

extern const char UsageQth[];


// Writes the report and returns the exit code. locatorReglages is [Radio] Locator, used only
// with a single argument.
int ExecuterQth(int argc, const char *const *argv, const char *locatorReglages, std::string *sortie);

#endif
