// Index sort keys and the decision whether this engine may maintain an index.
//
// Key of a row for one index: per key column a flag byte and its encoded value, then the
// row id (4 bytes big-endian). Byte order of two keys is their index order.
//
// | Column            | Flag (asc / desc) | Encoded value                                   |
// |-------------------|-------------------|-------------------------------------------------|
// | NULL (not Yes/No) | 00 / FF           | nothing                                         |
// | Yes/No            | 7F / 80           | 00 true, FF false                               |
// | Byte              | 7F / 80           | 1 byte                                          |
// | Integer, Long     | 7F / 80           | big-endian, top bit inverted                    |
// | Currency          | 7F / 80           | int64 x 10000 big-endian, top bit inverted      |
// | Single, Double,   | 7F / 80           | IEEE bits big-endian: all inverted when         |
// | Date/Time         |                   | negative, else top bit set                      |
// | Text (asc only)   | 7F                | TextIndexKey                                    |
// | GUID              | 7F / 80           | u32 BE, u16 BE, u16 BE, 09, 8 bytes, 08         |
//
// A descending column complements every byte of its encoded value. Binary, OLE, Memo and
// Numeric columns have no key.
//
// Verdict kept in IndexDefinition::canMaintain: not decided, can, cannot. An index whose
// stored entries differ from the keys built here is never written.
#pragma once
#include <cstdint>

struct Buffer;
struct DatabaseHandle;
struct TableDefinition;
struct IndexDefinition;
struct TypedValue;

// One row of the sort-weight table for U+0020..U+024F.
struct SortWeight {
    uint8_t kind;  // 0 cannot sort, 1 normal, 2 ignorable
    uint8_t primaryCount;
    uint8_t primary;
    uint8_t secondPrimary;
    uint8_t accent;  // 0: the default accent
};

enum {
    SortWeightFirst = 0x20,
    SortWeightRows = 560,
    SortCannot = 0,
    SortNormal = 1,
    SortIgnorable = 2,
    TextKeyMaxChars = 255
};

// Row (code - 0x20) for U+0020..U+024F.
extern const SortWeight* const SortWeightTable;

// Appends the text part of a key; 0 when the text has no key (buffer length unchanged).
int TextIndexKey(const char16_t* chars, uint32_t count, Buffer* buffer);
// The key of one row for the index, the buffer emptied first; 0 when it cannot be built.
int RowIndexKey(const TableDefinition* table, const IndexDefinition* index, const TypedValue* values,
                uint32_t rowId, Buffer* buffer);

int CanMaintainIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index);

// Refusals of writers when an index cannot be kept in step.
extern const char IndexCannotMaintainDelete[];
extern const char IndexCannotMaintainWrite[];  // %s: the index name
extern const char IndexCannotSortValue[];      // %s: the index name
