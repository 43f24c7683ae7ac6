// temoin: logs "name|arguments" (UTF-8, CR LF) to the file QUILOR_TEMOIN_JOURNAL names, then
// exits 0. Copied under another program's name, it shows a test what was started and how.
#include <windows.h>

namespace {

// The arguments: the command line after the program's own name (quoted or not) and its blanks.
const WCHAR *Arguments(const WCHAR *ligne) {
  if (*ligne == L'"') {
    ligne++;
    while (*ligne && *ligne != L'"') ligne++;
    if (*ligne) ligne++;
  } else {
    while (*ligne && *ligne != L' ' && *ligne != L'\t') ligne++;
  }
  while (*ligne == L' ' || *ligne == L'\t') ligne++;
  return ligne;
}

void Ajouter(HANDLE fichier, const WCHAR *texte) {
  char utf8[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, texte, -1, utf8, sizeof utf8, nullptr, nullptr);
  DWORD ecrit = 0;
  if (n > 1) WriteFile(fichier, utf8, (DWORD)(n - 1), &ecrit, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  WCHAR journal[MAX_PATH], chemin[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"QUILOR_TEMOIN_JOURNAL", journal, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  DWORD longueur = GetModuleFileNameW(nullptr, chemin, MAX_PATH);
  if (longueur == 0 || longueur >= MAX_PATH) return 2;
  const WCHAR *nom = chemin;
  for (const WCHAR *p = chemin; *p; p++)
    if (*p == L'\\' || *p == L'/') nom = p + 1;
  HANDLE fichier = INVALID_HANDLE_VALUE;
  // Several stand-ins may start at once: wait for the others' appends.
  for (int essai = 0; essai < 100 && fichier == INVALID_HANDLE_VALUE; essai++) {
    fichier = CreateFileW(journal, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (fichier == INVALID_HANDLE_VALUE) Sleep(20);
  }
  if (fichier == INVALID_HANDLE_VALUE) return 2;
  Ajouter(fichier, nom);
  Ajouter(fichier, L"|");
  Ajouter(fichier, Arguments(GetCommandLineW()));
  Ajouter(fichier, L"\r\n");
  CloseHandle(fichier);
  return 0;
}
