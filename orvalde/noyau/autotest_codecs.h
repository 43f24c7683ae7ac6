// The screen codec's self-check: its encoders read back by its decoders on six test images,
// the decoders' refusals, the DCT's quality bounds and one whole Ecran. The client does not
// run it; its tests and the benchmark do.
#pragma once

#include <cstdint>

// Microseconds each encoder took over four of the images (TickMicroseconds, so whole ms).
struct TempsCodecs {
    uint64_t copies, sansPerte, dct;
};

// The number of failed checks, 0 when all pass; the encoders are timed when temps is given.
int AutoTestCodecs(TempsCodecs* temps);
