#include "builder_index.h"

#include <algorithm>
#include <set>
#include <cstring>

#include "database.h"
#include "index_keys.h"
#include "index_pages.h"
#include "rows.h"
#include "table_definition.h"
#include "typed_value.h"

namespace {

using Key = std::vector<uint8_t>;

void Put32Le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

void AppendBig32(Key& k, uint32_t v) {
    for (int i = 3; i >= 0; --i) k.push_back((uint8_t)(v >> (8 * i)));
}

// One page of the tree: its entries and links.
void WritePage(JetFileBuilder& builder, uint32_t page, uint8_t type, uint32_t owner, const std::vector<Key>& entries,
               uint32_t previous, uint32_t next, uint32_t tail, uint8_t root, bool compressed) {
    uint8_t* p = builder.Page(page);
    memset(p, 0, 4096);
    p[0] = type;
    p[1] = 1;
    Put32Le(p + 4, owner);
    Put32Le(p + 0x0C, previous);
    Put32Le(p + 0x10, next);
    Put32Le(p + 0x14, tail);
    p[0x1A] = root;
    size_t prefix = 0;
    if (compressed && entries.size() > 1) {
        prefix = entries[0].size();
        for (const Key& e : entries) {
            size_t n = 0;
            while (n < prefix && n < e.size() && e[n] == entries[0][n]) ++n;
            prefix = n;
        }
    }
    p[0x18] = (uint8_t)prefix;
    p[0x19] = (uint8_t)(prefix >> 8);
    size_t end = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t skip = i == 0 ? 0 : prefix;
        memcpy(p + 0x1E0 + end, entries[i].data() + skip, entries[i].size() - skip);
        end += entries[i].size() - skip;
        p[0x1B + end / 8] |= (uint8_t)(1 << (end % 8));
    }
    uint32_t free = (uint32_t)(3616 - end);
    p[2] = (uint8_t)free;
    p[3] = (uint8_t)(free >> 8);
}

}  // namespace

void AddIndexTree(JetFileBuilder& builder, BuilderTable& table, size_t k, std::vector<Key> keys,
                  const IndexTreeOptions& options) {
    std::sort(keys.begin(), keys.end());
    BuilderIndex& index = table.indexes[k];
    uint32_t count = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (i == 0 || keys[i].size() != keys[i - 1].size() ||
            !std::equal(keys[i].begin(), keys[i].end() - 4, keys[i - 1].begin()))
            ++count;
    index.entryCount = count;
    uint32_t root = builder.AddPage();
    std::vector<uint32_t> pages = {root};
    std::vector<Key> level = keys;
    uint8_t type = 4;
    uint32_t lastBelow = 0;
    for (;;) {
        std::vector<std::vector<Key>> groups(1);
        size_t fill = 0;
        for (const Key& e : level) {
            if (fill > 0 && fill + e.size() > options.pageBytes) {
                groups.emplace_back();
                fill = 0;
            }
            groups.back().push_back(e);
            fill += e.size();
        }
        if (groups.size() == 1) {
            WritePage(builder, root, type, table.firstPage, groups[0], 0, 0,
                      type == 3 && options.tailPages ? lastBelow : 0, type == 3,
                      options.prefixCompressed);
            break;
        }
        std::vector<uint32_t> numbers;
        for (size_t g = 0; g < groups.size(); ++g) numbers.push_back(builder.AddPage());
        std::vector<Key> above;
        for (size_t g = 0; g < groups.size(); ++g) {
            bool last = g + 1 == groups.size();
            WritePage(builder, numbers[g], type, table.firstPage, groups[g], g ? numbers[g - 1] : 0,
                      last ? 0 : numbers[g + 1], type == 3 && last && options.tailPages ? lastBelow : 0, 0,
                      options.prefixCompressed);
            pages.push_back(numbers[g]);
            if (last && options.tailPages) continue;
            Key separator = groups[g].back();
            if (type == 3) separator.resize(separator.size() - 4);
            AppendBig32(separator, numbers[g]);
            above.push_back(separator);
        }
        lastBelow = numbers.back();
        level = above;
        type = 3;
    }
    index.firstIndexPage = root;
    index.usageMap = builder.AddUsageMap(pages, 0, 512);
}

Key LongKeyBytes(int32_t value, uint32_t rowId) {
    Key k = {0x7F};
    AppendBig32(k, (uint32_t)value ^ 0x80000000u);
    AppendBig32(k, rowId);
    return k;
}

Key TextKeyBytes(const std::u16string& text, uint32_t rowId) {
    Buffer buffer{};
    uint8_t flag = 0x7F;
    BufferAppend(&buffer, &flag, 1);
    Key k;
    if (TextIndexKey(text.data(), (uint32_t)text.size(), &buffer)) k.assign(buffer.data, buffer.data + buffer.length);
    BufferFree(&buffer);
    AppendBig32(k, rowId);
    return k;
}

static std::string Hex(const uint8_t* bytes, uint32_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint32_t i = 0; i < length && i < 40; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

static std::string CheckIndex(DatabaseHandle* database, TableDefinition* table, IndexDefinition* index) {
    std::string name(index->name, index->name + Utf16Length(index->name));
    std::string where = "index " + std::string(name.begin(), name.end()) + ": ";
    std::vector<Key> expected;
    std::multiset<uint32_t> withoutKey;  // rows whose key this engine cannot build
    size_t columns = table->columnCount > 0 ? (size_t)table->columnCount : 1;
    std::vector<TypedValue> values(columns);
    TableScan* scan = new TableScan;
    StartTableScan(scan, table, nullptr);
    Buffer key{};
    int next;
    while ((next = NextRow(database, scan, values.data())) > 0) {
        if (RowIndexKey(table, index, values.data(), ScanRowId(scan), &key))
            expected.emplace_back(key.data, key.data + key.length);
        else
            withoutKey.insert(ScanRowId(scan));
        for (TypedValue& v : values) FreeValue(&v);
    }
    delete scan;
    BufferFree(&key);
    if (next < 0) return where + "scan failed: " + database->firstError;
    std::sort(expected.begin(), expected.end());
    IndexCollection collection{};
    if (!CollectIndexEntries(database, index->firstIndexPage, &collection, 0)) {
        FreeIndexCollection(&collection);
        return where + "cannot collect: " + database->firstError;
    }
    std::string problem;
    IndexEntryList& leaves = collection.leaves;
    // Every key in order; an entry another program wrote for a row without a key here
    // may stand between them, once per such row.
    size_t nextKey = 0;
    for (int32_t i = 0; problem.empty() && i < leaves.count; ++i) {
        Key entry(leaves.entries[i], leaves.entries[i] + leaves.lengths[i]);
        if (nextKey < expected.size() && entry == expected[nextKey]) {
            ++nextKey;
            continue;
        }
        uint32_t rowId = entry.size() >= 4 ? (uint32_t)entry[entry.size() - 4] << 24 | (uint32_t)entry[entry.size() - 3] << 16 |
                                                     (uint32_t)entry[entry.size() - 2] << 8 | entry[entry.size() - 1]
                                           : 0;
        auto other = withoutKey.find(rowId);
        if (other != withoutKey.end()) {
            withoutKey.erase(other);
            continue;
        }
        problem = "entry " + std::to_string(i) + " is " + Hex(leaves.entries[i], leaves.lengths[i]) +
                  (nextKey < expected.size() ? " for " + Hex(expected[nextKey].data(), (uint32_t)expected[nextKey].size())
                                          : std::string(" past the last key"));
    }
    if (problem.empty() && nextKey != expected.size())
        problem = "misses " + std::to_string(expected.size() - nextKey) + " of " + std::to_string(expected.size()) + " keys";
    // Leaves in tree order, linked both ways, none over the page size.
    std::vector<uint32_t> leafPages;
    std::vector<IndexEntryList> lists;
    for (int32_t p = 0; problem.empty() && p < collection.pageCount; ++p) {
        IndexEntryList list;
        if (!ReadIndexPage(database, collection.pages[p], &list)) {
            problem = "page " + std::to_string(collection.pages[p]) + " unreadable";
            break;
        }
        if (list.pageType == IndexLeafPage) {
            // Stored bytes: the reader holds them to 3616; a page without prefix stores entries whole.
            int slot = GetPage(database, collection.pages[p]);
            bool whole = slot >= 0 && PageBytes(database, slot)[0x18] == 0 && PageBytes(database, slot)[0x19] == 0;
            uint64_t total = 0;
            for (int32_t i = 0; i < list.count; ++i) total += list.lengths[i];
            if (whole && total > IndexEntryBytes) problem = "leaf " + std::to_string(collection.pages[p]) + " over 3616 bytes";
            if (list.count > 0 || collection.pageCount == 1) {
                leafPages.push_back(collection.pages[p]);
                lists.push_back(list);
                continue;
            }
        }
        FreeIndexEntries(&list);
    }
    for (size_t i = 0; problem.empty() && i < leafPages.size(); ++i) {
        uint32_t previous = i ? leafPages[i - 1] : 0, next = i + 1 < leafPages.size() ? leafPages[i + 1] : 0;
        if (lists[i].previous != previous || lists[i].next != next)
            problem = "leaf " + std::to_string(leafPages[i]) + " links " + std::to_string(lists[i].previous) + "/" +
                      std::to_string(lists[i].next) + " instead of " + std::to_string(previous) + "/" +
                      std::to_string(next);
    }
    for (IndexEntryList& l : lists) FreeIndexEntries(&l);
    for (int32_t i = 0; problem.empty() && i < leaves.count; ++i) {
        int tail;
        uint32_t leaf = SearchIndex(database, index->firstIndexPage, leaves.entries[i], leaves.lengths[i], &tail);
        IndexEntryList list;
        bool found = false;
        if (leaf && ReadIndexPage(database, leaf, &list)) {
            for (int32_t e = 0; e < list.count && !found; ++e)
                found = list.lengths[e] == leaves.lengths[i] && !memcmp(list.entries[e], leaves.entries[i], leaves.lengths[i]);
            FreeIndexEntries(&list);
        }
        if (!found) problem = "search misses entry " + std::to_string(i);
    }
    FreeIndexCollection(&collection);
    return problem.empty() ? problem : where + problem;
}

std::string CheckTableIndexes(DatabaseHandle* database, TableDefinition* table) {
    for (int32_t i = 0; i < table->logicalIndexCount; ++i) {
        IndexDefinition* index = &table->indexes[i];
        bool seen = false;
        for (int32_t k = 0; k < i; ++k) seen = seen || table->indexes[k].realIndex == index->realIndex;
        if (seen || index->firstIndexPage == 0) continue;
        std::string problem = CheckIndex(database, table, index);
        if (!problem.empty()) return problem;
    }
    return std::string();
}

BuilderIndex OneColumnIndex(const std::u16string& name, uint16_t column, uint8_t kind, uint8_t flags) {
    BuilderIndex index;
    index.name = name;
    index.columnNumbers = {column};
    index.kind = kind;
    index.flags = flags;
    return index;
}

void AddJournalTable(JetFileBuilder& builder) {
    BuilderTable t;
    t.name = u"Journal";
    t.columns = {{u"Numero", JetLong, 0, 4}, {u"Indicatif", JetText, 1, 40}, {u"Remarque", JetMemo, 2, 0}};
    t.columns[0].flags = 0x04;
    t.columns[1].compressed = 1;
    t.indexes = {OneColumnIndex(u"PrimaryKey", 0, 1, 0x01), OneColumnIndex(u"ParIndicatif", 1)};
    BuilderTable& table = builder.AddTable(t);
    uint32_t usage = builder.AddUsageMap({}, 0, 512), free = builder.AddUsageMap({}, 0, 512);
    table.longValueMaps.push_back({2, usage, free});
    AddIndexTree(builder, table, 0, {});
    AddIndexTree(builder, table, 1, {});
}
