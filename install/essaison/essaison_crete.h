#pragma once
#include <cstddef>
#include <cstdint>

// Largest magnitude of the samples; -32768 counts 32768.
int NiveauCrete(const int16_t* echantillons, size_t nombre);
// The peak as a percentage of 32767, integer division.
int PourcentCrete(int crete);
