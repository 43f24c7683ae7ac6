// Debug log lines and the call trace flag, shared by the engine and the COM objects.
#include "services.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "services_platform.h"

// Formats trace messages into a fixed stack buffer, frames them and hands each line to the
// installed sink, or to the platform writer when there is none. The call trace flag is loaded from
// the platform at the first request and then kept until it is reset. Engine failure texts become
// HRESULTs by substring search, the first match deciding.
enum { DebugLogMessageChars = 685 };

int Journal = 0;
static int journalLoaded = 0;
static DebugLogSinkFunction debugLogSink = nullptr;

void SetDebugLogSink(DebugLogSinkFunction sink) { debugLogSink = sink; }

void DebugLog(const char* format, ...) {
    char message[DebugLogMessageChars + 1];
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (written < 0) message[0] = 0;
    // The frame needs 13 characters beside the message: 11 before it, the closing bracket and the
    // terminator.
    char line[DebugLogMessageChars + 16];
    snprintf(line, sizeof line, "[donnees : %s]", message);
    if (debugLogSink) {
        debugLogSink(line);
        return;
    }
    WriteDebugLine(line);
}

// Passing the text as an argument keeps its percent signs from being read as formats.
void LogText(const char* text) { DebugLog("%s", text ? text : ""); }

void LoadJournalFlag(void) {
    if (journalLoaded) return;
    // Set before the read, so an absent value is not looked up again.
    journalLoaded = 1;
    unsigned long value = 0;
    Journal = ReadJournalRegistryValue(&value) && value != 0 ? 1 : 0;
}

void ResetJournalFlag(void) {
    journalLoaded = 0;
    Journal = 0;
}

int32_t EngineMessageToHresult(const char* text) {
    if (!text) text = "";
    if (strstr(text, "cannot find the input table")) return static_cast<int32_t>(0x80040E37u);
    if (strstr(text, "No value given")) return static_cast<int32_t>(0x80040E10u);
    if (strstr(text, "read-only") || strstr(text, "Cannot update")) return static_cast<int32_t>(0x80004005u);
    return static_cast<int32_t>(0x80040E14u);
}
