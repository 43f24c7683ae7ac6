// The counting of lourdix: 64-bit byte and block counts, so files past 4 GiB read true.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kTailleBloc = 65536;
constexpr uint64_t kBlocsParLigne = 512;

struct Lecture {
  uint32_t crc = 0xFFFFFFFFu;
  uint64_t octets = 0;
  uint64_t blocs = 0;
};

// Counts one block read; 1 when a progress line is due after it.
int CompterBloc(Lecture& lecture, const void* octets, size_t taille);
// The finished CRC-32 of what was counted.
uint32_t CrcFinal(const Lecture& lecture);
