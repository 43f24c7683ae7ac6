// temoin: a stand-in for a program that another one starts; copied under that program's name, it
// appends one line saying how it was started (UTF-8), then exits 0.
// - With QUILOR_TEMOIN_JOURNAL set (the desktop tests): "name|arguments" and CR LF, in that file.
// - Otherwise (the installation tests): "its full path<TAB>its command line<TAB>its working folder"
//   and LF, in the file QUILOR_TEMOIN names, else C:\temoin.txt.
#include <windows.h>

#include <string>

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

std::string Utf8(const WCHAR *texte) {
  char utf8[4096];
  int n = WideCharToMultiByte(CP_UTF8, 0, texte, -1, utf8, sizeof utf8, nullptr, nullptr);
  return n > 1 ? std::string(utf8, (size_t)(n - 1)) : std::string();
}

// Appends the line; tries times every 20 ms while another stand-in holds the file.
int Ajouter(const WCHAR *journal, DWORD partage, int essais, const std::string &ligne) {
  HANDLE fichier = INVALID_HANDLE_VALUE;
  for (int essai = 0; essai < essais && fichier == INVALID_HANDLE_VALUE; essai++) {
    fichier = CreateFileW(journal, FILE_APPEND_DATA, partage, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE && essai + 1 < essais) Sleep(20);
  }
  if (fichier == INVALID_HANDLE_VALUE) return 0;
  DWORD ecrit = 0;
  WriteFile(fichier, ligne.data(), (DWORD)ligne.size(), &ecrit, nullptr);
  CloseHandle(fichier);
  return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  WCHAR journal[MAX_PATH], chemin[MAX_PATH];
  DWORD longueur = GetModuleFileNameW(nullptr, chemin, MAX_PATH);
  DWORD n = GetEnvironmentVariableW(L"QUILOR_TEMOIN_JOURNAL", journal, MAX_PATH);
  if (n > 0) {
    if (n >= MAX_PATH || longueur == 0 || longueur >= MAX_PATH) return 2;
    const WCHAR *nom = chemin;
    for (const WCHAR *p = chemin; *p; p++)
      if (*p == L'\\' || *p == L'/') nom = p + 1;
    // Several stand-ins may start at once: each waits for the others' appends.
    std::string ligne = Utf8(nom) + "|" + Utf8(Arguments(GetCommandLineW())) + "\r\n";
    return Ajouter(journal, FILE_SHARE_READ, 100, ligne) ? 0 : 2;
  }
  n = GetEnvironmentVariableW(L"QUILOR_TEMOIN", journal, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) lstrcpyW(journal, L"C:\\temoin.txt");
  WCHAR dossier[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, dossier);
  std::string ligne = Utf8(chemin) + "\t" + Utf8(GetCommandLineW()) + "\t" + Utf8(dossier) + "\n";
  return Ajouter(journal, FILE_SHARE_READ | FILE_SHARE_WRITE, 1, ligne) ? 0 : 1;
}
