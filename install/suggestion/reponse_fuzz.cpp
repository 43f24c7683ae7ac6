// Any server answer through LireChamp, for every field the form reads, with small outputs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fiche.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reponse(reinterpret_cast<const char*>(data), size);  // NUL-ended as the program reads it
  for (const char* nom : {"ok", "numero", "erreur"})
    for (size_t taille : {size_t{1}, size_t{2}, size_t{16}, size_t{200}}) {
      char sortie[200];
      if (LireChamp(reponse.c_str(), nom, sortie, taille) && std::strlen(sortie) >= taille) __builtin_trap();
    }
  return 0;
}
