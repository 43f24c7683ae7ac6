// Any bytes as a clipboard image: the size given never exceeds what is there.
#include <cstdint>
#include <cstdlib>

#include "image_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t n)
{
    size_t total = ValiderImageDib(donnees, n);
    if (total > n || (total != 0 && total < 40))
        abort();
    return 0;
}
