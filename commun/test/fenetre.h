// Helpers of the window tests: texts read back in UTF-16, a hidden parent, a log of the calls
// that the stand-in platform library received.
#ifndef QUILOR_COMMUN_TEST_FENETRE_H
#define QUILOR_COMMUN_TEST_FENETRE_H

#include <windows.h>

#include <string>

#include "essais.h"

inline std::u16string Utf16(const char *utf8) {
  WCHAR b[512];
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, b, 512);
  return n > 0 ? std::u16string(reinterpret_cast<const char16_t *>(b), static_cast<size_t>(n - 1)) : u"";
}

inline std::u16string TexteFenetre(HWND f) {
  WCHAR b[512];
  int n = GetWindowTextW(f, b, 512);
  return std::u16string(reinterpret_cast<const char16_t *>(b), static_cast<size_t>(n));
}

inline size_t Occurrences(const std::string &texte, const std::string &motif) {
  size_t n = 0;
  for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + motif.size())) n++;
  return n;
}

// Points the stand-in platform library at a fresh fixture holding texte and at an emptied log.
inline void FixerDoublure(const std::string &fixture, const std::string &texte, const std::string &journal) {
  EcrireFichier(fixture, texte);
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
}

// The stand-in pointed at a fixture and a log named after nom for one test's life; unset after.
struct DoublureEssai {
  std::string fixture, journal;
  DoublureEssai(const char *nom, const std::string &texte)
      : fixture(Temporaire((std::string(nom) + ".quilor.txt").c_str())), journal(Temporaire((std::string(nom) + ".log").c_str())) {
    FixerDoublure(fixture, texte, journal);
  }
  // Replaced whole, never rewritten in place: the stand-in reads the file at every call and must
  // see the old lines or the new ones, not the empty file between truncation and write.
  void Changer(const std::string &texte) const {
    std::string nouveau = fixture + ".nouveau";
    EcrireFichier(nouveau, texte);
    for (int essai = 0; essai < 200 && !MoveFileExA(nouveau.c_str(), fixture.c_str(), MOVEFILE_REPLACE_EXISTING); essai++)
      Sleep(5);
  }
  std::string Appels() const { return LireFichier(journal); }
  ~DoublureEssai() {
    SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", nullptr);
  }
};

inline HWND Parent() {
  static HWND parent = CreateWindowExA(0, "STATIC", "essai", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                       nullptr, nullptr, nullptr);
  return parent;
}

#endif
