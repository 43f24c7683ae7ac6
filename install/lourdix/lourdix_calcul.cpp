/*
 * Adds each block to a running CRC-32 and two totals; the CRC is inverted only when the result is
 * asked for.
 */
#include "lourdix_calcul.h"

#include "crc.h"

int CompterBloc(Lecture& lecture, const void* octets, size_t taille) {
  lecture.crc = Crc32Ajouter(lecture.crc, octets, taille);
  lecture.octets += taille;
  lecture.blocs++;
  // True after blocks 512, 1024 and so on.
  return lecture.blocs % kBlocsParLigne == 0;
}

uint32_t CrcFinal(const Lecture& lecture) { return lecture.crc ^ 0xFFFFFFFFu; }
