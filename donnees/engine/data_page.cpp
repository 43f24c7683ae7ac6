// Data pages (layout in data_page.h).
#include "data_page.h"

#include <cstring>

#include "file.h"
#include "little_endian.h"

// Reads the row slots of a 4096-byte page and rebuilds the page when one row changes. A slot
// stores only where its row starts, so GetRowSlot takes the end from the slot before it.
// PutRowOnPage measures the other rows through GetRowSlot, then packs them all afresh in a scratch
// page.
int GetRowSlot(const uint8_t* page, int slot, uint32_t* offset, uint32_t* length, uint16_t* flags) {
    if (page[0] != DataPageType) return 0;
    int slots = Load16(page + 12);
    if (slots > MaxPageSlots || slot < 0 || slot >= slots) return 0;
    uint16_t entry = Load16(page + 14 + 2 * slot);
    uint32_t start = entry & RowOffsetMask;
    uint32_t end = slot == 0 ? PageSize : (Load16(page + 14 + 2 * (slot - 1)) & RowOffsetMask);
    // A start equal to the end is an empty row and passes. The 13-bit offset can reach 8191, hence
    // the check against the page size.
    if (start > end || end > PageSize) return 0;
    *offset = start;
    *length = end - start;
    *flags = static_cast<uint16_t>(entry & RowFlagsMask);
    return 1;
}

int DataPageFreeSpace(const uint8_t* page) {
    int slots = Load16(page + 12);
    if (slots == 0) return EmptyPageFreeSpace;
    if (slots > MaxPageSlots) return 0;
    int lowest = Load16(page + 14 + 2 * (slots - 1)) & RowOffsetMask;
    // With two slots and the lowest row at 4000, the offset table ends at 18 and 3982 bytes are
    // free.
    int free = lowest - (14 + 2 * slots);
    return free < 0 ? 0 : free;
}

int PutRowOnPage(uint8_t* page, int slot, const uint8_t* row, uint32_t length, uint16_t flags) {
    int slots = Load16(page + 12);
    if (slots > MaxPageSlots || slot < 0 || slot >= slots) return 0;
    uint32_t table = 14 + 2 * static_cast<uint32_t>(slots);
    uint64_t total = length;
    for (int k = 0; k < slots; ++k) {
        if (k == slot) continue;
        uint32_t offset, rowLength;
        uint16_t rowFlags;
        if (!GetRowSlot(page, k, &offset, &rowLength, &rowFlags)) return 0;
        total += rowLength;
    }
    if (total > PageSize - table) return 0;
    uint8_t rebuilt[PageSize];
    memset(rebuilt, 0, sizeof rebuilt);
    memcpy(rebuilt, page, 14);
    uint32_t end = PageSize;
    for (int k = 0; k < slots; ++k) {
        const uint8_t* bytes = row;
        uint32_t rowLength = length;
        uint16_t rowFlags = flags;
        if (k != slot) {
            uint32_t offset;
            // The first loop already accepted this slot and page is still unchanged, so the result
            // is not tested again.
            GetRowSlot(page, k, &offset, &rowLength, &rowFlags);
            bytes = page + offset;
        }
        end -= rowLength;
        if (rowLength) memcpy(rebuilt + end, bytes, rowLength);
        Store16(rebuilt + 14 + 2 * k, (end & RowOffsetMask) | (rowFlags & RowFlagsMask));
    }
    Store16(rebuilt + 2, end - table);
    // Copied back last, because the loop above still reads the old rows from page.
    memcpy(page, rebuilt, PageSize);
    return 1;
}
