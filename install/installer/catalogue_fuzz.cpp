// Any body through the catalogue's first-line check and line reader, and any header or path
// through the stored file's name and the address splitting.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "telechargement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<LigneCatalogue> lignes(kLignesCatalogue);
  std::string corps = "# QUILOR OS catalogue 1\n" + std::string(reinterpret_cast<const char*>(data), size);
  for (const std::string& t : {std::string(reinterpret_cast<const char*>(data), size), corps}) {
    int n = LireCatalogue(t.data(), t.size(), lignes.data(), kLignesCatalogue);
    if (n > kLignesCatalogue) __builtin_trap();
    for (int i = 0; i < n; i++)
      if (!lignes[i].nom[0] || std::strlen(lignes[i].page) > 199) __builtin_trap();
  }
  std::string texte(reinterpret_cast<const char*>(data), size);  // NUL-ended as the headers are
  char nom[41];
  NomFichierTelecharge(texte.c_str(), texte.c_str(), nom);
  NomFichierTelecharge(nullptr, texte.c_str(), nom);
  if (!nom[0] || nom[0] == '.' || std::strlen(nom) > 40) __builtin_trap();
  AdresseTelechargement a;
  if (DecouperTelechargement(texte.c_str(), &a) == AdresseBonne && (a.port < 1 || a.port > 65535 || a.chemin[0] != '/'))
    __builtin_trap();
  return 0;
}
