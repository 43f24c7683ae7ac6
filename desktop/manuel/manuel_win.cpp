// manuel: opens the manual in Firefox (after a one-time notice) or its text summary in scribel.
#include <windows.h>

#include <shellapi.h>

#include "commun.h"
#include "manuel_logique.h"

namespace {

const char Titre[] = "Manuel";

// True for folders as well as files.
int Existe(void *, const char *chemin) { return GetFileAttributesA(chemin) != INVALID_FILE_ATTRIBUTES; }

// Once: the notice, and the marker file written whatever the answer.
int PrevenirUneFois(void *) {
  // Room for 227 characters and the terminator, the longest value CheminMarqueur accepts.
  char appdata[228], marqueur[300];
  DWORD n = GetEnvironmentVariableA("APPDATA", appdata, sizeof appdata);
  // GetEnvironmentVariableA returns 0 for a missing variable and the needed size when the buffer
  // is too small, so both tests precede any use of appdata. Without a marker path the notice is
  // skipped and the browser allowed.
  if (n == 0 || n > 227 || !CheminMarqueur(appdata, marqueur, sizeof marqueur)) return 1;
  // Once the marker exists the browser is allowed without asking, even if the first answer was No.
  if (GetFileAttributesA(marqueur) != INVALID_FILE_ATTRIBUTES) return 1;
  int r = MessageBoxA(nullptr,
                      Traduire("Le manuel s'affiche dans Firefox.\n\nLa première fois, Firefox vous demande d'accepter "
                               "ses conditions\nd'utilisation avant d'afficher la page. C'est à vous de décider :\nle "
                               "manuel apparaît ensuite.\n\nOui : ouvrir le manuel dans Firefox.\nNon : lire le résumé "
                               "en texte simple dans le Scribel."),
                      Traduire(Titre), MB_YESNO | MB_ICONINFORMATION);
  // The file stays empty because only its existence is tested. If it can't be created, the notice
  // comes back at the next start.
  HANDLE f = CreateFileA(marqueur, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  return r == IDYES;
}

long Lancer(void *, const char *programme, const char *parametres, const char *dossier, int maximise) {
  // ShellExecuteA returns a status number typed as a handle; going through INT_PTR lets it narrow
  // to long in a 64-bit build too.
  return (long)(INT_PTR)ShellExecuteA(nullptr, "open", programme, parametres, dossier,
                                      maximise ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void Absent(void *) {
  MessageBoxA(nullptr,
              Traduire("Le manuel est sur le disque des logiciels (D:\\Manuel).\nCe disque n'est pas present : demarrez "
                       "QUILOR OS depuis l'image complete."),
              Traduire(Titre), MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR ligne, int) {
  // The values follow the field order of ActionsManuel; contexte is null because these callbacks
  // ignore it.
  ActionsManuel a = {Existe, PrevenirUneFois, Lancer, Absent, nullptr};
  return LancerManuel(&a, ligne);
}
