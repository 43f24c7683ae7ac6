/*
 * Builds small database files with known index trees, opens them with the engine and checks what
 * the index functions do to them. The expected state is kept beside the engine, as a sorted set of
 * keys or a map of rows, and compared with the entries collected from the tree. One fixture holds
 * a single text index whose keys have no rows behind them; the other holds real rows under three
 * logical indexes. Trees and deliberate damage have to be put into the builder before the file is
 * opened, since the engine works on the opened database from then on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "builder_index.h"
#include "builder_rows.h"
#include "catalog.h"
#include "engine_errors.h"
#include "index_keys.h"
#include "index_pages.h"
#include "little_endian.h"
#include "row_writer.h"
#include "rows.h"
#include "typed_value.h"

namespace {

using Key = std::vector<uint8_t>;

// A table "Noms" with a Text(255) column and an index over it, its tree built from keys.
struct IndexedFile {
    JetFileBuilder builder;
    // The builder's side of the table, used before Open; definition and database are the engine's
    // side and stay null until Open.
    BuilderTable* table = nullptr;
    BuiltDatabase built;
    TableDefinition* definition = nullptr;
    DatabaseHandle* database = nullptr;

    // 510 is the column's size in bytes, two for each of the 255 characters. Only column 0 is
    // indexed, so the tests leave the second value zeroed.
    IndexedFile() {
        BuilderTable t;
        t.name = u"Noms";
        t.columns = {{u"Nom", JetText, 0, 510}, {u"N", JetLong, 1, 4}};
        BuilderIndex index;
        index.name = u"ParNom";
        index.columnNumbers = {0};
        t.indexes.push_back(index);
        table = &builder.AddTable(t);
    }
    // Has to come before Open, and is needed even for an empty index, which gets a tree from an
    // empty key list.
    void Tree(const std::vector<Key>& keys, const IndexTreeOptions& options = IndexTreeOptions()) {
        AddIndexTree(builder, *table, 0, keys, options);
    }
    bool Open() {
        char error[160];
        built = OpenBuilt(builder, "indexpages", 0, error);
        if (!built.entry) return false;
        database = built.entry->database;
        definition = FindTable(database, u"Noms");
        return definition != nullptr;
    }
    // Runs also when an ASSERT leaves the test early, so the opened database is released then too.
    ~IndexedFile() {
        if (built.entry) ReleaseOpenDatabase(built.entry);
    }
    // A tree that cannot be collected gives an empty list, which then differs from any model that
    // holds keys. The collection is freed either way, as a failed walk may have filled part of it.
    std::vector<Key> Entries() {
        IndexCollection collection{};
        std::vector<Key> out;
        if (CollectIndexEntries(database, definition->indexes[0].firstIndexPage, &collection, 0))
            for (int32_t i = 0; i < collection.leaves.count; ++i)
                out.emplace_back(collection.leaves.entries[i], collection.leaves.entries[i] + collection.leaves.lengths[i]);
        FreeIndexCollection(&collection);
        return out;
    }
    // The caller frees the list. After a failed read it is already empty, so the same call does no
    // harm.
    IndexEntryList Page(uint32_t page) {
        IndexEntryList list;
        EXPECT_TRUE(ReadIndexPage(database, page, &list)) << database->firstError;
        return list;
    }
};

// A key of the text column with the row id.
Key TextKey(const std::u16string& text, uint32_t rowId) {
    Buffer buffer{};
    uint8_t flag = 0x7F;
    BufferAppend(&buffer, &flag, 1);
    EXPECT_TRUE(TextIndexKey(text.data(), (uint32_t)text.size(), &buffer));
    Key k(buffer.data, buffer.data + buffer.length);
    BufferFree(&buffer);
    for (int i = 3; i >= 0; --i) k.push_back((uint8_t)(rowId >> (8 * i)));
    return k;
}

// Uses the generator's raw output and no standard distribution, so a seed gives the same names
// with every standard library.
std::u16string RandomName(std::mt19937& random, size_t length) {
    std::u16string s;
    for (size_t i = 0; i < length; ++i) s += (char16_t)(u'A' + random() % 26);
    return s;
}

TEST(IndexPages, RandomInsertsAndRemovesKeepTheTreeEqualToASortedSet) {
    IndexedFile file;
    file.Tree({});
    ASSERT_TRUE(file.Open());
    std::mt19937 random(7);
    std::set<Key> model;
    std::vector<std::pair<std::u16string, uint32_t>> rows;
    char error[RowErrorSize];
    for (int step = 0; step < 700; ++step) {
        // Two steps in three insert, so over 700 steps the set grows by about 233 keys, enough for
        // the check above 200 at the end.
        bool insert = rows.empty() || random() % 3 != 0;
        TypedValue values[2] = {};
        if (insert) {
            std::u16string name = RandomName(random, 20 + random() % 100);
            // Replaces the new name by one already in use. The two keys then differ only in the
            // row id, which is the case where neighbours share a value.
            if (step % 5 == 0 && !rows.empty()) name = rows[random() % rows.size()].first;  // equal values
            // Distinct for each step, so two rows never make the same key and the set loses none.
            // Step 0 gives 256.
            uint32_t rowId = (uint32_t)(step + 1) << 8;
            rows.push_back({name, rowId});
            MakeTextValue(&values[0], name.data(), (uint32_t)name.size());
            ASSERT_TRUE(MaintainIndexes(file.database, file.definition, rowId, values, 1, error, sizeof error)) << error;
            model.insert(TextKey(name, rowId));
        } else {
            size_t r = random() % rows.size();
            MakeTextValue(&values[0], rows[r].first.data(), (uint32_t)rows[r].first.size());
            ASSERT_TRUE(MaintainIndexes(file.database, file.definition, rows[r].second, values, 0, error, sizeof error))
                    << error;
            model.erase(TextKey(rows[r].first, rows[r].second));
            rows.erase(rows.begin() + (long)r);
        }
        FreeValue(&values[0]);
        // The whole tree is compared after each step, so a failure names the very step that broke
        // it.
        ASSERT_EQ(file.Entries(), std::vector<Key>(model.begin(), model.end())) << "step " << step;
        if (step % 50 == 0 || step == 699)
            for (const Key& k : model) {
                int tail;
                // Collecting does not look at the separators in the nodes; only a search does.
                // This finds a tree whose leaves are right but whose nodes lead to the wrong one.
                uint32_t leaf = SearchIndex(file.database, file.definition->indexes[0].firstIndexPage, k.data(),
                                            (uint32_t)k.size(), &tail);
                IndexEntryList list = file.Page(leaf);
                bool found = false;
                for (int32_t e = 0; e < list.count; ++e)
                    found = found || Key(list.entries[e], list.entries[e] + list.lengths[e]) == k;
                FreeIndexEntries(&list);
                ASSERT_TRUE(found) << "step " << step;
            }
    }
    EXPECT_GT(model.size(), 200u);
}

TEST(IndexPages, PrefixCompressedPagesReadBackWhole) {
    IndexedFile file;
    std::vector<Key> keys;
    // Only 26 different texts among 300 keys, so many differ in the row id alone and share nearly
    // all their bytes.
    for (uint32_t i = 0; i < 300; ++i) keys.push_back(TextKey(u"INDICATIF" + std::u16string(1, (char16_t)(u'A' + i % 26)), i + 256));
    IndexTreeOptions options;
    options.prefixCompressed = true;
    options.pageBytes = 1000;
    file.Tree(keys, options);
    // The tree's leaves really are stored compressed.
    uint32_t root = file.table->indexes[0].firstIndexPage;
    int compressedPages = 0;
    // Looks at the builder's raw pages for leaves with a prefix length above 0. If the builder
    // stopped compressing, the comparison below would pass without testing anything.
    for (uint32_t p = root; p < file.builder.PageCount(); ++p)
        if (file.builder.Page(p)[0] == 4 && file.builder.Page(p)[0x18] > 0) ++compressedPages;
    EXPECT_GT(compressedPages, 1);
    ASSERT_TRUE(file.Open());
    // The keys were made with their letters going round and round, so they are sorted only now,
    // for comparison with the tree's order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(file.Entries(), keys);

}

// Leaves stored with a shared prefix can hold more whole bytes than a page: removing one of
// their entries rebuilds the tree rather than failing to write the leaf back whole.
TEST(IndexPages, RemovingFromAPrefixCompressedLeafOverAPageWholeRebuilds) {
    IndexedFile file;
    std::vector<Key> keys;
    const std::u16string commun = u"INDICATIF-DE-LA-STATION-DE-RADIOAMATEUR-";
    // The two final letters count up in base 26, so the names ascend with i: 50 ends in BY, 100 in
    // DW, 199 in HR.
    for (uint32_t i = 0; i < 200; ++i)
        keys.push_back(TextKey(commun + (char16_t)(u'A' + i / 26) + (char16_t)(u'A' + i % 26), 256 + i));
    IndexTreeOptions options;
    options.prefixCompressed = true;
    options.pageBytes = 6000;  // whole bytes: about 5200 per leaf, under 1000 stored
    file.Tree(keys, options);
    ASSERT_TRUE(file.Open());
    std::set<Key> model(keys.begin(), keys.end());
    char error[RowErrorSize];
    // Entries from the middle, the first and the last of a leaf, then one put back.
    for (uint32_t i : {50u, 0u, 100u, 199u, 101u}) {
        std::u16string name = commun + (char16_t)(u'A' + i / 26) + (char16_t)(u'A' + i % 26);
        TypedValue values[2] = {};
        MakeTextValue(&values[0], name.data(), (uint32_t)name.size());
        // The first removal leaves far more than 3616 whole bytes in its leaf, so it goes to the
        // rebuild, which writes every page without a prefix. The later ones then work on rebuilt
        // leaves.
        ASSERT_TRUE(MaintainIndexes(file.database, file.definition, 256 + i, values, 0, error, sizeof error))
                << i << ": " << error;
        model.erase(TextKey(name, 256 + i));
        // Put back under the same row id, so the tree must again hold exactly the key it lost.
        if (i == 101) {
            ASSERT_TRUE(MaintainIndexes(file.database, file.definition, 256 + i, values, 1, error, sizeof error)) << error;
            model.insert(TextKey(name, 256 + i));
        }
        FreeValue(&values[0]);
        ASSERT_EQ(file.Entries(), std::vector<Key>(model.begin(), model.end())) << i;
    }
}

TEST(IndexPages, AnAppendThroughATailStaysInPlaceAndElsewhereRebuilds) {
    // The same append on two trees that differ only in how their last leaf is reached: by the
    // root's tail or by its last entry.
    for (bool tails : {true, false}) {
        IndexedFile file;
        std::vector<Key> keys;
        std::mt19937 random(11);
        for (uint32_t i = 0; i < 60; ++i) keys.push_back(TextKey(RandomName(random, 40), 256 + i));
        IndexTreeOptions options;
        options.tailPages = tails;
        file.Tree(keys, options);
        ASSERT_TRUE(file.Open());
        uint32_t root = file.definition->indexes[0].firstIndexPage;
        IndexEntryList before = file.Page(root);
        // The key count and name length are chosen so that the tree needs a node; with a single
        // leaf there would be no tail to speak of.
        ASSERT_EQ(before.pageType, IndexNodePage);
        ASSERT_EQ(before.tail != 0, tails);
        // All Z, so it sorts above the random names and the search runs past every entry of the
        // root.
        std::u16string above = u"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ";
        Key key = TextKey(above, 0x1000);
        int tail;
        uint32_t leaf = SearchIndex(file.database, root, key.data(), (uint32_t)key.size(), &tail);
        EXPECT_EQ(tail, tails ? 1 : 0);
        // Without a tail the search takes the last entry's child.
        uint32_t lastChild = before.tail;
        if (!tails) {
            // The last four bytes of the last entry are its child number, high byte first.
            const uint8_t* e = before.entries[before.count - 1] + before.lengths[before.count - 1] - 4;
            lastChild = (uint32_t)e[0] << 24 | (uint32_t)e[1] << 16 | (uint32_t)e[2] << 8 | e[3];
        }
        EXPECT_EQ(leaf, lastChild);
        FreeIndexEntries(&before);
        uint32_t pagesBefore = file.database->pages;
        TypedValue values[2] = {};
        MakeTextValue(&values[0], above.data(), (uint32_t)above.size());
        char error[RowErrorSize];
        ASSERT_TRUE(MaintainIndexes(file.database, file.definition, 0x1000, values, 1, error, sizeof error)) << error;
        FreeValue(&values[0]);
        IndexEntryList after = file.Page(root);
        IndexEntryList lastLeaf = file.Page(leaf);
        if (tails) {
            // Only the last leaf changed: the new key is its last entry.
            EXPECT_EQ(Key(lastLeaf.entries[lastLeaf.count - 1], lastLeaf.entries[lastLeaf.count - 1] + lastLeaf.lengths[lastLeaf.count - 1]), key);
        } else {
            // Rebuilt: the root now has a tail page.
            EXPECT_NE(after.tail, 0u);
        }
        // Holds for both trees: the append in place needs no page, and the rebuild uses the tree's
        // old pages before it allocates any.
        EXPECT_EQ(file.database->pages, pagesBefore);
        FreeIndexEntries(&after);
        FreeIndexEntries(&lastLeaf);
        // These keys have no rows behind them, so the report is only searched for complaints about
        // searching and not expected to be empty.
        EXPECT_EQ(CheckTableIndexes(file.database, file.definition).find("search"), std::string::npos);
    }
}

TEST(IndexPages, RemovingTheOnlyEntryLeavesAnEmptyFirstPageLeaf) {
    IndexedFile file;
    Key key = TextKey(u"F5ABC", 256);
    file.Tree({key});
    ASSERT_TRUE(file.Open());
    TypedValue values[2] = {};
    MakeTextValue(&values[0], u"F5ABC", 5);
    char error[RowErrorSize];
    // The entry is the leaf's last and no tail leads there, but it is alone on the index's first
    // page, so it is removed in place and the empty leaf stays as the root.
    ASSERT_TRUE(MaintainIndexes(file.database, file.definition, 256, values, 0, error, sizeof error)) << error;
    FreeValue(&values[0]);
    IndexEntryList list = file.Page(file.definition->indexes[0].firstIndexPage);
    EXPECT_EQ(list.pageType, IndexLeafPage);
    EXPECT_EQ(list.count, 0);
    FreeIndexEntries(&list);
    // The count of key values went down by one.
    EXPECT_EQ(file.definition->bytes[0x43] | file.definition->bytes[0x44] << 8, 0);
}

TEST(IndexPages, AFullLeafSplitsIntoLinkedLeavesUnderANodeRootAtTheFirstPage) {
    IndexedFile file;
    std::vector<Key> keys;
    std::mt19937 random(3);
    size_t total = 0;
    while (true) {
        Key k = TextKey(RandomName(random, 100), 256 + (uint32_t)keys.size());
        // Stops just before the page would overflow: the keys fit one leaf, but one more of about
        // the same length does not.
        if (total + k.size() > 3616) break;
        total += k.size();
        keys.push_back(k);
    }
    IndexTreeOptions options;
    options.pageBytes = 3616;
    file.Tree(keys, options);
    ASSERT_TRUE(file.Open());
    uint32_t root = file.definition->indexes[0].firstIndexPage;
    IndexEntryList single = file.Page(root);
    // Makes sure the start really is a single leaf, otherwise the split below would prove nothing.
    ASSERT_EQ(single.pageType, IndexLeafPage);
    FreeIndexEntries(&single);
    std::u16string name = RandomName(random, 100);
    TypedValue values[2] = {};
    MakeTextValue(&values[0], name.data(), (uint32_t)name.size());
    char error[RowErrorSize];
    // Wherever the name falls among the others, the leaf would exceed 3616 bytes, so the tree is
    // rebuilt.
    ASSERT_TRUE(MaintainIndexes(file.database, file.definition, 0x5000, values, 1, error, sizeof error)) << error;
    FreeValue(&values[0]);
    IndexEntryList top = file.Page(root);
    // The first page was a leaf and is now the node above the new leaves: its number has not
    // changed, only its type.
    EXPECT_EQ(top.pageType, IndexNodePage);
    EXPECT_EQ(top.rootFlag, 1);
    EXPECT_NE(top.tail, 0u);
    IndexCollection collection{};
    ASSERT_TRUE(CollectIndexEntries(file.database, root, &collection, 0));
    EXPECT_EQ(collection.leaves.count, (int32_t)keys.size() + 1);
    // Index 0 is the root, collected before its children. With two levels all the others must be
    // leaves.
    for (int32_t p = 1; p < collection.pageCount; ++p) {
        IndexEntryList leaf = file.Page(collection.pages[p]);
        EXPECT_EQ(leaf.pageType, IndexLeafPage);
        uint32_t bytes = 0;
        for (int32_t e = 0; e < leaf.count; ++e) bytes += leaf.lengths[e];
        // The rebuild's fill, not the page's limit: a leaf may hold up to 3616 bytes, but a fresh
        // one leaves a quarter free.
        EXPECT_LE(bytes, 2712u);
        FreeIndexEntries(&leaf);
    }
    FreeIndexCollection(&collection);
    FreeIndexEntries(&top);
    EXPECT_EQ(CheckTableIndexes(file.database, file.definition).find("link"), std::string::npos);
}

// "Mesures": Code (Long) under two logical indexes that share one real index, Nom (Text) under
// its own. The first rows and their trees are written either by hand (rows on pages, keys as
// bytes made here, leaves nearly full) or by the engine itself (every row through WriteRow
// into empty trees); then rows come, change and go through the engine.
struct MeasuresFile {
    JetFileBuilder builder;
    BuiltDatabase built;
    DatabaseHandle* database = nullptr;
    TableDefinition* definition = nullptr;
    // The expected state, changed only by Write, Delete and the loop that makes rows by hand.
    // Being sorted by row id, its first and last entries are the lowest and highest row ids.
    std::map<uint32_t, std::pair<int32_t, std::u16string>> rows;  // row id -> code, name

    // Names repeat every 130 numbers: i * 7 has a period of 26 letters and i % 5 one of 5.
    // Name(130) is Name(0), since 910 is 35 times 26. So 150 rows have 130 distinct names, and the
    // name index also has equal values to count.
    static std::u16string Name(int i) {
        std::u16string name = u"STATION ";
        for (int k = 0; k < 32; ++k) name += (char16_t)(u'A' + (i * 7 + k * (i % 5 + 1)) % 26);
        return name;
    }
    // By hand, the rows and keys are put into the builder before the file is opened. By the
    // engine, the trees start empty and the rows are inserted only after opening, because WriteRow
    // needs an open database.
    bool Build(bool byHand, int first) {
        BuilderTable t;
        t.name = u"Mesures";
        t.columns = {{u"Code", JetLong, 0, 4}, {u"Nom", JetText, 1, 120}};
        BuilderIndex byCode, sameCode, byName;
        byCode.name = u"ParCode";
        byCode.columnNumbers = {0};
        sameCode.name = u"ParCodeAussi";
        sameCode.columnNumbers = {0};
        // Points the second logical index at the first one's real index, so they have one tree and
        // one stored count between them.
        sameCode.realIndexNumber = 0;
        byName.name = u"ParNom";
        byName.columnNumbers = {1};
        t.indexes = {byCode, sameCode, byName};
        BuilderTable& table = builder.AddTable(t);
        std::vector<Key> codeKeys, nameKeys;
        if (byHand) {
            uint32_t page = AddTablePage(builder, table);
            for (int i = 0; i < first; ++i) {
                std::vector<uint8_t> row = EncodeTableRow(table, {Int32Value(i % 9), TextValue(Name(i))});
                int slot = builder.AddRow(page, row);
                // A negative slot means the page had no room for the row: a new page is added and
                // the row goes there. page is updated in the same statement, so the row id below
                // uses the right one.
                if (slot < 0) slot = builder.AddRow(page = AddTablePage(builder, table), row);
                // The page number sits above the low byte, which holds the slot: slot 2 of page 5
                // is 0x502.
                uint32_t rowId = page << 8 | (uint32_t)slot;
                rows[rowId] = {i % 9, Name(i)};
                // Codes run from 0 to 8, so each has many rows and the code index counts nine
                // distinct values.
                codeKeys.push_back(LongKeyBytes(i % 9, rowId));
                nameKeys.push_back(TextKeyBytes(Name(i), rowId));
            }
            // The rows did not pass through the engine, so their number has to be set by hand.
            table.rowCount = (uint32_t)first;
        }
        IndexTreeOptions full;
        // Leaves only 16 bytes of a page spare, less than a name key needs, so an insert into the
        // middle of a full leaf forces a rebuild.
        full.pageBytes = 3600;
        // Trees are made for indexes 0 and 2 only; index 1 uses the tree of index 0.
        AddIndexTree(builder, table, 0, codeKeys, full);
        AddIndexTree(builder, table, 2, nameKeys, full);
        char error[160];
        built = OpenBuilt(builder, "measures", 0, error);
        if (!built.entry) return false;
        database = built.entry->database;
        definition = FindTable(database, u"Mesures");
        for (int i = 0; !byHand && i < first; ++i)
            if (!Insert(i % 9, Name(i))) return false;
        return definition != nullptr;
    }
    // Both pointers are replaced, so nothing taken from the earlier database or definition may be
    // used afterwards. It returns void because ASSERT_TRUE needs that.
    void Reopen() {
        char error[160];
        ASSERT_TRUE(ReopenBuilt(built, u"Mesures", &database, &definition, error)) << error;
    }
    ~MeasuresFile() {
        if (built.entry) ReleaseOpenDatabase(built.entry);
    }
    // The row id goes both ways: an insert passes NewRowId and reads back the id the row was
    // given, and a change passes the row's own id. The map is updated only after success, so it
    // keeps matching the table.
    bool Write(uint32_t* rowId, int32_t code, const std::u16string& name, int insert) {
        TypedValue values[2] = {};
        values[0].kind = ValueLong;
        values[0].integer = code;
        MakeTextValue(&values[1], name.data(), (uint32_t)name.size());
        char error[RowErrorSize];
        int ok = WriteRow(database, definition, rowId, values, insert, error, sizeof error);
        // Only the text value is freed; the code is held in the struct itself.
        FreeValue(&values[1]);
        EXPECT_TRUE(ok) << error;
        if (ok) rows[*rowId] = {code, name};
        return ok;
    }
    bool Insert(int32_t code, const std::u16string& name) {
        uint32_t rowId = NewRowId;
        return Write(&rowId, code, name, 1);
    }
    // The id is taken by value, since callers pass a key of the map and the erase below destroys
    // that key.
    bool Delete(uint32_t rowId) {
        char error[RowErrorSize];
        int ok = DeleteRow(database, definition, rowId, error, sizeof error);
        EXPECT_TRUE(ok) << error;
        rows.erase(rowId);
        return ok;
    }
    // The real index's stored count of distinct keys.
    uint32_t StoredCount(int logical) {
        int slot = GetPage(database, definition->firstPage);
        return slot < 0 ? 0 : Load32(PageBytes(database, slot) + definition->indexes[logical].rowCountOffset);
    }
    // Worked out from the expected rows, independently of the engine; the stored counts are held
    // against these sets.
    size_t DistinctCodes() {
        std::set<int32_t> codes;
        for (auto& r : rows) codes.insert(r.second.first);
        return codes.size();
    }
    size_t DistinctNames() {
        std::set<std::u16string> names;
        for (auto& r : rows) names.insert(r.second.second);
        return names.size();
    }
    // Leaves holding entries, in tree order.
    int Leaves(int logical) {
        IndexCollection collection{};
        int leaves = 0;
        if (CollectIndexEntries(database, definition->indexes[logical].firstIndexPage, &collection, 0))
            for (int32_t p = 0; p < collection.pageCount; ++p) {
                IndexEntryList list;
                if (!ReadIndexPage(database, collection.pages[p], &list)) continue;
                // Empty leaves are left out, so the number tells how many pages the entries are
                // really spread over.
                leaves += list.pageType == IndexLeafPage && list.count > 0;
                FreeIndexEntries(&list);
            }
        FreeIndexCollection(&collection);
        return leaves;
    }
    // Ties together the engine's own index check, the row count and the stored counts. Indexes 0
    // and 1 read the same counter, so both must equal the number of distinct codes.
    void Expect(const char* when) {
        EXPECT_EQ(CheckTableIndexes(database, definition), "") << when;
        EXPECT_EQ(definition->rowCount, (int32_t)rows.size()) << when;
        EXPECT_EQ(StoredCount(0), DistinctCodes()) << when;
        EXPECT_EQ(StoredCount(1), DistinctCodes()) << when;
        EXPECT_EQ(StoredCount(2), DistinctNames()) << when;
    }
};

TEST(IndexPages, RebuiltLeavesCountsAndASharedRealIndexStayRightOnHandAndEngineWrittenTrees) {
    for (bool byHand : {true, false}) {
        SCOPED_TRACE(byHand ? "trees written by hand" : "trees written by the engine");
        MeasuresFile file;
        ASSERT_TRUE(file.Build(byHand, 150));
        // Everything said here about a shared index depends on this, so it is checked before any
        // row moves.
        ASSERT_EQ(file.definition->indexes[0].realIndex, file.definition->indexes[1].realIndex);
        file.Expect("first rows");
        // New names in the middle of full leaves: the name tree is rebuilt, over three leaves or more.
        uint64_t rebuilds = IndexTreeRebuilds;
        // Every twentieth row gets a code above 100: 160, 180, 200 and 220 give 107, 100, 102 and
        // 104. Each of these codes has one row, which the deletes below need.
        for (int i = 150; i < 230; ++i) ASSERT_TRUE(file.Insert(i % 9 + (i % 20 == 0 ? 100 : 0), MeasuresFile::Name(i)));
        // A code and a name already present, the duplicate before and after the others.
        ASSERT_TRUE(file.Insert(3, MeasuresFile::Name(7)));
        // No row has the code -5 yet, so this insert must raise the count of codes, while the one
        // before it must not.
        ASSERT_TRUE(file.Insert(-5, MeasuresFile::Name(8)));
        EXPECT_GT(IndexTreeRebuilds, rebuilds);
        EXPECT_GE(file.Leaves(2), 3);
        file.Expect("after inserts");
        // Away go a value's last row, one of several rows of a value, and rows at either end.
        std::vector<uint32_t> ids;
        // Taken before the deletes, so the positions below mean the same rows throughout. There
        // are 232 ids: 150 first rows, 80 more and 2 extra.
        for (auto& r : file.rows) ids.push_back(r.first);
        for (auto& r : file.rows)
            if (r.second.first >= 100) {
                ASSERT_TRUE(file.Delete(r.first));
                // Delete has erased the map entry the loop stands on, so the loop must not go on
                // to the next.
                break;
            }
        ASSERT_TRUE(file.Delete(ids.front()));
        ASSERT_TRUE(file.Delete(ids.back()));
        ASSERT_TRUE(file.Delete(ids[ids.size() / 2]));
        file.Expect("after deletes");
        // Changed keys: a new code, a code onto another row's, a new name.
        uint32_t changed = ids[10];
        // 555 is a code no other row has, so the old key has to leave the tree and the new one
        // starts a value of its own.
        ASSERT_TRUE(file.Write(&changed, 555, file.rows[changed].second, 0));
        changed = ids[11];
        // 555 is taken by now, so this key joins an existing value and must not count as another
        // distinct code.
        ASSERT_TRUE(file.Write(&changed, 555, MeasuresFile::Name(999), 0));
        file.Expect("after updates");
        // Runs the same checks on the file opened anew, so changes that never left the first
        // session's memory would be missed there.
        file.Reopen();
        file.Expect("reopened");
    }
}

// Damaged index pages: each edit of a good tree must give a clear text and no crash.
TEST(IndexPages, DamagedPagesGiveTheirTextAndNeverLoop) {
    // Each edit aims at one check of ReadIndexPage. Bit 3620 still lies inside the 3624-bit bitmap
    // but past the last possible end, a prefix of 200 is longer than these short keys, and type 1
    // is neither node nor leaf.
    struct Case {
        const char* what;
        void (*damage)(JetFileBuilder& b, uint32_t root);
        const char* text;
    } cases[] = {
            {"end bit past 3616", [](JetFileBuilder& b, uint32_t root) { b.Page(root)[0x1B + 3620 / 8] |= 1 << (3620 % 8); },
             "page d'index illisible"},
            {"prefix longer than the first entry",
             [](JetFileBuilder& b, uint32_t root) { b.Page(root)[0x18] = 200; }, "page d'index illisible"},
            {"not an index page", [](JetFileBuilder& b, uint32_t root) { b.Page(root)[0] = 1; }, "page d'index illisible"},
    };
    for (const Case& c : cases) {
        IndexedFile file;
        std::vector<Key> keys;
        // More than one key is needed, because the prefix is only looked at from a page's second
        // entry on.
        for (uint32_t i = 0; i < 10; ++i) keys.push_back(TextKey(u"NOM" + std::u16string(1, (char16_t)(u'A' + i)), 256 + i));
        file.Tree(keys);
        c.damage(file.builder, file.table->indexes[0].firstIndexPage);
        ASSERT_TRUE(file.Open());
        IndexCollection collection{};
        EXPECT_FALSE(CollectIndexEntries(file.database, file.definition->indexes[0].firstIndexPage, &collection, 0)) << c.what;
        FreeIndexCollection(&collection);
        // CollectIndexEntries records its own, more general text after the page's. Finding the
        // page's text here shows that the first error is the one kept.
        EXPECT_STREQ(file.database->firstError, c.text) << c.what;
    }
}

TEST(IndexPages, TreesThatLoopOrGoTooDeepAreUnreadable) {
    // A node naming itself, a child 0, and a chain of 13 nodes.
    for (int shape = 0; shape < 3; ++shape) {
        IndexedFile file;
        file.Tree({TextKey(u"A", 256)});
        uint32_t root = file.table->indexes[0].firstIndexPage;
        std::vector<uint32_t> chain = {root};
        // The extra pages are added for every shape, but only the third one links them.
        for (int i = 0; i < 13; ++i) chain.push_back(file.builder.AddPage());
        for (size_t i = 0; i < chain.size(); ++i) {
            uint8_t* p = file.builder.Page(chain[i]);
            // The third chain does end in a proper leaf, so nothing but its depth can make it
            // unreadable.
            bool leaf = shape == 2 && i + 1 == chain.size();
            if (leaf) {
                p[0] = 4;
                p[1] = 1;
                continue;
            }
            memset(p, 0, 4096);
            p[0] = 3;
            p[1] = 1;
            // Shape 0 names its own page, shape 1 names page 0, and shape 2 names the next page of
            // the chain.
            uint32_t child = shape == 0 ? chain[i] : shape == 1 ? 0 : chain[i + 1];
            // Four key bytes and a four-byte child number, the shortest node entry the engine
            // accepts. A shorter one would be refused for its length and hide the case meant here.
            uint8_t entry[8] = {0x7F, 0x4A, 0x01, 0x00, (uint8_t)(child >> 24), (uint8_t)(child >> 16),
                                (uint8_t)(child >> 8), (uint8_t)child};
            memcpy(p + 0x1E0, entry, 8);
            p[0x1B + 1] |= 1;  // end at 8
            // The first two shapes need only the root.
            if (shape < 2) break;
        }
        ASSERT_TRUE(file.Open());
        IndexCollection collection{};
        // Shape 0 stops when the root is reached a second time and shape 1 at child 0. In shape 2
        // the root is at depth 0 and the thirteenth node at depth 12, still allowed; the leaf at
        // depth 13 is refused.
        EXPECT_FALSE(CollectIndexEntries(file.database, root, &collection, 0)) << shape;
        FreeIndexCollection(&collection);
        EXPECT_STREQ(file.database->firstError, "index illisible") << shape;
        // Cleared so that the text checked below comes from the search and is not left over from
        // the collection.
        file.database->firstError[0] = 0;
        Key key = TextKey(u"A", 0);
        int tail;
        // Each node has one entry and no tail, so the search follows that entry's child however
        // the key compares. It gives up after 12 pages, which ends shape 0 and stops shape 2
        // before its leaf; shape 1 ends at child 0.
        EXPECT_EQ(SearchIndex(file.database, root, key.data(), (uint32_t)key.size(), &tail), 0u) << shape;
        EXPECT_STREQ(file.database->firstError, "index illisible") << shape;
    }
}

}  // namespace
