// lourdix FICHIER: reads the file to its end and prints its size, CRC-32 and reading time.
#include <windows.h>

#include <cstdio>

#include "lourdix_calcul.h"

namespace {

unsigned char g_tampon[kTailleBloc];

void Ligne(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  // Flushed so that progress appears at once even when the output goes to a pipe or a file.
  std::fflush(stdout);
}

}  // namespace

// Returns 2 without an argument, 1 when opening or reading fails, 0 once the end is reached.
int main(int argc, char** argv) {
  DWORD debut = GetTickCount();
  if (argc < 2) {
    Ligne("Usage : lourdix FICHIER\n");
    return 2;
  }
  const char* nom = argv[1];
  HANDLE fichier = CreateFileA(nom, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (fichier == INVALID_HANDLE_VALUE) {
    Ligne("Impossible d'ouvrir %s (erreur %lu)\n", nom, GetLastError());
    return 1;
  }
  LARGE_INTEGER taille{};
  // The size is only announced. The reading goes on until ReadFile gives no bytes, so a failure
  // here does not stop it, and the last line shows what was really read.
  if (!GetFileSizeEx(fichier, &taille)) taille.QuadPart = 0;
  Ligne("%s : %llu octets annonces\n", nom, static_cast<unsigned long long>(taille.QuadPart));
  Lecture lecture;
  for (;;) {
    DWORD lus = 0;
    if (!ReadFile(fichier, g_tampon, sizeof g_tampon, &lus, nullptr)) {
      // Saved first, because CloseHandle may change it.
      DWORD erreur = GetLastError();
      CloseHandle(fichier);
      Ligne("Erreur de lecture %lu apres %llu octets\n", erreur, static_cast<unsigned long long>(lecture.octets));
      return 1;
    }
    if (lus == 0) break;
    // With full blocks a line comes every 512 * 65536 bytes, that is 32 Mo.
    if (CompterBloc(lecture, g_tampon, lus))
      Ligne("  %llu Mo lus...\n", static_cast<unsigned long long>(lecture.octets / 1048576));
  }
  CloseHandle(fichier);
  Ligne("%llu octets lus en %llu blocs, CRC-32 = %08X, %lu ms\n", static_cast<unsigned long long>(lecture.octets),
        static_cast<unsigned long long>(lecture.blocs), CrcFinal(lecture), GetTickCount() - debut);
  return 0;
}
