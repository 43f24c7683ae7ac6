// implanto's portable logic: the platform's list of disks, the size texts and the status texts.
// Shown formats pass through Traduire.
#pragma once
#include <cstddef>

constexpr int kDisquesMax = 16;

struct DisqueCible {
  int id;
  int tailleD;  // MB of D:; 0 keeps the image's size
  int limite;   // D: is limited to 2 TB
  char ligne[400];
};

struct ListeDisques {
  int tailleImage;  // MB
  int sorteImage;   // 0 not said, 1 with the radio programs, 2 the system alone
  int deuxiemeLigne;
  int nombre;
  DisqueCible disques[kDisquesMax];
};

// Reads the list answer (LF-separated lines): line 1 the image, then at most 16 disks of at least
// five TAB-separated fields, each line cut at 199 characters.
void LireListeDisques(const char* reponse, ListeDisques* liste);

// "%d Mo", "%d,%d Go", "%d Go" or "%d,%d To" (32 bytes).
void TexteTaille(int mo, char* tampon);

// The status once the disks are listed: the image sentence and the hint.
void TexteImage(const ListeDisques& liste, char* sortie, size_t taille);
// The introduction kept for the descriptions: the status as shown (399 characters) up to its first CR LF.
void CouperIntroduction(const char* statut, char* introduction, size_t taille);
// The status for a chosen disk (at most 699 characters).
void DecrireDisque(const char* introduction, const DisqueCible& disque, char* sortie, size_t taille);
// The status while the image is written (at most 199 characters).
void TexteProgression(int milliemes, const char* etape, char* sortie, size_t taille);
// The success box's text (at most 599 characters).
void TexteTermine(int sorteImage, char* sortie, size_t taille);
