// Long values (Memo, OLE) and the stored form of texts.
//
// Long-value reference, 12 bytes in the row's variable data:
//
// | Offset | Width   | Meaning                                                            |
// |--------|---------|--------------------------------------------------------------------|
// | 0      | u32     | length n (low 30 bits); 0x80000000 inline; 0x40000000 one row      |
// | 4      | u32     | row id of the data row, or of the first link of a chain; 0 inline  |
// | 8      | u32     | 0                                                                  |
// | 12     | n bytes | the data, inline only                                              |
//
// A chain link is a row {u32 row id of the next link, 0 in the last; up to 4072 data bytes}
// on a page whose owner is "LVAL". Memo bytes are a stored text; OLE bytes are raw.
//
// Stored text: FF FE then bytes where 00 toggles one-byte mode (the start: one byte, one
// character) and two-byte mode (low, high byte of one UTF-16 unit); otherwise UTF-16LE.
#pragma once
#include <cstdint>

#include "data_page.h"
#include "page_cache.h"
#include "table_definition.h"
#include "typed_value.h"

enum {
    LongValueReferenceBytes = 12,
    LongValueInline = 0x80000000u,
    LongValueOneRow = 0x40000000u,
    LongValueLengthMask = 0x3FFFFFFFu,
    LongValueMaxBytes = 0x4000000,   // 64 MB
    LongValueInlineMax = 64,
    LongValueChainFrom = 4077,
    LongValueLinkData = 4072,
    LongValueMaxLinks = 100000,
    CompressedTextMaxChars = 1024
};


int DecodeCompressedText(const uint8_t* bytes, uint32_t length, TypedValue* value);
// Appends the stored form of a text value (compressed when allowed and possible).
int EncodeTextForStorage(int compressible, const TypedValue* text, Buffer* buffer);
// Stores the bytes of a Memo or OLE column and appends the reference to the row being built.
int WriteLongValue(DatabaseHandle* database, TableDefinition* table, const ColumnDefinition* column,
                   const uint8_t* bytes, uint32_t length, Buffer* row);
// Reads the value a reference names (Memo: text, OLE: binary); 0 with "valeur longue illisible".
int ReadLongValue(DatabaseHandle* database, const ColumnDefinition* column, const uint8_t* reference,
                  uint32_t length, TypedValue* value);
