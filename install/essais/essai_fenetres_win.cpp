// essai-fenetres: what the script tests do to the windows of another program.
//   fermer CLASSE          posts WM_CLOSE to the window of that class
//   commande CLASSE ID     posts WM_COMMAND ID to it
//   existe CLASSE          exit 0 when such a window exists now
//   boite TITRE [ID]       prints the text of the message box with that title (UTF-8), then
//                          presses its button ID (default IDOK)
//   texte CLASSE ID TEXTE  sets the text of the control ID of that window
//   lire CLASSE ID         prints the text of the control ID of that window (UTF-8)
//   presse-papiers         prints the clipboard's CF_TEXT
//   ca FICHIER.der         adds the test CA to this prefix's LOCAL_MACHINE "Root" store
// The window is waited for up to 10 s; exit 1 when it did not come.
#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND Attendre(const char* classe, const WCHAR* titre) {
  for (int i = 0; i < 100; i++) {
    HWND f = titre ? FindWindowW(L"#32770", titre) : FindWindowA(classe, nullptr);
    if (f) return f;
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK TexteBoite(HWND enfant, LPARAM) {
  WCHAR classe[32];
  GetClassNameW(enfant, classe, 32);
  if (lstrcmpiW(classe, L"Static") == 0) {
    WCHAR texte[2048];
    int n = GetWindowTextW(enfant, texte, 2048);
    char utf8[6144];
    int m = WideCharToMultiByte(CP_UTF8, 0, texte, n, utf8, sizeof utf8, nullptr, nullptr);
    if (m > 0) std::fwrite(utf8, 1, static_cast<size_t>(m), stdout);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* quoi = argv[1];
  if (!std::strcmp(quoi, "presse-papiers")) {
    if (!OpenClipboard(nullptr)) return 1;
    HANDLE h = GetClipboardData(CF_TEXT);
    if (h) {
      const char* t = static_cast<const char*>(GlobalLock(h));
      if (t) std::fwrite(t, 1, std::strlen(t), stdout);
      GlobalUnlock(h);
    }
    CloseClipboard();
    return h ? 0 : 1;
  }
  if (argc < 3) return 2;
  if (!std::strcmp(quoi, "ca")) {
    FILE* f = std::fopen(argv[2], "rb");
    if (!f) return 1;
    static unsigned char der[16384];
    size_t n = std::fread(der, 1, sizeof der, f);
    std::fclose(f);
    HCERTSTORE racine = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!racine) return 1;
    BOOL ok = CertAddEncodedCertificateToStore(racine, X509_ASN_ENCODING, der, static_cast<DWORD>(n),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(racine, 0);
    return ok ? 0 : 1;
  }
  if (!std::strcmp(quoi, "existe")) return FindWindowA(argv[2], nullptr) ? 0 : 1;
  if (!std::strcmp(quoi, "boite")) {
    // The title from the wide command line: argv is in the ANSI code page, which cannot hold every accent.
    int n = 0;
    LPWSTR* larges = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!larges || n < 3) return 2;
    HWND boite = Attendre(nullptr, larges[2]);
    if (!boite) return 1;
    Sleep(200);
    EnumChildWindows(boite, TexteBoite, 0);
    std::fflush(stdout);
    PostMessageA(boite, WM_COMMAND, argc > 3 ? std::atoi(argv[3]) : IDOK, 0);
    return 0;
  }
  HWND f = Attendre(argv[2], nullptr);
  if (!f) return 1;
  if ((!std::strcmp(quoi, "texte") && argc > 4) || (!std::strcmp(quoi, "lire") && argc > 3)) {
    // Through the wide command line and WM_SETTEXT / WM_GETTEXT: accents survive, and another
    // process's control answers with its current text.
    HWND controle = GetDlgItem(f, std::atoi(argv[3]));
    if (!controle) return 1;
    if (quoi[0] == 't') {
      int n = 0;
      LPWSTR* larges = CommandLineToArgvW(GetCommandLineW(), &n);
      if (!larges || n < 5) return 2;
      SendMessageW(controle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(larges[4]));
      return 0;
    }
    static WCHAR texte[8192];
    LRESULT n = SendMessageW(controle, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(texte));
    static char utf8[24576];
    int m = WideCharToMultiByte(CP_UTF8, 0, texte, static_cast<int>(n), utf8, sizeof utf8, nullptr, nullptr);
    if (m > 0) std::fwrite(utf8, 1, static_cast<size_t>(m), stdout);
    return 0;
  }
  if (!std::strcmp(quoi, "fermer"))
    PostMessageA(f, WM_CLOSE, 0, 0);
  else if (!std::strcmp(quoi, "commande") && argc > 3)
    PostMessageA(f, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[3])), 0);
  else
    return 2;
  return 0;
}
