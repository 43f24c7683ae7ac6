// wifi's logic without windows: the scan record, its list line and the radio-test port.
#ifndef QUILOR_WIFI_LOGIQUE_H
#define QUILOR_WIFI_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

enum { ReseauxMax = 32 };

// One scan result, 48 bytes.
struct ReseauWifi {
  char ssid[33];  // empty for a hidden network; need not end in NUL
  char inutilise[3];
  int32_t dbm;
  int32_t canal;
  int32_t securite;
};
static_assert(sizeof(ReseauWifi) == 48, "ReseauWifi is 48 bytes");
static_assert(offsetof(ReseauWifi, dbm) == 36, "ReseauWifi layout");
static_assert(offsetof(ReseauWifi, canal) == 40, "ReseauWifi layout");
static_assert(offsetof(ReseauWifi, securite) == 44, "ReseauWifi layout");

const char *TexteSecurite(int securite);
std::string NomReseau(const ReseauWifi &r);
// "%s   ·   %d dBm   ·   %s   ·   canal %d", within 120 bytes.
std::string LigneReseau(const ReseauWifi &r);
// "%d réseau%s trouvé%s."
std::string TexteTrouves(int nombre);
// The port of "radio-essai": "COM" and all the digits after the first "COM", "COM2" without.
std::string PortRadioEssai(const char *ligne);

#endif
