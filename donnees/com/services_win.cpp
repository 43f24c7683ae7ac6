// Debugger output and the registry value of the call trace.
#include <windows.h>

#include <cstring>

#include "services.h"
#include "services_platform.h"

// Sends log lines to the debugger and reads the trace flag from the machine registry. Once a test
// has set a value, the seam answers in place of the registry for the rest of the process, even
// when it says that the value is absent.
static int seamSet = 0;
static int seamPresent = 0;
static unsigned long seamValue = 0;

void SetJournalRegistryValue(int present, unsigned long value) {
    seamSet = 1;
    seamPresent = present;
    seamValue = value;
}

void WriteDebugLine(const char* line) {
    char buffer[760];
    size_t length = strlen(line);
    // Two places stay free for the line feed and the terminator, so at most 758 characters of the
    // line are kept.
    if (length > sizeof buffer - 2) length = sizeof buffer - 2;
    memcpy(buffer, line, length);
    buffer[length] = '\n';
    buffer[length + 1] = 0;
    OutputDebugStringA(buffer);
}

int ReadJournalRegistryValue(unsigned long* value) {
    if (seamSet) {
        *value = seamValue;
        return seamPresent;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUILOR\\Donnees", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, data = 0, size = sizeof data;
    LONG status = RegQueryValueExA(key, "Journal", nullptr, &type, (BYTE*)&data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return 0;
    *value = data;
    return 1;
}
