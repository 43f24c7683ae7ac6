// The profile-file read of the platform.
#pragma once

void ReadIniSetting(const char* section, const char* key, const char* defaultValue, char* out, int size);
