// Services of the data provider that the engine calls: the debug log and the call trace flag.
#pragma once
#include <cstdint>

// One line "[donnees : message]" to the debugger output (stderr natively); the message is
// cut at 685 characters. Never fails.
void DebugLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// DebugLog of a ready text; the engine's trace callback while the call trace is on.
void LogText(const char* text);

// Call trace flag: 1 when the registry value Journal is non-zero. Set once per process by
// LoadJournalFlag, which the first object of the process calls.
extern int Journal;
void LoadJournalFlag(void);

// Test seams. A sink receives every formatted line (without the line feed) in place of the
// debugger output; none restores the output. Natively the registry is replaced by a value
// that LoadJournalFlag reads; ResetJournalFlag lets a test load it again.
typedef void (*DebugLogSinkFunction)(const char* line);
void SetDebugLogSink(DebugLogSinkFunction sink);
void SetJournalRegistryValue(int present, unsigned long value);
void ResetJournalFlag(void);

// HRESULT of an engine failure text: 0x80040E37 "cannot find the input table", 0x80040E10
// "No value given", E_FAIL "read-only" or "Cannot update", else 0x80040E14; never 0.
int32_t EngineMessageToHresult(const char* text);
