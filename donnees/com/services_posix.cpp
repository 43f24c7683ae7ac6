// Native stand-ins: the debug log goes to stderr; the registry is a value tests set.
#include <cstdio>

#include "services.h"
#include "services_platform.h"

static int seamPresent = 0;
static unsigned long seamValue = 0;

void SetJournalRegistryValue(int present, unsigned long value) {
    seamPresent = present;
    seamValue = value;
}

void WriteDebugLine(const char* line) { fprintf(stderr, "%s\n", line); }

int ReadJournalRegistryValue(unsigned long* value) {
    *value = seamValue;
    return seamPresent;
}
