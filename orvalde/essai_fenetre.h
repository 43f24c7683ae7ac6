// What the main window's tests share: the peer's variables, Wine paths, screenshots, a fresh
// window in a scratch profile and a link to the peer that wraps the test.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "essais.h"
#include "fenetre.h"
#include "liaison.h"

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

// The window's client area (or the whole screen) as it is on the display.
inline void Capturer(HWND fenetre, Toile* toile)
{
    HDC dc = GetDC(fenetre);
    BitBlt(toile->dc, 0, 0, toile->largeur, toile->hauteur, dc, 0, 0, SRCCOPY);
    ReleaseDC(fenetre, dc);
}

// A fresh window whose settings file holds ini (none when empty).
inline HWND Demarrer(const std::string& ini = "")
{
    std::string profil = Temporaire("orvalde-profil");
    CreateDirectoryA(profil.c_str(), nullptr);
    if (ini.empty())
        DeleteFileA((profil + "\\orvalde.ini").c_str());
    else
        EcrireFichier(profil + "\\orvalde.ini", ini);
    // Wine's own value would otherwise win.
    SetEnvironmentVariableA("USERPROFILE", profil.c_str());
    HWND f = DemarrerOrvalde(GetModuleHandleW(nullptr));
    ShowWindow(f, SW_SHOW);
    UpdateWindow(f);
    Pomper(300);
    return f;
}

inline std::u16string Texte(HWND f)
{
    WCHAR b[1024];
    int n = GetWindowTextW(f, b, 1024);
    return std::u16string(reinterpret_cast<const char16_t*>(b), (size_t)n);
}

// A fresh window linked to the peer whose fingerprint is stored first; null without a link.
inline HWND RelierAuPair()
{
    HWND f = Demarrer();
    std::string adresse = "127.0.0.1:" + Variable("ORVALDE_PORT");
    EcrireReglage("Empreintes", adresse.c_str(), Variable("ORVALDE_EMPREINTE").c_str());
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    if (LaLiaison.relie.load() == 1) return f;
    DestroyWindow(f);
    return nullptr;
}

// The peer's journal once it holds the text (or after about five seconds).
inline std::string JournalPair(const std::string& attendu)
{
    std::string journal;
    for (int essai = 0; essai < 50; essai++) {
        journal = LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
        if (journal.find(attendu) != std::string::npos) break;
        Pomper(100);
    }
    return journal;
}
