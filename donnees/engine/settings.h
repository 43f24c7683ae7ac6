// The engine's settings: quilor.ini section [Donnees], read key by key at each use.
#pragma once

// Copies the value of key (or defaultValue when the key is absent) into out, at most size - 1
// bytes, NUL-terminated.
void ReadDonneesSetting(const char* key, const char* defaultValue, char* out, int size);

// 1 when a setting's first character turns a feature off (N, n or 0).
int SettingSaysNo(const char* value);

// Test seam: a value set here is used in place of quilor.ini (value none forgets it).
// Natively, a key without such a value reads as absent.
void SetDonneesSettingOverride(const char* key, const char* value);
void ClearDonneesSettingOverrides(void);
