// Test-only index trees for JetFileBuilder tables, and the one check that every index of a
// table agrees with its rows (shared by tests, the writer fuzz target and its benchmark).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder.h"

struct DatabaseHandle;
struct TableDefinition;

struct IndexTreeOptions {
    uint32_t pageBytes = 2712;      // entry bytes per page before the next page starts
    bool prefixCompressed = false;  // later entries stored without the page's common prefix
    bool tailPages = true;          // false: every page has a parent entry, no tail
};

// Writes a tree holding the keys (sorted here) for the table's index number k: one leaf, or
// leaves under node levels whose last page is their parent's tail. Sets the index's first
// page, its usage map and its count (the keys without their row ids, counted once each).
void AddIndexTree(JetFileBuilder& builder, BuilderTable& table, size_t k, std::vector<std::vector<uint8_t>> keys,
                  const IndexTreeOptions& options = IndexTreeOptions());

// An ascending index over one column (kind 1 and flags 0x01: the primary key).
BuilderIndex OneColumnIndex(const std::u16string& name, uint16_t column, uint8_t kind = 0, uint8_t flags = 0);

// The writer benchmark's empty table Journal: Numero, an autonumber Long under the primary
// key; Indicatif, a compressible Text(20) under the non-unique index ParIndicatif; Remarque,
// a Memo with long-value maps of its own.
void AddJournalTable(JetFileBuilder& builder);

// Key of a Long value and of a plain text (letters, digits, spaces), with the row id.
std::vector<uint8_t> LongKeyBytes(int32_t value, uint32_t rowId);
// Key of an ascending Text value (through the engine's text key), with the row id.
std::vector<uint8_t> TextKeyBytes(const std::u16string& text, uint32_t rowId);

// Empty when every index of the table holds exactly the keys of its rows, in order, leaves
// of at most 3616 bytes linked both ways, each entry reached by a search; else what differs.
std::string CheckTableIndexes(DatabaseHandle* database, TableDefinition* table);
