// What the debug log and the call trace need of the platform.
#pragma once

// Writes one line, adding the line feed.
void WriteDebugLine(const char* line);
// 1 with the value when Journal exists as a REG_DWORD, else 0.
int ReadJournalRegistryValue(unsigned long* value);
