// Page operations over the current file layer.
//
// | Offset        | Width | Meaning                                         |
// |---------------|-------|-------------------------------------------------|
// | n * 4096      | 4096  | page n (64-bit offset)                          |
// | size - r      | r     | a partial last page (r < 4096): not a page      |
#include "file.h"

#include "services.h"

// Reads, writes and measures a file in whole pages by calling through currentLayer, the one table
// of operations in force. Each call uses the layer set at that moment, so a handle must go back to
// the layer that opened it. Page writes that fail are logged, up to a limit for the whole process.
static const FileLayer* currentLayer = &PlatformFileLayer;
static int writeFailuresLogged = 0;

enum { MaxWriteFailureLogs = 4 };

const FileLayer* CurrentFileLayer(void) { return currentLayer; }

void SetFileLayer(const FileLayer* layer) { currentLayer = layer ? layer : &PlatformFileLayer; }

uint32_t FilePageCount(void* file) {
    uint64_t size = 0;
    // A failed size query looks the same as an empty file. A size of 10000 bytes gives 2 pages.
    if (!currentLayer->size(file, &size)) return 0;
    uint64_t pages = size / PageSize;
    return pages > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)pages;
}

int FileReadPage(void* file, uint32_t page, uint8_t* buffer) {
    if (!currentLayer->seek(file, (uint64_t)page * PageSize)) return 0;
    uint32_t done = 0;
    if (!currentLayer->read(file, buffer, PageSize, &done)) return 0;
    // A short read fails, though the buffer may already be partly overwritten.
    return done == PageSize;
}

static void LogWriteFailure(uint32_t page, const char* step, uint32_t written) {
    if (writeFailuresLogged >= MaxWriteFailureLogs) return;
    writeFailuresLogged++;
    DebugLog("ecriture de la page %u refusee par le systeme (%s, erreur %lu, %lu octet(s) ecrits)", page, step,
             currentLayer->lastError(), (unsigned long)written);
}

int FileWritePage(void* file, uint32_t page, const uint8_t* buffer) {
    if (!currentLayer->seek(file, (uint64_t)page * PageSize)) {
        LogWriteFailure(page, "placement", 0);
        return 0;
    }
    uint32_t done = 0;
    // A short write counts as failure even when the layer reports success.
    if (!currentLayer->write(file, buffer, PageSize, &done) || done != PageSize) {
        LogWriteFailure(page, "ecriture", done);
        return 0;
    }
    return 1;
}

void FileClose(void* file) { currentLayer->close(file); }

int FileByteSize(void* file, uint64_t* size) { return currentLayer->size(file, size); }

// A layer may leave truncate null; the call then returns 0.
int FileTruncate(void* file, uint64_t size) { return currentLayer->truncate && currentLayer->truncate(file, size); }

size_t Utf16Length(const char16_t* text) {
    size_t n = 0;
    while (text[n]) n++;
    return n;
}

// With capacity 4, "abcdef" becomes "abc" and the NUL.
void Utf16CopyCut(char16_t* out, const char16_t* text, size_t capacity) {
    size_t i = 0;
    for (; text[i] && i + 1 < capacity; i++) out[i] = text[i];
    out[i] = 0;
}
