// Random bytes from the Linux kernel's random source (getrandom, blocking until seeded).
#include "random.h"

#include <cerrno>
#include <sys/random.h>

int RandomBytes(void* buffer, uint32_t length)
{
    uint8_t* out = (uint8_t*)buffer;
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = getrandom(out + done, length - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        done += (uint32_t)n;
    }
    return 1;
}
