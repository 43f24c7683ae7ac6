// RC4 masking of Jet 4 pages.
//
// | Where                  | Key                                   | Masked bytes        |
// |------------------------|---------------------------------------|---------------------|
// | page 0, 0x18..0x97     | HeaderStretchKey (fixed by the format)| 128 bytes           |
// | page 0, 0x3E (u32 LE)  | database key, read after unmasking    | -                   |
// | page n > 0             | n XOR database key, 4 bytes LE        | whole page, key != 0|
#include "masking.h"

#include "little_endian.h"

const uint8_t HeaderStretchKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

void Rc4Crypt(const uint8_t key[4], uint8_t* data, size_t length) { Rc4CryptWithKey(key, 4, data, length); }

void Rc4CryptWithKey(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length) {
    uint8_t s[256];
    for (int i = 0; i < 256; i++) s[i] = (uint8_t)i;
    uint8_t j = 0;
    for (int i = 0; i < 256; i++) {
        j = (uint8_t)(j + s[i] + key[(size_t)i % keyLength]);
        uint8_t t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
    uint8_t a = 0;
    j = 0;
    for (size_t n = 0; n < length; n++) {
        a = (uint8_t)(a + 1);
        j = (uint8_t)(j + s[a]);
        uint8_t t = s[a];
        s[a] = s[j];
        s[j] = t;
        data[n] ^= s[(uint8_t)(s[a] + s[j])];
    }
}

uint32_t UnmaskHeaderStretch(uint8_t* page0) {
    Rc4Crypt(HeaderStretchKey, page0 + HeaderStretchOffset, HeaderStretchLength);
    const uint8_t* k = page0 + DatabaseKeyOffset;
    return Load32(k);
}
