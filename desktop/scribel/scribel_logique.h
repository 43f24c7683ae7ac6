// scribel, the text editor: its command line, the document's file on disk and the printed pages.
#ifndef QUILOR_SCRIBEL_LOGIQUE_H
#define QUILOR_SCRIBEL_LOGIQUE_H

#include <stddef.h>
#include <stdio.h>

// What the command line asks: print without a window (/p), and the file named.
struct CommandeScribel {
  int imprimer;
  char fichier[260];
};
void AnalyserCommandeScribel(const char *ligne, CommandeScribel *commande);

// The largest file the editor loads: well below what a 32-bit size or the edit control can hold.
enum : unsigned long long { ScribelTailleMax = 64ull * 1024 * 1024 };

// The whole file in a new buffer (malloc, NUL added after the bytes) and its length: 1, else 0
// (cannot be opened, larger than ScribelTailleMax, short read) with nothing allocated.
int LireDocument(const char *chemin, char **octets, size_t *longueur);
// One write of the document's bytes to the file: 1 when all of them were written.
typedef int (*EcrireBloc)(FILE *f, const char *octets, size_t longueur);
// Writes the document through a temporary neighbour that replaces the file only when every write
// and the close succeeded: 1, else 0 with the old file whole. ecrire null: fwrite.
int EcrireDocument(const char *chemin, const char *octets, size_t longueur, EcrireBloc ecrire);

// Margin in tenths of a millimetre: 30 on a printable width below 100 mm, else 150.
int MargeDixiemesMm(int pixelsLargeur, int pixelsParPouce);
// a x b / c rounded half away from zero, as the Win32 multiply-divide rounds; -1 when c is 0.
int MultiplierDiviser(int a, int b, int c);
// Characters per printed line, kept between 8 and 511.
int ColonnesParLigne(int largeurImprimable, int marge, int largeurCaractere);

// The page a printed line goes to.
struct PageImpression {
  int hauteurPage, margeHaut, margeBas, hauteurLigne;
};
// Walks the text into printed lines: CR skipped, TAB to the next multiple of 8 columns, LF ends
// a line, a full line printed at once. ligne gets each line, whether it opens a new page, and its
// y. Returns the number of lines (0 for a text without any: one empty page is still printed).
int DecouperLignes(const char *texte, size_t longueur, int colonnes, const PageImpression *page,
                   void (*ligne)(void *contexte, const char *texte, int longueur, int nouvellePage, int y),
                   void *contexte);

#endif
