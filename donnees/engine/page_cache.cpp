// The page cache of a database: 128 slots of plain page bytes, least recently used out.
//
// | Slot field | Width | Meaning                                         |
// |------------|-------|-------------------------------------------------|
// | page       | u32   | page number held                                |
// | stamp      | u32   | LRU counter value at the last use               |
// | inUse      | u8    | the slot holds a page                           |
// | dirty      | u8    | changed since read; reaches the file masked     |
// | bytes      | 4096  | the page, always plain                          |
//
// Invariant: a dirty page leaves the cache only once the file holds it.
//
// A page operation keeps the bytes of every page it changes as they were before its first
// change (pages it appends need none: the file is cut back to its old length instead).
#include <cstdlib>
#include <cstring>

#include "page_cache.h"
#include "engine_errors.h"
#include "masking.h"
#include "little_endian.h"
#include "services.h"

void RecordError(DatabaseHandle* database, const char* text) {
    SetFirstErrorText(database->firstError, FirstErrorBytes, text);
}

void ClearError(DatabaseHandle* database) { database->firstError[0] = 0; }

DatabaseHandle* NewDatabaseHandle(void* file, int readOnly) {
    DatabaseHandle* database = (DatabaseHandle*)calloc(1, sizeof(DatabaseHandle));
    if (!database) return nullptr;
    database->file = file;
    database->readPage = FileReadPage;
    database->writePage = FileWritePage;
    database->pageCount = FilePageCount;
    database->close = FileClose;
    database->readOnly = readOnly ? 1 : 0;
    database->pages = FilePageCount(file);
    database->cache = (PageCache*)calloc(1, sizeof(PageCache));
    database->byteSize = FileByteSize;
    database->truncate = FileTruncate;
    return database;
}

void PageCipher(const DatabaseHandle* database, uint32_t page, uint8_t* buffer) {
    uint8_t key[4];
    Store32(key, page ^ database->pageKey);
    Rc4Crypt(key, buffer, PageSize);
}

static int WritePlainPage(DatabaseHandle* database, uint32_t page, const uint8_t* bytes) {
    uint8_t copy[PageSize];
    memcpy(copy, bytes, PageSize);
    if (database->encrypted && page != 0) PageCipher(database, page, copy);
    return database->writePage(database->file, page, copy);
}

static int WriteBackSlot(DatabaseHandle* database, const PageCacheSlot& slot) {
    return WritePlainPage(database, slot.page, slot.bytes);
}

struct PageImage {
    uint32_t page;
    uint8_t bytes[PageSize];
};

struct PageOperation {
    uint32_t pages;  // page count at the start
    uint64_t fileBytes;
    int knowsFileBytes;
    PageImage* images;
    int32_t count;
    int32_t capacity;
};

static void Touch(DatabaseHandle* database, PageCacheSlot& slot) {
    database->lruCounter++;
    slot.stamp = database->lruCounter;
}

// Least recently used slot in use, or -1; dirty ones only when allowed.
static int LeastRecentlyUsed(const PageCache* cache, int dirtyAllowed) {
    int victim = -1;
    for (int i = 0; i < PageCacheSlots; i++) {
        const PageCacheSlot& s = cache->slots[i];
        if (!s.inUse || (!dirtyAllowed && s.dirty)) continue;
        if (victim < 0 || s.stamp < cache->slots[victim].stamp) victim = i;
    }
    return victim;
}

int GetPage(DatabaseHandle* database, uint32_t page) {
    database->pageLookups++;
    PageCache* cache = database->cache;
    if (!cache) {
        RecordError(database, "page illisible");
        return -1;
    }
    int freeSlot = -1;
    for (int i = 0; i < PageCacheSlots; i++) {
        PageCacheSlot& s = cache->slots[i];
        if (s.inUse && s.page == page) {
            Touch(database, s);
            return i;
        }
        if (!s.inUse && freeSlot < 0) freeSlot = i;
    }
    if (page >= database->pages) {
        RecordError(database, "page illisible");
        return -1;
    }
    int slot = freeSlot;
    if (slot < 0) {
        slot = LeastRecentlyUsed(cache, 1);
        if (cache->slots[slot].dirty) {
            if (WriteBackSlot(database, cache->slots[slot])) {
                cache->slots[slot].dirty = 0;
            } else {
                // The change must survive: take a clean page's place, or fail this read.
                RecordError(database, "ecriture d'une page refusee");
                slot = LeastRecentlyUsed(cache, 0);
                if (slot < 0) return -1;
            }
        }
    }
    PageCacheSlot& s = cache->slots[slot];
    s.inUse = 0;
    if (!database->readPage(database->file, page, s.bytes)) {
        RecordError(database, "page illisible");
        return -1;
    }
    if (database->encrypted && page != 0) PageCipher(database, page, s.bytes);
    s.page = page;
    s.inUse = 1;
    s.dirty = 0;
    Touch(database, s);
    return slot;
}

int CheckWritable(DatabaseHandle* database) {
    if (database->readOnly) return 0;
    if (!database->writableAlready) {
        if (database->beforeFirstWrite && !database->beforeFirstWrite(database)) {
            database->readOnly = 1;
            return 0;
        }
        database->writableAlready = 1;
    }
    return 1;
}

// Keeps the page's bytes before its first change in the operation; 0 when memory ran out.
static int KeepBeforeImage(DatabaseHandle* database, uint32_t page, const uint8_t* bytes) {
    PageOperation* operation = database->operation;
    if (page >= operation->pages) return 1;
    for (int32_t i = 0; i < operation->count; i++)
        if (operation->images[i].page == page) return 1;
    if (operation->count == operation->capacity) {
        int32_t grown = operation->capacity ? operation->capacity * 2 : 16;
        PageImage* images = (PageImage*)realloc(operation->images, sizeof(PageImage) * (size_t)grown);
        if (!images) return 0;
        operation->images = images;
        operation->capacity = grown;
    }
    PageImage& image = operation->images[operation->count++];
    image.page = page;
    memcpy(image.bytes, bytes, PageSize);
    database->beforeImageBytes += PageSize;
    return 1;
}

uint8_t* GetPageForWrite(DatabaseHandle* database, uint32_t page) {
    if (!CheckWritable(database)) {
        RecordError(database, "base en lecture seule");
        return nullptr;
    }
    int slot = GetPage(database, page);
    if (slot < 0) return nullptr;
    if (database->forgetPage) database->forgetPage(database, page);
    if (database->operation && !KeepBeforeImage(database, page, database->cache->slots[slot].bytes)) {
        RecordError(database, "out of memory");
        return nullptr;
    }
    database->cache->slots[slot].dirty = 1;
    return database->cache->slots[slot].bytes;
}

int FlushPages(DatabaseHandle* database) {
    if (!database->cache) return 1;
    int result = 1;
    for (PageCacheSlot& s : database->cache->slots) {
        if (!s.inUse || !s.dirty) continue;
        if (WriteBackSlot(database, s)) {
            s.dirty = 0;
        } else {
            RecordError(database, "ecriture d'une page refusee");
            result = 0;
        }
    }
    return result;
}

int BeginPageOperation(DatabaseHandle* database) {
    if (database->operation) return 0;
    PageOperation* operation = (PageOperation*)calloc(1, sizeof(PageOperation));
    if (!operation) return -1;
    operation->pages = database->pages;
    operation->knowsFileBytes = database->byteSize && database->byteSize(database->file, &operation->fileBytes);
    database->operation = operation;
    return 1;
}

// A slot for a page that must stay in the cache: a free one, else the least recently used
// clean one; -1 when every slot holds a change.
static int SlotForRestore(DatabaseHandle* database) {
    for (int i = 0; i < PageCacheSlots; i++)
        if (!database->cache->slots[i].inUse) return i;
    return LeastRecentlyUsed(database->cache, 0);
}

// Gives every changed page its old bytes in the cache and the file, drops appended pages and
// cuts the file back; 0 when the file could not be brought back.
static int RestorePages(DatabaseHandle* database, PageOperation* operation) {
    PageCache* cache = database->cache;
    for (PageCacheSlot& s : cache->slots)
        if (s.inUse && s.page >= operation->pages) s.inUse = s.dirty = 0;
    database->pages = operation->pages;
    int restored = 1;
    for (int32_t i = 0; i < operation->count; i++) {
        const PageImage& image = operation->images[i];
        int slot = -1;
        for (int k = 0; k < PageCacheSlots && slot < 0; k++)
            if (cache->slots[k].inUse && cache->slots[k].page == image.page) slot = k;
        if (slot < 0 && WritePlainPage(database, image.page, image.bytes)) continue;
        if (slot < 0) slot = SlotForRestore(database);
        if (slot < 0) {
            DebugLog("annulation : la page %u n'a pas retrouve son contenu", image.page);
            restored = 0;
            continue;
        }
        PageCacheSlot& s = cache->slots[slot];
        memcpy(s.bytes, image.bytes, PageSize);
        s.page = image.page;
        s.inUse = 1;
        s.dirty = 1;
        Touch(database, s);
    }
    for (PageCacheSlot& s : cache->slots) {
        if (!s.inUse || !s.dirty) continue;
        if (WriteBackSlot(database, s)) s.dirty = 0;
        else restored = 0;
    }
    if (operation->knowsFileBytes && !(database->truncate && database->truncate(database->file, operation->fileBytes)))
        restored = 0;
    return restored;
}

int EndPageOperation(DatabaseHandle* database, int started, int success) {
    if (started != 1) return success;
    PageOperation* operation = database->operation;
    database->operation = nullptr;
    int done = success && FlushPages(database);
    if (!done && database->forgetPage) database->forgetPage(database, AllPages);
    if (!done && !RestorePages(database, operation)) {
        // The old bytes stay dirty in the cache: closing the database writes them.
        database->readOnly = 1;
        DebugLog("annulation impossible a ecrire : la base passe en lecture seule");
    }
    free(operation->images);
    free(operation);
    return done;
}

void CloseDatabaseHandle(DatabaseHandle* database) {
    if (!database) return;
    if (database->cache) {
        for (PageCacheSlot& s : database->cache->slots) {
            if (!s.inUse || !s.dirty) continue;
            if (!WriteBackSlot(database, s))
                DebugLog("fermeture : la page %u n'a pas pu etre ecrite, sa modification est perdue", s.page);
        }
    }
    if (database->forgetPage) database->forgetPage(database, AllPages);
    free(database->cache);
    if (database->close) database->close(database->file);
    free(database);
}
