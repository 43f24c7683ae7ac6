// HMAC-SHA-256 (RFC 2104 with the key handling of FIPS 198-1), HKDF-SHA-256 (RFC 5869)
// and the constant-time byte comparison. The key schedule is computed once per key, so
// each HKDF block costs only the message compressions. Entry points run their work in a
// separate frame and then wipe the stack it used.
#include "hmac_hkdf.h"

#include <cstring>

#include "random.h"

namespace {

// The block counter is a single byte that starts at 1, so 255 blocks of 32 bytes, 8160 in total,
// is the limit.
const uint32_t HkdfMaxLength = 255 * 32;

// Must not be inlined: its locals have to sit in a frame that is already released when the caller
// runs WipeStack3072.
__attribute__((noinline)) void HmacSha256Work(const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                                              uint32_t length, uint8_t tag[32])
{
    HmacSha256Context context;
    HmacSha256Init(&context, key, keyLength);
    HmacSha256Finish(&context, message, length, nullptr, 0, nullptr, 0, tag);
    WipeBytes(&context, sizeof context);
}

__attribute__((noinline)) void HkdfExpandWork(const uint8_t prk[32], const uint8_t* info, uint32_t infoLength,
                                              uint8_t* output, uint32_t length)
{
    HmacSha256Context context;
    HmacSha256Init(&context, prk, 32);
    uint8_t block[32];
    uint32_t previous = 0;  // T(0) is empty
    uint8_t counter = 0;
    while (length > 0) {
        ++counter;
        // block is input and output at once, which works because HmacSha256Finish absorbs its
        // pieces before it writes the tag. In the first round previous is 0, so the unset block is
        // not read.
        HmacSha256Finish(&context, block, previous, info, infoLength, &counter, 1, block);
        previous = 32;
        // The last block may be cut: for length 42 the rounds copy 32 and then 10 bytes.
        uint32_t take = length < 32 ? length : 32;
        memcpy(output, block, take);
        output += take;
        length -= take;
    }
    WipeBytes(&context, sizeof context);
    WipeBytes(block, sizeof block);
}

}  // namespace

// Absorbs the two padded key blocks, 64 bytes each, and stores the resulting hash states. Keys
// over 64 bytes are first replaced by their digest, shorter ones are padded with zeros, and an
// empty key may be null.
void HmacSha256Init(HmacSha256Context* context, const uint8_t* key, uint32_t keyLength)
{
    uint8_t keyBlock[64] = {0};
    uint8_t padBlock[64];
    if (keyLength > 64)
        Sha256(key, keyLength, keyBlock);
    else if (keyLength > 0)
        memcpy(keyBlock, key, keyLength);
    for (int i = 0; i < 64; ++i)
        padBlock[i] = keyBlock[i] ^ 0x36;
    Sha256Init(&context->inner);
    Sha256Update(&context->inner, padBlock, 64);
    for (int i = 0; i < 64; ++i)
        padBlock[i] = keyBlock[i] ^ 0x5C;
    Sha256Init(&context->outer);
    Sha256Update(&context->outer, padBlock, 64);
    WipeBytes(keyBlock, sizeof keyBlock);
    WipeBytes(padBlock, sizeof padBlock);
}

void HmacSha256Finish(const HmacSha256Context* context, const uint8_t* piece1, uint32_t length1,
                      const uint8_t* piece2, uint32_t length2, const uint8_t* piece3, uint32_t length3,
                      uint8_t tag[32])
{
    // Works on a copy so the context stays reusable for further messages under the same key.
    Sha256Context work = context->inner;
    uint8_t innerDigest[32];
    Sha256Update(&work, piece1, length1);
    Sha256Update(&work, piece2, length2);
    Sha256Update(&work, piece3, length3);
    Sha256Final(&work, innerDigest);
    work = context->outer;
    Sha256Update(&work, innerDigest, 32);
    Sha256Final(&work, tag);
    WipeBytes(innerDigest, sizeof innerDigest);
}

void HmacSha256(const uint8_t* key, uint32_t keyLength, const uint8_t* message, uint32_t length, uint8_t tag[32])
{
    HmacSha256Work(key, keyLength, message, length, tag);
    WipeStack3072();
}

// The salt takes the role of the HMAC key. An empty salt becomes an all-zero key block, the same
// as the default salt of 32 zero bytes.
void HkdfSha256Extract(const uint8_t* salt, uint32_t saltLength, const uint8_t* inputKey, uint32_t inputKeyLength,
                       uint8_t prk[32])
{
    HmacSha256Work(salt, saltLength, inputKey, inputKeyLength, prk);
    WipeStack3072();
}

int HkdfSha256Expand(const uint8_t prk[32], const uint8_t* info, uint32_t infoLength, uint8_t* output,
                     uint32_t length)
{
    // Checked before any output is written. A length of 0 succeeds and writes nothing.
    if (length > HkdfMaxLength)
        return 0;
    HkdfExpandWork(prk, info, infoLength, output, length);
    WipeStack3072();
    return 1;
}

int HkdfSha256(const uint8_t* salt, uint32_t saltLength, const uint8_t* inputKey, uint32_t inputKeyLength,
               const uint8_t* info, uint32_t infoLength, uint8_t* output, uint32_t length)
{
    if (length > HkdfMaxLength)
        return 0;
    uint8_t prk[32];
    HmacSha256Work(salt, saltLength, inputKey, inputKeyLength, prk);
    WipeStack3072();
    HkdfExpandWork(prk, info, infoLength, output, length);
    WipeStack3072();
    // prk lives in this function's own frame, not in the released frames below it, so it needs its
    // own wipe.
    WipeBytes(prk, sizeof prk);
    return 1;
}

int ConstantTimeEqual(const uint8_t* a, const uint8_t* b, uint32_t length)
{
    uint32_t difference = 0;
    for (uint32_t i = 0; i < length; ++i)
        difference |= (uint32_t)(a[i] ^ b[i]);
    // Equal inputs leave 0, and 0 - 1 wraps to 0xffffffff, whose bit 8 is 1. Any difference is 1
    // to 255, so subtracting 1 leaves bit 8 clear. A length of 0 counts as equal.
    return (int)(((difference - 1) >> 8) & 1);
}
