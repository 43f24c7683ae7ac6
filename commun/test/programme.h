// Helpers of the tests that start a program of the build under Wine: its main window found by
// class, or its console answer read from a pipe with its exit code.
#ifndef QUILOR_COMMUN_TEST_PROGRAMME_H
#define QUILOR_COMMUN_TEST_PROGRAMME_H

#include <windows.h>

#include <string>

#include "essais.h"

// A program of the build, or at a full path, started (in dossier when given, with its arguments),
// its main window found by class once it is shown; closed and waited for at the end.
struct ProgrammeLance {
  PROCESS_INFORMATION processus = {};
  HWND fenetre = nullptr;
  ProgrammeLance(const char *exe, const char *classe, const char *dossier = nullptr, const char *arguments = nullptr) {
    // A path with its drive (a copy outside the build) is started as it stands.
    std::string chemin = exe[0] && exe[1] == ':' ? std::string(exe) : std::string(QUILOR_BIN_DIR) + "/" + exe;
    std::string ligne = "\"" + chemin + "\"";
    if (arguments) ligne += std::string(" ") + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, FALSE, 0, nullptr, dossier, &si, &processus)) return;
    // Found once it is shown, so that its controls are all made and filled.
    WaitForInputIdle(processus.hProcess, 10000);
    for (int essai = 0; essai < 200 && !fenetre && classe; essai++) {
      HWND f = FindWindowA(classe, nullptr);
      if (f && IsWindowVisible(f))
        fenetre = f;
      else
        Sleep(50);
    }
  }
  // The exit code once the program ended within ms, else STILL_ACTIVE.
  DWORD CodeDeSortie(DWORD ms) {
    DWORD code = STILL_ACTIVE;
    if (processus.hProcess && WaitForSingleObject(processus.hProcess, ms) == WAIT_OBJECT_0)
      GetExitCodeProcess(processus.hProcess, &code);
    return code;
  }
  ~ProgrammeLance() {
    if (fenetre && IsWindow(fenetre)) PostMessageA(fenetre, WM_CLOSE, 0, 0);
    if (processus.hProcess) {
      if (WaitForSingleObject(processus.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(processus.hProcess, 1);
      CloseHandle(processus.hProcess);
      CloseHandle(processus.hThread);
    }
  }
};

// Repondre once the box of another process is shown, so that the button is not pressed while it
// is being made.
inline std::string RepondreAffichee(const char *titre, int bouton) {
  for (int k = 0; k < 100; k++) {
    HWND b = FindWindowA("#32770", titre);
    if (b && IsWindowVisible(b)) break;
    Sleep(50);
  }
  Sleep(100);
  return Repondre(titre, bouton);
}

// What a program of the build (or at a full path) writes to its standard output (a pipe), and its
// exit code.
inline std::string SortieConsole(const char *exe, const char *arguments, DWORD *code) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE lecture, ecriture;
  *code = (DWORD)-1;
  if (!CreatePipe(&lecture, &ecriture, &sa, 0)) return "";
  SetHandleInformation(lecture, HANDLE_FLAG_INHERIT, 0);
  std::string chemin = exe[0] && exe[1] == ':' ? std::string(exe) : std::string(QUILOR_BIN_DIR) + "/" + exe;
  std::string ligne = "\"" + chemin + "\" " + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = ecriture;
  si.hStdError = ecriture;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION p = {};
  BOOL lance = CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &p);
  CloseHandle(ecriture);
  std::string sortie;
  if (lance) {
    // Read until the program has ended, not until the pipe closes: a process that Wine starts
    // meanwhile (the prefix's own services) may inherit the writing end.
    char tampon[4096];
    for (int essai = 0; essai < 3000; essai++) {
      bool fini = WaitForSingleObject(p.hProcess, 10) == WAIT_OBJECT_0;
      DWORD disponible = 0, lu = 0;
      while (PeekNamedPipe(lecture, nullptr, 0, nullptr, &disponible, nullptr) && disponible > 0 &&
             ReadFile(lecture, tampon, disponible < sizeof tampon ? disponible : sizeof tampon, &lu, nullptr) && lu > 0)
        sortie.append(tampon, lu);
      if (fini) break;
    }
    GetExitCodeProcess(p.hProcess, code);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
  }
  CloseHandle(lecture);
  return sortie;
}

// The window's client area as a BMP in the build's screenshot folder, to be looked at.
inline void Photographier(HWND fenetre, const char *nom) {
  RECT r;
  GetClientRect(fenetre, &r);
  HDC dc = GetDC(fenetre), memoire = CreateCompatibleDC(dc);
  BITMAPINFOHEADER e = {sizeof e, r.right, r.bottom, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void *bits;
  HBITMAP image = CreateDIBSection(dc, (BITMAPINFO *)&e, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ avant = SelectObject(memoire, image);
  BitBlt(memoire, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  GdiFlush();
  DWORD taille = (DWORD)(((r.right * 3 + 3) & ~3) * r.bottom);
  BITMAPFILEHEADER f = {0x4D42, (DWORD)(sizeof f + sizeof e + taille), 0, 0, (DWORD)(sizeof f + sizeof e)};
  std::string contenu((const char *)&f, sizeof f);
  contenu.append((const char *)&e, sizeof e);
  contenu.append((const char *)bits, taille);
  EcrireFichier(std::string(QUILOR_BIN_DIR) + "/../" + nom, contenu);
  SelectObject(memoire, avant);
  DeleteObject(image);
  DeleteDC(memoire);
  ReleaseDC(fenetre, dc);
}

#endif
