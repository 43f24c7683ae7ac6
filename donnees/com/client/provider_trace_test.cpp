// The call trace, in a process of its own: with Journal on, every slot from 3 of each kind
// logs "> Kind.Member" naming its declared member, and each member not done says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "objects.h"
#include "recordset.h"

namespace {

// Every line logged since the last clear(). Keep fills it and Has searches it, so a check speaks
// for one call only if the list was cleared just before that call.
std::vector<std::string> lines;
// The sink handed to SetDebugLogSink. It stores a std::string copy, so the logger's buffer need
// not outlive the call.
void Keep(const char* line) { lines.push_back(line); }

// Deduces the slot's parameter list A from the function pointer and passes a value-initialized
// argument for each: null for pointers, 0 for numbers, a zeroed VARIANT (VT_EMPTY). One helper can
// thus call any member whatever its signature, and the members must cope with null out pointers.
template <class Self, class R, class... A>
R CallHarmless(R(STDMETHODCALLTYPE* slot)(Self*, A...), Self* self) {
    return slot(self, A{}...);
}

// Compares whole lines, with the prefix and closing bracket added here: Has("> Command.Execute")
// looks for "[donnees : > Command.Execute]". A line with anything more or less in it does not
// count.
int Has(const std::string& line) {
    for (const std::string& l : lines)
        if (l == "[donnees : " + line + "]") return 1;
    return 0;
}

// Applied by a member list to each of its entries. It expects `object` and `slots` in the scope
// where the list is expanded, and clears the log first so that an earlier member's line cannot
// satisfy the check. A mark starting with N demands both E_NOTIMPL and the "pas fait" line. With
// any other mark the result is free, since null arguments may well be refused, but the "pas fait"
// line must be absent.
#define QLR_CALL_SLOT(Self, member, mark, parameters)                                              \
    {                                                                                              \
        lines.clear();                                                                             \
        HRESULT hr = CallHarmless(object->slots->member, object);                                  \
        std::string name = std::string(KindName(KindOf<Self>::value)) + "." #member;               \
        EXPECT_TRUE(Has("> " + name)) << name;                                                     \
        if (#mark[0] == 'N') {                                                                     \
            EXPECT_EQ(E_NOTIMPL, hr) << name;                                                      \
            EXPECT_TRUE(Has(name + " : pas fait")) << name;                                        \
        } else {                                                                                   \
            EXPECT_FALSE(Has(name + " : pas fait")) << name << " is served";                       \
        }                                                                                          \
        slots++;                                                                                   \
    }

// Calls the four IDispatch members by hand and counts them apart from the declared members. Their
// results are ignored, as only the trace lines matter, and one clear() before the four calls is
// enough because each is looked up under its own name. The returned 4 is the starting value of the
// slot count.
template <class Self>
int CallCommonSlots(Self* object) {
    int slots = 0;
    lines.clear();
    UINT count;
    object->slots->GetTypeInfoCount(object, &count);
    object->slots->GetTypeInfo(object, 0, 0, nullptr);
    object->slots->GetIDsOfNames(object, nullptr, nullptr, 0, 0, nullptr);
    object->slots->Invoke(object, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr);
    std::string kind = KindName(KindOf<Self>::value);
    for (const char* member : {"GetTypeInfoCount", "GetTypeInfo", "GetIDsOfNames", "Invoke"}) {
        EXPECT_TRUE(Has("> " + kind + "." + member)) << kind << member;
        slots++;
    }
    return slots;
}

// Runs the common slots, then the kind's whole member list, and compares the total with the size
// of the slot table. The 3 taken off are QueryInterface, AddRef and Release, which are not traced.
// A table of 12 slots must therefore give 9: 4 from IDispatch and 5 from the list. A member in the
// table but not in the list shows up as a wrong count.
#define QLR_CALL_EVERY_SLOT(object, members)                                          \
    {                                                                                 \
        int slots = CallCommonSlots(object);                                          \
        members(QLR_CALL_SLOT)                                                        \
        EXPECT_EQ(SlotCount(KindOf<std::remove_pointer<decltype(object)>::type>::value) - 3, slots); \
    }

// Builds one object of each kind that this database can supply and calls all its slots with empty
// arguments. Items are exercised before the collections that hold them, and the Connection last,
// because a slot called with empty arguments may still change or empty its object.
TEST(CallTrace, EverySlotOfEveryBuiltKindLogsItsDeclaredMember) {
    SetDebugLogSink(Keep);
    // Must come before the first NewConnection, whose creation is expected to log that the trace
    // is active.
    SetJournalRegistryValue(1, 1);
    Connection* own = NewConnection();
    ASSERT_NE(nullptr, own);
    EXPECT_TRUE(Has("suivi des appels actif"));
    // The environment variable wins over the fixture folder set at build time.
    const char* fixtures = getenv("QUILOR_FIXTURES_DIR");
    std::string from = std::string(fixtures ? fixtures : QUILOR_FIXTURES) + "/jet/DateTestDatabase.mdb";
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + "trace.mdb";
    // A read-only copy left by an earlier run would make CopyFileA fail, so its attributes are
    // reset first. The result is ignored because the file may not exist yet.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;  // never an earlier run's copy
    BSTR text = SysAllocString((L"Data Source=" + std::wstring(to.begin(), to.end())).c_str());
    ASSERT_EQ(S_OK, OpenConnection(own, text, nullptr, nullptr, 0));
    SysFreeString(text);
    Recordset* table = NewRecordsetObject();
    // The field is set directly, without going through a member, so the reference it holds has to
    // be counted by hand on the next line.
    table->activeConnection = own;
    ObjectAddRef(&own->header);
    table->options = 0x200;
    BSTR name = SysAllocString(L"DateTest");
    StoreText(&table->source, name);
    SysFreeString(name);
    AdoRecordset* opened = reinterpret_cast<AdoRecordset*>(table);
    // Source and connection are both passed as VT_EMPTY, so Open has to take them from the fields
    // filled in above.
    VARIANT missing;
    VariantInit(&missing);
    ASSERT_EQ(S_OK, opened->slots->Open(opened, missing, missing, -1, -1, 0x200));
    {
        // Borrowed from the open table and so not released here. It exists only while the table is
        // open, which is why the fields come before the table's Release.
        AdoField* object = reinterpret_cast<AdoField*>(table->fieldArray[0]);
        QLR_CALL_EVERY_SLOT(object, QLR_FIELD_MEMBERS)
    }
    {
        AdoFields* object = reinterpret_cast<AdoFields*>(&table->fields);
        QLR_CALL_EVERY_SLOT(object, QLR_FIELDS_MEMBERS)
    }
    {
        // A fresh Recordset takes these calls, so that nothing in the list can touch the open
        // table.
        AdoRecordset* object = reinterpret_cast<AdoRecordset*>(NewRecordsetObject());
        QLR_CALL_EVERY_SLOT(object, QLR_RECORDSET_MEMBERS)
        object->slots->Release(object);
    }
    // Puts an entry in the connection's Errors, so that items[0] exists for the Error kind.
    RaiseError(own->errors, E_FAIL, u"une erreur");
    {
        AdoError* object = reinterpret_cast<AdoError*>(own->errors->items[0]);
        QLR_CALL_EVERY_SLOT(object, QLR_ERROR_MEMBERS)
    }
    // Likewise makes sure the Properties collection has an item to call.
    SetTextProperty(own->properties, "Data Source", u"x");
    {
        AdoProperty* object = reinterpret_cast<AdoProperty*>(own->properties->items[0]);
        QLR_CALL_EVERY_SLOT(object, QLR_PROPERTY_MEMBERS)
    }
    {
        // The collections follow their items: should a call empty one, the borrowed item pointer
        // above is no longer in use.
        AdoProperties* object = reinterpret_cast<AdoProperties*>(own->properties);
        QLR_CALL_EVERY_SLOT(object, QLR_PROPERTIES_MEMBERS)
    }
    {
        AdoErrors* object = reinterpret_cast<AdoErrors*>(own->errors);
        QLR_CALL_EVERY_SLOT(object, QLR_ERRORS_MEMBERS)
    }
    // Gives up the table and, with it, the reference on the connection that was counted by hand.
    opened->slots->Release(opened);
    {
        AdoCommand* command = reinterpret_cast<AdoCommand*>(NewCommand());
        // Never appended to the Parameters below, so its only reference is the one released at the
        // end of the block.
        AdoParameter* parameter = reinterpret_cast<AdoParameter*>(NewParameter());
        AdoParameters* parameters = nullptr;
        // get_Parameters adds a reference to the Command's own collection, so the local pointer
        // needs its own Release.
        command->slots->get_Parameters(command, &parameters);
        {
            AdoParameter* object = parameter;
            QLR_CALL_EVERY_SLOT(object, QLR_PARAMETER_MEMBERS)
        }
        {
            AdoParameters* object = parameters;
            QLR_CALL_EVERY_SLOT(object, QLR_PARAMETERS_MEMBERS)
        }
        {
            AdoCommand* object = command;
            QLR_CALL_EVERY_SLOT(object, QLR_COMMAND_MEMBERS)
        }
        parameters->slots->Release(parameters);
        parameter->slots->Release(parameter);
        command->slots->Release(command);
    }
    {
        AdoxCatalog* catalog = reinterpret_cast<AdoxCatalog*>(NewCatalog());
        // The catalog works on the connection opened above, which must therefore still be open
        // here.
        ASSERT_EQ(S_OK, catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(own)));
        AdoxTables* tables = nullptr;
        ASSERT_EQ(S_OK, catalog->slots->get_Tables(catalog, &tables));
        AdoxViews* views = nullptr;
        ASSERT_EQ(S_OK, catalog->slots->get_Views(catalog, &views));
        VARIANT tableName;
        VariantInit(&tableName);
        V_VT(&tableName) = VT_BSTR;
        V_BSTR(&tableName) = SysAllocString(L"DateTest");
        // Hides the Recordset of the same name, which has been released by now.
        AdoxTable* table = nullptr;
        ASSERT_EQ(S_OK, tables->slots->get_Item(tables, tableName, &table));
        VariantClear(&tableName);
        AdoxColumns* columns = nullptr;
        AdoxIndexes* indexes = nullptr;
        AdoxKeys* keys = nullptr;
        ASSERT_EQ(S_OK, table->slots->get_Columns(table, &columns));
        ASSERT_EQ(S_OK, table->slots->get_Indexes(table, &indexes));
        ASSERT_EQ(S_OK, table->slots->get_Keys(table, &keys));
        VARIANT first;
        VariantInit(&first);
        V_VT(&first) = VT_I4;
        AdoxColumn* column = nullptr;
        ASSERT_EQ(S_OK, columns->slots->get_Item(columns, first, &column));
        {
            AdoxColumn* object = column;
            QLR_CALL_EVERY_SLOT(object, QLR_COLUMN_MEMBERS)
        }
        {
            AdoxColumns* object = columns;
            QLR_CALL_EVERY_SLOT(object, QLR_COLUMNS_MEMBERS)
        }
        {
            AdoxIndexes* object = indexes;
            QLR_CALL_EVERY_SLOT(object, QLR_INDEXES_MEMBERS)
        }
        {
            AdoxKeys* object = keys;
            QLR_CALL_EVERY_SLOT(object, QLR_KEYS_MEMBERS)
        }
        {
            AdoxTable* object = table;
            QLR_CALL_EVERY_SLOT(object, QLR_TABLE_MEMBERS)
        }
        {
            AdoxTables* object = tables;
            QLR_CALL_EVERY_SLOT(object, QLR_TABLES_MEMBERS)
        }
        {
            AdoxViews* object = views;
            QLR_CALL_EVERY_SLOT(object, QLR_VIEWS_MEMBERS)
        }
        // Each pointer came from a getter and carries its own reference. One loop can release them
        // all, since every slot table starts with the IUnknown members.
        for (IUnknown* held : {reinterpret_cast<IUnknown*>(column), reinterpret_cast<IUnknown*>(columns),
                               reinterpret_cast<IUnknown*>(indexes), reinterpret_cast<IUnknown*>(keys),
                               reinterpret_cast<IUnknown*>(table), reinterpret_cast<IUnknown*>(tables),
                               reinterpret_cast<IUnknown*>(views)})
            held->Release();
        // Called only after the objects obtained from the catalog are gone, as its members include
        // the connection setter and getting nothing there may detach it.
        AdoxCatalog* object = catalog;
        QLR_CALL_EVERY_SLOT(object, QLR_CATALOG_MEMBERS)
        catalog->slots->Release(catalog);
    }
    {
        // Last of all, because the objects above needed this connection open.
        AdoConnection* object = reinterpret_cast<AdoConnection*>(own);
        QLR_CALL_EVERY_SLOT(object, QLR_CONNECTION_MEMBERS)
        object->slots->Release(object);
    }
    // QueryInterface, AddRef and Release are never traced.
    lines.clear();
    // The log was cleared before this creation, so the empty check below also proves that a second
    // object does not announce the trace again.
    Connection* other = NewConnection();
    AdoConnection* plain = reinterpret_cast<AdoConnection*>(other);
    plain->slots->AddRef(plain);
    plain->slots->Release(plain);
    EXPECT_TRUE(lines.empty());
    plain->slots->Release(plain);
    // Any reference taken above and not given back would leave an object alive and fail here.
    EXPECT_EQ(0, LiveObjectCount());
    SetDebugLogSink(nullptr);
}

// An open Connection on a copy of a fixture (the trace stays on from the first test).
Connection* OpenFixture(const char* name, const char* as) {
    const char* fixtures = getenv("QUILOR_FIXTURES_DIR");
    std::string from = std::string(fixtures ? fixtures : QUILOR_FIXTURES) + "/jet/" + name;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + as;
    // Makes a copy left by an earlier run writable, so that it can be overwritten.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return nullptr;  // never an earlier run's copy
    // CopyFileA carries the attributes over, so a read-only fixture would give a read-only
    // database without this.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    Connection* connection = NewConnection();
    BSTR text = SysAllocString((L"Data Source=" + std::wstring(to.begin(), to.end())).c_str());
    HRESULT hr = OpenConnection(connection, text, nullptr, nullptr, 0);
    SysFreeString(text);
    // The caller sees only null on failure, so the half-made connection is released here. On
    // success the caller owns the one reference.
    if (FAILED(hr)) {
        ObjectRelease(&connection->header);
        return nullptr;
    }
    return connection;
}

// Covers the three kinds the first test has no object for. They need databases that hold a key
// with an index, and a view.
TEST(CallTrace, IndexKeyAndViewSlotsLogTheirDeclaredMembers) {
    SetDebugLogSink(Keep);
    SetJournalRegistryValue(1, 1);
    Connection* h1n1 = OpenFixture("H1N1ClinicalLongForm.mdb", "trace-h1n1.mdb");
    ASSERT_NE(nullptr, h1n1);
    AdoxCatalog* catalog = reinterpret_cast<AdoxCatalog*>(NewCatalog());
    catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(h1n1));
    AdoxTables* tables = nullptr;
    ASSERT_EQ(S_OK, catalog->slots->get_Tables(catalog, &tables));
    LONG count = 0;
    tables->slots->get_Count(tables, &count);
    AdoxIndex* index = nullptr;
    AdoxKey* key = nullptr;
    // Walks the tables and stops at the first that has both a key and an index; a table with only
    // one of them is passed over.
    for (LONG t = 0; t < count && !key; t++) {
        VARIANT position;
        VariantInit(&position);
        V_VT(&position) = VT_I4;
        V_I4(&position) = t;
        AdoxTable* table = nullptr;
        tables->slots->get_Item(tables, position, &table);
        AdoxKeys* keys = nullptr;
        AdoxIndexes* indexes = nullptr;
        // If get_Keys fails, get_Indexes is not called and `indexes` stays null, hence the null
        // tests before the releases below.
        if (SUCCEEDED(table->slots->get_Keys(table, &keys)) && SUCCEEDED(table->slots->get_Indexes(table, &indexes))) {
            LONG keyCount = 0, indexCount = 0;
            keys->slots->get_Count(keys, &keyCount);
            indexes->slots->get_Count(indexes, &indexCount);
            // The same VARIANT now asks for item 0 of each collection. The loop sets it again for
            // the next table.
            V_I4(&position) = 0;
            if (keyCount > 0 && indexCount > 0) {
                keys->slots->get_Item(keys, position, &key);
                indexes->slots->get_Item(indexes, position, &index);
            }
        }
        if (keys) keys->slots->Release(keys);
        if (indexes) indexes->slots->Release(indexes);
        // The table goes on every turn, also on the one that found the key: key and index are used
        // after it, on their own references.
        table->slots->Release(table);
    }
    // Without this, a fixture lacking such a table would lead to calls through a null pointer.
    ASSERT_NE(nullptr, key);
    {
        AdoxIndex* object = index;
        QLR_CALL_EVERY_SLOT(object, QLR_INDEX_MEMBERS)
    }
    {
        AdoxKey* object = key;
        QLR_CALL_EVERY_SLOT(object, QLR_KEY_MEMBERS)
    }
    index->slots->Release(index);
    key->slots->Release(key);
    tables->slots->Release(tables);
    catalog->slots->Release(catalog);
    // Drops the reference OpenFixture handed over. It comes after the catalog and its objects are
    // released.
    ObjectRelease(&h1n1->header);
    Connection* testData = OpenFixture("TestData.mdb", "trace-testdata.mdb");
    ASSERT_NE(nullptr, testData);
    // The first catalog is already released, so the variable can take a new one bound to the
    // second database.
    catalog = reinterpret_cast<AdoxCatalog*>(NewCatalog());
    catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(testData));
    AdoxViews* views = nullptr;
    ASSERT_EQ(S_OK, catalog->slots->get_Views(catalog, &views));
    VARIANT first;
    VariantInit(&first);
    V_VT(&first) = VT_I4;
    AdoxView* view = nullptr;
    ASSERT_EQ(S_OK, views->slots->get_Item(views, first, &view));
    {
        AdoxView* object = view;
        QLR_CALL_EVERY_SLOT(object, QLR_VIEW_MEMBERS)
    }
    view->slots->Release(view);
    views->slots->Release(views);
    catalog->slots->Release(catalog);
    ObjectRelease(&testData->header);
    // Shows that both databases' objects, those of the table walk included, were all given back.
    EXPECT_EQ(0, LiveObjectCount());
    SetDebugLogSink(nullptr);
}

}  // namespace
