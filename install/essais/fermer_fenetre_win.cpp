// fermer-fenetre CLASSE [COMMANDE]: waits up to 10 s for a top-level window of that class, then
// posts it WM_CLOSE (or WM_COMMAND with that id). Exit 0 when it was found, 1 otherwise.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int i = 0; i < 100; i++) {
    HWND f = FindWindowA(argv[1], nullptr);
    if (f) {
      if (argc > 2)
        PostMessageA(f, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[2])), 0);
      else
        PostMessageA(f, WM_CLOSE, 0, 0);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}
