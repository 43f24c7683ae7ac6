/*
 * Gives the tests their file, window and drawing helpers. File contents pass whole through
 * std::string in binary mode, so line endings and NUL bytes survive a round trip. The Windows part
 * finds a message box by its caption, reads its text, then posts the button's command to it.
 * Drawings go to a memory bitmap whose pixels are read directly, after GDI has been flushed.
 */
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
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports a failure to flush buffered bytes.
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
  // The unsigned difference stays right when the tick counter wraps to zero.
  while (GetTickCount() - debut < ms) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(2);
  }
}

std::string Avertissement(const char *titre) { return Repondre(titre, IDOK); }

std::string Repondre(const char *titre, int bouton, DWORD attente) {
  // A box just answered may stay, hidden, for a while under load: it is never the next one.
  static HWND answered = nullptr;
  // One search every 50 ms: the default 5000 ms gives 100 attempts, and an attente below 50 gives
  // none.
  for (DWORD essai = 0; essai < attente / 50; essai++) {
    HWND boite = nullptr;
    while ((boite = FindWindowExA(nullptr, boite, "#32770", titre)) != nullptr)
      if (boite != answered && IsWindowVisible(boite)) break;
    if (boite) {
      char texte[2048] = "";
      // The text is read before the button is posted, since the box and its controls vanish once
      // answered. 0xFFFF is the identifier of a message box's text control.
      GetWindowTextA(GetDlgItem(boite, 0xFFFF), texte, sizeof texte);
      PostMessageA(boite, WM_COMMAND, static_cast<WPARAM>(bouton), 0);
      answered = boite;
      // Waits up to about 10 seconds for the box to go, so that a following call does not meet it
      // still on screen.
      for (int k = 0; k < 200 && IsWindow(boite) && IsWindowVisible(boite); k++) Sleep(50);
      return texte;
    }
    Sleep(50);
  }
  return "";
}

Toile::Toile(int l, int h) : largeur(l), hauteur(h), dc(CreateCompatibleDC(nullptr)) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = largeur;
  // A negative height makes the rows top-down, which lets y * largeur + x address a pixel from the
  // top left.
  bi.bmiHeader.biHeight = -hauteur;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  image_ = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  pixels_ = static_cast<uint32_t *>(bits);
  avant_ = SelectObject(dc, image_);
  for (int i = 0; i < largeur * hauteur; i++) pixels_[i] = 0xFFFFFF;
}

Toile::~Toile() {
  // A bitmap still selected into a DC cannot be deleted, so the earlier one goes back first.
  SelectObject(dc, avant_);
  DeleteObject(image_);
  DeleteDC(dc);
}

uint32_t Toile::Pixel(int x, int y) const {
  // GDI may batch its drawing; without the flush the memory could lack the latest strokes.
  GdiFlush();
  return pixels_[y * largeur + x] & 0xFFFFFF;
}

int Toile::FinEncre() const {
  GdiFlush();
  int fin = 0;
  for (int y = 0; y < hauteur; y++)
    for (int x = 0; x < largeur; x++)
      if ((pixels_[y * largeur + x] & 0xFFFFFF) != 0xFFFFFF && x + 1 > fin) fin = x + 1;
  return fin;
}
#endif
