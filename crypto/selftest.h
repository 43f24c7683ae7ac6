// Known-answer and consistency checks of the primitives, and the sealing throughput.
// The checks share static buffers: run them from one thread at a time.
#pragma once
#include <cstdint>

// Number of failed checks; 0 when all pass.
int CryptoSelfTest(void);  // X25519, Ed25519, HMAC-SHA-256, ConstantTimeEqual, HKDF-SHA-256
int AeadSelfTest(void);    // ChaCha20, Poly1305, ChaCha20-Poly1305
// Sealing speed in KiB per second.
uint64_t AeadThroughput(void);
// Milliseconds since start-up (the 32-bit tick count) expressed in microseconds.
uint64_t TickMicroseconds(void);
// Microseconds between two TickMicroseconds readings, across a wrap of the 32-bit tick count.
uint64_t TickElapsedMicroseconds(uint64_t start, uint64_t end);
// Bytes written: one per pair of lower-case hex digits, up to the terminator, a lone last
// digit or the first character that is not a digit.
uint32_t HexToBytes(uint8_t* output, const char* text);

struct Ed25519Vector {
    const char* label;
    const char* seed;
    const char* publicKey;
    const char* message;
    const char* signature;
};

struct HkdfVector {
    const char* label;
    const char* inputKey;
    const char* salt;
    const char* info;
    const char* prk;
    const char* output;
    uint32_t length;
};

extern const Ed25519Vector kEd25519Vectors[4];
extern const HkdfVector kHkdfVectors[3];
