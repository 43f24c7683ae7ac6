// Random bytes from ADVAPI32's SystemFunction036 (RtlGenRandom), the system's generator.
#include "random.h"

#include <windows.h>

extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

int RandomBytes(void* buffer, uint32_t length)
{
    return SystemFunction036(buffer, length) ? 1 : 0;
}
