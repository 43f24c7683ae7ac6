// Index pages: trees of node pages (type 3) over leaf pages (type 4) holding the row keys.
//
// | Offset | Width      | Meaning                                                        |
// |--------|------------|----------------------------------------------------------------|
// | 0x00   | u8         | 3 node, 4 leaf                                                 |
// | 0x01   | u8         | 1                                                              |
// | 0x02   | u16        | free bytes: 3616 - entry bytes                                 |
// | 0x04   | u32        | first TDEF page of the table                                   |
// | 0x0C   | u32        | previous page of the level, 0 none                             |
// | 0x10   | u32        | next page of the level, 0 none                                 |
// | 0x14   | u32        | tail page of a node: child for keys above every entry; 0 none  |
// | 0x18   | u16        | prefix length shared by every entry after the first            |
// | 0x1A   | u8         | 1 on a root node page                                          |
// | 0x1B   | 453 bytes  | bit j set: an entry ends at 0x1E0 + j                          |
// | 0x1E0  | <= 3616    | entries, the first whole, the others without the prefix        |
//
// A leaf entry is a row key (it ends with the row id); a node entry is the last entry of
// its child (without the child's own child number when the child is a node), followed by
// the child page number, big-endian. Entries ascend in byte order along every level.
#pragma once
#include <cstddef>
#include <cstdint>

struct DatabaseHandle;
struct TableDefinition;
struct IndexDefinition;
struct TypedValue;

enum {
    IndexNodePage = 3,
    IndexLeafPage = 4,
    IndexEntryBytes = 3616,
    IndexEntriesOffset = 0x1E0,
    IndexBitmapOffset = 0x1B,
    IndexBitmapBits = 453 * 8,
    IndexRebuildFill = 2712,
    IndexMaxLevels = 12,
    IndexMaxEntryBytes = 4096
};

// One page in memory, the prefix put back into every entry.
struct IndexEntryList {
    uint8_t pageType;
    uint8_t rootFlag;
    uint32_t previous;
    uint32_t next;
    uint32_t tail;
    int32_t count;
    int32_t capacity;
    uint8_t** entries;
    uint32_t* lengths;
};

// A whole tree: its leaf entries in order and every page it holds, first page first.
struct IndexCollection {
    IndexEntryList leaves;
    uint32_t* pages;
    int32_t pageCount;
    int32_t pageCapacity;
    uint8_t* visited;  // one bit per page of the file: a page reached twice is damage
    uint32_t visitedPages;
};

int ReadIndexPage(DatabaseHandle* database, uint32_t page, IndexEntryList* list);
int WriteIndexPage(DatabaseHandle* database, uint32_t page, const IndexEntryList* list, uint32_t tdefPage);
int InsertEntryAt(IndexEntryList* list, int32_t position, const uint8_t* bytes, uint32_t length);
void RemoveEntryAt(IndexEntryList* list, int32_t position);
void FreeIndexEntries(IndexEntryList* list);
void FreeIndexCollection(IndexCollection* collection);

// Byte order of keys: over the shorter length, then the longer is greater.
int CompareIndexKeys(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength);

// The leaf page for the key, or 0 ("index illisible"); *tail is 1 when the last step went
// through a node's tail page.
uint32_t SearchIndex(DatabaseHandle* database, uint32_t firstPage, const uint8_t* key, uint32_t keyLength,
                     int* tail);
int CollectIndexEntries(DatabaseHandle* database, uint32_t page, IndexCollection* collection, int depth);
int RebuildIndexTree(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index,
                     IndexCollection* collection);
void AdjustIndexRowCount(DatabaseHandle* database, TableDefinition* table, const IndexDefinition* index, int delta);
// Inserts (insert 1) or removes (0) the row's entries in every index of the table.
int MaintainIndexes(DatabaseHandle* database, TableDefinition* table, uint32_t rowId, const TypedValue* values,
                    int insert, char* errorText, size_t errorSize);
