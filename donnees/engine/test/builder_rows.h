// Test-only helpers over JetFileBuilder for rows and long values: long-value references and
// their rows on "LVAL" pages, moved rows behind a pointer, and opening a built file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder.h"

struct DatabaseHandle;
struct OpenDatabaseEntry;
struct TableDefinition;

// The 12-byte reference of a Memo or OLE value, with the data after it when inline.
std::vector<uint8_t> InlineLongValue(const std::vector<uint8_t>& data);
std::vector<uint8_t> LongValueReference(uint32_t word0, uint32_t rowId);
// Places data as one row of a new "LVAL" page; returns its row id.
uint32_t AddLongValueRow(JetFileBuilder& builder, const std::vector<uint8_t>& row);
// Writes data as a chain of links of at most linkData bytes, each on its own "LVAL" page;
// returns the row id of the first link.
uint32_t AddLongValueChain(JetFileBuilder& builder, const std::vector<uint8_t>& data, size_t linkData = 4072);
// Stored text forms.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text);
std::vector<uint8_t> Latin1Bytes(const std::string& text);
// A pointer row (4 bytes: the row id it names).
std::vector<uint8_t> PointerRow(uint32_t rowId);
// Patches a slot's offset entry on a page of the builder.
void SetSlotEntry(JetFileBuilder& builder, uint32_t page, int slot, uint16_t entry);
uint16_t SlotEntry(JetFileBuilder& builder, uint32_t page, int slot);

// A built database written into a fresh temporary folder and opened; none on failure with
// the reason in error (160 bytes).
struct BuiltDatabase {
    std::string folder;
    std::string path;
    OpenDatabaseEntry* entry = nullptr;
};
BuiltDatabase OpenBuilt(JetFileBuilder& builder, const char* tag, int readOnly, char* error);
// Closes the built file and opens it again for writing, with the named table; 1 or 0 (error).
int ReopenBuilt(BuiltDatabase& built, const char16_t* tableName, DatabaseHandle** database, TableDefinition** table,
                char* error);

// A data page of the table added by hand (listed in its usage map at Finish).
uint32_t AddTablePage(JetFileBuilder& builder, BuilderTable& table);
// The stored row of the table for one value per column (descriptor order).
std::vector<uint8_t> EncodeTableRow(BuilderTable& table, const std::vector<BuilderValue>& values);
