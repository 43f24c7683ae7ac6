/* morse: the Morse trainer. */
#include "morse_fenetre.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int affichage) {
  // The zeroed image holds one 32-bit pixel per point of the band and must exist before the
  // window, which receives its address.
  uint32_t *image = static_cast<uint32_t *>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(uint32_t) * BandeLargeur * BandeHauteur));
  if (!image) return 1;
  HWND fenetre = OuvrirFenetreMorse(instance, image, affichage);
  if (!fenetre) return 1;
  return BoucleMorse(fenetre);
}
