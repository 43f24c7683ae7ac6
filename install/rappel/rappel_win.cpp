// rappel: reminds a user running the system from its boot image to install it.
#include <windows.h>
#include <shellapi.h>

#include "commun.h"
#include "ecrire_texte.h"
#include "fenetres.h"

namespace {

enum { IdInstaller = 10, IdPlusTard = 11 };
HFONT g_entete;  // made on the first paint, kept

// Creates the text and the two buttons below the 68-pixel band that SurPeinture draws. As child
// windows they're destroyed with f.
void SurCreation(HWND f) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  CreerFenetre("STATIC",
               "Vous essayez QUILOR OS depuis l'image, sans l'avoir installé. Pour utiliser vos logiciels radio, "
               "installez-le sur l'ordinateur : depuis l'image, ils ne peuvent pas garder leurs réglages et certains ne "
               "s'ouvrent pas. L'installation prend quelques minutes, et vos réglages sont gardés.",
               WS_CHILD | WS_VISIBLE, 24, 84, 452, 124, f, nullptr, instance);
  CreerFenetre("BUTTON", "Plus tard", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 192, 226, 104, 32, f,
               reinterpret_cast<HMENU>(IdPlusTard), instance);
  HWND installer = CreerFenetre("BUTTON", "Installer maintenant", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                306, 226, 170, 32, f, reinterpret_cast<HMENU>(IdInstaller), instance);
  // The focus starts on the install button, so the keyboard acts on it without a Tab first.
  SetFocus(installer);
}

void SurPeinture(HWND f) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT bande = {0, 0, 500, 68};
  HBRUSH bleu = CreateSolidBrush(RGB(0, 103, 192));
  FillRect(dc, &bande, bleu);
  DeleteObject(bleu);
  SetBkMode(dc, TRANSPARENT);
  // Made once and reused, so repeated paints don't pile up font handles.
  if (!g_entete)
    g_entete = CreateFontA(-18, 0, 0, 0, 600, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Segoe UI Semibold");
  HGDIOBJ avant = SelectObject(dc, g_entete);
  SetTextColor(dc, RGB(255, 255, 255));
  const char* titre = "QUILOR OS n'est pas encore installé";
  EcrireTexte(dc, 24, 12, titre, lstrlenA(titre));
  // The second line is drawn in the context's initial font; putting it back also leaves g_entete
  // unselected when the paint ends.
  SelectObject(dc, avant);
  SetTextColor(dc, RGB(205, 226, 255));
  const char* sous = "Vos logiciels radio ont besoin de l'installation";
  EcrireTexte(dc, 24, 38, sous, lstrlenA(sous));
  EndPaint(f, &ps);
}

LRESULT CALLBACK FenetreRappel(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_PAINT:
      SurPeinture(f);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
        case IdInstaller:
          // Above 32 means the installer was started, and only then does the reminder close.
          // Otherwise a warning points to the desktop icon and the window stays for another try.
          if (reinterpret_cast<INT_PTR>(ShellExecuteA(f, "open", "implanto.exe", nullptr, nullptr, SW_SHOWNORMAL)) > 32)
            DestroyWindow(f);
          else
            MessageBoxA(f,
                        Traduire("L'installation n'a pas pu être ouverte. Utilisez l'icône « Installer QUILOR OS » du "
                                 "bureau."),
                        Traduire("Rappel d'installation"), MB_OK | MB_ICONWARNING);
          break;
        // Cancelling and "Plus tard" do the same thing: close and store nothing.
        case IDCANCEL:
        case IdPlusTard:
          DestroyWindow(f);
          break;
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(f);
      return 0;
    case WM_DESTROY:
      // Posts the WM_QUIT that ends a message loop; both buttons and the close box come here
      // through DestroyWindow.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // Searches by window class, so a second start only brings the open reminder to the front.
  HWND existante = FindWindowA("Installez", nullptr);
  if (existante) {
    SetForegroundWindow(existante);
    return 0;
  }
  // The class must exist before the window is created from it; a failure of either ends the
  // program with 1.
  if (!EnregistrerClasseProgramme(instance, "Installez", FenetreRappel)) return 1;
  // 364 is the height of 316 plus 48, which puts the window 24 pixels above the centre: on a
  // screen 768 high, y is 202 instead of 226.
  HWND f = CreerFenetre("Installez", "Rappel d'installation", WS_CAPTION | WS_SYSMENU,
                        (GetSystemMetrics(SM_CXSCREEN) - 502) / 2, (GetSystemMetrics(SM_CYSCREEN) - 364) / 2, 502, 316,
                        nullptr, nullptr, instance);
  if (!f) return 1;
  ShowWindow(f, affichage);
  UpdateWindow(f);
  return BoucleDialogue(f);
}
