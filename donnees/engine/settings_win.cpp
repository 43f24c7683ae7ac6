// quilor.ini in the Windows directory, through the profile functions.
#include <windows.h>

#include "settings_platform.h"

void ReadIniSetting(const char* section, const char* key, const char* defaultValue, char* out, int size) {
    GetPrivateProfileStringA(section, key, defaultValue, out, (DWORD)size, "quilor.ini");
}
