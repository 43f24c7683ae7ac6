// Test-only builder of Jet 4 files, page by page.
#include "builder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "file.h"
#include "masking.h"
#include "table_definition.h"

namespace {

// Assembles a Jet 4 database in memory as plain pages and turns it into file bytes. Tables and
// rows are queued as they are added; Finish encodes the rows, places them on data pages, builds
// the usage maps over those pages and then writes the definitions that refer to the maps. Data
// rows and usage maps share one path, PlaceRow and AddRow, with the maps filed under owner 0 from
// page 1 on. Bytes runs Finish and masks copies of the pages, and WriteTo saves the result. The
// remaining functions help tests with temporary folders, UTF-16 text, whole files and captured log
// lines.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
void Append16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void Append32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
// The prefix counts bytes, not characters, and no terminator follows: "Un" becomes 04 00 55 00 6E
// 00.
void AppendName(std::vector<uint8_t>& b, const std::u16string& name) {
    Append16(b, (uint32_t)name.size() * 2);
    for (char16_t c : name) Append16(b, c);
}

// Bytes a fixed column takes in the fixed area; -1 for variable-length types.
int FixedLength(uint8_t type) {
    switch (type) {
    // A Yes/No column counts as fixed but takes no room, because its value is the column's bit in
    // the row bitmap.
    case JetBoolean: return 0;
    case JetByte: return 1;
    case JetInteger: return 2;
    case JetLong:
    case JetSingle: return 4;
    case JetCurrency:
    case JetDouble:
    case JetDateTime: return 8;
    case JetGuid: return 16;
    case JetNumeric: return 17;
    default: return -1;
    }
}

// Columns in column-number order (stable), as pointers into the table.
std::vector<const BuilderColumn*> ByNumber(const BuilderTable& t) {
    std::vector<const BuilderColumn*> order;
    for (const BuilderColumn& c : t.columns) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const BuilderColumn* a, const BuilderColumn* b) { return a->number < b->number; });
    return order;
}

}  // namespace

BuilderValue Null() { return BuilderValue(); }
// The result is present even when the vector is empty, which keeps an empty text distinct from
// Null().
BuilderValue Bytes(const std::vector<uint8_t>& bytes) {
    BuilderValue v;
    v.present = true;
    v.bytes = bytes;
    return v;
}
BuilderValue Int32Value(int32_t value) {
    std::vector<uint8_t> b(4);
    Put32(b.data(), (uint32_t)value);
    return Bytes(b);
}
BuilderValue Int16Value(int16_t value) {
    std::vector<uint8_t> b(2);
    Put16(b.data(), (uint16_t)value);
    return Bytes(b);
}
BuilderValue DoubleValue(double value) {
    std::vector<uint8_t> b(8);
    uint64_t bits;
    // Copying the bits and then shifting them out writes the low byte first whatever the byte
    // order of the machine.
    memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; i++) b[i] = (uint8_t)(bits >> (8 * i));
    return Bytes(b);
}
// False gives the same value as Null(): both leave the column's bit clear in the row bitmap.
BuilderValue BoolValue(bool value) {
    BuilderValue v;
    v.present = value;
    return v;
}
BuilderValue TextValue(const std::u16string& text) {
    std::vector<uint8_t> b;
    for (char16_t c : text) Append16(b, c);
    return Bytes(b);
}

// Pages are numbered in the order they are added, so the three AddPage calls here must stay first
// and in this order.
JetFileBuilder::JetFileBuilder(uint32_t databaseKey) : databaseKey_(databaseKey) {
    AddPage();  // 0: header
    uint8_t* h = Page(0);
    Put32(h, 0x100);
    memcpy(h + 4, "Standard Jet DB", 15);
    h[0x14] = 1;
    // Plain header stretch: a recognisable filler, the code page and the database key.
    for (int i = 0; i < HeaderStretchLength; i++) h[HeaderStretchOffset + i] = (uint8_t)(i * 7 + 3);
    // The code page and the key are written after the filler loop, which would otherwise overwrite
    // them.
    Put16(h + 0x3C, 1252);
    Put32(h + DatabaseKeyOffset, databaseKey);

    AddPage();  // 1: free-page map and the usage maps of the tables
    uint8_t* p1 = Page(1);
    p1[0] = 1;
    p1[1] = 1;
    // An empty data page has 4082 free bytes: 4096 less the 14 bytes that come before the slot
    // table.
    Put16(p1 + 2, 4082);
    // Registers page 1 as the last page of owner 0, which is where AddUsageMap places its rows.
    // Once it is full, PlaceRow opens another page for that owner.
    lastPage_[0] = 1;
    // Must be the first row on page 1: a row id is the page times 256 plus the slot, here 1 * 256
    // + 0.
    AddUsageMap({}, 0, 64);  // row id 256

    AddPage();  // 2: MSysObjects definition
    catalog.name = u"MSysObjects";
    catalog.tableType = 0x53;
    catalog.columns = {
        {u"Id", JetLong, 0, 4},          {u"Name", JetText, 1, 256},       {u"Type", JetInteger, 2, 2},
        {u"Flags", JetLong, 3, 4},       {u"Database", JetText, 4, 510},   {u"ForeignName", JetText, 5, 256},
    };
    catalog.firstPage = 2;
    // The catalogue lists itself, with its own definition page, 2, as the id. The row is queued
    // and gets placed in Finish.
    AddCatalogRow(u"MSysObjects", 1, 2, (int32_t)0x80000002u);
}

// A pointer obtained from Page survives this call: when the list grows, the page vectors are moved
// and keep their buffers.
uint32_t JetFileBuilder::AddPage() {
    pages_.emplace_back(PageSize, 0);
    return (uint32_t)pages_.size() - 1;
}

// A page number past the end throws std::out_of_range.
uint8_t* JetFileBuilder::Page(uint32_t page) { return pages_.at(page).data(); }

// The new page is not entered in lastPage_; PlaceRow does that for the pages it opens, so it will
// not pick a page added directly.
uint32_t JetFileBuilder::AddDataPage(uint32_t owner) {
    uint32_t n = AddPage();
    uint8_t* p = Page(n);
    p[0] = 1;
    p[1] = 1;
    Put16(p + 2, 4082);
    Put32(p + 4, owner);
    return n;
}

// Slots grow upward from byte 14 while rows grow downward from the page end. A first row of 100
// bytes lands at 3996 and leaves 3996 - 16 = 3980 bytes free. A refused row leaves the page
// unchanged.
int JetFileBuilder::AddRow(uint32_t page, const std::vector<uint8_t>& row, uint16_t flags) {
    uint8_t* p = Page(page);
    uint16_t slots = Get16(p + 12);
    // The newest row has the lowest offset, so the last slot marks where free space ends. The mask
    // drops the flag bits stored with the offset.
    uint32_t end = slots == 0 ? PageSize : (Get16(p + 14 + 2 * (slots - 1)) & 0x1FFF);
    // Signed 64-bit arithmetic lets an oversized row give a negative offset, which the test below
    // catches, where unsigned values would wrap.
    int64_t offset = (int64_t)end - (int64_t)row.size();
    int64_t freeAfter = offset - (14 + 2 * (slots + 1));
    // The slot limit also keeps slot numbers within the low 8 bits that a row id has for them.
    if (freeAfter < 0 || slots >= 250) return -1;
    memcpy(p + offset, row.data(), row.size());
    Put16(p + 14 + 2 * slots, (uint32_t)offset | flags);
    Put16(p + 12, slots + 1u);
    Put16(p + 2, (uint32_t)freeAfter);
    return slots;
}

// A row must fit on an empty page, which means at most 4080 bytes after the page header and one
// slot. Page 5, slot 3 gives the row id 5 * 256 + 3 = 1283.
uint32_t JetFileBuilder::PlaceRow(uint32_t owner, const std::vector<uint8_t>& row, uint16_t flags) {
    auto last = lastPage_.find(owner);
    if (last != lastPage_.end()) {
        int slot = AddRow(last->second, row, flags);
        if (slot >= 0) return last->second << 8 | (uint32_t)slot;
    }
    uint32_t n = AddDataPage(owner);
    lastPage_[owner] = n;
    int slot = AddRow(n, row, flags);
    return n << 8 | (uint32_t)slot;
}

// No page may be lower than firstPage, since the differences are unsigned. An empty list gives an
// inline map with no bit set.
uint32_t JetFileBuilder::AddUsageMap(const std::vector<uint32_t>& pages, uint32_t firstPage, size_t bitmapBytes) {
    uint32_t last = 0;
    for (uint32_t p : pages) last = std::max(last, p);
    std::vector<uint8_t> row;
    // A span below 31960 pages keeps the bitmap within 3995 bytes, so with its 5 leading bytes the
    // row still fits on a page.
    if (pages.empty() || last - firstPage < (4000 - 5) * 8) {
        size_t need = pages.empty() ? 0 : (last - firstPage) / 8 + 1;
        row.assign(5 + std::max(bitmapBytes, need), 0);
        Put32(row.data() + 1, firstPage);
        // Counting from firstPage 0, page 12 sets bit 4 of the second bitmap byte, row[6].
        for (uint32_t p : pages) row[5 + (p - firstPage) / 8] |= (uint8_t)(1 << ((p - firstPage) % 8));
    } else {
        // Reference map: one bitmap page per 32736 pages.
        uint32_t ranges = last / 32736 + 1;
        // Ranges are counted from page 0 here and firstPage plays no part. A range without pages
        // keeps 0 as its bitmap page number.
        row.assign(1 + 4 * ranges, 0);
        row[0] = 1;
        std::vector<uint32_t> bitmapPages(ranges, 0);
        for (uint32_t p : pages) {
            uint32_t k = p / 32736;
            if (!bitmapPages[k]) {
                bitmapPages[k] = AddPage();
                Page(bitmapPages[k])[0] = 5;
                Page(bitmapPages[k])[1] = 1;
                Put32(row.data() + 1 + 4 * k, bitmapPages[k]);
            }
            // A bitmap page has 4092 bytes after its 4-byte header, or 32736 bits. Page 40000
            // falls in range 1 with j = 7264, so it is bit 0 of byte 912.
            uint32_t j = p % 32736;
            Page(bitmapPages[k])[4 + j / 8] |= (uint8_t)(1 << (j % 8));
        }
    }
    return PlaceRow(0, row);
}

// Besides returning the bytes, this writes offsets, variable indexes, flags and missing lengths
// back into the table. Repeating the call on an unchanged table gives the same result, so the code
// here calls it freely.
std::vector<uint8_t> JetFileBuilder::DefinitionBytes(BuilderTable& t) {
    // Layout of the row: fixed offsets and variable indexes in column-number order.
    uint16_t fixedOffset = 0, variableIndex = 0, highest = 0;
    std::vector<BuilderColumn*> order;
    for (BuilderColumn& c : t.columns) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(),
                     [](const BuilderColumn* a, const BuilderColumn* b) { return a->number < b->number; });
    for (BuilderColumn* c : order) {
        int fixed = FixedLength(c->type);
        if (fixed >= 0) {
            // The type decides this flag in both branches, whatever the caller had set.
            c->flags |= ColumnFixedLength;
            if (c->length == 0) c->length = (uint16_t)fixed;
            c->fixedOffset = fixedOffset;
            // With a Long, a Yes/No and a Double numbered 0, 1 and 2, the offsets are 0, 4 and 4,
            // as the Yes/No takes no bytes.
            fixedOffset = (uint16_t)(fixedOffset + fixed);
        } else {
            c->flags &= (uint8_t)~ColumnFixedLength;
            c->variableIndex = variableIndex++;
        }
        // Gaps in the numbering count too: columns 0 and 5 give 6, because the row bitmap is
        // indexed by column number.
        highest = std::max<uint16_t>(highest, (uint16_t)(c->number + 1));
    }
    uint32_t r = (uint32_t)t.indexes.size();
    // The link at bytes 4 to 7 stays zero here; WriteDefinition sets it when it chains the pages.
    std::vector<uint8_t> b(0x3F, 0);
    b[0] = 2;
    b[1] = 1;
    Put32(&b[0x10], t.rowCount);
    Put32(&b[0x14], t.lastAutonumber);
    b[0x28] = t.tableType;
    Put16(&b[0x29], t.rowColumnCount ? t.rowColumnCount : highest);
    Put16(&b[0x2B], variableIndex);
    Put16(&b[0x2D], (uint32_t)t.columns.size());
    Put32(&b[0x2F], r);
    Put32(&b[0x33], r);
    Put32(&b[0x37], t.usageMap);
    Put32(&b[0x3B], t.freeMap);
    for (uint32_t k = 0; k < r; k++) {
        std::vector<uint8_t> e(12, 0);
        Put32(&e[4], t.indexes[k].entryCount);
        b.insert(b.end(), e.begin(), e.end());
    }
    // Descriptors, and the names after them, both follow the order of t.columns. A name has no
    // column number of its own, so position alone ties it to its descriptor.
    for (const BuilderColumn& c : t.columns) {
        std::vector<uint8_t> d(25, 0);
        d[0] = c.type;
        Put16(&d[5], c.number);
        Put16(&d[7], c.variableIndex);
        d[11] = c.precision;
        d[12] = c.scale;
        d[15] = c.flags;
        d[16] = c.compressed;
        Put16(&d[21], c.fixedOffset);
        Put16(&d[23], c.length);
        b.insert(b.end(), d.begin(), d.end());
    }
    for (const BuilderColumn& c : t.columns) AppendName(b, c.name);
    for (const BuilderIndex& x : t.indexes) {
        std::vector<uint8_t> d(52, 0);
        // There are ten key places of 3 bytes, unused ones marked 0xFFFF. For the key {0, 3},
        // bytes 4 and 7 start the two numbers and byte 10 starts the first unused place. A missing
        // order becomes 1.
        for (int e = 0; e < 10; e++) {
            uint16_t number = e < (int)x.columnNumbers.size() ? x.columnNumbers[e] : 0xFFFF;
            Put16(&d[4 + 3 * e], number);
            d[4 + 3 * e + 2] = e < (int)x.orders.size() ? x.orders[e] : 1;
        }
        Put32(&d[34], x.usageMap);
        Put32(&d[38], x.firstIndexPage);
        d[46] = x.flags;
        b.insert(b.end(), d.begin(), d.end());
    }
    for (uint32_t k = 0; k < r; k++) {
        std::vector<uint8_t> d(28, 0);
        const BuilderIndex& x = t.indexes[k];
        // A logical index refers to the real index at its own position unless the test gives
        // another number, which may be out of range on purpose.
        Put32(&d[8], x.realIndexNumber >= 0 ? (uint32_t)x.realIndexNumber : k);
        d[23] = x.kind;
        b.insert(b.end(), d.begin(), d.end());
    }
    for (const BuilderIndex& x : t.indexes) AppendName(b, x.name);
    for (const BuilderLongValueMap& m : t.longValueMaps) {
        Append16(b, m.columnNumber);
        Append32(b, m.usageMap);
        Append32(b, m.freeMap);
    }
    // The end mark stands where the column number of another long-value record would be.
    Append16(b, 0xFFFF);
    return b;
}

uint32_t JetFileBuilder::WriteDefinition(const std::vector<uint8_t>& definition, uint32_t firstPage) {
    // Page 0 is the file header and can never hold a definition, which leaves 0 free to mean a new
    // page.
    if (firstPage == 0) firstPage = AddPage();
    size_t used = std::min(definition.size(), (size_t)PageSize);
    uint8_t* first = Page(firstPage);
    // Clearing the page first keeps remains of a longer earlier definition from showing behind a
    // shorter one.
    memset(first, 0, PageSize);
    memcpy(first, definition.data(), used);
    first[0] = 2;
    first[1] = 1;
    uint32_t previous = firstPage;
    while (used < definition.size()) {
        uint32_t next = AddPage();
        uint8_t* p = Page(next);
        p[0] = 2;
        p[1] = 1;
        // Later pages carry 4088 bytes from byte 8 on. A definition of 7405 bytes puts 4096 on the
        // first page and 3309 on the second; one of exactly 4096 needs no second page.
        size_t n = std::min(definition.size() - used, (size_t)PageSize - 8);
        memcpy(p + 8, definition.data() + used, n);
        used += n;
        Put32(Page(previous) + 4, next);
        previous = next;
    }
    // Ends the chain, and for a one-page definition replaces whatever the copied bytes held in the
    // link field.
    Put32(Page(previous) + 4, 0);
    return firstPage;
}

// The returned reference stays valid as more tables are added, because a deque does not move its
// elements on push_back. Tables and their rows must be added before Finish, which does its work
// once.
BuilderTable& JetFileBuilder::AddTable(const BuilderTable& table, int32_t catalogFlags) {
    tables.push_back(table);
    // tableRows_ runs parallel to tables by index, so both grow together.
    tableRows_.emplace_back();
    BuilderTable& t = tables.back();
    // The page is reserved now because its number is the table's id in the catalogue; Finish
    // writes the definition into it later.
    t.firstPage = AddPage();
    Page(t.firstPage)[0] = 2;
    Page(t.firstPage)[1] = 1;
    AddCatalogRow(t.name, 1, (int32_t)t.firstPage, catalogFlags);
    return t;
}

// The table is recognised by its address, so it must be the reference AddTable returned. A copy
// matches nothing and its row is not stored.
void JetFileBuilder::AddRowToTable(BuilderTable& table, const std::vector<BuilderValue>& values) {
    for (size_t i = 0; i < tables.size(); i++) {
        if (&tables[i] == &table) {
            tableRows_[i].push_back(values);
            return;
        }
    }
}

void JetFileBuilder::AddCatalogRow(const std::u16string& name, int32_t type, int32_t id, int32_t flags,
                                   const std::u16string* database, const std::u16string* foreignName) {
    // The values must follow the order of catalog.columns, as EncodeRow pairs them by position. A
    // null pointer becomes a null column.
    catalogRows_.push_back({Int32Value(id), TextValue(name), Int16Value((int16_t)type), Int32Value(flags),
                            database ? TextValue(*database) : Null(),
                            foreignName ? TextValue(*foreignName) : Null()});
}

std::vector<uint8_t> JetFileBuilder::EncodeRow(const BuilderTable& table, const std::vector<BuilderValue>& values) {
    // The layout is worked out on a copy, which leaves the caller's table untouched.
    BuilderTable t = table;
    DefinitionBytes(t);
    std::vector<const BuilderColumn*> order = ByNumber(t);
    uint16_t highest = 0, fixedArea = 0, variables = 0;
    for (const BuilderColumn* c : order) {
        highest = std::max<uint16_t>(highest, (uint16_t)(c->number + 1));
        if (c->flags & ColumnFixedLength)
            fixedArea = std::max<uint16_t>(fixedArea, (uint16_t)(c->fixedOffset + (c->type == JetBoolean ? 0 : c->length)));
        else
            variables++;
    }
    uint16_t columns = t.rowColumnCount ? t.rowColumnCount : highest;
    auto valueOf = [&](const BuilderColumn* c) -> const BuilderValue& {
        static const BuilderValue none;
        // The distance from the first column is the descriptor position, and values are given in
        // that order. Columns beyond the end of the list count as null.
        size_t i = (size_t)(c - t.columns.data());
        return i < values.size() ? values[i] : none;
    };
    std::vector<uint8_t> row(2 + fixedArea, 0);
    Put16(row.data(), columns);
    std::vector<uint8_t> bitmap((columns + 7) / 8, 0);
    auto mark = [&](uint16_t number) {
        // With a rowColumnCount lower than the highest number, the later columns get no bit.
        if (number < columns) bitmap[number / 8] |= (uint8_t)(1 << (number % 8));
    };
    for (const BuilderColumn* c : order) {
        const BuilderValue& v = valueOf(c);
        // An absent fixed value keeps its place in the row as zero bytes; its clear bit is what
        // marks it null.
        if (!(c->flags & ColumnFixedLength) || !v.present) continue;
        mark(c->number);
        // A longer value is cut to the column length, and a shorter one leaves zeros behind it.
        size_t n = std::min<size_t>(v.bytes.size(), c->length);
        if (n) memcpy(row.data() + 2 + c->fixedOffset, v.bytes.data(), n);
    }
    if (variables) {
        std::vector<uint16_t> starts(variables + 1, 0);
        std::vector<const BuilderColumn*> byIndex(variables, nullptr);
        for (const BuilderColumn* c : order)
            if (!(c->flags & ColumnFixedLength) && c->variableIndex < variables) byIndex[c->variableIndex] = c;
        for (uint16_t i = 0; i < variables; i++) {
            // The start is recorded before the null check, so a null column has the same start as
            // whatever follows it.
            starts[i] = (uint16_t)row.size();
            const BuilderColumn* c = byIndex[i];
            if (!c) continue;
            const BuilderValue& v = valueOf(c);
            if (!v.present) continue;
            mark(c->number);
            row.insert(row.end(), v.bytes.begin(), v.bytes.end());
        }
        starts[variables] = (uint16_t)row.size();
        // Offsets go in backwards, the end of the data first. For a Long 1 and the text "x", the
        // data runs from 6 to 8, so 8, 6 and the count 1 follow, then the bitmap byte 0x03: 15
        // bytes in all.
        for (int i = variables; i >= 0; i--) Append16(row, starts[i]);
        Append16(row, variables);
    }
    row.insert(row.end(), bitmap.begin(), bitmap.end());
    return row;
}

void JetFileBuilder::Finish() {
    if (finished_) return;
    finished_ = true;
    // Rows come first because placing them decides the data pages that the usage maps below must
    // list.
    for (size_t i = 0; i < tables.size(); i++) {
        BuilderTable& t = tables[i];
        DefinitionBytes(t);  // fixes the column layout the rows need
        for (const std::vector<BuilderValue>& values : tableRows_[i]) {
            uint32_t rowId = PlaceRow(t.firstPage, EncodeRow(t, values));
            if (std::find(t.dataPages.begin(), t.dataPages.end(), rowId >> 8) == t.dataPages.end())
                t.dataPages.push_back(rowId >> 8);
        }
        // A row count set by the test is kept, so a definition can state a number that differs
        // from the rows stored.
        if (t.rowCount == 0) t.rowCount = (uint32_t)tableRows_[i].size();
    }
    DefinitionBytes(catalog);
    for (const std::vector<BuilderValue>& values : catalogRows_) {
        uint32_t rowId = PlaceRow(catalog.firstPage, EncodeRow(catalog, values));
        if (std::find(catalog.dataPages.begin(), catalog.dataPages.end(), rowId >> 8) == catalog.dataPages.end())
            catalog.dataPages.push_back(rowId >> 8);
    }
    catalog.rowCount = (uint32_t)catalogRows_.size();
    for (BuilderTable& t : tables) {
        // Map ids must be known before DefinitionBytes copies them. The first table's usage map
        // comes right after the free-page map on page 1, and the damage test finds it there as
        // slot 1.
        if (t.usageMap == 0) t.usageMap = AddUsageMap(t.dataPages);
        if (t.freeMap == 0) t.freeMap = AddUsageMap({});
        WriteDefinition(DefinitionBytes(t), t.firstPage);
    }
    catalog.usageMap = AddUsageMap(catalog.dataPages);
    catalog.freeMap = AddUsageMap({});
    WriteDefinition(DefinitionBytes(catalog), 2);
}

std::vector<uint8_t> JetFileBuilder::Bytes() {
    Finish();
    std::vector<uint8_t> out;
    out.reserve(pages_.size() * PageSize);
    for (uint32_t n = 0; n < pages_.size(); n++) {
        // Masking works on a copy, so the pages stay plain and Bytes can be called again after
        // further changes.
        std::vector<uint8_t> page = pages_[n];
        if (n == 0) {
            // The header stretch is masked even when the database key is zero. RC4 is its own
            // inverse, so the same call with the same key restores it.
            Rc4Crypt(HeaderStretchKey, page.data() + HeaderStretchOffset, HeaderStretchLength);
        } else if (databaseKey_ != 0) {
            // The page number goes into the key, so equal pages mask differently. Key 0x10 on page
            // 3 gives 0x13, stored low byte first.
            uint32_t k = n ^ databaseKey_;
            uint8_t key[4] = {(uint8_t)k, (uint8_t)(k >> 8), (uint8_t)(k >> 16), (uint8_t)(k >> 24)};
            Rc4Crypt(key, page.data(), PageSize);
        }
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

int JetFileBuilder::WriteTo(const std::string& path) { return WriteFileBytes(path, Bytes()); }

namespace {

// The folders a test program made, removed with what they hold when it exits: a run leaves
// nothing behind in the temporary folder.
struct TempFolders {
    std::vector<std::filesystem::path> paths;
    ~TempFolders() {
        // The error-code form of remove_all reports failure without throwing a filesystem error,
        // which must not leave a destructor.
        std::error_code ec;
        for (const auto& p : paths) std::filesystem::remove_all(p, ec);
    }
};

// The list is created on first use and destroyed at normal program exit, which is when the folders
// go.
TempFolders& MadeFolders() {
    static TempFolders folders;
    return folders;
}

}  // namespace

std::string MakeTempFolder(const char* tag) {
    // Test programs run side by side: the name mixes a random value with the clock.
    static unsigned counter = 0;
    std::random_device random;
    unsigned long long token = ((unsigned long long)random() << 20) ^
                               (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path p =
            base / ("quilor-" + std::string(tag) + "-" + std::to_string(token % 1000000007ull) + "-" +
                    std::to_string(counter++));
        // False also means the folder already exists, so the next attempt tries a name with a
        // higher counter. Only a folder created here is listed for removal. After 100 failures the
        // caller gets an empty string.
        if (std::filesystem::create_directory(p, ec)) {
            MadeFolders().paths.push_back(p);
            return p.u8string();
        }
    }
    return std::string();
}

// Expects valid UTF-8. A sequence cut off by the end of the text yields the bits read so far.
std::u16string ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = (unsigned char)text[i++];
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the value bits of the lead byte: 5, 4 or 3 of them for two, three or four bytes.
        // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        if (more) c &= 0x3Fu >> more;
        for (; more && i < text.size(); more--) c = (c << 6) | ((unsigned char)text[i++] & 0x3F);
        if (c >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            c -= 0x10000;
            out += (char16_t)(0xD800 + (c >> 10));
            out += (char16_t)(0xDC00 + (c & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return out;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return out.good() ? 1 : 0;
}

// An empty or unreadable source returns 0 and leaves the destination untouched.
int CopyFileBytes(const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes = ReadFileBytes(from);
    return !bytes.empty() && WriteFileBytes(to, bytes);
}

#include "services.h"

// The log sink is a plain function with no object attached, so the live capture is reached through
// this pointer. It holds one at a time, so captures must not overlap.
static LogCapture* activeCapture = nullptr;

static void CaptureLine(const char* line) {
    if (activeCapture) activeCapture->lines.push_back(line);
}

LogCapture::LogCapture() {
    // Set before the sink is installed, so that the first line logged already has somewhere to go.
    activeCapture = this;
    SetDebugLogSink(CaptureLine);
}

LogCapture::~LogCapture() {
    activeCapture = nullptr;
    SetDebugLogSink(nullptr);
}

// The text must lie within a single captured line; a match across two lines is not found.
bool LogCapture::Contains(const std::string& part) const {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}
