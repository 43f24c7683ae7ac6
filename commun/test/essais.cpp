#include "essais.h"

#include <stdio.h>

std::string LireFichier(const std::string &chemin) {
  std::string texte;
  FILE *f = fopen(chemin.c_str(), "rb");
  if (!f) return texte;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) texte.append(b, n);
  fclose(f);
  return texte;
}

int EcrireFichier(const std::string &chemin, const std::string &texte) {
  FILE *f = fopen(chemin.c_str(), "wb");
  if (!f) return 0;
  int ecrit = fwrite(texte.data(), 1, texte.size(), f) == texte.size();
  return fclose(f) == 0 && ecrit;
}

#if defined(_WIN32)
std::string Temporaire(const char *nom) {
  char dossier[MAX_PATH];
  GetTempPathA(sizeof dossier, dossier);
  return std::string(dossier) + nom;
}

void Pomper(DWORD ms) {
  DWORD debut = GetTickCount();
  while (GetTickCount() - debut < ms) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(2);
  }
}

std::string Avertissement(const char *titre) {
  for (int essai = 0; essai < 100; essai++) {
    HWND boite = FindWindowA("#32770", titre);
    if (boite) {
      char texte[256] = "";
      GetWindowTextA(GetDlgItem(boite, 0xFFFF), texte, sizeof texte);
      PostMessageA(boite, WM_COMMAND, IDOK, 0);
      for (int k = 0; k < 40 && IsWindow(boite); k++) Sleep(50);
      return texte;
    }
    Sleep(50);
  }
  return "";
}
#endif
