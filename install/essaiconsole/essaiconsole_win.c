/* essaiconsole: coloured words written with the console functions alone. No C run time: the
   entry point is Entree, and only six kernel32 functions are imported. */
#include <windows.h>

static HANDLE g_sortie;

static void Ecrire(const char* texte) {
  DWORD ecrits;
  WriteFile(g_sortie, texte, (DWORD)lstrlenA(texte), &ecrits, NULL);
}

void Entree(void) {
  static const char* const mots[7] = {"bleu", "vert", "cyan", "rouge", "magenta", "jaune", "blanc"};
  WORD couleur;
  g_sortie = GetStdHandle(STD_OUTPUT_HANDLE);
  Ecrire("API Win32 directe (WriteFile, SetConsoleTextAttribute) :\r\n");
  for (couleur = 1; couleur <= 7; couleur++) {
    SetConsoleTextAttribute(g_sortie, (WORD)(couleur | FOREGROUND_INTENSITY));
    Ecrire("  ");
    Ecrire(mots[couleur - 1]);
  }
  SetConsoleTextAttribute(g_sortie, 7);
  Ecrire("\r\nPause d'une seconde avec Sleep()...");
  Sleep(1000);
  Ecrire(" termine.\r\n");
  ExitProcess(42);
}
