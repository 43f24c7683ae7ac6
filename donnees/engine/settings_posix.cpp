// No quilor.ini natively: every key reads as absent.
#include "settings_platform.h"

void ReadIniSetting(const char*, const char*, const char* defaultValue, char* out, int size) {
    if (size <= 0) return;
    int i = 0;
    for (; defaultValue[i] && i < size - 1; i++) out[i] = defaultValue[i];
    out[i] = 0;
}
