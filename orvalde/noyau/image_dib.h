// The packed device-independent bitmaps that clipboard images travel as.
#pragma once

#include <cstddef>
#include <cstdint>

// Total size (header, colour table or masks, pixels) of the DIB at entete, or 0 when it is not
// an acceptable uncompressed or bit-field DIB or does not fit in disponible bytes.
size_t ValiderImageDib(const uint8_t* entete, size_t disponible);
