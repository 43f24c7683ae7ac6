// Test-only helpers for rows and long values over JetFileBuilder.
#include "builder_rows.h"

#include <cstring>

#include "catalog.h"
#include "database.h"
#include "long_value.h"

namespace {
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> LongValueReference(uint32_t word0, uint32_t rowId) {
    std::vector<uint8_t> r(12, 0);
    Put32(r.data(), word0);
    Put32(r.data() + 4, rowId);
    return r;
}

std::vector<uint8_t> InlineLongValue(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> r = LongValueReference((uint32_t)data.size() | LongValueInline, 0);
    r.resize(12 + data.size());
    if (!data.empty()) memcpy(r.data() + 12, data.data(), data.size());
    return r;
}

uint32_t AddLongValueRow(JetFileBuilder& builder, const std::vector<uint8_t>& row) {
    uint32_t page = builder.AddDataPage(LongValuePageOwner);
    int slot = builder.AddRow(page, row);
    return page << 8 | (uint32_t)slot;
}

uint32_t AddLongValueChain(JetFileBuilder& builder, const std::vector<uint8_t>& data, size_t linkData) {
    size_t pieces = data.empty() ? 1 : (data.size() + linkData - 1) / linkData;
    uint32_t next = 0;
    for (size_t piece = pieces; piece-- > 0;) {
        size_t start = piece * linkData;
        size_t size = std::min(linkData, data.size() - start);
        std::vector<uint8_t> link(4 + size, 0);
        Put32(link.data(), next);
        if (size) memcpy(link.data() + 4, data.data() + start, size);
        next = AddLongValueRow(builder, link);
    }
    return next;
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& text) {
    std::vector<uint8_t> b;
    for (char16_t c : text) {
        b.push_back((uint8_t)c);
        b.push_back((uint8_t)(c >> 8));
    }
    return b;
}

std::vector<uint8_t> Latin1Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> PointerRow(uint32_t rowId) {
    std::vector<uint8_t> r(4, 0);
    Put32(r.data(), rowId);
    return r;
}

void SetSlotEntry(JetFileBuilder& builder, uint32_t page, int slot, uint16_t entry) {
    uint8_t* p = builder.Page(page) + 14 + 2 * slot;
    p[0] = (uint8_t)entry;
    p[1] = (uint8_t)(entry >> 8);
}

uint16_t SlotEntry(JetFileBuilder& builder, uint32_t page, int slot) {
    const uint8_t* p = builder.Page(page) + 14 + 2 * slot;
    return (uint16_t)(p[0] | p[1] << 8);
}

BuiltDatabase OpenBuilt(JetFileBuilder& builder, const char* tag, int readOnly, char* error) {
    BuiltDatabase built;
    built.folder = MakeTempFolder(tag);
    built.path = built.folder + "/" + tag + ".mdb";
    error[0] = 0;
    if (!builder.WriteTo(built.path)) return built;
    built.entry = OpenDatabaseFile(ToUtf16(built.path).c_str(), readOnly, error);
    return built;
}

int ReopenBuilt(BuiltDatabase& built, const char16_t* tableName, DatabaseHandle** database, TableDefinition** table,
                char* error) {
    if (built.entry) ReleaseOpenDatabase(built.entry);
    built.entry = OpenDatabaseFile(ToUtf16(built.path).c_str(), 0, error);
    if (!built.entry) return 0;
    *database = built.entry->database;
    *table = FindTable(*database, tableName);
    return *table != nullptr;
}

uint32_t AddTablePage(JetFileBuilder& builder, BuilderTable& table) {
    uint32_t page = builder.AddDataPage(table.firstPage);
    table.dataPages.push_back(page);
    return page;
}

std::vector<uint8_t> EncodeTableRow(BuilderTable& table, const std::vector<BuilderValue>& values) {
    JetFileBuilder::DefinitionBytes(table);  // fixes the column layout
    return JetFileBuilder::EncodeRow(table, values);
}
