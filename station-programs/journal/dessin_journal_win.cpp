// Painting of the lower part of the traffic log: status, list, scroll bar, detail, statistics.
#include <stdio.h>

#include "commun.h"
#include "journal_fenetre.h"
#include "textes.h"

namespace {

const COLORREF CouleurEntete = RGB(10, 60, 130);
const COLORREF CouleurCadre = RGB(198, 198, 198);
const COLORREF CouleurChoisie = RGB(0, 103, 192);
const COLORREF CouleurPaire = RGB(255, 255, 255);
const COLORREF CouleurImpaire = RGB(246, 248, 251);
const COLORREF CouleurTexte = RGB(26, 26, 26);
const COLORREF CouleurBlanc = RGB(255, 255, 255);
const COLORREF CouleurGris = RGB(110, 110, 110);
const COLORREF CouleurBarre = RGB(232, 232, 232);
const COLORREF CouleurFleches = RGB(68, 68, 68);
const COLORREF CouleurCurseur = RGB(150, 150, 150);

const int TexteX = 18;
const int ColonnesEtat = 76, ColonnesDetail = 114;

// FillRect leaves out the right and bottom edges, so droite and bas are one past the last pixel
// painted. The brush is deleted after each call because a repaint makes dozens of them and GDI
// handles are limited.
void Remplir(HDC dc, int gauche, int haut, int droite, int bas, COLORREF couleur) {
  RECT r = {gauche, haut, droite, bas};
  HBRUSH pinceau = CreateSolidBrush(couleur);
  FillRect(dc, &r, pinceau);
  DeleteObject(pinceau);
}

// Every row is filled before its text is drawn, rows past the end of the list included, so nothing
// stays from an earlier scroll position or filter.
void DessinerLignes(HDC dc, const FenetreJournal *w) {
  const Journal *j = &w->journal;
  const char *vide = TexteListeVide(j);
  for (int i = 0; i < JournalLignes; i++) {
    // The 246 and 18 must agree with ListeHaut and HauteurLigne in journal.cpp, or a click would
    // choose another row than the one drawn under it.
    int haut = 246 + 18 * i;
    int position = j->premiereLigne + i;
    if (position < j->nombreVisibles) {
      int indice = j->visibles[position];
      // The selection is an index into contacts, not a position in the list, hence the step
      // through visibles.
      bool choisie = indice == j->selection;
      // The stripe follows the position in the list, not the screen row, so a contact keeps its
      // shade while the list scrolls.
      Remplir(dc, 11, haut, 913, haut + 18, choisie ? CouleurChoisie : position % 2 == 0 ? CouleurPaire : CouleurImpaire);
      char texte[TexteLigneMax];
      TexteLigneContact(&j->contacts[indice], texte, sizeof texte);
      DessinerTexte(dc, TexteX, haut + 1, choisie ? CouleurBlanc : CouleurTexte, texte);
    } else {
      Remplir(dc, 11, haut, 913, haut + 18, CouleurPaire);
      if (i == 0 && vide) DessinerTexte(dc, TexteX, haut + 1, CouleurGris, vide);
    }
  }
}

void DessinerDefilement(HDC dc, const Journal *j) {
  Remplir(dc, 916, 244, 930, 464, CouleurBarre);
  // Each arrow is four one-pixel lines, 8, 6, 4 and 2 wide: the upper one narrows from y 253 up to
  // 250, the lower one from 454 down to 457.
  for (int k = 0; k < 4; k++) {
    Remplir(dc, 919 + k, 253 - k, 927 - k, 254 - k, CouleurFleches);
    Remplir(dc, 919 + k, 454 + k, 927 - k, 455 + k, CouleurFleches);
  }
  int haut = 0, hauteur = 0;
  if (CurseurDefilement(j, &haut, &hauteur)) Remplir(dc, 919, haut, 927, haut + hauteur, CouleurCurseur);
}

}  // namespace

void DessinerJournal(HDC dc, const FenetreJournal *w) {
  const Journal *j = &w->journal;
  DessinerCellule(dc, 316, 191, CouleurChoisie, w->etat, ColonnesEtat);

  Remplir(dc, 10, 222, 914, 244, CouleurEntete);
  char texte[TexteLigneMax], suite[TexteLigneMax];
  TexteEnteteListe(texte, sizeof texte);
  DessinerTexte(dc, TexteX, 225, CouleurBlanc, texte);
  Remplir(dc, 10, 244, 914, 245, CouleurCadre);
  Remplir(dc, 10, 463, 914, 464, CouleurCadre);
  // The side lines take columns 10 and 913 while the rows fill 11 to 912, so repainting rows
  // leaves the frame whole.
  Remplir(dc, 10, 244, 11, 464, CouleurCadre);
  Remplir(dc, 913, 244, 914, 464, CouleurCadre);

  DessinerLignes(dc, w);
  DessinerDefilement(dc, j);

  // One size serves for both buffers, so texte and suite must keep the same length.
  TextesDetail(j, w->locator, texte, suite, sizeof texte);
  bool choisi = SelectionValide(j);
  DessinerCellule(dc, 10, 470, choisi ? CouleurTexte : CouleurGris, texte, ColonnesDetail);
  DessinerCellule(dc, 10, 488, CouleurGris, suite, ColonnesDetail);

  Remplir(dc, 10, 512, 930, 513, CouleurCadre);
  TextesStatistiques(j, texte, suite, sizeof texte);
  DessinerCellule(dc, 10, 518, CouleurTexte, texte, ColonnesDetail);
  DessinerCellule(dc, 10, 536, CouleurChoisie, suite, ColonnesDetail);
}
