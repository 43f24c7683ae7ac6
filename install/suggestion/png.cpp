/*
 * Turns 32-bit pixels into a complete PNG in memory. EncoderPng filters the rows, CompresserZlib
 * packs them into one deflate block with the fixed Huffman codes, and AjouterChunk frames the
 * result. All output goes through EcritureBits, whose echec flag stays set after a failure, so
 * writers are chained freely and the flag is tested at the end. Whole bytes bypass the pending
 * bits, so the bit stream must be padded before any are appended. The remaining functions limit,
 * halve or fit image sizes.
 */
#include "png.h"

#include <cstdlib>
#include <cstring>

#include "crc.h"

namespace {

constexpr int kPremiereCapacite = 65536;
constexpr unsigned kLongueurMax = 258;
constexpr size_t kFenetre = 32768;
// Bounds the candidates tried at each position: a higher value may find longer matches but costs
// time on repetitive images.
constexpr int kCandidatsMax = 24;

// Entry i gives the shortest length of a symbol and kExtraLongueur[i] the bits that follow it: 13
// with 1 extra bit covers 13 and 14.
const unsigned short kBasesLongueur[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned char kExtraLongueur[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned short kBasesDistance[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                           33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned char kExtraDistance[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

}  // namespace

void AjouterOctet(EcritureBits& flux, unsigned char octet) {
  if (flux.echec) return;
  if (flux.nombre >= flux.capacite) {
    if (flux.capacite > (1 << 30)) {
      flux.echec = 1;
      return;
    }
    int capacite = flux.capacite ? flux.capacite * 2 : kPremiereCapacite;
    // With a null donnees this acts as malloc. On failure the old block stays in flux until
    // LibererEcriture frees it.
    void* nouveau = std::realloc(flux.donnees, static_cast<size_t>(capacite));
    if (!nouveau) {
      flux.echec = 1;
      return;
    }
    flux.donnees = static_cast<unsigned char*>(nouveau);
    flux.capacite = capacite;
  }
  flux.donnees[flux.nombre++] = octet;
}

// Most significant byte first, the order PNG and the zlib checksum require.
void AjouterMot32(EcritureBits& flux, uint32_t valeur) {
  for (int decalage = 24; decalage >= 0; decalage -= 8) AjouterOctet(flux, static_cast<unsigned char>(valeur >> decalage));
}

// The length counts the data alone, whereas the CRC covers the type and the data.
void AjouterChunk(EcritureBits& flux, const char* type, const unsigned char* donnees, uint32_t taille) {
  AjouterMot32(flux, taille);
  for (int i = 0; i < 4; i++) AjouterOctet(flux, static_cast<unsigned char>(type[i]));
  for (uint32_t i = 0; i < taille; i++) AjouterOctet(flux, donnees[i]);
  if (flux.echec) return;
  uint32_t crc = Crc32Ajouter(0xFFFFFFFFu, type, 4);
  crc = Crc32Ajouter(crc, donnees, taille) ^ 0xFFFFFFFFu;
  AjouterMot32(flux, crc);
}

// Low bits go out first. Fewer than 8 bits are pending on entry, so n may reach 25 without losing
// any, and valeur must have no bit set above its n lowest.
void AjouterBits(EcritureBits& flux, uint32_t valeur, int n) {
  flux.bits |= valeur << flux.nombreBits;
  flux.nombreBits += n;
  while (flux.nombreBits >= 8) {
    AjouterOctet(flux, static_cast<unsigned char>(flux.bits));
    flux.bits >>= 8;
    flux.nombreBits -= 8;
  }
}

// Huffman codes are sent from their top bit, the opposite of AjouterBits, so the code is mirrored
// first: 0x30 on 8 bits becomes 0x0C.
void AjouterCode(EcritureBits& flux, uint32_t code, int n) {
  uint32_t inverse = 0;
  for (int i = 0; i < n; i++) inverse |= ((code >> i) & 1u) << (n - 1 - i);
  AjouterBits(flux, inverse, n);
}

void LibererEcriture(EcritureBits& flux) {
  std::free(flux.donnees);
  flux = EcritureBits{};
}

uint32_t Adler32(const unsigned char* octets, size_t taille) {
  uint32_t a = 1, b = 0;
  while (taille) {
    size_t bloc = taille < 5552 ? taille : 5552;  // sums stay below 2^32 before the modulo
    taille -= bloc;
    while (bloc--) {
      a += *octets++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

// Bytes from 144 up take 9 bits: 200 is sent as 0x190 + 56 = 0x1C8.
void EcrireLitteral(EcritureBits& flux, unsigned octet) {
  if (octet < 144)
    AjouterCode(flux, 0x30 + octet, 8);
  else
    AjouterCode(flux, 0x190 + (octet - 144), 9);
}

void EcrireLongueur(EcritureBits& flux, unsigned longueur) {
  // 258 has its own symbol, 285, with no extra bits, which is why the search below starts at 27
  // and not 28.
  if (longueur >= kLongueurMax) {
    AjouterCode(flux, 0xC5, 8);
    return;
  }
  // Needs a length of at least 3, or i would pass below 0. For 20, i stops at 12: symbol 269, then
  // 20 - 19 = 1 on 2 extra bits.
  int i = 27;
  while (kBasesLongueur[i] > longueur) i--;
  unsigned symbole = 257 + i;
  if (symbole <= 279)
    AjouterCode(flux, symbole - 256, 7);
  else
    AjouterCode(flux, 0xC0 + (symbole - 280), 8);
  AjouterBits(flux, longueur - kBasesLongueur[i], kExtraLongueur[i]);
}

// Needs a distance of at least 1. For 100, i stops at 13, whose base is 97, and the remaining 3
// goes out on 5 extra bits.
void EcrireDistance(EcritureBits& flux, unsigned distance) {
  int i = 29;
  while (kBasesDistance[i] > distance) i--;
  AjouterCode(flux, static_cast<uint32_t>(i), 5);
  AjouterBits(flux, distance - kBasesDistance[i], kExtraDistance[i]);
}

// tete holds the latest position for each hash, chaine the one before it for each slot of the
// window, and -1 ends a chain.
int PrendreTables(TablesCorrespondance& tables) {
  tables.tete = static_cast<int32_t*>(std::malloc(65536 * sizeof(int32_t)));
  tables.chaine = static_cast<int32_t*>(std::malloc(32768 * sizeof(int32_t)));
  if (!tables.tete || !tables.chaine) {
    // Also frees the one table that was obtained when the other failed.
    RendreTables(tables);
    return 0;
  }
  for (int i = 0; i < 65536; i++) tables.tete[i] = -1;
  for (int i = 0; i < 32768; i++) tables.chaine[i] = -1;
  return 1;
}

void RendreTables(TablesCorrespondance& tables) {
  std::free(tables.tete);
  std::free(tables.chaine);
  tables = TablesCorrespondance{};
}

// The result stays below 65536, the size of tete. Different triples can share a hash, so matches
// are confirmed byte by byte.
uint32_t HacheTrois(const unsigned char* b) { return (uint32_t{b[0]} << 8) ^ (uint32_t{b[1]} << 4) ^ b[2]; }

void InsererPosition(TablesCorrespondance& tables, const unsigned char* b, size_t p) {
  uint32_t h = HacheTrois(b + p);
  // The old head must be linked before the next line replaces it, or the earlier positions are
  // lost.
  tables.chaine[p & 0x7FFF] = tables.tete[h];
  tables.tete[h] = static_cast<int32_t>(p);
}

// Needs three readable bytes at p, and must run before p is inserted, otherwise p would find
// itself at distance 0.
unsigned ChercherCorrespondance(const TablesCorrespondance& tables, const unsigned char* b, size_t n, size_t p,
                                unsigned* distance) {
  size_t reste = n - p;
  unsigned permise = reste < kLongueurMax ? static_cast<unsigned>(reste) : kLongueurMax;
  unsigned meilleure = 0;
  *distance = 0;
  int32_t candidat = tables.tete[HacheTrois(b + p)];
  for (int examines = 0; examines < kCandidatsMax && candidat >= 0; examines++) {
    size_t c = static_cast<size_t>(candidat);
    // Beyond the window the slots of chaine have been reused by newer positions, so the links can
    // no longer be followed.
    if (p - c > kFenetre) break;
    // A candidate that differs at this byte cannot beat the best length, so the full comparison is
    // skipped. The index stays in range because the loop ends once the best equals permise.
    if (b[c + meilleure] == b[p + meilleure]) {
      unsigned l = 0;
      while (l < permise && b[c + l] == b[p + l]) l++;
      if (l > meilleure) {
        meilleure = l;
        *distance = static_cast<unsigned>(p - c);
        if (l == permise) break;
      }
    }
    candidat = tables.chaine[c & 0x7FFF];
  }
  if (meilleure < 3) {
    *distance = 0;
    return 0;
  }
  return meilleure;
}

int CompresserZlib(const unsigned char* brut, size_t n, EcritureBits& flux) {
  uint32_t adler = Adler32(brut, n);
  AjouterOctet(flux, 0x78);
  AjouterOctet(flux, 0x01);
  TablesCorrespondance tables;
  if (!PrendreTables(tables)) return 0;
  // Marks the block as the last one; the next two bits select the fixed codes.
  AjouterBits(flux, 1, 1);
  AjouterBits(flux, 1, 2);
  size_t p = 0;
  while (p < n) {
    // The last two bytes are too few to hash, so they go out as literals.
    if (p + 3 > n) {
      EcrireLitteral(flux, brut[p++]);
      continue;
    }
    unsigned distance = 0;
    unsigned longueur = ChercherCorrespondance(tables, brut, n, p, &distance);
    InsererPosition(tables, brut, p);
    if (longueur >= 3) {
      EcrireLongueur(flux, longueur);
      EcrireDistance(flux, distance);
      // Positions inside the match are recorded too, so later matches can start there.
      for (size_t q = p + 1; q < p + longueur; q++)
        if (q + 3 <= n) InsererPosition(tables, brut, q);
      p += longueur;
    } else {
      EcrireLitteral(flux, brut[p++]);
    }
  }
  // Seven zero bits are the end-of-block symbol, 256.
  AjouterCode(flux, 0, 7);
  // Completes the current byte, because AjouterMot32 would otherwise put the checksum ahead of the
  // pending bits.
  if (flux.nombreBits) AjouterBits(flux, 0, 8 - flux.nombreBits);
  RendreTables(tables);
  AjouterMot32(flux, adler);
  return !flux.echec;
}

int TailleCaptureAcceptable(int64_t largeur, int64_t hauteur, size_t* octets) {
  if (largeur <= 0 || hauteur <= 0) return 0;
  uint64_t pixels = static_cast<uint64_t>(largeur) * static_cast<uint64_t>(hauteur);
  // The limit on each side matters as well as the product: huge sides could wrap the 64-bit
  // product to a small value.
  if (largeur > 1000000 || hauteur > 1000000 || pixels > kPixelsCaptureMax) return 0;
  *octets = static_cast<size_t>(pixels * 4);
  return 1;
}

// Keeps one pixel in four, in place: 3840 x 2160 becomes 1920 x 1080. The write index never passes
// the read index, so no pixel is overwritten before it is read.
void ReduireCapture(uint32_t* pixels, int* largeur, int* hauteur) {
  if (*largeur <= 2560) return;
  int l = *largeur / 2, h = *hauteur / 2;
  size_t ancienne = static_cast<size_t>(*largeur);
  for (int r = 0; r < h; r++)
    for (int c = 0; c < l; c++) pixels[static_cast<size_t>(r) * l + c] = pixels[2 * r * ancienne + 2 * c];
  *largeur = l;
  *hauteur = h;
}

// On success the caller owns *png and releases it with std::free; on failure it stays null.
int EncoderPng(const uint32_t* pixels, int largeur, int hauteur, unsigned char** png, uint32_t* taille) {
  *png = nullptr;
  *taille = 0;
  size_t octetsPixels = 0;
  if (!TailleCaptureAcceptable(largeur, hauteur, &octetsPixels)) return 0;
  // One filter byte and three bytes per pixel: 5761 for a width of 1920.
  size_t ligne = 1 + 3 * static_cast<size_t>(largeur);
  size_t n = ligne * static_cast<size_t>(hauteur);
  unsigned char* brut = static_cast<unsigned char*>(std::malloc(n));
  if (!brut) return 0;
  for (int r = 0; r < hauteur; r++) {
    unsigned char* d = brut + static_cast<size_t>(r) * ligne;
    const uint32_t* s = pixels + static_cast<size_t>(r) * static_cast<size_t>(largeur);
    *d++ = 1;
    // The filter stores differences from the left pixel, which counts as zero at the start of a
    // row. Flat areas become runs of zeros that match well.
    uint32_t gauche = 0;
    for (int c = 0; c < largeur; c++) {
      // The casts keep each difference modulo 256, so the bits of higher channels and the pixel's
      // top byte have no effect.
      uint32_t v = s[c];
      *d++ = static_cast<unsigned char>((v >> 16) - (gauche >> 16));
      *d++ = static_cast<unsigned char>((v >> 8) - (gauche >> 8));
      *d++ = static_cast<unsigned char>(v - gauche);
      gauche = v;
    }
  }
  EcritureBits zlib;
  int compresse = CompresserZlib(brut, n, zlib);
  // Freed before the result is tested, so both outcomes release it.
  std::free(brut);
  if (!compresse) {
    LibererEcriture(zlib);
    return 0;
  }
  EcritureBits fichier;
  static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  for (unsigned char o : kSignature) AjouterOctet(fichier, o);
  unsigned char entete[13] = {};
  for (int i = 0; i < 4; i++) {
    entete[i] = static_cast<unsigned char>(static_cast<uint32_t>(largeur) >> (24 - 8 * i));
    entete[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(hauteur) >> (24 - 8 * i));
  }
  // 8 bits per channel and colour type 2, RGB without alpha; the three bytes left at zero mean
  // deflate, standard filters and no interlacing.
  entete[8] = 8;
  entete[9] = 2;
  AjouterChunk(fichier, "IHDR", entete, 13);
  AjouterChunk(fichier, "IDAT", zlib.donnees, static_cast<uint32_t>(zlib.nombre));
  LibererEcriture(zlib);
  AjouterChunk(fichier, "IEND", nullptr, 0);
  if (fichier.echec) {
    LibererEcriture(fichier);
    return 0;
  }
  *png = fichier.donnees;
  *taille = static_cast<uint32_t>(fichier.nombre);
  return 1;
}

// Fits to the width, then to the height if that overflows: 1920 x 1080 in 400 x 200 first gives
// 400 x 225, then 355 x 200. Both image sides must be non-zero.
void TailleApercu(int largeurImage, int hauteurImage, int largeurClient, int hauteurClient, int* largeur, int* hauteur) {
  *largeur = largeurClient;
  *hauteur = static_cast<int>(static_cast<int64_t>(hauteurImage) * largeurClient / largeurImage);
  if (*hauteur > hauteurClient) {
    *hauteur = hauteurClient;
    *largeur = static_cast<int>(static_cast<int64_t>(largeurImage) * hauteurClient / hauteurImage);
  }
}
