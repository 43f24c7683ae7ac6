// File layer of the engine: whole 4096-byte pages at 64-bit offsets n * 4096, plus the few
// calls the backup copies need. The platform primitives (Win32 or POSIX) sit behind one
// table of operations so that tests can put a failing or in-memory layer in its place.
#pragma once
#include <cstddef>
#include <cstdint>

enum { PageSize = 4096, DatabasePathChars = 260 };

// Platform primitives. A file handle is opaque; none (a null pointer) means failure.
struct FileLayer {
    // Existing file, shared for reading and writing; writable asks for write access.
    void* (*open)(const char16_t* path, int writable);
    // New file only (fails when it exists), not shared, opened for reading and writing.
    void* (*createNew)(const char16_t* path);
    int (*seek)(void* file, uint64_t offset);
    // Both return 1 when the call succeeded; *done holds the bytes moved (may be short).
    int (*read)(void* file, void* buffer, uint32_t length, uint32_t* done);
    int (*write)(void* file, const void* buffer, uint32_t length, uint32_t* done);
    int (*size)(void* file, uint64_t* size);
    int (*flush)(void* file);
    void (*close)(void* file);
    int (*remove)(const char16_t* path);
    // Calls back with each file name (no folder) of the folder of pattern whose name starts
    // with the pattern's file name; the callback returns 0 to stop. Returns 0 when the
    // folder cannot be listed or nothing matches.
    int (*list)(const char16_t* pattern, int (*found)(void* user, const char16_t* name), void* user);
    // Full path of path in out (DatabasePathChars characters with the NUL); 0 on failure.
    int (*fullPath)(const char16_t* path, char16_t* out);
    // Last system error code of the calling thread (0 when none).
    unsigned long (*lastError)(void);
    // Cuts (or extends) the file to size bytes; 1 when done.
    int (*truncate)(void* file, uint64_t size);
};

// The platform's layer (Win32 on Windows, POSIX elsewhere).
extern const FileLayer PlatformFileLayer;
// The layer in use: PlatformFileLayer unless a test put another in place.
const FileLayer* CurrentFileLayer(void);
void SetFileLayer(const FileLayer* layer);  // none restores the platform layer

// The four page operations of a DatabaseHandle, over a handle of the current layer.
uint32_t FilePageCount(void* file);
int FileReadPage(void* file, uint32_t page, uint8_t* buffer);
int FileWritePage(void* file, uint32_t page, const uint8_t* buffer);
void FileClose(void* file);
// Byte length and cutting back of a handle of the current layer (a failed change is undone).
int FileByteSize(void* file, uint64_t* size);
int FileTruncate(void* file, uint64_t size);

// UTF-16 helpers for paths and names.
size_t Utf16Length(const char16_t* text);
// Copies at most capacity - 1 characters and terminates; capacity > 0.
void Utf16CopyCut(char16_t* out, const char16_t* text, size_t capacity);
// Case-insensitive equality of two paths (lstrcmpiW on Windows).
int PathsEqualNoCase(const char16_t* a, const char16_t* b);
