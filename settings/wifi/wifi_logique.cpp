/*
 * Turns one scan record or count into the text the window shows, and reads the radio-test port out
 * of a command line, without calling a window or keeping state.
 */
#include "wifi_logique.h"

#include <stdio.h>
#include <string.h>

#include "commun.h"

const char *TexteSecurite(int s) {
  static const char *const textes[] = {"ouvert, non chiffré", "WPA2", "WPA3", "WEP (refusé)", "WPA (refusé)",
                                       "entreprise (pas encore)"};
  if (s >= 0 && s <= 5) return textes[s];
  return s == 7 ? "WPA2/WPA3" : "protection inconnue";
}

std::string NomReseau(const ReseauWifi &r) {
  // The count stops at the first NUL or at 33 bytes, so a full ssid is not read past its end.
  size_t n = 0;
  while (n < sizeof r.ssid && r.ssid[n]) n++;
  return std::string(r.ssid, n);
}

std::string LigneReseau(const ReseauWifi &r) {
  std::string nom = NomReseau(r);
  char t[120];
  snprintf(t, sizeof t, Traduire("%s   ·   %d dBm   ·   %s   ·   canal %d"),
           nom.empty() ? Traduire("(nom caché)") : nom.c_str(), r.dbm, Traduire(TexteSecurite(r.securite)), r.canal);
  return t;
}

std::string TexteTrouves(int n) {
  char t[80];
  snprintf(t, sizeof t, Traduire("%d réseau%s trouvé%s."), n, n >= 2 ? "x" : "", n >= 2 ? "s" : "");
  return t;
}

std::string PortRadioEssai(const char *ligne) {
  const char *com = strstr(ligne, "COM");
  if (!com) return "COM2";
  size_t n = 3;
  while (com[n] >= '0' && com[n] <= '9' && n < 12) n++;
  // COM12 gives n = 5, letters included; n = 3 means that no digit followed.
  return n == 3 ? "COM2" : std::string(com, n);
}
