// bluetooth's logic without windows: the device record and its list line.
#ifndef QUILOR_BLUETOOTH_LOGIQUE_H
#define QUILOR_BLUETOOTH_LOGIQUE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

enum { AppareilsMax = 40, BasseConsommation = 1, Appaire = 2, Relie = 4 };

// One device, 128 bytes.
struct AppareilBt {
  char nom[64];      // may be empty; need not end in NUL
  char adresse[18];
  char sorte[40];
  char inutilise[2];
  int32_t drapeaux;  // bit 0 low energy, bit 1 paired, bit 2 connected
};
static_assert(sizeof(AppareilBt) == 128, "AppareilBt is 128 bytes");
static_assert(offsetof(AppareilBt, adresse) == 64, "AppareilBt layout");
static_assert(offsetof(AppareilBt, sorte) == 82, "AppareilBt layout");
static_assert(offsetof(AppareilBt, drapeaux) == 124, "AppareilBt layout");

// The name, or the address when the name is empty (each read within its field).
std::string NomAppareil(const AppareilBt &a);
std::string LigneAppareil(const AppareilBt &a);

#endif
