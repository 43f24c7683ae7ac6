// Searches of a generated catalogue at its 4 MB limit with the locale's comparison, as the add
// window makes them: milliseconds per search, for a word matching over 60 families and for one
// matching none.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "imprimantes.h"

int main() {
  std::string c;
  for (int i = 0; c.size() < CatalogueMax - 200; i++) {
    char ligne[200];
    snprintf(ligne, sizeof ligne, "%s %05d ; imprimante de bureau ; - ; PCL 5 ; PCL 6 ; USB, réseau ; 2014 ; oui : usb pcl\n",
             i % 500 == 0 ? "HP LaserJet" : "Fabricant Modèle", i);
    c += ligne;
  }
  for (const char *mot : {"laserjet", "zzqx"}) {
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    const int Tours = 3;
    size_t trouves = 0;
    QueryPerformanceCounter(&a);
    for (int t = 0; t < Tours; t++) trouves = ChercherFamilles(c.data(), c.size(), mot, ComparerLocale).size();
    QueryPerformanceCounter(&b);
    double ms = 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart) / Tours;
    printf("catalogue %zu octets, mot \"%s\" : %zu familles, %.1f ms par recherche\n", c.size(), mot, trouves, ms);
  }
  return 0;
}
