// X25519 Diffie-Hellman of RFC 7748 section 5 on the field arithmetic of field.h.
#pragma once
#include <cstdint>

struct X25519KeyPair {
    uint8_t secret[32];  // as drawn; clamped inside each use
    uint8_t publicKey[32];
};

// 1, or 0 when the output is all zero (a peer point of small order); the output is written
// either way, then the stack below the call is wiped.
int X25519(uint8_t out[32], const uint8_t scalar[32], const uint8_t peerU[32]);
int X25519DerivePublicKey(uint8_t publicKey[32], const uint8_t secret[32]);
int X25519Ladder(uint8_t out[32], const uint8_t scalar[32], const uint8_t u[32]);
