// Helpers of the installation programs' window tests under Wine: another process's control text
// read with WM_GETTEXT, its message boxes answered while this thread keeps pumping, waits on a
// condition, and the screen kept as a BMP to look at.
#pragma once
#include <windows.h>

#include <string>

#include "essais.h"

// The text of a control of another process, in UTF-8 (GetWindowText would give only the caption
// it was created with).
inline std::string TexteControle(HWND controle) {
  static WCHAR large[70000];
  LRESULT n = SendMessageW(controle, WM_GETTEXT, 70000, reinterpret_cast<LPARAM>(large));
  static char utf8[210000];
  int m = WideCharToMultiByte(CP_UTF8, 0, large, static_cast<int>(n), utf8, sizeof utf8, nullptr, nullptr);
  return std::string(utf8, m > 0 ? static_cast<size_t>(m) : 0);
}

// Waits, pumping this thread's messages, until the condition holds (at most about ten seconds).
template <class Condition>
bool AttendreQue(Condition condition) {
  for (int k = 0; k < 200; k++) {
    if (condition()) return true;
    Pomper(50);
  }
  return condition();
}

// The text of the box captioned titre once it is shown, after pressing bouton; the box is gone
// when this returns. This thread pumps while it waits: under Wine, showing the box may wait for
// this thread to answer messages sent to it.
inline std::string RepondreEnPompant(const char* titre, int bouton) {
  HWND boite = nullptr;
  for (int k = 0; k < 300 && !(boite && IsWindowVisible(boite)); k++) {
    Pomper(50);
    boite = FindWindowA("#32770", titre);
  }
  if (!boite) return "";
  Pomper(100);
  char texte[2048] = "";
  GetWindowTextA(GetDlgItem(boite, 0xFFFF), texte, sizeof texte);
  PostMessageA(boite, WM_COMMAND, static_cast<WPARAM>(bouton), 0);
  for (int k = 0; k < 100 && IsWindow(boite); k++) Pomper(50);
  return texte;
}

// A screen pixel as 0x00RRGGBB.
inline uint32_t PixelEcran(int x, int y) {
  HDC ecran = GetDC(nullptr);
  COLORREF c = GetPixel(ecran, x, y);
  ReleaseDC(nullptr, ecran);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The whole screen as a BMP in the build's screenshot folder.
inline void Photographier(const char* nom) {
  int l = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC ecran = GetDC(nullptr), memoire = CreateCompatibleDC(ecran);
  BITMAPINFOHEADER e = {sizeof e, l, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP image = CreateDIBSection(ecran, reinterpret_cast<BITMAPINFO*>(&e), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ avant = SelectObject(memoire, image);
  BitBlt(memoire, 0, 0, l, h, ecran, 0, 0, SRCCOPY);
  GdiFlush();
  DWORD taille = static_cast<DWORD>(((l * 3 + 3) & ~3) * h);
  BITMAPFILEHEADER f = {0x4D42, static_cast<DWORD>(sizeof f + sizeof e + taille), 0, 0,
                        static_cast<DWORD>(sizeof f + sizeof e)};
  std::string contenu(reinterpret_cast<const char*>(&f), sizeof f);
  contenu.append(reinterpret_cast<const char*>(&e), sizeof e);
  contenu.append(static_cast<const char*>(bits), taille);
  std::string dossier = std::string(QUILOR_BIN_DIR) + "/../screenshots";
  CreateDirectoryA(dossier.c_str(), nullptr);
  EcrireFichier(dossier + "/" + nom, contenu);
  SelectObject(memoire, avant);
  DeleteObject(image);
  DeleteDC(memoire);
  ReleaseDC(nullptr, ecran);
}
