// Database handles and their page caches. Every layer above reads and writes pages only
// through GetPage and GetPageForWrite and makes changes durable with FlushPages.
#pragma once
#include <cstdint>

#include "file.h"

struct CatalogEntry;  // catalogue layer
struct DatabaseHandle;
struct PageOperation;  // page_cache.cpp

enum { PageCacheSlots = 128, FirstErrorBytes = 160 };

struct PageCacheSlot {
    uint32_t page;
    uint32_t stamp;
    uint8_t inUse;
    uint8_t dirty;
    uint8_t bytes[PageSize];  // always plain; masking applies only to and from the file
};

struct PageCache {
    PageCacheSlot slots[PageCacheSlots];
};

struct DatabaseHandle {
    void* file;
    int (*readPage)(void* file, uint32_t page, uint8_t* buffer);
    int (*writePage)(void* file, uint32_t page, const uint8_t* buffer);
    uint32_t (*pageCount)(void* file);
    void (*close)(void* file);
    uint8_t encrypted;
    uint8_t readOnly;
    uint32_t pageKey;
    uint32_t pages;  // page count, grown when the file grows
    PageCache* cache;
    uint32_t lruCounter;
    CatalogEntry* catalog;
    int32_t catalogCount;
    char firstError[FirstErrorBytes];
    DatabaseHandle* (*resolveLinkedDatabase)(DatabaseHandle* database, const char16_t* linkPath);
    int (*beforeFirstWrite)(DatabaseHandle* database);
    const char16_t* path;  // the open-database entry's full path, for that hook; none outside the table
    uint8_t writableAlready;
    // Byte length and cutting back of the file, for undoing a failed page operation.
    int (*byteSize)(void* file, uint64_t* size);
    int (*truncate)(void* file, uint64_t size);
    PageOperation* operation;  // the running page operation, or none
    uint64_t beforeImageBytes;  // kept by page operations since the handle opened
    uint64_t pageLookups;       // GetPage calls since the handle opened
    // What an upper layer keeps from pages between calls (the usage maps' page lists), and
    // how it hears that a page is about to change: AllPages when any page may have changed
    // or the handle closes, which also frees what it kept.
    void* pageKnowledge;
    void (*forgetPage)(DatabaseHandle* database, uint32_t page);
};

enum : uint32_t { AllPages = 0xFFFFFFFFu };

// A handle over an open file of the current file layer, with the four file operations, its
// page count and an empty cache; none when memory runs out. Nothing is read yet.
DatabaseHandle* NewDatabaseHandle(void* file, int readOnly);

// Slot index of the page in the cache, or -1 ("page illisible"). The bytes stay valid until
// the next GetPage or GetPageForWrite on the same database.
int GetPage(DatabaseHandle* database, uint32_t page);
inline uint8_t* PageBytes(DatabaseHandle* database, int slot) {
    return database->cache->slots[slot].bytes;
}
// Passes the write gate, loads the page and marks it dirty; none on failure.
uint8_t* GetPageForWrite(DatabaseHandle* database, uint32_t page);
// The write gate alone: 1 when the database may be changed.
int CheckWritable(DatabaseHandle* database);
// Writes every dirty page back; 0 when one failed (it stays dirty).
int FlushPages(DatabaseHandle* database);

// A page operation makes one row change all or nothing: from its start, GetPageForWrite
// keeps the bytes each page had before its first change. Ending it with success flushes
// the pages; when that fails, or when it ends without success, every page gets its old
// bytes back in the cache and in the file and the file its old length. A restore that
// cannot be written leaves the database read-only with the old bytes still to be written.
// Begin returns 1 when it started the operation, 0 when one already runs (then End with
// started 0 only returns success: the outer operation decides), -1 when memory ran out.
int BeginPageOperation(DatabaseHandle* database);
// 1 when the changes are in the file; 0 when they were undone.
int EndPageOperation(DatabaseHandle* database, int started, int success);
// Writes dirty pages back, frees the cache and the handle, closes the file. The catalogue
// is freed before, by whoever loaded it.
void CloseDatabaseHandle(DatabaseHandle* database);

// First-error rule: a failure's text is kept only when no text is pending.
void RecordError(DatabaseHandle* database, const char* text);
void ClearError(DatabaseHandle* database);

// Rc4Crypt over a whole page under the page key (page XOR database key, little-endian).
void PageCipher(const DatabaseHandle* database, uint32_t page, uint8_t* buffer);
