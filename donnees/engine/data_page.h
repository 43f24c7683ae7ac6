// Data pages: row slots, free space, and a page rewritten with one row replaced.
//
// Data page (little-endian):
//
// | Offset | Width     | Meaning                                                        |
// |--------|-----------|----------------------------------------------------------------|
// | 0      | u8        | page type 1                                                    |
// | 1      | u8        | 1                                                              |
// | 2      | u16       | free bytes between the offset table and the lowest row         |
// | 4      | u32       | first TDEF page of the owner; "LVAL" on a long-value page      |
// | 12     | u16       | row slots (more than 2041: damaged page)                       |
// | 14     | u16 x n   | row offsets: bits 0..12 offset, 0x4000 pointer, 0x8000 hidden  |
//
// Rows are packed downward from 4096 in slot order: slot 0 ends at 4096, slot k where slot
// k-1 begins. Row id = page << 8 | slot.
#pragma once
#include <cstdint>

enum {
    DataPageType = 1,
    MaxPageSlots = 2041,
    EmptyPageFreeSpace = 4082,
    RowOffsetMask = 0x1FFF,
    RowPointer = 0x4000,
    RowHidden = 0x8000,
    RowDeleted = 0xC000,
    RowFlagsMask = 0xC000
};

// 1 with the slot's offset, length and flags (entry & 0xC000); 0 when the page is not a
// data page, the slot does not exist or is invalid, or the page claims over 2041 slots.
int GetRowSlot(const uint8_t* page, int slot, uint32_t* offset, uint32_t* length, uint16_t* flags);
int DataPageFreeSpace(const uint8_t* page);
// Rewrites the page with that slot's row replaced (length 0 empties it); 0 leaves it untouched.
int PutRowOnPage(uint8_t* page, int slot, const uint8_t* row, uint32_t length, uint16_t flags);

// Owner field of long-value pages: the ASCII bytes "LVAL".
const uint32_t LongValuePageOwner = 0x4C41564Cu;
