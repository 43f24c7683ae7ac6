// The screenshot's PNG writer: RGB 8 bits, Sub filter on every row, one fixed-Huffman DEFLATE
// block from a greedy LZ77 matcher with a hash chain (RFC 1950, 1951, PNG).
#pragma once
#include <cstddef>
#include <cstdint>

// A growing byte buffer with a bit accumulator (oldest bit lowest).
struct EcritureBits {
  unsigned char* donnees = nullptr;
  int nombre = 0;
  int capacite = 0;
  uint32_t bits = 0;
  int nombreBits = 0;
  int echec = 0;
};

void AjouterOctet(EcritureBits& flux, unsigned char octet);
void AjouterMot32(EcritureBits& flux, uint32_t valeur);
void AjouterChunk(EcritureBits& flux, const char* type, const unsigned char* donnees, uint32_t taille);
void AjouterBits(EcritureBits& flux, uint32_t valeur, int n);
void AjouterCode(EcritureBits& flux, uint32_t code, int n);
void LibererEcriture(EcritureBits& flux);

uint32_t Adler32(const unsigned char* octets, size_t taille);

// The fixed-code symbols.
void EcrireLitteral(EcritureBits& flux, unsigned octet);
void EcrireLongueur(EcritureBits& flux, unsigned longueur);
void EcrireDistance(EcritureBits& flux, unsigned distance);

// The matcher's tables: head by hash, chain by position AND 0x7FFF.
struct TablesCorrespondance {
  int32_t* tete = nullptr;    // 65,536 entries
  int32_t* chaine = nullptr;  // 32,768 entries
};
int PrendreTables(TablesCorrespondance& tables);
void RendreTables(TablesCorrespondance& tables);
uint32_t HacheTrois(const unsigned char* b);
void InsererPosition(TablesCorrespondance& tables, const unsigned char* b, size_t p);
// The best match at p (length, 0 when below 3) and its distance.
unsigned ChercherCorrespondance(const TablesCorrespondance& tables, const unsigned char* b, size_t n, size_t p,
                                unsigned* distance);

// The zlib stream of n bytes; 0 when memory failed.
int CompresserZlib(const unsigned char* brut, size_t n, EcritureBits& flux);

// Largest capture taken: its raw image and streams stay well inside int counts.
constexpr uint64_t kPixelsCaptureMax = 64ull << 20;
// 1 when a capture of that size is taken; *octets the pixel buffer's size.
int TailleCaptureAcceptable(int64_t largeur, int64_t hauteur, size_t* octets);
// Halves a capture wider than 2,560 in place (every second pixel of every second row).
void ReduireCapture(uint32_t* pixels, int* largeur, int* hauteur);
// The PNG of 0x00RRGGBB top-down pixels; 1 with *png (malloc'ed) and *taille, 0 on failure.
int EncoderPng(const uint32_t* pixels, int largeur, int hauteur, unsigned char** png, uint32_t* taille);

// The preview's drawn size: the largest that keeps the proportions inside the client area,
// drawn from its top left (products in 64 bits, divisions rounded down).
void TailleApercu(int largeurImage, int hauteurImage, int largeurClient, int hauteurClient, int* largeur, int* hauteur);
