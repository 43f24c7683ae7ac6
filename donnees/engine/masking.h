// Page masking of Jet 4 files: RC4 under a 4-byte key.
#pragma once
#include <cstddef>
#include <cstdint>

enum { HeaderStretchOffset = 0x18, HeaderStretchLength = 128, DatabaseKeyOffset = 0x3E };

// XORs data in place with the RC4 keystream of the 4-byte key; twice restores the data.
void Rc4Crypt(const uint8_t key[4], uint8_t* data, size_t length);
// The same with a key of any length from 1 to 256 bytes.
void Rc4CryptWithKey(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length);
// Unmasks the header stretch of a copy of page 0 and returns the database key read from it.
uint32_t UnmaskHeaderStretch(uint8_t* page0);
// The fixed key of the header stretch (the builder of test files masks with it too).
extern const uint8_t HeaderStretchKey[4];
