// The benchmark's 1920 x 1080 screen (gradients, bands and noise, as the test peer draws it) and
// its coding into Ecran records, shared by the benchmark and the tests that pin its streams.
#pragma once

#include <cstdint>
#include <vector>

enum { LargeurBanc = 1920, HauteurBanc = 1080 };

std::vector<uint32_t> ImageBanc(void);

// Encodings 0..4 (quality byte for 4) of every 64 x 64 tile, in records that fit the record
// limit; false when an encoder refused a tile. The records are reused from call to call.
bool CoderEcranBanc(const std::vector<uint32_t>& image, int codage, int qualite,
                    std::vector<std::vector<uint8_t>>* messages);
