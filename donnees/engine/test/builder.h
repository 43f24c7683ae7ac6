// Test-only builder of Jet 4 files, laid out page by page: header page (masked stretch and
// database key), catalogue, table definitions (chained over several pages when long),
// usage maps and data pages with rows. Pages are kept plain; Bytes() masks them when the
// database key is non-zero.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

struct BuilderColumn {
    std::u16string name;
    uint8_t type = 0;          // JetColumnType
    uint16_t number = 0;       // column number
    uint16_t length = 0;       // bytes (text: twice the character limit)
    uint8_t flags = 0;         // 0x01 fixed length (set automatically for fixed types)
    uint8_t compressed = 0;    // text may be stored compressed
    uint8_t precision = 0;
    uint8_t scale = 0;
    // Filled by the builder: fixed offset or variable index.
    uint16_t fixedOffset = 0;
    uint16_t variableIndex = 0;
};

struct BuilderIndex {
    std::u16string name;
    std::vector<uint16_t> columnNumbers;  // up to 10
    std::vector<uint8_t> orders;          // 1 ascending (default)
    uint8_t kind = 0;                     // 1 primary key, 2 foreign key
    uint8_t flags = 0;                    // 0x01 unique, 0x02 ignore nulls, 0x08 required
    uint32_t firstIndexPage = 0;
    uint32_t usageMap = 0;
    int32_t realIndexNumber = -1;  // -1: its own real index (same position)
    uint32_t entryCount = 0;       // the real index's count in the definition
};

struct BuilderLongValueMap {
    uint16_t columnNumber;
    uint32_t usageMap;
    uint32_t freeMap;
};

struct BuilderTable {
    std::u16string name;
    std::vector<BuilderColumn> columns;  // in descriptor order
    std::vector<BuilderIndex> indexes;   // one real index per logical index
    std::vector<BuilderLongValueMap> longValueMaps;
    uint32_t rowCount = 0;
    uint32_t lastAutonumber = 0;
    uint16_t rowColumnCount = 0;  // 0: the column count
    uint8_t tableType = 0x4E;
    // Filled by the builder.
    uint32_t firstPage = 0;
    uint32_t usageMap = 0;  // row id
    uint32_t freeMap = 0;   // row id
    std::vector<uint32_t> dataPages;
};

// A stored column value for EncodeRow: absent = null.
struct BuilderValue {
    bool present = false;
    std::vector<uint8_t> bytes;
};
BuilderValue Null();
BuilderValue Bytes(const std::vector<uint8_t>& bytes);
BuilderValue Int32Value(int32_t v);
BuilderValue Int16Value(int16_t v);
BuilderValue DoubleValue(double v);
BuilderValue BoolValue(bool v);  // Yes/No: only the bitmap bit
BuilderValue TextValue(const std::u16string& text);  // plain UTF-16LE

class JetFileBuilder {
public:
    // Pages 0 (header), 1 (free-page map) and 2 (MSysObjects definition) exist from the start.
    explicit JetFileBuilder(uint32_t databaseKey = 0);

    uint32_t AddPage();                 // zero page at the end
    uint8_t* Page(uint32_t page);       // plain bytes
    uint32_t PageCount() const { return (uint32_t)pages_.size(); }

    // Data pages: type 1, owner at 4, slots packed downward from the end.
    uint32_t AddDataPage(uint32_t owner);
    // Appends a row; returns the slot, or -1 when the page is full.
    int AddRow(uint32_t page, const std::vector<uint8_t>& row, uint16_t flags = 0);
    // Places a row on the last data page of owner, or a new one; returns the row id.
    uint32_t PlaceRow(uint32_t owner, const std::vector<uint8_t>& row, uint16_t flags = 0);
    // An inline usage map row holding the given pages; returns its row id.
    uint32_t AddUsageMap(const std::vector<uint32_t>& pages, uint32_t firstPage = 0, size_t bitmapBytes = 64);

    // Lays out the definition bytes of a table (column offsets filled in).
    static std::vector<uint8_t> DefinitionBytes(BuilderTable& table);
    // Writes definition bytes as a chain from firstPage (further pages appended); 0 = new page.
    uint32_t WriteDefinition(const std::vector<uint8_t>& definition, uint32_t firstPage = 0);

    // A table: definition pages, its usage and free maps and a catalogue row of Type 1.
    // The table's rows go to its own data pages; call Finish before Bytes.
    BuilderTable& AddTable(const BuilderTable& table, int32_t catalogFlags = 0);
    void AddRowToTable(BuilderTable& table, const std::vector<BuilderValue>& values);
    // Catalogue rows without a table: a stored query (Type 5) or a linked table (Type 6).
    void AddCatalogRow(const std::u16string& name, int32_t type, int32_t id, int32_t flags,
                       const std::u16string* database = nullptr, const std::u16string* foreignName = nullptr);

    // Encodes a row of the table from one value per column (descriptor order).
    static std::vector<uint8_t> EncodeRow(const BuilderTable& table, const std::vector<BuilderValue>& values);

    // Writes MSysObjects and every table's usage map; idempotent.
    void Finish();
    // The file bytes (pages other than 0 masked when the key is non-zero).
    std::vector<uint8_t> Bytes();
    // Writes Bytes() to a file; 1 or 0.
    int WriteTo(const std::string& path);

    BuilderTable catalog;  // MSysObjects
    std::deque<BuilderTable> tables;

private:
    std::vector<std::vector<uint8_t>> pages_;
    uint32_t databaseKey_;
    bool finished_ = false;
    std::vector<std::vector<BuilderValue>> catalogRows_;
    std::vector<std::vector<std::vector<BuilderValue>>> tableRows_;
    std::map<uint32_t, uint32_t> lastPage_;  // owner -> its last data page
};

// Helpers for tests: a temporary folder of its own, paths as UTF-16, copying fixtures.
std::string MakeTempFolder(const char* tag);
std::u16string ToUtf16(const std::string& text);
int CopyFileBytes(const std::string& from, const std::string& to);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
int WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Debug log lines captured while a LogCapture lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool Contains(const std::string& part) const;
    std::vector<std::string> lines;
};
