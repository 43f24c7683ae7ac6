// CRC-32 of ISO-HDLC / PNG / zip: reflected polynomial 0xEDB88320, table driven.
#pragma once
#include <cstddef>
#include <cstdint>

// The running form starts at 0xFFFFFFFF and is complemented at the end.
uint32_t Crc32Ajouter(uint32_t courant, const void* octets, size_t taille);
// The finished CRC-32 of a whole block.
uint32_t Crc32(const void* octets, size_t taille);
