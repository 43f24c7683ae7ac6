// Helpers of the tests run by ft891.py: the simulated transceiver's port and the commands it
// received and [Radio] PortCAT set for a while (programs are started with the shared ProgrammeLance).
#ifndef QUILOR_ESSAI_FT891_H
#define QUILOR_ESSAI_FT891_H

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../../commun/test/programme.h"

inline std::string VariableFt891(const char *nom) {
  char valeur[MAX_PATH];
  DWORD n = GetEnvironmentVariableA(nom, valeur, sizeof valeur);
  return n > 0 && n < sizeof valeur ? std::string(valeur) : std::string();
}

// The commands the simulator received so far, one a line.
inline std::vector<std::string> CommandesRecues() {
  std::vector<std::string> commandes;
  std::string chemin = VariableFt891("FT891_JOURNAL");
  if (chemin.empty()) return commandes;
  FILE *f = fopen(("Z:" + chemin).c_str(), "rb");
  if (!f) return commandes;
  char ligne[128];
  while (fgets(ligne, sizeof ligne, f)) {
    std::string l(ligne);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (!l.empty()) commandes.push_back(l);
  }
  fclose(f);
  return commandes;
}

// Waits until the simulator has received the command after the first depuis ones (at most about 8 s).
inline bool AttendreCommande(const std::string &commande, size_t depuis = 0) {
  for (int essai = 0; essai < 160; essai++) {
    std::vector<std::string> recues = CommandesRecues();
    for (size_t k = depuis; k < recues.size(); k++)
      if (recues[k] == commande) return true;
    Sleep(50);
  }
  return false;
}

// [Radio] PortCAT of quilor.ini for the life of the record, then put back.
struct ReglagePortCat {
  char ancien[64];
  bool existait;
  explicit ReglagePortCat(const char *port) {
    existait = GetPrivateProfileStringA("Radio", "PortCAT", "\x01", ancien, sizeof ancien, "quilor.ini") > 0 &&
               ancien[0] != '\x01';
    Ecrire(port);
  }
  ~ReglagePortCat() { Ecrire(existait ? ancien : nullptr); }
  // Written through to the file at once, for the program started next.
  static void Ecrire(const char *port) {
    WritePrivateProfileStringA("Radio", "PortCAT", port, "quilor.ini");
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");
  }
  static std::string Lire() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");
    char port[64] = "";
    GetPrivateProfileStringA("Radio", "PortCAT", "", port, sizeof port, "quilor.ini");
    return port;
  }
};

#endif
