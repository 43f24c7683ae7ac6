// Any tool output: bounded lists, safe bus ids, descriptions within their size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "usbipd_liste.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    ListeUsbipd liste;
    LireListeUsbipd((const char*)donnees, n, &liste);
    if (liste.nPartages < 0 || liste.nPartages > PartagesUsbipdMax) abort();
    if (liste.nLibres < 0 || liste.nLibres > LibresUsbipdMax) abort();
    // One index covers both lists: with 2 shared devices, i = 3 is libres[1]. The counts are
    // checked first, since a bad one would send this loop outside the arrays.
    for (int i = 0; i < liste.nPartages + liste.nLibres; i++) {
        const PeripheriqueUsbipd& p = i < liste.nPartages ? liste.partages[i] : liste.libres[i - liste.nPartages];
        if (!BusIdSur(p.busId) || strlen(p.busId) > BusIdMax) abort();
        if (strlen(p.description) > DescriptionUsbipdMax) abort();
    }
    return 0;
}
