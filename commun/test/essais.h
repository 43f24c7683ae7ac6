// Helpers shared by the tests of commun and of the station programs: whole files read and
// written; under Windows, scratch paths, pumped messages, answered message boxes and a bitmap to
// draw on.
#ifndef QUILOR_COMMUN_TEST_ESSAIS_H
#define QUILOR_COMMUN_TEST_ESSAIS_H

#include <string>

// The whole file, or an empty text when it cannot be read.
std::string LireFichier(const std::string &chemin);
// Replaces the file with texte: 1 when all of it was written, else 0.
int EcrireFichier(const std::string &chemin, const std::string &texte);

#if defined(_WIN32)
#include <windows.h>

#include <stdint.h>

// nom in the temporary folder.
std::string Temporaire(const char *nom);
// Dispatches this thread's messages for about ms milliseconds.
void Pomper(DWORD ms);
// The text of the message box captioned titre, then the box closed with OK; empty when none
// comes within about five seconds.
std::string Avertissement(const char *titre);
// The same, the box closed with the button bouton (IDYES, IDNO...); waits at most attente ms.
std::string Repondre(const char *titre, int bouton, DWORD attente = 5000);

// A white 32-bit bitmap of largeur x hauteur pixels, rows top-down, selected into its own memory
// DC and read back pixel by pixel.
class Toile {
 public:
  Toile(int largeur, int hauteur);
  ~Toile();
  Toile(const Toile &) = delete;
  Toile &operator=(const Toile &) = delete;
  // The colour of a pixel, without its alpha byte.
  uint32_t Pixel(int x, int y) const;
  // The column after the rightmost one that is not white (0: all white).
  int FinEncre() const;

  const int largeur, hauteur;
  HDC dc;

 private:
  HBITMAP image_;
  HGDIOBJ avant_;
  uint32_t *pixels_;
};
#endif

#endif
