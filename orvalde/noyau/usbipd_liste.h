// The devices that "usbipd list" prints, shared and not shared.
#pragma once

#include <cstddef>

enum {
    SortieUsbipdMax = 32767,
    PartagesUsbipdMax = 16,
    LibresUsbipdMax = 32,
    BusIdMax = 14,
    DescriptionUsbipdMax = 150,
};

// The description stays in the tool's code page; the window converts it.
struct PeripheriqueUsbipd {
    char busId[BusIdMax + 1];
    char description[DescriptionUsbipdMax + 1];
};

struct ListeUsbipd {
    PeripheriqueUsbipd partages[PartagesUsbipdMax];
    int nPartages;
    PeripheriqueUsbipd libres[LibresUsbipdMax];
    int nLibres;
};

// Reads at most SortieUsbipdMax bytes of the output; anything out of form gives no line.
void LireListeUsbipd(const char* sortie, size_t n, ListeUsbipd* liste);
// Digits, "-", digits: the only bus ids ever passed to the tool.
bool BusIdSur(const char* busId);

// The next folder of a PATH value from *position, only when it is absolute ("C:\..." or
// "\\server\..."): relative entries such as "." name the current folder and are skipped.
// Surrounding quotes are dropped. 0 at the end of the value.
int DossierPathSuivant(const char16_t* path, size_t* position, char16_t* dossier, size_t taille);
