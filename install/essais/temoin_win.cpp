// temoin: a stand-in for a program that another one starts (a setup, a tool): it appends one
// line "its own file name<TAB>its command line<TAB>its working folder" to the file named by
// QUILOR_TEMOIN (else C:\temoin.txt) and exits 0.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char journal[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("QUILOR_TEMOIN", journal, sizeof journal);
  if (n == 0 || n >= sizeof journal) lstrcpyA(journal, "C:\\temoin.txt");
  char soi[MAX_PATH], dossier[MAX_PATH];
  GetModuleFileNameA(nullptr, soi, sizeof soi);
  GetCurrentDirectoryA(sizeof dossier, dossier);
  HANDLE f = CreateFileA(journal, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  const char* ligne = GetCommandLineA();
  DWORD e;
  WriteFile(f, soi, lstrlenA(soi), &e, nullptr);
  WriteFile(f, "\t", 1, &e, nullptr);
  WriteFile(f, ligne, lstrlenA(ligne), &e, nullptr);
  WriteFile(f, "\t", 1, &e, nullptr);
  WriteFile(f, dossier, lstrlenA(dossier), &e, nullptr);
  WriteFile(f, "\n", 1, &e, nullptr);
  CloseHandle(f);
  return 0;
}
