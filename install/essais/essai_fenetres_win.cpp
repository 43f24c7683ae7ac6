// essai-fenetres: what the script tests do to the windows of another program.
//   fermer CLASSE          posts WM_CLOSE to the window of that class
//   fermer-titre TITRE     posts WM_CLOSE to the top-level window of that title
//   commande CLASSE ID     posts WM_COMMAND ID to it
//   existe CLASSE          exit 0 when such a window exists now
//   repond CLASSE          exit 0 when that window handles a message within a second
//   boite TITRE [ID]       prints the text of the message box with that title (UTF-8), then
//                          presses its button ID (default IDOK)
//   lire CLASSE ID         prints the text of the control ID of that window (UTF-8)
//   presse-papiers         prints the clipboard's CF_TEXT
//   ca FICHIER.der         adds the test CA to this prefix's LOCAL_MACHINE "Root" store
//   valeur CLE NOM         prints the type and the byte length of a HKEY_LOCAL_MACHINE value
//   controles CLASSE       prints one line per child control: id, class, 1 when enabled, text;
//                          then one line "id<TAB>item<TAB>text" per item of each list box
//   ecrire CLASSE ID TEXTE sets the text of that child control
//   clic CLASSE ID         sends BM_CLICK to that child button
//   choisir CLASSE ID N    selects item N of that child list box and tells its parent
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

void EcrireUtf8(const WCHAR* texte, int n) {
  static char utf8[65536];
  int m = WideCharToMultiByte(CP_UTF8, 0, texte, n, utf8, sizeof utf8, nullptr, nullptr);
  if (m > 0) std::fwrite(utf8, 1, static_cast<size_t>(m), stdout);
}

BOOL CALLBACK DecrireControle(HWND enfant, LPARAM) {
  WCHAR classe[64];
  static WCHAR texte[16384];
  GetClassNameW(enfant, classe, 64);
  DWORD_PTR n = 0;
  // WM_GETTEXT, not GetWindowText: the text of another process's edit control.
  SendMessageTimeoutW(enfant, WM_GETTEXT, 16384, reinterpret_cast<LPARAM>(texte), SMTO_ABORTIFHUNG, 2000, &n);
  std::printf("%d\t", GetDlgCtrlID(enfant));
  EcrireUtf8(classe, lstrlenW(classe));
  std::printf("\t%d\t", IsWindowEnabled(enfant) ? 1 : 0);
  for (DWORD_PTR i = 0; i < n; i++)
    if (texte[i] == L'\r' || texte[i] == L'\n') texte[i] = L'|';
  EcrireUtf8(texte, static_cast<int>(n));
  std::printf("\n");
  return TRUE;
}

BOOL CALLBACK DecrireListes(HWND enfant, LPARAM) {
  WCHAR classe[64];
  GetClassNameW(enfant, classe, 64);
  if (lstrcmpiW(classe, L"ListBox") != 0) return TRUE;
  LRESULT n = SendMessageW(enfant, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; i++) {
    static WCHAR texte[4096];
    if (SendMessageW(enfant, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= 4096) continue;
    LRESULT l = SendMessageW(enfant, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(texte));
    std::printf("%d\titem\t", GetDlgCtrlID(enfant));
    EcrireUtf8(texte, static_cast<int>(l));
    std::printf("\n");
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
  if (!std::strcmp(quoi, "valeur") && argc > 3) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[2], 0, KEY_READ, &h) != ERROR_SUCCESS) return 1;
    DWORD type = 0, taille = 0;
    LONG r = RegQueryValueExA(h, argv[3], nullptr, &type, nullptr, &taille);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS) return 1;
    std::printf("%lu %lu\n", static_cast<unsigned long>(type), static_cast<unsigned long>(taille));
    return 0;
  }
  if (!std::strcmp(quoi, "fermer-titre")) {
    int n = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!arguments || n < 3) return 2;
    for (int i = 0; i < 100; i++) {
      HWND t = FindWindowW(nullptr, arguments[2]);
      if (t) return PostMessageW(t, WM_CLOSE, 0, 0) ? 0 : 1;
      Sleep(100);
    }
    return 1;
  }
  if (!std::strcmp(quoi, "existe")) return FindWindowA(argv[2], nullptr) ? 0 : 1;
  if (!std::strcmp(quoi, "boite")) {
    // The title from the UTF-16 command line: argv holds it in the ANSI code page.
    int n = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!arguments || n < 3) return 2;
    HWND boite = Attendre(nullptr, arguments[2]);
    if (!boite) return 1;
    Sleep(200);
    EnumChildWindows(boite, TexteBoite, 0);
    std::fflush(stdout);
    // A click on the button itself: Wine's box ends a Yes/No question only from its buttons.
    int bouton = argc > 3 ? std::atoi(argv[3]) : IDOK;
    HWND b = GetDlgItem(boite, bouton);
    DWORD_PTR r;
    if (b)
      SendMessageTimeoutA(b, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    else
      PostMessageA(boite, WM_COMMAND, static_cast<WPARAM>(bouton), 0);
    return 0;
  }
  HWND f = Attendre(argv[2], nullptr);
  if (!f) return 1;
  if (!std::strcmp(quoi, "repond")) {
    DWORD_PTR r;
    return SendMessageTimeoutA(f, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &r) ? 0 : 1;
  }
  if (!std::strcmp(quoi, "lire") && argc > 3) {
    // WM_GETTEXT: another process's control answers with its current text.
    HWND controle = GetDlgItem(f, std::atoi(argv[3]));
    if (!controle) return 1;
    static WCHAR texte[8192];
    LRESULT n = SendMessageW(controle, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(texte));
    static char utf8[24576];
    int m = WideCharToMultiByte(CP_UTF8, 0, texte, static_cast<int>(n), utf8, sizeof utf8, nullptr, nullptr);
    if (m > 0) std::fwrite(utf8, 1, static_cast<size_t>(m), stdout);
    return 0;
  }
  if (!std::strcmp(quoi, "controles")) {
    EnumChildWindows(f, DecrireControle, 0);
    EnumChildWindows(f, DecrireListes, 0);
    return 0;
  }
  if (!std::strcmp(quoi, "ecrire") && argc > 4) {
    int n = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &n);
    HWND c = GetDlgItem(f, std::atoi(argv[3]));
    if (!c || !arguments || n < 5) return 1;
    DWORD_PTR r;
    SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arguments[4]), SMTO_ABORTIFHUNG, 5000, &r);
    return 0;
  }
  if (!std::strcmp(quoi, "clic") && argc > 3) {
    HWND b = GetDlgItem(f, std::atoi(argv[3]));
    if (!b) return 1;
    SendMessageA(b, BM_CLICK, 0, 0);
    return 0;
  }
  if (!std::strcmp(quoi, "choisir") && argc > 4) {
    int id = std::atoi(argv[3]);
    HWND l = GetDlgItem(f, id);
    if (!l) return 1;
    SendMessageA(l, LB_SETCURSEL, static_cast<WPARAM>(std::atoi(argv[4])), 0);
    SendMessageA(f, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(l));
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
