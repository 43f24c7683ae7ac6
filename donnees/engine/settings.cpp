// [Donnees] settings: a value a test put in place wins over quilor.ini.
#include "settings.h"

#include <cstring>

#include "settings_platform.h"

// A setting is looked up in a fixed table of overrides first, and ReadIniSetting is asked when no
// used slot holds the key.
enum { OverrideSlots = 8, OverrideKeyBytes = 32, OverrideValueBytes = 64 };

struct SettingOverride {
    int used;
    char key[OverrideKeyBytes];
    char value[OverrideValueBytes];
};

static SettingOverride overrides[OverrideSlots];

// The result is terminated even when cut: with size 4, "abcdef" becomes "abc". A size of 0 or less
// leaves out untouched.
static void CopyCut(char* out, const char* text, int size) {
    if (size <= 0) return;
    int i = 0;
    for (; text[i] && i < size - 1; i++) out[i] = text[i];
    out[i] = 0;
}

// Used slots are searched before a free one is taken, so setting a key again replaces its value
// instead of adding a second slot.
void SetDonneesSettingOverride(const char* key, const char* value) {
    for (SettingOverride& o : overrides) {
        if (o.used && strcmp(o.key, key) == 0) {
            if (!value) {
                // Clearing used is enough, since lookups skip the slot and its old text.
                o.used = 0;
                return;
            }
            CopyCut(o.value, value, OverrideValueBytes);
            return;
        }
    }
    if (!value) return;
    for (SettingOverride& o : overrides) {
        if (!o.used) {
            o.used = 1;
            CopyCut(o.key, key, OverrideKeyBytes);
            CopyCut(o.value, value, OverrideValueBytes);
            return;
        }
    }
}

void ClearDonneesSettingOverrides(void) { memset(overrides, 0, sizeof overrides); }

void ReadDonneesSetting(const char* key, const char* defaultValue, char* out, int size) {
    for (const SettingOverride& o : overrides) {
        if (o.used && strcmp(o.key, key) == 0) {
            CopyCut(out, o.value, size);
            return;
        }
    }
    ReadIniSetting("Donnees", key, defaultValue, out, size);
}

// An empty value gives 0, so the feature stays on.
int SettingSaysNo(const char* value) { return value[0] == 'N' || value[0] == 'n' || value[0] == '0'; }
