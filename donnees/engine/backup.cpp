// Dated copies of a database, made before the first change after an open.
//
// | Name part       | Chars | Meaning                                          |
// |-----------------|-------|--------------------------------------------------|
// | full path       | <=231 | the database file                                |
// | ".sauvegarde-"  | 12    | infix                                            |
// | YYYYMMDD-hhmm   | 13    | local date and time of the copy (8 digits, '-',  |
// |                 |       | 4 digits); compared as text, so oldest first     |
//
// A copy counts only when its name is exactly the database file name, the infix and a
// stamp of that shape; at most the newest copy and two older ones are kept.
#include "backup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine_errors.h"
#include "page_cache.h"
#include "services.h"
#include "settings.h"

// Decides whether a database may be written and, when needed, first makes a verified dated copy
// beside it. BackupBeforeFirstWrite lists the existing copies, accepts one from today, or else
// copies, reads back and compares before it prunes old ones. It returns 1 when writing may go
// ahead and 0 when the database has to stay read-only. File access goes through the current file
// layer, and each outcome except a missing path is logged.
enum {
    CopyChunkBytes = 64 * 1024,
    MaxBackupPathChars = 231,
    StampChars = 13,
    MaxListedCopies = 24,
    KeptOlderCopies = 2,
    BackupLogPathChars = 291
};

static const char16_t BackupInfix[] = u".sauvegarde-";
enum { BackupInfixChars = 12 };

static const uint32_t FnvOffsetBasis = 0x811C9DC5u;
static const uint32_t FnvPrime = 16777619u;

// Reads source from its start to its end, hashing each byte with 32-bit FNV-1a. With a destination
// it also writes there from the current position; with null it just hashes, which is how a
// finished copy is checked. On failure bytes and hash hold what was reached so far.
int CopyAndHashFile(void* source, void* destination, uint64_t* bytes, uint32_t* hash) {
    const FileLayer* layer = CurrentFileLayer();
    *bytes = 0;
    *hash = FnvOffsetBasis;
    if (!layer->seek(source, 0)) return 0;
    uint8_t* chunk = (uint8_t*)malloc(CopyChunkBytes);
    if (!chunk) return 0;
    int ok = 1;
    for (;;) {
        uint32_t got = 0;
        if (!layer->read(source, chunk, CopyChunkBytes, &got)) {
            ok = 0;
            break;
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0) break;
        // The hash carries on from the previous chunk, so the chunk size does not affect the
        // result.
        uint32_t h = *hash;
        for (uint32_t i = 0; i < got; i++) h = (h ^ chunk[i]) * FnvPrime;
        *hash = h;
        *bytes += got;
        if (destination) {
            uint32_t put = 0;
            // A short write is a failure even if the layer reports success, as happens on a full
            // volume.
            if (!layer->write(destination, chunk, got, &put) || put != got) {
                ok = 0;
                break;
            }
        }
    }
    free(chunk);
    return ok;
}

// Filled by CollectCopy during a listing. Stamps alone are kept, since path, infix and stamp
// rebuild the full name; baseName points into the database path and is not owned.
struct CopyList {
    const char16_t* baseName;  // database file name
    size_t baseChars;
    int count;
    char16_t stamps[MaxListedCopies][StampChars + 1];
};

static int IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

static int IsStamp(const char16_t* s) {
    for (int i = 0; i < StampChars; i++) {
        // Position 8 must be the dash and the others digits, as in 20240131-0930. A shorter text
        // stops at its terminator, which is neither. The ranges of month or hour are not checked.
        if (i == 8 ? s[i] != u'-' : !IsDigit(s[i])) return 0;
    }
    return s[StampChars] == 0;
}

// Listing callback: gives 0 once the list is full and 1 otherwise, also for names it skips.
static int CollectCopy(void* user, const char16_t* name) {
    CopyList* list = (CopyList*)user;
    if (list->count >= MaxListedCopies) return 0;
    size_t n = Utf16Length(name);
    // The exact length is tested first, so the infix and stamp comparisons below stay inside name.
    if (n != list->baseChars + BackupInfixChars + StampChars) return 1;
    char16_t base[DatabasePathChars];
    if (list->baseChars >= DatabasePathChars) return 1;
    memcpy(base, name, list->baseChars * sizeof(char16_t));
    base[list->baseChars] = 0;
    // The file name is compared without regard to case, the infix exactly.
    if (!PathsEqualNoCase(base, list->baseName)) return 1;
    if (memcmp(name + list->baseChars, BackupInfix, BackupInfixChars * sizeof(char16_t)) != 0) return 1;
    const char16_t* stamp = name + list->baseChars + BackupInfixChars;
    if (!IsStamp(stamp)) return 1;
    memcpy(list->stamps[list->count], stamp, sizeof list->stamps[0]);
    list->count++;
    return 1;
}

// A colon also ends the directory part, so "C:b.mdb" gives "b.mdb". The result points into path.
static const char16_t* FileNameOf(const char16_t* path) {
    const char16_t* name = path;
    for (const char16_t* p = path; *p; p++)
        if (*p == u'\\' || *p == u'/' || *p == u':') name = p + 1;
    return name;
}

// path + infix + stamp into out (DatabasePathChars).
static void CopyPath(char16_t* out, const char16_t* path, const char16_t* stamp) {
    // Nothing is bounded here. BackupBeforeFirstWrite refuses paths over 231 characters
    // beforehand, so the longest result is 231 + 12 + 13 = 256 characters plus the terminator.
    size_t n = Utf16Length(path);
    memcpy(out, path, n * sizeof(char16_t));
    memcpy(out + n, BackupInfix, BackupInfixChars * sizeof(char16_t));
    // Without a stamp the result ends after the infix, which is the pattern for listing the
    // copies.
    size_t s = stamp ? Utf16Length(stamp) : 0;
    if (s) memcpy(out + n + BackupInfixChars, stamp, s * sizeof(char16_t));
    out[n + BackupInfixChars + s] = 0;
}

static void LocalStamp(char16_t* out) {
    time_t now = time(nullptr);
    struct tm* t = localtime(&now);
    char text[32];
    if (t)
        snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                 t->tm_hour, t->tm_min);
    else
        snprintf(text, sizeof text, "19700101-0000");
    // Copies 14 characters, the terminator included.
    for (int i = 0; i <= StampChars; i++) out[i] = (char16_t)(unsigned char)text[i];
}

// An error of 0 is logged as 1; it occurs when no call failed but the comparison did.
static void LogCopyImpossible(unsigned long error, const char* path) {
    DebugLog("COPIE DE SURETE IMPOSSIBLE (erreur %lu : volume plein ou protege ?) : %s passe en lecture seule, "
             "rien n'est ecrit",
             error ? error : 1ul, path);
}

// Copies the database into a new file, reads the copy back and compares; 1 when trustworthy.
static int MakeCheckedCopy(DatabaseHandle* database, const char16_t* copyPath, uint64_t* copied,
                           unsigned long* error) {
    const FileLayer* layer = CurrentFileLayer();
    void* copy = layer->createNew(copyPath);
    if (!copy) {
        *error = layer->lastError();
        return 0;
    }
    uint64_t bytes = 0, readBack = 0, size = 0;
    uint32_t hash = 0, readBackHash = 0;
    int ok = CopyAndHashFile(database->file, copy, &bytes, &hash);
    // Flushed before the read back, so pending write errors show up here.
    ok = ok && layer->flush(copy);
    ok = ok && CopyAndHashFile(copy, nullptr, &readBack, &readBackHash);
    ok = ok && layer->size(database->file, &size);
    // Taken before close and remove, which could replace the layer's last error.
    if (!ok) *error = layer->lastError();
    // Both passes must agree in length and hash, and the length must equal the file's present
    // size. An empty database is refused as well.
    ok = ok && bytes == readBack && hash == readBackHash && bytes != 0 && bytes == size;
    layer->close(copy);
    if (!ok) {
        // A copy that failed must not stay, or the next call would accept it as today's.
        layer->remove(copyPath);
        return 0;
    }
    *copied = bytes;
    return 1;
}

// The list was taken before the new copy was made, so the new one is not in it: two older copies
// plus the new one remain. With four older stamps the two lowest are removed.
static void PruneOlderCopies(const char16_t* path, CopyList* list) {
    while (list->count > KeptOlderCopies) {
        int oldest = 0;
        for (int i = 1; i < list->count; i++) {
            int c = 0;
            // Digits at fixed positions make character order the same as date order.
            for (int k = 0; k < StampChars && c == 0; k++) c = (int)list->stamps[i][k] - (int)list->stamps[oldest][k];
            if (c < 0) oldest = i;
        }
        char16_t oldPath[DatabasePathChars];
        CopyPath(oldPath, path, list->stamps[oldest]);
        CurrentFileLayer()->remove(oldPath);
        memmove(list->stamps[oldest], list->stamps[oldest + 1],
                (size_t)(list->count - oldest - 1) * sizeof list->stamps[0]);
        // The entry goes even if the file could not be removed, so the loop ends.
        list->count--;
    }
}

int BackupBeforeFirstWrite(DatabaseHandle* database) {
    const char16_t* path = database->path;
    if (!path) return 0;
    char asciiPath[BackupLogPathChars + 1];
    WideToLogAscii(path, BackupLogPathChars, asciiPath, sizeof asciiPath);

    char setting[16];
    ReadDonneesSetting("Sauvegarde", "oui", setting, sizeof setting);
    // Switched off by the setting, writing is allowed without a copy.
    if (SettingSaysNo(setting)) {
        DebugLog("copie de surete coupee par le reglage Sauvegarde=non : %s est ecrit sans copie", asciiPath);
        return 1;
    }
    if (Utf16Length(path) > MaxBackupPathChars) {
        DebugLog("COPIE DE SURETE IMPOSSIBLE (nom trop long) : %s passe en lecture seule, rien n'est ecrit",
                 asciiPath);
        return 0;
    }

    char16_t today[StampChars + 1];
    LocalStamp(today);
    CopyList list;
    list.baseName = FileNameOf(path);
    list.baseChars = Utf16Length(list.baseName);
    list.count = 0;
    char16_t pattern[DatabasePathChars];
    CopyPath(pattern, path, nullptr);
    CurrentFileLayer()->list(pattern, CollectCopy, &list);
    for (int i = 0; i < list.count; i++) {
        // The first 8 characters are the date, so a copy from 08:10 still serves at 17:30. Its
        // content is not read again.
        if (memcmp(list.stamps[i], today, 8 * sizeof(char16_t)) == 0) {
            DebugLog("copie de surete du jour deja la pour %s", asciiPath);
            return 1;
        }
    }

    char16_t copyPath[DatabasePathChars];
    CopyPath(copyPath, path, today);
    uint64_t copied = 0;
    unsigned long error = 0;
    if (!MakeCheckedCopy(database, copyPath, &copied, &error)) {
        LogCopyImpossible(error, asciiPath);
        return 0;
    }
    char asciiCopy[BackupLogPathChars + 1];
    WideToLogAscii(copyPath, BackupLogPathChars, asciiCopy, sizeof asciiCopy);
    DebugLog("copie de surete faite avant la premiere ecriture : %s (%u octets, relue et comparee)", asciiCopy,
             (unsigned)copied);
    // Old copies go after the new one has been verified, so a failed attempt costs none of them.
    PruneOlderCopies(path, &list);
    return 1;
}
