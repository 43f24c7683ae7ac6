// Index pages (layout in index_pages.h): reading with prefix compression, writing without,
// searching, collecting a whole tree and rebuilding it, and keeping every index of a table
// in step with a row that comes or goes.
#include "index_pages.h"

#include <cstdlib>
#include <cstring>

#include "engine_errors.h"
#include "index_keys.h"
#include "page_allocation.h"
#include "page_cache.h"
#include "table_definition.h"
#include "typed_value.h"
#include "usage_map.h"
#include "little_endian.h"

// The tests compare the first two texts word for word, so a change of wording here needs the same
// change there.
static const char PageUnreadable[] = "page d'index illisible";
static const char IndexUnreadable[] = "index illisible";
static const char PageTooFull[] = "page d'index trop pleine : rien n'est ecrit";
// Given when the key to remove is not in the tree. It is found out before a page of that index is
// touched, which is what the text promises.
static const char IndexDisagrees[] = "index et table ne concordent pas : rien n'est ecrit";
static const char IndexRefused[] = "index : ecriture refusee";

// Child page numbers end a node entry high byte first, unlike the little-endian fields of the page
// header: 00 00 01 2C is page 300. Each byte is widened before its shift so that the top one
// cannot land in a sign bit.
static uint32_t LoadBig32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

static void StoreBig32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The result is brought down to -1, 0 or 1. memcmp compares unsigned bytes, so 7F sorts before 80,
// and a key that is the start of another sorts before it: 4A 01 is less than 4A 01 00.
int CompareIndexKeys(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength) {
    uint32_t n = aLength < bLength ? aLength : bLength;
    // With an empty key on either side memcmp is not called, so a null pointer with length 0 is
    // accepted.
    int c = n ? memcmp(a, b, n) : 0;
    if (c) return c < 0 ? -1 : 1;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// Makes room for one more entry, doubling from 64. The two arrays grow one after the other, and
// the capacity is raised only when both have grown.
static int Grow(IndexEntryList* list) {
    if (list->count < list->capacity) return 1;
    int32_t grown = list->capacity ? list->capacity * 2 : 64;
    uint8_t** entries = static_cast<uint8_t**>(realloc(list->entries, sizeof(uint8_t*) * static_cast<size_t>(grown)));
    if (!entries) return 0;
    // Stored at once: realloc may have freed the old block, so the list must not keep the old
    // pointer if the second realloc fails. The list then still works with its old capacity.
    list->entries = entries;
    uint32_t* lengths = static_cast<uint32_t*>(realloc(list->lengths, sizeof(uint32_t) * static_cast<size_t>(grown)));
    if (!lengths) return 0;
    list->lengths = lengths;
    list->capacity = grown;
    return 1;
}

// The list gets its own copy of the bytes, so the caller keeps what it passed. Position may equal
// count, which appends. The room and the copy are obtained before anything moves, so a failure
// leaves the entries as they were.
int InsertEntryAt(IndexEntryList* list, int32_t position, const uint8_t* bytes, uint32_t length) {
    if (position < 0 || position > list->count || !Grow(list)) return 0;
    // An empty entry still gets one byte, because malloc(0) may return null and would look like a
    // failure.
    uint8_t* copy = static_cast<uint8_t*>(malloc(length ? length : 1));
    if (!copy) return 0;
    if (length) memcpy(copy, bytes, length);
    size_t after = static_cast<size_t>(list->count - position);
    memmove(list->entries + position + 1, list->entries + position, after * sizeof(uint8_t*));
    memmove(list->lengths + position + 1, list->lengths + position, after * sizeof(uint32_t));
    list->entries[position] = copy;
    list->lengths[position] = length;
    list->count++;
    return 1;
}

// A position out of range changes nothing. The arrays keep their capacity, and the removed entry's
// bytes are freed before the later pointers close the gap.
void RemoveEntryAt(IndexEntryList* list, int32_t position) {
    if (position < 0 || position >= list->count) return;
    free(list->entries[position]);
    size_t after = static_cast<size_t>(list->count - position - 1);
    memmove(list->entries + position, list->entries + position + 1, after * sizeof(uint8_t*));
    memmove(list->lengths + position, list->lengths + position + 1, after * sizeof(uint32_t));
    list->count--;
}

// Only for a list that owns its entries, not for the views RebuildIndexTree makes over another
// list's arrays. Clearing the whole struct makes a second call harmless, but it also wipes the
// page type and the links.
void FreeIndexEntries(IndexEntryList* list) {
    for (int32_t i = 0; i < list->count; ++i) free(list->entries[i]);
    free(list->entries);
    free(list->lengths);
    memset(list, 0, sizeof *list);
}

void FreeIndexCollection(IndexCollection* collection) {
    FreeIndexEntries(&collection->leaves);
    free(collection->pages);
    free(collection->visited);
    memset(collection, 0, sizeof *collection);
}

// Common way out of ReadIndexPage: the list is emptied before returning, so callers need not free
// it after a failed read.
static int Unreadable(DatabaseHandle* database, IndexEntryList* list) {
    FreeIndexEntries(list);
    RecordError(database, PageUnreadable);
    return 0;
}

// Walks the end bitmap from bit 0 up; the distance between two set bits is one entry's stored
// length. The list is cleared first, so it must not own entries when passed in. With ends at 10
// and 13 and a prefix of 6, the first entry is bytes 0 to 9, and the second is the first 6 of
// those followed by bytes 10 to 12, 9 bytes in all.
int ReadIndexPage(DatabaseHandle* database, uint32_t page, IndexEntryList* list) {
    memset(list, 0, sizeof *list);
    int slot = GetPage(database, page);
    if (slot < 0) return Unreadable(database, list);
    uint8_t bytes[PageSize];
    // Worked on as a local copy, so nothing below points into a cache slot.
    memcpy(bytes, PageBytes(database, slot), PageSize);
    if (bytes[0] != IndexNodePage && bytes[0] != IndexLeafPage) return Unreadable(database, list);
    list->pageType = bytes[0];
    list->rootFlag = bytes[0x1A];
    list->previous = Load32(bytes + 0x0C);
    list->next = Load32(bytes + 0x10);
    list->tail = Load32(bytes + 0x14);
    uint32_t prefix = Load16(bytes + 0x18);
    uint32_t previousEnd = 0;
    for (uint32_t j = 0; j < IndexBitmapBits; ++j) {
        if (!(bytes[IndexBitmapOffset + j / 8] >> (j % 8) & 1)) continue;
        // The bitmap has 3624 bits but entries end at 3616 at the latest, so bits 3617 to 3623 can
        // only come from damage.
        if (j > IndexEntryBytes || j < previousEnd) return Unreadable(database, list);
        const uint8_t* own = bytes + IndexEntriesOffset + previousEnd;
        uint32_t ownLength = j - previousEnd;
        previousEnd = j;
        // The first entry is stored whole and is the source of the prefix for the rest of the
        // page.
        if (list->count == 0) {
            if (!InsertEntryAt(list, 0, own, ownLength)) return Unreadable(database, list);
            continue;
        }
        // Both bounds are needed before the copies below: the first entry must really have that
        // many bytes to lend, and the rebuilt entry must fit the local buffer.
        if (list->lengths[0] < prefix || prefix + ownLength > IndexMaxEntryBytes) return Unreadable(database, list);
        uint8_t entry[IndexMaxEntryBytes];
        memcpy(entry, list->entries[0], prefix);
        memcpy(entry + prefix, own, ownLength);
        if (!InsertEntryAt(list, list->count, entry, prefix + ownLength)) return Unreadable(database, list);
    }
    return 1;
}

// Writes the page from scratch, with the prefix length left at 0, so entries read from a
// compressed page take their full length here. Entries of 10 and 12 bytes set bits 10 and 22 and
// leave 3594 bytes free. The list is only read, so it may be a view over borrowed arrays.
int WriteIndexPage(DatabaseHandle* database, uint32_t page, const IndexEntryList* list, uint32_t tdefPage) {
    uint64_t total = 0;
    for (int32_t i = 0; i < list->count; ++i) total += list->lengths[i];
    // Checked before the page is asked for, so a refusal leaves the old page untouched.
    if (total > IndexEntryBytes) {
        RecordError(database, PageTooFull);
        return 0;
    }
    uint8_t* bytes = GetPageForWrite(database, page);
    if (!bytes) return 0;
    memset(bytes, 0, PageSize);
    bytes[0] = list->pageType;
    bytes[1] = 1;
    Store16(bytes + 0x02, static_cast<uint32_t>(IndexEntryBytes - total));
    Store32(bytes + 0x04, tdefPage);
    Store32(bytes + 0x0C, list->previous);
    Store32(bytes + 0x10, list->next);
    Store32(bytes + 0x14, list->tail);
    bytes[0x1A] = list->rootFlag;
    uint32_t end = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->lengths[i]) memcpy(bytes + IndexEntriesOffset + end, list->entries[i], list->lengths[i]);
        end += list->lengths[i];
        // The bit is set after the end has moved past the entry. A completely full page sets bit
        // 3616, the first bit of the bitmap's last byte.
        bytes[IndexBitmapOffset + end / 8] = static_cast<uint8_t>(bytes[IndexBitmapOffset + end / 8] | 1 << (end % 8));
    }
    return 1;
}

// At each node takes the first entry not below the key, since an entry carries the last key of its
// child. A key above all of them goes to the tail page, or to the last entry's child if the node
// has no tail. Each page's list is freed before the next is read.
uint32_t SearchIndex(DatabaseHandle* database, uint32_t firstPage, const uint8_t* key, uint32_t keyLength,
                     int* tail) {
    uint32_t page = firstPage;
    *tail = 0;
    // At most 12 pages are read, so nodes that point back at each other end in an error and not in
    // an endless walk. A child number of 0 ends it the same way.
    for (int level = 0; level <= IndexMaxLevels; ++level) {
        if (level == IndexMaxLevels || page == 0) break;
        IndexEntryList list;
        if (!ReadIndexPage(database, page, &list)) break;
        if (list.pageType == IndexLeafPage) {
            FreeIndexEntries(&list);
            return page;
        }
        uint32_t child = 0;
        int found = 0;
        for (int32_t i = 0; i < list.count && !found; ++i) {
            // Shorter than four bytes of key and four of child number, so it cannot lead anywhere.
            if (list.lengths[i] < 8) continue;
            // The child number is left out of the comparison; it is not part of the key.
            if (CompareIndexKeys(list.entries[i], list.lengths[i] - 4, key, keyLength) >= 0) {
                child = LoadBig32(list.entries[i] + list.lengths[i] - 4);
                found = 1;
                *tail = 0;
            }
        }
        if (!found) {
            if (list.tail) {
                child = list.tail;
                *tail = 1;
            } else if (list.count > 0 && list.lengths[list.count - 1] >= 4) {
                // The key will then be greater than the entry that led to its leaf. tail stays 0,
                // which tells MaintainIndex that an append there cannot be done in the leaf alone.
                child = LoadBig32(list.entries[list.count - 1] + list.lengths[list.count - 1] - 4);
                *tail = 0;
            }
        }
        FreeIndexEntries(&list);
        page = child;
    }
    RecordError(database, IndexUnreadable);
    return 0;
}

// Every failed level of the recursion passes here, after a more precise text may already have been
// recorded.
static int CollectFailed(DatabaseHandle* database) {
    RecordError(database, IndexUnreadable);
    return 0;
}

// Goes depth first, entries in order and the tail last, so the leaves' entries come out ascending
// if the tree is sound. The collection must be zeroed before the first call, which passes depth 0.
// After a failure it may be partly filled and still has to be freed by the caller.
int CollectIndexEntries(DatabaseHandle* database, uint32_t page, IndexCollection* collection, int depth) {
    if (depth > IndexMaxLevels || page == 0 || page >= database->pages) return CollectFailed(database);
    // The first call of the recursion sizes the bitmap for the whole file; deeper calls share it.
    if (!collection->visited) {
        collection->visitedPages = database->pages;
        collection->visited = static_cast<uint8_t*>(calloc(database->pages / 8 + 1, 1));
        if (!collection->visited) return CollectFailed(database);
    }
    // A page met a second time would double its entries, or never end if it lies on its own path.
    if (page >= collection->visitedPages || (collection->visited[page / 8] >> (page % 8) & 1))
        return CollectFailed(database);
    collection->visited[page / 8] = static_cast<uint8_t>(collection->visited[page / 8] | 1 << (page % 8));
    if (collection->pageCount == collection->pageCapacity) {
        int32_t grown = collection->pageCapacity ? collection->pageCapacity * 2 : 64;
        uint32_t* pages = static_cast<uint32_t*>(realloc(collection->pages, sizeof(uint32_t) * static_cast<size_t>(grown)));
        if (!pages) return CollectFailed(database);
        collection->pages = pages;
        collection->pageCapacity = grown;
    }
    // Added before its children, so the page the walk began with is always at index 0.
    // RebuildIndexTree counts on that.
    collection->pages[collection->pageCount++] = page;
    IndexEntryList list;
    if (!ReadIndexPage(database, page, &list)) return CollectFailed(database);
    int ok = 1;
    if (list.pageType == IndexLeafPage) {
        for (int32_t i = 0; i < list.count && ok; ++i)
            ok = InsertEntryAt(&collection->leaves, collection->leaves.count, list.entries[i], list.lengths[i]);
    } else {
        for (int32_t i = 0; i < list.count && ok; ++i) {
            // The child follows the key in the entry's last four bytes, so a shorter entry would
            // be read outside its bounds.
            if (list.lengths[i] < 8) ok = 0;
            else ok = CollectIndexEntries(database, LoadBig32(list.entries[i] + list.lengths[i] - 4), collection, depth + 1);
        }
        if (ok && list.tail) ok = CollectIndexEntries(database, list.tail, collection, depth + 1);
    }
    FreeIndexEntries(&list);
    return ok ? 1 : CollectFailed(database);
}

namespace {

// Pages a rebuild writes to: the tree's old pages after the first, then new ones.
struct PagePool {
    DatabaseHandle* database;
    IndexDefinition* index;
    IndexCollection* collection;
    // Starts at 1: page 0 of the collection is kept for the root.
    int32_t nextOld;
};

// Old pages are already in the index's usage map, so only a newly allocated one has to be entered
// there.
int TakePage(PagePool* pool, uint32_t* page) {
    if (pool->nextOld < pool->collection->pageCount) {
        *page = pool->collection->pages[pool->nextOld++];
        return 1;
    }
    if (!AllocatePage(pool->database, page)) return 0;
    return UpdateUsageMap(pool->database, pool->index->usageMap, *page, 1);
}

}  // namespace

// Raised at each rebuild; the tests read it before and after to see that one took place.
uint64_t IndexTreeRebuilds = 0;

// Builds from the leaves up. Each pass cuts one level into pages, writes them and makes the
// entries of the level above, until a level fits one page, which becomes the root. The tree's old
// pages are overwritten on the way, so all leaf entries must already be in memory. The
// collection's entries are read, not freed.
int RebuildIndexTree(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index,
                     IndexCollection* collection) {
    IndexTreeRebuilds++;
    PagePool pool{database, index, collection, 1};
    IndexEntryList current = collection->leaves;  // borrowed
    // The first level belongs to the collection, and freeing it here would free it twice. Levels
    // made below belong to this function.
    int ownsCurrent = 0;
    uint8_t pageType = IndexLeafPage;
    uint32_t lastPageBelow = 0;
    int ok = 1;
    for (int level = 0; ok; ++level) {
        if (level > IndexMaxLevels) {
            RecordError(database, PageTooFull);
            ok = 0;
            break;
        }
        // Cut the level into pages of at most the rebuild fill.
        int32_t groupCount = 0;
        // There are at most as many groups as entries, or one for an empty tree, plus the closing
        // position after the last group.
        int32_t* starts = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(current.count + 2)));
        if (!starts) {
            ok = 0;
            break;
        }
        starts[groupCount++] = 0;
        uint32_t fill = 0;
        for (int32_t i = 0; i < current.count; ++i) {
            // An entry starts a new page only if the current one has something in it, so no group
            // is empty and an entry larger than the fill gets a page alone. With entries of 1000
            // bytes, the third would make 3000, over 2712, so each page takes two. The fill is
            // three quarters of a page, which leaves room for later inserts in place.
            if (fill > 0 && fill + current.lengths[i] > IndexRebuildFill) {
                starts[groupCount++] = i;
                fill = 0;
            }
            fill += current.lengths[i];
        }
        starts[groupCount] = current.count;
        if (groupCount == 1) {
            // A view over the current level with its own header fields. An empty tree comes here
            // too and is written as one empty leaf.
            IndexEntryList root = current;
            root.pageType = pageType;
            root.rootFlag = pageType == IndexNodePage ? 1 : 0;
            root.previous = root.next = 0;
            root.tail = pageType == IndexNodePage ? lastPageBelow : 0;
            // The root is written to the page the definition already names, so the definition
            // needs no change however the tree grows or shrinks.
            ok = WriteIndexPage(database, index->firstIndexPage, &root, table->firstPage);
            free(starts);
            break;
        }
        uint32_t* pages = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * static_cast<size_t>(groupCount)));
        IndexEntryList above;
        memset(&above, 0, sizeof above);
        // All numbers are taken before the first write, because each page stores the number of the
        // next.
        for (int32_t g = 0; ok && pages && g < groupCount; ++g) ok = TakePage(&pool, &pages[g]);
        if (!pages) ok = 0;
        for (int32_t g = 0; ok && g < groupCount; ++g) {
            IndexEntryList part;
            memset(&part, 0, sizeof part);
            part.pageType = pageType;
            part.previous = g > 0 ? pages[g - 1] : 0;
            part.next = g + 1 < groupCount ? pages[g + 1] : 0;
            // The last page of a level gets no separator, so the last node above must reach it
            // through its tail. Without this the highest keys would be lost.
            part.tail = pageType == IndexNodePage && g + 1 == groupCount ? lastPageBelow : 0;
            // Borrowed slices of the current level; part is not to be freed.
            part.entries = current.entries + starts[g];
            part.lengths = current.lengths + starts[g];
            part.count = starts[g + 1] - starts[g];
            ok = WriteIndexPage(database, pages[g], &part, table->firstPage);
            if (!ok || g + 1 == groupCount) continue;
            // The page's last entry, without a node entry's child number, leads to it.
            int32_t last = starts[g + 1] - 1;
            // A 20-byte leaf key gives a 24-byte node entry. One level higher the old child number
            // is dropped before the new one is added, so the length stays 24.
            uint32_t length = current.lengths[last] - (pageType == IndexNodePage ? 4 : 0);
            uint8_t* separator = static_cast<uint8_t*>(malloc(length + 4));
            ok = separator != nullptr;
            if (ok) {
                memcpy(separator, current.entries[last], length);
                StoreBig32(separator + length, pages[g]);
                ok = InsertEntryAt(&above, above.count, separator, length + 4);
                free(separator);
            }
        }
        // Remembered for the tail one level up.
        if (ok) lastPageBelow = pages[groupCount - 1];
        free(pages);
        free(starts);
        if (ownsCurrent) FreeIndexEntries(&current);
        // The struct copy hands over the arrays of above, which are freed on the next pass or
        // after the loop.
        current = above;
        ownsCurrent = 1;
        pageType = IndexNodePage;
        if (!ok) break;
    }
    if (ownsCurrent) FreeIndexEntries(&current);
    // Old pages no longer used stay in the tree's usage map as empty leaves.
    IndexEntryList empty;
    memset(&empty, 0, sizeof empty);
    empty.pageType = IndexLeafPage;
    for (int32_t p = pool.nextOld; ok && p < collection->pageCount; ++p)
        ok = WriteIndexPage(database, collection->pages[p], &empty, table->firstPage);
    return ok;
}

// Only the sign of delta counts, and the number never goes below 0. It is changed in the page and
// in the table's copy in memory, so that both give the same count.
void AdjustIndexRowCount(DatabaseHandle* database, TableDefinition* table, const IndexDefinition* index, int delta) {
    int32_t at = index->rowCountOffset;
    if (at < 0 || at + 4 > PageSize) return;
    uint8_t* tdef = GetPageForWrite(database, table->firstPage);
    if (tdef) {
        uint32_t count = Load32(tdef + at);
        if (delta > 0) Store32(tdef + at, count + 1);
        else if (count > 0) Store32(tdef + at, count - 1);
    }
    if (table->bytes && at + 4 <= table->length) {
        uint32_t count = Load32(table->bytes + at);
        if (delta > 0) Store32(table->bytes + at, count + 1);
        else if (count > 0) Store32(table->bytes + at, count - 1);
    }
}

// The last four bytes are the row id and are left out: two rows with equal column values differ
// only there. The range check lets callers ask about position -1 or count and get 0.
static int SameValue(const IndexEntryList* list, int32_t i, const uint8_t* key, uint32_t length) {
    return i >= 0 && i < list->count && list->lengths[i] == length && length >= 4 &&
           memcmp(list->entries[i], key, length - 4) == 0;
}

// The entry next to the first (or last) one of a leaf lies on the leaf linked before (or
// after) it: the same value there counts as lying next to the position too.
static int SameValueOnLinkedLeaf(DatabaseHandle* database, uint32_t page, int last, const uint8_t* key,
                                 uint32_t length) {
    if (page == 0 || page >= database->pages) return 0;
    int slot = GetPage(database, page);
    // The type is looked at first, so a link to some other page answers 0 without ReadIndexPage
    // recording an error.
    if (slot < 0 || PageBytes(database, slot)[0] != IndexLeafPage) return 0;
    IndexEntryList other;
    if (!ReadIndexPage(database, page, &other)) return 0;
    int same = other.count > 0 && SameValue(&other, last ? other.count - 1 : 0, key, length);
    FreeIndexEntries(&other);
    return same;
}

// Rebuilds the whole tree with the key inserted or removed.
static int RebuildWith(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index,
                       const uint8_t* key, uint32_t length, int insert) {
    IndexCollection collection;
    memset(&collection, 0, sizeof collection);
    // Read again from the stored pages. The caller has changed its leaf only in memory, so the key
    // still has to be inserted or removed here.
    int ok = CollectIndexEntries(database, index->firstIndexPage, &collection, 0);
    if (ok) {
        IndexEntryList* leaves = &collection.leaves;
        int32_t low = 0, high = leaves->count;
        // Ends with low at the first entry not below the key: the place to insert it, or the key
        // itself if present.
        while (low < high) {
            int32_t middle = low + (high - low) / 2;
            if (CompareIndexKeys(leaves->entries[middle], leaves->lengths[middle], key, length) < 0) low = middle + 1;
            else high = middle;
        }
        if (insert) {
            ok = InsertEntryAt(leaves, low, key, length);
        } else if (low < leaves->count && CompareIndexKeys(leaves->entries[low], leaves->lengths[low], key, length) == 0) {
            RemoveEntryAt(leaves, low);
        } else {
            RecordError(database, IndexDisagrees);
            ok = 0;
        }
    }
    if (ok) ok = RebuildIndexTree(database, table, index, &collection);
    FreeIndexCollection(&collection);
    return ok;
}

// Inserts or removes one key in one index.
static int MaintainIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index,
                         const uint8_t* key, uint32_t length, int insert, char* errorText, size_t errorSize) {
    int tail;
    uint32_t leaf = SearchIndex(database, index->firstIndexPage, key, length, &tail);
    IndexEntryList list;
    if (!leaf || !ReadIndexPage(database, leaf, &list)) return 0;
    int32_t j = 0;
    while (j < list.count && CompareIndexKeys(list.entries[j], list.lengths[j], key, length) < 0) ++j;
    int ok;
    int sameValueNear;
    if (insert) {
        sameValueNear = SameValue(&list, j - 1, key, length) || SameValue(&list, j, key, length) ||
                        (j == 0 && SameValueOnLinkedLeaf(database, list.previous, 1, key, length)) ||
                        (j == list.count && SameValueOnLinkedLeaf(database, list.next, 0, key, length));
        ok = InsertEntryAt(&list, j, key, length);
        uint64_t total = 0;
        for (int32_t i = 0; i < list.count; ++i) total += list.lengths[i];
        // After the insert, j at count - 1 means the key is the leaf's new last entry, above the
        // separator that leads there, so the leaf alone is not enough. A leaf under a tail has no
        // separator and may be appended to. A root leaf reports tail 0, so an append there goes
        // through the rebuild.
        if (ok && total <= IndexEntryBytes && (j != list.count - 1 || tail))
            ok = WriteIndexPage(database, leaf, &list, table->firstPage);
        else if (ok)
            ok = RebuildWith(database, table, index, key, length, 1);
    } else {
        if (j >= list.count || CompareIndexKeys(list.entries[j], list.lengths[j], key, length) != 0) {
            FreeIndexEntries(&list);
            SetFirstErrorText(errorText, errorSize, IndexDisagrees);
            return 0;
        }
        // The key itself is at j, so its neighbours are j - 1 and j + 1; for an insert they were j
        // - 1 and j.
        sameValueNear = SameValue(&list, j - 1, key, length) || SameValue(&list, j + 1, key, length) ||
                        (j == 0 && SameValueOnLinkedLeaf(database, list.previous, 1, key, length)) ||
                        (j == list.count - 1 && SameValueOnLinkedLeaf(database, list.next, 0, key, length));
        // In place if the entry is not the last, so the separator above still names the leaf's
        // last key. A tail leaf may lose its last entry but not its only one, which would leave it
        // empty. Only a root leaf may become empty.
        int inPlace = j != list.count - 1 || (tail && list.count > 1) ||
                      (list.count == 1 && leaf == index->firstIndexPage);
        RemoveEntryAt(&list, j);
        // A leaf written by another program may share a prefix; written back whole it can
        // outgrow its page even with an entry less, and then the tree is rebuilt instead.
        uint64_t total = 0;
        for (int32_t i = 0; i < list.count; ++i) total += list.lengths[i];
        ok = inPlace && total <= IndexEntryBytes ? WriteIndexPage(database, leaf, &list, table->firstPage)
                                                 : RebuildWith(database, table, index, key, length, 0);
    }
    FreeIndexEntries(&list);
    // The count is of distinct values: it rises with a value's first row and falls with its last.
    // A second row for a value already there leaves it alone.
    if (ok && !sameValueNear) AdjustIndexRowCount(database, table, index, insert ? 1 : -1);
    return ok;
}

// Stops at the first index that fails. One key buffer serves all indexes and is freed once at the
// end.
int MaintainIndexes(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, const TypedValue* values,
                    int insert, char* errorText, size_t errorSize) {
    Buffer key{};
    int ok = 1;
    for (int32_t i = 0; i < table->logicalIndexCount && ok; ++i) {
        IndexDefinition* index = &table->indexes[i];
        int seen = 0;
        // Logical indexes can share one real index and so one tree; without this check the same
        // key would be inserted twice, or its second removal would fail.
        for (int32_t k = 0; k < i && !seen; ++k) seen = table->indexes[k].realIndex == index->realIndex;
        if (seen) continue;
        if (!RowIndexKey(table, index, values, rowId, &key)) {
            char name[64];
            WideToLogAscii(index->name, 63, name, sizeof name);
            SetFirstError(errorText, errorSize, IndexCannotSortValue, name);
            ok = 0;
            break;
        }
        ok = MaintainIndex(database, table, index, key.data, key.length, insert, errorText, errorSize);
    }
    BufferFree(&key);
    // A failure that left no text in firstError still gives the caller one.
    if (!ok) SetFirstErrorText(errorText, errorSize, database->firstError[0] ? database->firstError : IndexRefused);
    return ok;
}
