/*
 * Computes a CRC-32 byte by byte through a 256-entry table; Crc32 adds the starting value and the
 * final complement around Crc32Ajouter, which applies neither.
 */
#include "crc.h"

namespace {

struct TableCrc {
  uint32_t v[256];
  TableCrc() {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[n] = c;
    }
  }
};

const TableCrc& Table() {
  // Built on the first call, and only once even when several threads arrive together.
  static const TableCrc table;
  return table;
}

}  // namespace

uint32_t Crc32Ajouter(uint32_t courant, const void* octets, size_t taille) {
  const uint32_t* t = Table().v;
  const unsigned char* p = static_cast<const unsigned char*>(octets);
  for (size_t i = 0; i < taille; i++) courant = t[(courant ^ p[i]) & 0xFF] ^ (courant >> 8);
  return courant;
}

uint32_t Crc32(const void* octets, size_t taille) {
  return Crc32Ajouter(0xFFFFFFFFu, octets, taille) ^ 0xFFFFFFFFu;
}
