// An outside program's view of donnees.dll: loaded by path, objects made through its class
// factories, every call early-bound through the provider's interface declarations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "interfaces.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(const CLSID*, const IID*, void**);

struct Library {
    HMODULE module = nullptr;
    GetClassObjectFunction getClassObject = nullptr;
    Library() {
        module = LoadLibraryA(QUILOR_BIN_DIR "/donnees.dll");
        if (module)
            getClassObject = reinterpret_cast<GetClassObjectFunction>(
                reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    }
};

Library& Dll() {
    static Library library;
    return library;
}

const GUID classFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

template <class T>
HRESULT Create(const GUID& classId, unsigned long number, T** out) {
    IClassFactory* factory = nullptr;
    HRESULT hr = Dll().getClassObject(&classId, &classFactoryId, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    GUID id = AdoFamilyId(number);
    return factory->CreateInstance(nullptr, id, reinterpret_cast<void**>(out));
}

struct Text {
    BSTR value;
    explicit Text(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Text() { SysFreeString(value); }
};

std::wstring Taken(BSTR text) {
    std::wstring copy(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return copy;
}

std::wstring CopyOfFixture(const char* name, const char* as) {
    // The fixtures folder may be moved for a run (worktrees keep it elsewhere).
    const char* fixtures = getenv("QUILOR_FIXTURES_DIR");
    std::string from = std::string(fixtures ? fixtures : QUILOR_FIXTURES) + "/jet/" + name;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + as;
    // The fixtures are read-only on disk and CopyFile keeps that: the copies must be writable.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(to.c_str());
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return L"";
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return std::wstring(to.begin(), to.end());
}

TEST(ProviderExports, ClassFactoriesFollowTheirRules) {
    ASSERT_NE(nullptr, Dll().module);
    ASSERT_NE(nullptr, Dll().getClassObject);
    void* out = reinterpret_cast<void*>(1);
    GUID other = AdoFamilyId(0x516);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Dll().getClassObject(&other, &classFactoryId, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, Dll().getClassObject(&ConnectionClassId, &classFactoryId, nullptr));
    const GUID classFactory2 = {0xB196B28F, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    EXPECT_EQ(E_NOINTERFACE, Dll().getClassObject(&ConnectionClassId, &classFactory2, &out));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, Dll().getClassObject(&ConnectionClassId, &classFactoryId, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(reinterpret_cast<IUnknown*>(factory),
                                                             IID_IUnknown, &out));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, AdoFamilyId(0x1516), &out));
    EXPECT_EQ(nullptr, out);
    typedef HRESULT(STDAPICALLTYPE * CanUnloadFunction)();
    CanUnloadFunction canUnload = reinterpret_cast<CanUnloadFunction>(
        reinterpret_cast<void*>(GetProcAddress(Dll().module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnload);
    EXPECT_EQ(S_FALSE, canUnload());
}

TEST(ProviderConnection, OpensTheDateTestDatabaseAndCloses) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-open.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, connection->slots->get_Version(connection, &version));
    EXPECT_EQ(L"2.8", Taken(version));
    Text text((L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, connection->slots->Open(connection, text.value, nullptr, nullptr, -1));
    LONG state = 0;
    EXPECT_EQ(S_OK, connection->slots->get_State(connection, &state));
    EXPECT_EQ(1, state);
    BSTR provider = nullptr;
    connection->slots->get_Provider(connection, &provider);
    EXPECT_EQ(L"Microsoft.Jet.OLEDB.4.0", Taken(provider));
    EXPECT_EQ(S_OK, connection->slots->Close(connection));
    EXPECT_EQ(HRESULT(0x800A0E78), connection->slots->Close(connection));
    AdoErrors* errors = nullptr;
    ASSERT_EQ(S_OK, connection->slots->get_Errors(connection, &errors));
    LONG count = 0;
    errors->slots->get_Count(errors, &count);
    EXPECT_EQ(1, count);
    VARIANT index;
    VariantInit(&index);
    V_VT(&index) = VT_I4;
    V_I4(&index) = 0;
    AdoError* error = nullptr;
    ASSERT_EQ(S_OK, errors->slots->get_Item(errors, index, &error));
    BSTR description = nullptr;
    error->slots->get_Description(error, &description);
    EXPECT_EQ(L"Operation is not allowed when the object is closed.", Taken(description));
    error->slots->Release(error);
    errors->slots->Release(errors);
    EXPECT_EQ(0u, connection->slots->Release(connection));
}

TEST(ProviderConnection, MissingFileFailsWithItsPathAndStaysClosed) {
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    Text text(L"Data Source=C:\\nowhere\\absent.mdb");
    EXPECT_EQ(E_FAIL, connection->slots->Open(connection, text.value, nullptr, nullptr, 0));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(L"Could not find file 'C:\\nowhere\\absent.mdb'.", Taken(description));
    info->Release();
    LONG state = 5;
    connection->slots->get_State(connection, &state);
    EXPECT_EQ(0, state);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
    return v;
}

VARIANT Name(const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
    return v;
}

// An open Connection on a fresh copy of the fixture.
AdoConnection* OpenCopy(const char* fixture, const char* as) {
    std::wstring path = CopyOfFixture(fixture, as);
    if (path.empty()) return nullptr;
    AdoConnection* connection = nullptr;
    if (FAILED(Create(ConnectionClassId, ConnectionInterfaceNumber, &connection))) return nullptr;
    Text text((L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path).c_str());
    if (FAILED(connection->slots->Open(connection, text.value, nullptr, nullptr, -1))) {
        connection->slots->Release(connection);
        return nullptr;
    }
    return connection;
}

AdoRecordset* OpenTable(AdoConnection* connection, const wchar_t* table, HRESULT* hr) {
    AdoRecordset* recordset = nullptr;
    *hr = Create(RecordsetClassId, RecordsetInterfaceNumber, &recordset);
    if (FAILED(*hr)) return nullptr;
    VARIANT source = Name(table);
    VARIANT active;
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    *hr = recordset->slots->Open(recordset, source, active, 0, 1, 0x200);
    VariantClear(&source);
    return recordset;
}

LONG IntField(AdoRecordset* recordset, const wchar_t* name) {
    VARIANT index = Name(name), value;
    VariantInit(&value);
    HRESULT hr = recordset->slots->get_Collect(recordset, index, &value);
    VariantClear(&index);
    if (FAILED(hr)) return -1000;
    VariantChangeType(&value, &value, 0, VT_I4);
    LONG result = V_I4(&value);
    VariantClear(&value);
    return result;
}

std::vector<LONG> Ids(AdoRecordset* recordset) {
    std::vector<LONG> ids;
    recordset->slots->MoveFirst(recordset);
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        ids.push_back(IntField(recordset, L"IDCol"));
        if (FAILED(recordset->slots->MoveNext(recordset))) break;
    }
    return ids;
}

TEST(ProviderRecordset, TableDirectReadsEveryRowWithItsTypes) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-table.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenTable(connection, L"DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    ADO_LONGPTR count = 0;
    ASSERT_EQ(S_OK, recordset->slots->get_RecordCount(recordset, &count));
    EXPECT_EQ(6, count);
    AdoFields* fields = nullptr;
    ASSERT_EQ(S_OK, recordset->slots->get_Fields(recordset, &fields));
    LONG fieldCount = 0;
    fields->slots->get_Count(fields, &fieldCount);
    ASSERT_EQ(6, fieldCount);
    std::wstring names;
    std::vector<LONG> types;
    for (LONG i = 0; i < fieldCount; i++) {
        AdoField* field = nullptr;
        ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(i), &field));
        BSTR name = nullptr;
        field->slots->get_Name(field, &name);
        names += Taken(name) + L";";
        LONG type = 0;
        field->slots->get_Type(field, &type);
        types.push_back(type);
        field->slots->Release(field);
    }
    EXPECT_EQ(L"IDCol;DateTimeCol;DateCol;TimeCol;LongTextCol;ShortTextCol;", names);
    EXPECT_EQ((std::vector<LONG>{3, 7, 7, 7, 203, 202}), types);
    // Year 632 comes back as the date the system makes of it.
    SYSTEMTIME time = {};
    time.wYear = 632;
    time.wMonth = 1;
    time.wDay = 1;
    DOUBLE expected = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&time, &expected));
    int rows = 0, sawYear632 = 0;
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        for (LONG i = 0; i < fieldCount; i++) {
            AdoField* field = nullptr;
            ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(i), &field));
            VARIANT value;
            ASSERT_EQ(S_OK, field->slots->get_Value(field, &value));
            if (i >= 1 && i <= 3 && V_VT(&value) == VT_DATE && V_DATE(&value) == expected) sawYear632 = 1;
            VariantClear(&value);
            field->slots->Release(field);
        }
        rows++;
        ASSERT_EQ(S_OK, recordset->slots->MoveNext(recordset));
    }
    EXPECT_EQ(6, rows);
    EXPECT_TRUE(sawYear632);
    EXPECT_EQ(HRESULT(0x800A0BCD), recordset->slots->MoveNext(recordset));
    fields->slots->Release(fields);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

TEST(ProviderRecordset, SortFilterConstantsAndBookmarks) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-sort.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenTable(connection, L"DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    std::vector<LONG> plain = Ids(recordset);
    ASSERT_EQ(6u, plain.size());
    recordset->slots->MoveFirst(recordset);
    VARIANT first;
    ASSERT_EQ(S_OK, recordset->slots->get_Bookmark(recordset, &first));
    EXPECT_EQ(1.0, V_R8(&first));
    Text sort(L"DateCol DESC");
    ASSERT_EQ(S_OK, recordset->slots->put_Sort(recordset, sort.value));
    EXPECT_EQ((std::vector<LONG>{2, 1, 5, 6, 3, 4}), Ids(recordset));
    // Bookmarks keep naming the same rows whatever the order.
    ASSERT_EQ(S_OK, recordset->slots->put_Bookmark(recordset, first));
    EXPECT_EQ(plain[0], IntField(recordset, L"IDCol"));
    ASSERT_EQ(S_OK, recordset->slots->put_Filter(recordset, Int(1)));
    ADO_LONGPTR count = -1;
    recordset->slots->get_RecordCount(recordset, &count);
    EXPECT_EQ(0, count);
    ASSERT_EQ(S_OK, recordset->slots->put_Filter(recordset, Int(0)));
    recordset->slots->get_RecordCount(recordset, &count);
    EXPECT_EQ(6, count);
    VARIANT date;
    VariantInit(&date);
    V_VT(&date) = VT_DATE;
    V_DATE(&date) = 1.0;
    EXPECT_EQ(E_NOTIMPL, recordset->slots->put_Filter(recordset, date));
    AdoRecordset* clone = nullptr;
    ASSERT_EQ(S_OK, recordset->slots->Clone(recordset, -1, &clone));
    EXPECT_EQ(plain, Ids(clone));
    clone->slots->Release(clone);
    VARIANT nan;
    VariantInit(&nan);
    V_VT(&nan) = VT_R8;
    V_R8(&nan) = std::nan("");
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->put_Bookmark(recordset, nan));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

TEST(ProviderRecordset, ResultOutlivesItsClosedConnection) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-outlive.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenTable(connection, L"DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, connection->slots->Close(connection));
    Text sort(L"IDCol DESC");
    ASSERT_EQ(S_OK, recordset->slots->put_Sort(recordset, sort.value));
    EXPECT_EQ((std::vector<LONG>{6, 5, 4, 3, 2, 1}), Ids(recordset));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

TEST(ProviderRecordset, MissingTableAndClosedRecordsetAreRefused) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-missing.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenTable(connection, L"NoSuchTable", &hr);
    EXPECT_EQ(HRESULT(0x80040E37), hr);
    ADO_LONGPTR count = 0;
    EXPECT_EQ(HRESULT(0x800A0E78), recordset->slots->get_RecordCount(recordset, &count));
    EXPECT_EQ(HRESULT(0x800A0E78), recordset->slots->MoveNext(recordset));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

std::wstring ItemName(AdoxTables* tables, LONG i, std::wstring* type) {
    AdoxTable* table = nullptr;
    if (FAILED(tables->slots->get_Item(tables, Int(i), &table))) return L"?";
    BSTR name = nullptr, kind = nullptr;
    table->slots->get_Name(table, &name);
    table->slots->get_Type(table, &kind);
    *type = Taken(kind);
    table->slots->Release(table);
    return Taken(name);
}

TEST(ProviderCatalog, TablesAreListedInCollationOrderWithTheirTypes) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-catalog.mdb");
    ASSERT_NE(nullptr, connection);
    AdoxCatalog* catalog = nullptr;
    ASSERT_EQ(S_OK, Create(CatalogClassId, CatalogInterfaceNumber, &catalog));
    AdoxTables* tables = nullptr;
    EXPECT_EQ(HRESULT(0x800A0E78), catalog->slots->get_Tables(catalog, &tables));
    ASSERT_EQ(S_OK, catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(connection)));
    ASSERT_EQ(S_OK, catalog->slots->get_Tables(catalog, &tables));
    LONG count = 0;
    tables->slots->get_Count(tables, &count);
    ASSERT_GT(count, 3);
    std::wstring previous, type;
    std::wstring dateTestType, objectsType, navType;
    for (LONG i = 0; i < count; i++) {
        std::wstring name = ItemName(tables, i, &type);
        if (name == L"DateTest") dateTestType = type;
        if (name == L"MSysObjects") objectsType = type;
        if (name == L"MSysNavPaneGroups") navType = type;
        EXPECT_LE(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, previous.c_str(), -1, name.c_str(), -1), CSTR_EQUAL)
            << previous << " " << name;
        previous = name;
    }
    EXPECT_EQ(L"TABLE", dateTestType);
    EXPECT_EQ(L"SYSTEM TABLE", objectsType);
    EXPECT_EQ(L"ACCESS TABLE", navType);
    AdoxTable* table = nullptr;
    VARIANT name = Name(L"datetest");
    ASSERT_EQ(S_OK, tables->slots->get_Item(tables, name, &table));
    VariantClear(&name);
    EXPECT_EQ(HRESULT(0x800A0CC1), tables->slots->get_Item(tables, Int(count), reinterpret_cast<AdoxTable**>(&name)));
    AdoxColumns* columns = nullptr;
    ASSERT_EQ(S_OK, table->slots->get_Columns(table, &columns));
    LONG columnCount = 0;
    columns->slots->get_Count(columns, &columnCount);
    EXPECT_EQ(6, columnCount);
    std::wstring listed;
    for (LONG i = 0; i < columnCount; i++) {
        AdoxColumn* column = nullptr;
        ASSERT_EQ(S_OK, columns->slots->get_Item(columns, Int(i), &column));
        BSTR columnName = nullptr;
        LONG columnType = 0, size = 0, attributes = 0;
        column->slots->get_Name(column, &columnName);
        column->slots->get_Type(column, &columnType);
        column->slots->get_DefinedSize(column, &size);
        column->slots->get_Attributes(column, &attributes);
        listed += Taken(columnName) + L":" + std::to_wstring(columnType) + L":" + std::to_wstring(size) + L":" +
                  std::to_wstring(attributes) + L";";
        column->slots->Release(column);
    }
    EXPECT_EQ(L"DateCol:7:0:3;DateTimeCol:7:0:3;IDCol:3:0:3;LongTextCol:203:0:2;ShortTextCol:202:255:2;TimeCol:7:0:3;",
              listed);
    AdoxIndexes* indexes = nullptr;
    AdoxKeys* keys = nullptr;
    ASSERT_EQ(S_OK, table->slots->get_Indexes(table, &indexes));
    ASSERT_EQ(S_OK, table->slots->get_Keys(table, &keys));
    LONG indexCount = 5, keyCount = 5;
    indexes->slots->get_Count(indexes, &indexCount);
    keys->slots->get_Count(keys, &keyCount);
    EXPECT_EQ(0, indexCount);
    EXPECT_EQ(0, keyCount);
    indexes->slots->Release(indexes);
    keys->slots->Release(keys);
    columns->slots->Release(columns);
    tables->slots->Release(tables);
    // A Table held past its Catalog keeps the Catalog's objects alive.
    EXPECT_EQ(1u, catalog->slots->Release(catalog));
    BSTR kept = nullptr;
    EXPECT_EQ(S_OK, table->slots->get_Name(table, &kept));
    EXPECT_EQ(L"DateTest", Taken(kept));
    EXPECT_EQ(0u, table->slots->Release(table));
    connection->slots->Release(connection);
}

}  // namespace

namespace {

std::wstring TextField(AdoRecordset* recordset, const wchar_t* name) {
    VARIANT index = Name(name), value;
    VariantInit(&value);
    HRESULT hr = recordset->slots->get_Collect(recordset, index, &value);
    VariantClear(&index);
    if (FAILED(hr)) return L"?";
    if (V_VT(&value) == VT_NULL) return L"null";
    VariantChangeType(&value, &value, 0, VT_BSTR);
    std::wstring text(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
    VariantClear(&value);
    return text;
}

AdoRecordset* Schema(AdoConnection* connection, LONG schema, HRESULT* hr) {
    AdoRecordset* rows = nullptr;
    *hr = connection->slots->OpenSchema(connection, schema, Missing(), Missing(), &rows);
    return rows;
}

TEST(ProviderSchema, TablesColumnsIndexesAndRefusedSchemas) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-schema.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* tables = Schema(connection, 20, &hr);
    ASSERT_EQ(S_OK, hr);
    std::wstring dateTest, objects;
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(tables->slots->get_EOF(tables, &eof)) && !eof) {
        std::wstring name = TextField(tables, L"TABLE_NAME");
        if (name == L"DateTest") dateTest = TextField(tables, L"TABLE_TYPE");
        if (name == L"MSysObjects") objects = TextField(tables, L"TABLE_TYPE");
        tables->slots->MoveNext(tables);
    }
    EXPECT_EQ(L"TABLE", dateTest);
    EXPECT_EQ(L"SYSTEM TABLE", objects);
    tables->slots->Release(tables);
    AdoRecordset* columns = Schema(connection, 4, &hr);
    ASSERT_EQ(S_OK, hr);
    std::wstring shown;
    while (SUCCEEDED(columns->slots->get_EOF(columns, &eof)) && !eof) {
        EXPECT_EQ(L"DateTest", TextField(columns, L"TABLE_NAME"));
        shown += TextField(columns, L"COLUMN_NAME") + L":" + TextField(columns, L"DATA_TYPE") + L":" +
                 TextField(columns, L"COLUMN_FLAGS") + L":" + TextField(columns, L"CHARACTER_MAXIMUM_LENGTH") + L":" +
                 TextField(columns, L"CHARACTER_OCTET_LENGTH") + L":" + TextField(columns, L"NUMERIC_PRECISION") + L";";
        columns->slots->MoveNext(columns);
    }
    EXPECT_EQ(L"DateCol:7:122:null:null:null;DateTimeCol:7:122:null:null:null;IDCol:3:122:null:null:10;"
              L"LongTextCol:130:234:0:0:null;ShortTextCol:130:106:255:510:null;TimeCol:7:122:null:null:null;",
              shown);
    columns->slots->Release(columns);
    AdoRecordset* indexes = Schema(connection, 12, &hr);
    ASSERT_EQ(S_OK, hr);
    ADO_LONGPTR count = -1;
    indexes->slots->get_RecordCount(indexes, &count);
    EXPECT_EQ(0, count);
    indexes->slots->Release(indexes);
    EXPECT_EQ(E_NOTIMPL, Schema(connection, 27, &hr) == nullptr ? hr : S_OK);
    AdoErrors* errors = nullptr;
    connection->slots->get_Errors(connection, &errors);
    AdoError* error = nullptr;
    ASSERT_EQ(S_OK, errors->slots->get_Item(errors, Int(0), &error));
    BSTR description = nullptr;
    error->slots->get_Description(error, &description);
    EXPECT_EQ(L"Connection.OpenSchema : pas fait pour ce schema", Taken(description));
    error->slots->Release(error);
    errors->slots->Release(errors);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// The first user table of the catalogue with a unique one-column index, and that index.
struct UniqueIndex {
    std::wstring table, index, column;
};

std::vector<UniqueIndex> UniqueIndexes(AdoConnection* connection) {
    std::vector<UniqueIndex> found;
    AdoxCatalog* catalog = nullptr;
    if (FAILED(Create(CatalogClassId, CatalogInterfaceNumber, &catalog))) return found;
    catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(connection));
    AdoxTables* tables = nullptr;
    if (SUCCEEDED(catalog->slots->get_Tables(catalog, &tables))) {
        LONG count = 0;
        tables->slots->get_Count(tables, &count);
        for (LONG t = 0; t < count; t++) {
            std::wstring type;
            std::wstring name = ItemName(tables, t, &type);
            if (type != L"TABLE") continue;
            AdoxTable* item = nullptr;
            tables->slots->get_Item(tables, Int(t), &item);
            AdoxIndexes* indexes = nullptr;
            item->slots->get_Indexes(item, &indexes);
            LONG indexCount = 0;
            indexes->slots->get_Count(indexes, &indexCount);
            for (LONG i = 0; i < indexCount; i++) {
                AdoxIndex* candidate = nullptr;
                indexes->slots->get_Item(indexes, Int(i), &candidate);
                VARIANT_BOOL unique = VARIANT_FALSE;
                candidate->slots->get_Unique(candidate, &unique);
                AdoxColumns* columns = nullptr;
                candidate->slots->get_Columns(candidate, &columns);
                LONG columnCount = 0;
                columns->slots->get_Count(columns, &columnCount);
                if (unique && columnCount == 1) {
                    AdoxColumn* keyColumn = nullptr;
                    columns->slots->get_Item(columns, Int(0), &keyColumn);
                    BSTR text = nullptr;
                    UniqueIndex unique;
                    keyColumn->slots->get_Name(keyColumn, &text);
                    unique.column = Taken(text);
                    candidate->slots->get_Name(candidate, &text);
                    unique.index = Taken(text);
                    unique.table = name;
                    found.push_back(unique);
                    keyColumn->slots->Release(keyColumn);
                }
                columns->slots->Release(columns);
                candidate->slots->Release(candidate);
            }
            indexes->slots->Release(indexes);
            item->slots->Release(item);
        }
        tables->slots->Release(tables);
    }
    catalog->slots->Release(catalog);
    return found;
}

VARIANT Collect(AdoRecordset* recordset, const std::wstring& column) {
    VARIANT index = Name(column.c_str()), value;
    VariantInit(&value);
    recordset->slots->get_Collect(recordset, index, &value);
    VariantClear(&index);
    return value;
}

TEST(ProviderSeek, SeekOnAUniqueIndexLandsOnTheRowsOfThatKey) {
    AdoConnection* connection = OpenCopy("H1N1ClinicalLongForm.mdb", "client-seek.mdb");
    ASSERT_NE(nullptr, connection);
    std::wstring index, column;
    AdoRecordset* recordset = nullptr;
    for (const UniqueIndex& candidate : UniqueIndexes(connection)) {
        HRESULT hr;
        AdoRecordset* opened = OpenTable(connection, candidate.table.c_str(), &hr);
        ADO_LONGPTR count = 0;
        if (SUCCEEDED(hr)) opened->slots->get_RecordCount(opened, &count);
        if (count >= 3) {
            recordset = opened;
            index = candidate.index;
            column = candidate.column;
            break;
        }
        opened->slots->Release(opened);
    }
    ASSERT_NE(nullptr, recordset);
    Text indexName(index.c_str());
    ASSERT_EQ(S_OK, recordset->slots->put_Index(recordset, indexName.value));
    VARIANT_BOOL supported = VARIANT_FALSE;
    recordset->slots->Supports(recordset, 0x400000, &supported);
    EXPECT_EQ(VARIANT_TRUE, supported);
    // The view is in index order: read the keys of the second and third rows.
    recordset->slots->MoveFirst(recordset);
    recordset->slots->MoveNext(recordset);
    VARIANT second = Collect(recordset, column);
    VARIANT secondMark;
    recordset->slots->get_Bookmark(recordset, &secondMark);
    recordset->slots->MoveNext(recordset);
    VARIANT thirdMark;
    recordset->slots->get_Bookmark(recordset, &thirdMark);
    struct Case {
        LONG option;
        VARIANT* expected;
    } cases[] = {{1, &secondMark}, {2, &secondMark}, {4, &secondMark}, {8, &thirdMark}, {16, &secondMark}};
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, recordset->slots->Seek(recordset, second, c.option)) << c.option;
        VARIANT mark;
        ASSERT_EQ(S_OK, recordset->slots->get_Bookmark(recordset, &mark)) << c.option;
        LONG compare = 9;
        recordset->slots->CompareBookmarks(recordset, mark, *c.expected, &compare);
        EXPECT_EQ(1, compare) << c.option;
    }
    ASSERT_EQ(S_OK, recordset->slots->Seek(recordset, second, 32));
    VARIANT before = Collect(recordset, column);
    EXPECT_EQ(VARCMP_LT, VarCmp(&before, &second, 0, 0));
    VariantClear(&before);
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->Seek(recordset, second, 3));
    Text wrong(L"NoSuchIndex");
    EXPECT_EQ(HRESULT(0x80040E35), recordset->slots->put_Index(recordset, wrong.value));
    BSTR kept = nullptr;
    recordset->slots->get_Index(recordset, &kept);
    EXPECT_EQ(index, Taken(kept));
    VariantClear(&second);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

AdoRecordset* OpenSql(AdoConnection* connection, const wchar_t* sql, HRESULT* hr) {
    AdoRecordset* recordset = nullptr;
    *hr = Create(RecordsetClassId, RecordsetInterfaceNumber, &recordset);
    if (FAILED(*hr)) return nullptr;
    VARIANT source = Name(sql);
    VARIANT active;
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    *hr = recordset->slots->Open(recordset, source, active, 0, 1, -1);
    VariantClear(&source);
    return recordset;
}

TEST(ProviderStatements, SelectsThroughRecordsetConnectionAndCommand) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-sql.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenSql(connection, L"SELECT * FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    ADO_LONGPTR count = 0;
    recordset->slots->get_RecordCount(recordset, &count);
    EXPECT_EQ(6, count);
    recordset->slots->Release(recordset);
    Text select(L"SELECT IDCol FROM DateTest WHERE IDCol > 4");
    AdoRecordset* executed = nullptr;
    VARIANT affected = Missing();
    ASSERT_EQ(S_OK, connection->slots->Execute(connection, select.value, &affected, -1, &executed));
    ASSERT_NE(nullptr, executed);
    EXPECT_EQ((std::vector<LONG>{5, 6}), Ids(executed));
    executed->slots->Release(executed);
    ASSERT_EQ(S_OK, connection->slots->Execute(connection, select.value, &affected, 0x81, &executed));
    EXPECT_EQ(nullptr, executed);
    Text bad(L"SELECT FROM WHERE");
    EXPECT_EQ(HRESULT(0x80040E14), connection->slots->Execute(connection, bad.value, nullptr, -1, &executed));
    Text missingTable(L"SELECT * FROM [Nulle part]");
    EXPECT_EQ(HRESULT(0x80040E37), connection->slots->Execute(connection, missingTable.value, nullptr, -1, &executed));
    AdoCommand* command = nullptr;
    ASSERT_EQ(S_OK, Create(CommandClassId, CommandInterfaceNumber, &command));
    ASSERT_EQ(S_OK, command->slots->putref_ActiveADOConnection(command, connection));
    Text parameterised(L"SELECT IDCol FROM DateTest WHERE IDCol = ?");
    command->slots->put_CommandText(command, parameterised.value);
    AdoParameter* parameter = nullptr;
    Text name(L"id");
    ASSERT_EQ(S_OK, command->slots->CreateParameter(command, name.value, 3, 1, 4, Int(3), &parameter));
    AdoParameters* parameters = nullptr;
    command->slots->get_Parameters(command, &parameters);
    parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(parameter));
    ASSERT_EQ(S_OK, command->slots->Execute(command, nullptr, nullptr, -1, &executed));
    EXPECT_EQ((std::vector<LONG>{3}), Ids(executed));
    IDispatch* active = nullptr;
    executed->slots->get_ActiveCommand(executed, &active);
    EXPECT_EQ(reinterpret_cast<IDispatch*>(command), active);
    active->Release();
    executed->slots->Release(executed);
    parameters->slots->Release(parameters);
    parameter->slots->Release(parameter);
    command->slots->Release(command);
    connection->slots->Release(connection);
}

}  // namespace
