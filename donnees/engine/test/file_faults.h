// Test-only file layers: the platform layer with injected faults, and files held in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FileFaults {
    int failWriteAt = 0;        // the Nth write call (1-based, counted from Install) fails; 0 never
    uint32_t writtenBeforeFailure = 0;  // bytes the failing write still reports as written
    int failReadAt = 0;         // the Nth read call fails; 0 never
    int shortReadAt = 0;        // the Nth read call returns fewer bytes; 0 never
    uint32_t shortReadBytes = 0;
    int failFlush = 0;
    int failCreate = 0;
    int failOpenWritable = 0;   // writable opens fail (the engine falls back to read-only)
    // Counters.
    int writes = 0;
    int reads = 0;
    int opens = 0;
};

// Puts the faulty layer in place with fresh counters; Remove restores the platform layer.
FileFaults& InstallFaultyFileLayer();
void RemoveFaultyFileLayer();

// Files held in memory under a path (compared exactly); the layer covers every call.
void InstallMemoryFileLayer();
void RemoveMemoryFileLayer();
void SetMemoryFile(const std::u16string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> MemoryFileBytes(const std::u16string& path);
void ClearMemoryFiles();
