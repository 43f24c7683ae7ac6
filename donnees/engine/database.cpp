// The process-wide table of open databases: opening, sharing and closing database files.
//
// Page 0 of a Jet 4 file, as the open checks it:
//
// | Offset | Width | Meaning                                                     |
// |--------|-------|-------------------------------------------------------------|
// | 0x00   | u32   | 0x100                                                       |
// | 0x04   | 15    | "Standard Jet DB"                                           |
// | 0x14   | u8    | format: 1 = Jet 4 (0 Jet 3, 2 and above later formats)      |
// | 0x18   | 128   | header stretch, masked with the fixed header key            |
// | 0x3E   | u32   | database key (inside the stretch): 0 = pages stored plain   |
#include "database.h"

#include <cstdlib>
#include <cstring>

#include "backup.h"
#include "catalog.h"
#include "engine_errors.h"
#include "masking.h"
#include "services.h"
#include "settings.h"
#include "little_endian.h"

// Opens database files into a fixed table of 16 slots and shares one slot between opens of the
// same path by counting references. An open resolves the path, looks for a live slot, opens the
// file writable or else read-only, checks page 0, loads the catalogue, and only then fills the
// slot. A failure on the way closes what was opened and leaves the table unchanged. The last
// release lets go of the linked databases first, then the catalogue and the handle, and clears the
// slot at the end.
enum { LogPathChars = 259, SettingBytes = 16 };

OpenDatabaseEntry OpenDatabaseTable[OpenDatabaseSlots];

static void CopyErrorText(char* out, const char* text) {
    size_t n = strlen(text);
    if (n >= FirstErrorBytes) n = FirstErrorBytes - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

OpenDatabaseEntry* FindOpenDatabaseEntry(const DatabaseHandle* database) {
    if (!database) return nullptr;
    for (OpenDatabaseEntry& e : OpenDatabaseTable)
        if (e.referenceCount > 0 && e.database == database) return &e;
    return nullptr;
}

// The checks of page 0, read straight from the file; the failure's text, or none.
static const char* CheckHeaderPage(DatabaseHandle* database) {
    if (!database->cache) return "fichier illisible";
    uint8_t page0[PageSize];
    if (database->pages == 0 || !database->readPage(database->file, 0, page0)) return "fichier illisible";
    uint32_t magic = Load32(page0);
    // The signature is tested before the format byte, so a file of another kind is reported as
    // such whatever its byte 0x14 holds.
    if (magic != 0x100 || memcmp(page0 + 4, "Standard Jet DB", 15) != 0)
        return "ce fichier n'est pas une base .mdb";
    if (page0[0x14] != 1) return "base .mdb d'une autre version que la 4 (pas lue)";
    // Unmasks the local copy of page 0 and yields the key, which must be in the handle before
    // LoadCatalog reads masked pages through it.
    uint32_t key = UnmaskHeaderStretch(page0);
    database->pageKey = key;
    database->encrypted = key != 0;
    return nullptr;
}

// Closes a handle whose open failed: nothing it holds reaches the file.
static void DiscardDatabaseHandle(DatabaseHandle* database) {
    // Closing a handle writes its dirty pages back, so their flags are cleared first.
    if (database->cache)
        for (PageCacheSlot& s : database->cache->slots) s.dirty = 0;
    if (database->catalog) FreeCatalog(database);
    CloseDatabaseHandle(database);
}

OpenDatabaseEntry* OpenDatabaseFile(const char16_t* path, int readOnly, char* errorText) {
    errorText[0] = 0;
    const FileLayer* layer = CurrentFileLayer();
    char16_t fullPath[DatabasePathChars];
    // A path that cannot be resolved is used as given, cut to the slot's size.
    if (!layer->fullPath(path, fullPath)) Utf16CopyCut(fullPath, path, DatabasePathChars);

    OpenDatabaseEntry* freeSlot = nullptr;
    for (OpenDatabaseEntry& e : OpenDatabaseTable) {
        if (e.referenceCount > 0) {
            if (PathsEqualNoCase(e.fullPath, fullPath)) {
                // A shared open keeps the mode of the first one: neither readOnly nor the Ecriture
                // setting is looked at again.
                e.referenceCount++;
                return &e;
            }
        } else if (!freeSlot) {
            // The search goes on after a free slot is found, since a later slot may already hold
            // this path.
            freeSlot = &e;
        }
    }
    if (!freeSlot) {
        CopyErrorText(errorText, "too many databases open");
        return nullptr;
    }

    int openReadOnly = readOnly != 0;
    if (!openReadOnly) {
        char setting[SettingBytes];
        ReadDonneesSetting("Ecriture", "oui", setting, sizeof setting);
        if (SettingSaysNo(setting)) {
            DebugLog("reglage Ecriture=non : la base s'ouvre en lecture seule");
            openReadOnly = 1;
        }
    }
    void* file = nullptr;
    if (!openReadOnly) {
        file = layer->open(fullPath, 1);
        // Refused write access is not an error: the file is tried again for reading only.
        if (!file) openReadOnly = 1;
    }
    if (!file) file = layer->open(fullPath, 0);
    if (!file) return nullptr;

    DatabaseHandle* database = NewDatabaseHandle(file, openReadOnly);
    if (!database) {
        // No handle holds the file yet, so it is closed here; later failures go through
        // DiscardDatabaseHandle.
        layer->close(file);
        CopyErrorText(errorText, "fichier illisible");
        return nullptr;
    }
    const char* failure = CheckHeaderPage(database);
    if (failure) RecordError(database, failure);
    // LoadCatalog runs only when page 0 passed. The text comes from firstError in both cases, and
    // the fixed one covers a catalogue failure that recorded none.
    if (failure || !LoadCatalog(database)) {
        CopyErrorText(errorText, database->firstError[0] ? database->firstError : "unrecognized database format");
        DiscardDatabaseHandle(database);
        return nullptr;
    }

    memset(freeSlot, 0, sizeof *freeSlot);
    memcpy(freeSlot->fullPath, fullPath, sizeof fullPath);
    freeSlot->database = database;
    freeSlot->referenceCount = 1;
    freeSlot->file = file;
    freeSlot->changeCount = 1;
    database->resolveLinkedDatabase = ResolveLinkedDatabase;
    database->beforeFirstWrite = BackupBeforeFirstWrite;
    // The handle points at the slot's copy of the path, so the slot may be cleared only after the
    // handle is closed.
    database->path = freeSlot->fullPath;

    char asciiPath[LogPathChars + 1];
    WideToLogAscii(fullPath, LogPathChars, asciiPath, sizeof asciiPath);
    DebugLog("base ouverte : %s (%u pages, %d table(s)%s)", asciiPath, database->pages, (int)CountUserTables(database),
             openReadOnly ? ", lecture seule" : "");
    return freeSlot;
}

void ReleaseOpenDatabase(OpenDatabaseEntry* entry) {
    // A slot already at zero is left alone, which also stops a release that comes back to this
    // entry through its links while it is closing.
    if (!entry || entry->referenceCount <= 0) return;
    entry->referenceCount--;
    if (entry->referenceCount > 0) return;
    for (OpenDatabaseEntry*& link : entry->links) {
        OpenDatabaseEntry* linked = link;
        link = nullptr;
        if (linked) ReleaseOpenDatabase(linked);
    }
    char asciiPath[LogPathChars + 1];
    WideToLogAscii(entry->fullPath, LogPathChars, asciiPath, sizeof asciiPath);
    DebugLog("base fermee : %s (%u pages)", asciiPath, entry->database ? entry->database->pages : 0u);
    if (entry->database) {
        if (entry->database->catalog) FreeCatalog(entry->database);
        CloseDatabaseHandle(entry->database);
    }
    memset(entry, 0, sizeof *entry);
}
