// Text order of the engine and whole-name comparison.
#pragma once
#include <cstdint>

int CollateText(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength);
int NamesEqual(const char16_t* a, const char16_t* b);
