// A Yaesu FT-891 answering its CAT commands in memory, for the tests of the programs that
// drive it through CatCommande.
#ifndef QUILOR_POSTE_SIMULE_H
#define QUILOR_POSTE_SIMULE_H

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cat.h"

struct PosteSimule {
  std::string identification = "ID0650;";
  bool muet = false;          // answers nothing
  bool sansFrequence = false; // answers "ID;" but not "FA;"
  bool refuseFrequence = false;
  long hertz = 14074000;
  char mode = '2';
  std::vector<std::string> commandes;
  std::string aLire;
  LiaisonCat liaison;

  PosteSimule() {
    // The callbacks are lambdas without captures, so they reach the object through this pointer;
    // the simulator must therefore stay at its address while the link is in use.
    liaison.contexte = this;
    liaison.vider = [](void *c) { static_cast<PosteSimule *>(c)->aLire.clear(); };
    liaison.ecrire = [](void *c, const char *o, int n) { return static_cast<PosteSimule *>(c)->Recevoir(std::string(o, n)); };
    liaison.lireOctet = [](void *c, char *o) {
      PosteSimule *p = static_cast<PosteSimule *>(c);
      // Returning 0 means no byte is waiting, which is how a mute transceiver appears to the
      // reader.
      if (p->aLire.empty()) return 0;
      *o = p->aLire[0];
      p->aLire.erase(0, 1);
      return 1;
    };
    liaison.ligneDtr = nullptr;
  }

  int Recevoir(const std::string &c) {
    // Recorded before the muet test, so tests also see the commands that get no answer.
    commandes.push_back(c);
    if (muet) return 1;
    char r[32];
    if (c == "ID;") {
      aLire = identification;
    } else if (c == "FA;") {
      if (!sansFrequence) {
        snprintf(r, sizeof r, "FA%09ld;", hertz);
        aLire = r;
      }
    } else if (c == "MD0;") {
      aLire = std::string("MD0") + mode + ";";
    } else if (c.size() == 12 && c.compare(0, 2, "FA") == 0) {
      // "FA", nine digits and ";" make the 12 characters. Base 10 is explicit because of the
      // leading zeros: "FA050313000;" gives 50313000, and the conversion stops at the semicolon.
      if (!refuseFrequence) hertz = strtol(c.c_str() + 2, nullptr, 10);
    } else if (c.size() == 5 && c.compare(0, 3, "MD0") == 0) {
      mode = c[3];
    }
    return 1;
  }
};

#endif
