// What the window tests under Wine share: the peer's variables, its Linux paths as Wine shows
// them, and screenshots written to the build's screenshots folder. Header only.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "essais.h"

inline std::string Variable(const char* nom)
{
    char v[1024];
    DWORD n = GetEnvironmentVariableA(nom, v, sizeof v);
    return n > 0 && n < sizeof v ? v : "";
}

// A Linux path as Wine shows it.
inline std::string CheminWine(std::string chemin)
{
    for (char& c : chemin)
        if (c == '/') c = '\\';
    return chemin.empty() || chemin[0] != '\\' ? chemin : "Z:" + chemin;
}

inline void EcrireBmp(const std::string& nom, const Toile& toile)
{
    std::string chemin = std::string(QUILOR_BIN_DIR) + "/../screenshots";
    CreateDirectoryA(chemin.c_str(), nullptr);
    chemin += "/" + nom + ".bmp";
    FILE* f = fopen(chemin.c_str(), "wb");
    if (!f) return;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof ih;
    ih.biWidth = toile.largeur;
    ih.biHeight = -toile.hauteur;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + 4 * toile.largeur * toile.hauteur;
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&ih, sizeof ih, 1, f);
    for (int y = 0; y < toile.hauteur; y++)
        for (int x = 0; x < toile.largeur; x++) {
            uint32_t p = toile.Pixel(x, y);
            fwrite(&p, 4, 1, f);
        }
    fclose(f);
}

// The window's client area (or, for null, the whole screen) as it is on the display.
inline void Capturer(HWND fenetre, Toile* toile)
{
    HDC dc = GetDC(fenetre);
    BitBlt(toile->dc, 0, 0, toile->largeur, toile->hauteur, dc, 0, 0, SRCCOPY);
    ReleaseDC(fenetre, dc);
}

inline void CapturerEcran(const std::string& nom)
{
    Toile ecran(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Capturer(nullptr, &ecran);
    EcrireBmp(nom, ecran);
}
