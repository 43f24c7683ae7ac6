// An outside program's view of donnees.dll: loaded by path, objects made through its class
// factories, every call early-bound through the provider's interface declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interfaces.h"

namespace {

// Takes the class and interface ids as pointers where the SDK declares references. Both are passed
// as addresses, so the call is the same.
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(const CLSID*, const IID*, void**);

// Loads the DLL once and keeps it loaded: there is no FreeLibrary, so function pointers and
// objects taken from it stay valid until the process ends. If loading fails both members stay
// null, which the first test asserts against.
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

// The static local is built on first use and shared by all the tests, so the DLL is not loaded
// until one of them asks for it.
Library& Dll() {
    static Library library;
    return library;
}

const GUID classFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Goes through the class factory as an outside program would: the DLL gives the factory for
// classId, and the factory makes the object under the interface that number selects. The first
// failing HRESULT is returned, and when that is the factory's, out has not been touched.
template <class T>
HRESULT Create(const GUID& classId, unsigned long number, T** out) {
    IClassFactory* factory = nullptr;
    HRESULT hr = Dll().getClassObject(&classId, &classFactoryId, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    GUID id = AdoFamilyId(number);
    return factory->CreateInstance(nullptr, id, reinterpret_cast<void**>(out));
}

// Holds a BSTR for the length of a scope. Calls receive value as an input argument and do not own
// it; the destructor frees it, also when an ASSERT leaves the test early.
struct Text {
    BSTR value;
    explicit Text(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Text() { SysFreeString(value); }
};

// Takes over a BSTR returned through an out parameter: copies it, then frees it, so the caller
// must not use it again. The length comes from SysStringLen, which keeps embedded nulls and gives
// 0 for a null BSTR, so null becomes an empty string.
std::wstring Taken(BSTR text) {
    std::wstring copy(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return copy;
}

// Gives each test its own writable file, so what one test writes cannot reach another or the
// fixture itself. The second argument must differ from test to test. An empty result means the
// copy failed.
std::wstring CopyOfFixture(const char* name, const char* as) {
    // The fixtures folder may be moved for a run (worktrees keep it elsewhere).
    const char* fixtures = getenv("QUILOR_FIXTURES_DIR");
    std::string from = std::string(fixtures ? fixtures : QUILOR_FIXTURES) + "/jet/" + name;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its result with a backslash, so the name is appended directly.
    std::string to = std::string(folder) + as;
    // The fixtures are read-only on disk and CopyFile keeps that: the copies must be writable.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Removes the copy an earlier run may have left. It could carry the read-only attribute, which
    // would make DeleteFile fail, hence the attribute reset before it.
    DeleteFileA(to.c_str());
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return L"";
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    // One wide character per byte, so the temporary folder's path has to be ASCII.
    return std::wstring(to.begin(), to.end());
}

// Checks the COM contract at the DLL's entry points: which error each wrong request gives, and
// that out pointers are nulled on refusal.
TEST(ProviderExports, ClassFactoriesFollowTheirRules) {
    ASSERT_NE(nullptr, Dll().module);
    ASSERT_NE(nullptr, Dll().getClassObject);
    // Starts as a non-null value so that the null seen later must have been written by the DLL.
    void* out = reinterpret_cast<void*>(1);
    // An id built by the same function as the real ones, but naming no class the DLL offers.
    GUID other = AdoFamilyId(0x516);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Dll().getClassObject(&other, &classFactoryId, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, Dll().getClassObject(&ConnectionClassId, &classFactoryId, nullptr));
    // IClassFactory2, the licensing variant of the factory interface, which this DLL does not
    // support.
    const GUID classFactory2 = {0xB196B28F, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    EXPECT_EQ(E_NOINTERFACE, Dll().getClassObject(&ConnectionClassId, &classFactory2, &out));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, Dll().getClassObject(&ConnectionClassId, &classFactoryId, reinterpret_cast<void**>(&factory)));
    // Any non-null outer object asks for aggregation. The factory itself is passed merely because
    // it is a valid IUnknown at hand.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(reinterpret_cast<IUnknown*>(factory),
                                                             IID_IUnknown, &out));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, AdoFamilyId(0x1516), &out));
    EXPECT_EQ(nullptr, out);
    typedef HRESULT(STDAPICALLTYPE * CanUnloadFunction)();
    CanUnloadFunction canUnload = reinterpret_cast<CanUnloadFunction>(
        reinterpret_cast<void*>(GetProcAddress(Dll().module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnload);
    // The factory obtained above is still held, so the DLL must not agree to be unloaded.
    EXPECT_EQ(S_FALSE, canUnload());
}

// Follows a Connection through Open, Close and a second Close, then reads the failure of that
// second Close from the Errors collection.
TEST(ProviderConnection, OpensTheDateTestDatabaseAndCloses) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-open.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, connection->slots->get_Version(connection, &version));
    EXPECT_EQ(L"2.8", Taken(version));
    // The provider name is accepted as given and handed back by get_Provider below; an unknown
    // name such as X does not prevent the Open.
    Text text((L"Provider=X;Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, connection->slots->Open(connection, text.value, nullptr, nullptr, -1));
    LONG state = 0;
    EXPECT_EQ(S_OK, connection->slots->get_State(connection, &state));
    EXPECT_EQ(1, state);
    BSTR provider = nullptr;
    connection->slots->get_Provider(connection, &provider);
    EXPECT_EQ(L"X", Taken(provider));
    EXPECT_EQ(S_OK, connection->slots->Close(connection));
    // Closing twice is an error, 0x800A0E78, the code the tests below also expect from closed
    // Recordsets and from a Catalog without a connection.
    EXPECT_EQ(HRESULT(0x800A0E78), connection->slots->Close(connection));
    AdoErrors* errors = nullptr;
    ASSERT_EQ(S_OK, connection->slots->get_Errors(connection, &errors));
    LONG count = 0;
    errors->slots->get_Count(errors, &count);
    // Only the refused Close left an entry; the successful calls before it added none.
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
    BSTR source = nullptr;
    error->slots->get_Source(error, &source);
    EXPECT_EQ(L"QUILOR donnees", Taken(source));
    error->slots->Release(error);
    errors->slots->Release(errors);
    // Release returns the remaining count. Zero shows that neither the Errors collection nor the
    // Error, both released just above, still holds the Connection.
    EXPECT_EQ(0u, connection->slots->Release(connection));
}

// A failed Open reports twice: E_FAIL as the result, and a description with the full path through
// the thread's COM error object. The path must not exist on the machine running the test.
TEST(ProviderConnection, MissingFileFailsWithItsPathAndStaysClosed) {
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    Text text(L"Data Source=C:\\nowhere\\absent.mdb");
    EXPECT_EQ(E_FAIL, connection->slots->Open(connection, text.value, nullptr, nullptr, 0));
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's current error object and clears it, so it is read right
    // after the failing call and can be read only once.
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(L"Could not find file 'C:\\nowhere\\absent.mdb'.", Taken(description));
    info->Release();
    // Starts at a value other than 0, so the closed state must come from the call itself.
    LONG state = 5;
    connection->slots->get_State(connection, &state);
    EXPECT_EQ(0, state);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// A VT_I4 variant owns no memory, so the result can be passed straight into a call as a temporary
// without VariantClear.
VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// COM's form for an optional argument left out: VT_ERROR holding DISP_E_PARAMNOTFOUND. It owns
// nothing and needs no VariantClear.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_ERROR;
    V_ERROR(&v) = DISP_E_PARAMNOTFOUND;
    return v;
}

// Allocates a BSTR that the caller owns, so unlike Int and Missing the result must be kept in a
// variable and given to VariantClear after the call.
VARIANT Name(const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
    return v;
}

// An open Connection on a fresh copy of the fixture.
AdoConnection* OpenCopy(const char* fixture, const char* as) {
    // Null covers a copy that failed, a Connection that could not be created and an Open that was
    // refused. Otherwise the caller owns one reference and must release it.
    std::wstring path = CopyOfFixture(fixture, as);
    if (path.empty()) return nullptr;
    AdoConnection* connection = nullptr;
    if (FAILED(Create(ConnectionClassId, ConnectionInterfaceNumber, &connection))) return nullptr;
    Text text((L"Provider=X;Data Source=" + path).c_str());
    if (FAILED(connection->slots->Open(connection, text.value, nullptr, nullptr, -1))) {
        connection->slots->Release(connection);
        return nullptr;
    }
    return connection;
}

// Opens the table read-only and directly by name. When Open fails the Recordset is still returned,
// closed, with the failure in hr: callers can probe it, and must release it. Null comes back only
// when the object could not be created.
AdoRecordset* OpenTable(AdoConnection* connection, const wchar_t* table, HRESULT* hr) {
    AdoRecordset* recordset = nullptr;
    *hr = Create(RecordsetClassId, RecordsetInterfaceNumber, &recordset);
    if (FAILED(*hr)) return nullptr;
    VARIANT source = Name(table);
    VARIANT active;
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    // The Connection is lent without an added reference, so active is not cleared below:
    // VariantClear would release a reference this function does not own.
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    *hr = recordset->slots->Open(recordset, source, active, 0, 1, 0x200);
    VariantClear(&source);
    return recordset;
}

// Reads the current row's field by name and converts it to a LONG. A failed read gives -1000, a
// value no expected id has, so the comparison in the test fails visibly.
LONG IntField(AdoRecordset* recordset, const wchar_t* name) {
    VARIANT index = Name(name), value;
    VariantInit(&value);
    HRESULT hr = recordset->slots->get_Collect(recordset, index, &value);
    VariantClear(&index);
    if (FAILED(hr)) return -1000;
    // Converts in place, so a column of another numeric type can be read through the same helper.
    VariantChangeType(&value, &value, 0, VT_I4);
    LONG result = V_I4(&value);
    VariantClear(&value);
    return result;
}

// Lists IDCol in the order of the current view, so Sort, Filter and index order all show in the
// result. It moves the caller's cursor and leaves it past the last row: reposition before reading
// a field afterwards.
std::vector<LONG> Ids(AdoRecordset* recordset) {
    std::vector<LONG> ids;
    recordset->slots->MoveFirst(recordset);
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        ids.push_back(IntField(recordset, L"IDCol"));
        // A MoveNext that fails would leave the cursor where it is, and without this break the
        // loop could append the same row forever.
        if (FAILED(recordset->slots->MoveNext(recordset))) break;
    }
    return ids;
}

// Compares names, types and row count of a directly opened table with known values, then reads all
// the values row by row.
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
    // Fields follow the order of the table's definition, whereas the Catalog and the schema rows
    // tested further down list the same columns alphabetically.
    EXPECT_EQ(L"IDCol;DateTimeCol;DateCol;TimeCol;LongTextCol;ShortTextCol;", names);
    // ADO type numbers: 3 is a long integer, 7 a date, 203 a long text and 202 a text of limited
    // length.
    EXPECT_EQ((std::vector<LONG>{3, 7, 7, 7, 203, 202}), types);
    // Year 632 comes back as the date the system makes of it.
    SYSTEMTIME time = {};
    time.wYear = 632;
    time.wMonth = 1;
    time.wDay = 1;
    DOUBLE expected = 0;
    // The system computes the expected number rather than the test writing it out. The date lies
    // long before day 0 of the Variant calendar, 30 December 1899, so it is negative.
    ASSERT_TRUE(SystemTimeToVariantTime(&time, &expected));
    int rows = 0, sawYear632 = 0;
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        for (LONG i = 0; i < fieldCount; i++) {
            AdoField* field = nullptr;
            ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(i), &field));
            VARIANT value;
            ASSERT_EQ(S_OK, field->slots->get_Value(field, &value));
            // Fields 1 to 3 are the three date columns. One match in any row is enough, and the
            // type is tested first because V_DATE means nothing for a null.
            if (i >= 1 && i <= 3 && V_VT(&value) == VT_DATE && V_DATE(&value) == expected) sawYear632 = 1;
            VariantClear(&value);
            field->slots->Release(field);
        }
        rows++;
        ASSERT_EQ(S_OK, recordset->slots->MoveNext(recordset));
    }
    EXPECT_EQ(6, rows);
    EXPECT_TRUE(sawYear632);
    // The MoveNext from the last row to the end succeeded inside the loop; a further one from past
    // the end is refused for want of a current row.
    EXPECT_EQ(HRESULT(0x800A0BCD), recordset->slots->MoveNext(recordset));
    fields->slots->Release(fields);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

// Sort, Filter and Clone each change or copy the view over the same rows, while a bookmark keeps
// naming one row. The test takes a bookmark first, then changes the view around it.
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
    // Bookmarks are doubles that count from 1, so the first row of the unsorted table has 1.0.
    EXPECT_EQ(1.0, V_R8(&first));
    Text sort(L"DateCol DESC");
    ASSERT_EQ(S_OK, recordset->slots->put_Sort(recordset, sort.value));
    // The expected order is by DateCol from latest to earliest, shown through the ids: row 2 holds
    // the latest date and row 4 the earliest.
    EXPECT_EQ((std::vector<LONG>{2, 1, 5, 6, 3, 4}), Ids(recordset));
    // Bookmarks keep naming the same rows whatever the order.
    ASSERT_EQ(S_OK, recordset->slots->put_Bookmark(recordset, first));
    // Row 1 is now second in the sorted view, yet its bookmark still leads to it.
    EXPECT_EQ(plain[0], IntField(recordset, L"IDCol"));
    // As a number, a Filter is one of ADO's constants. 1 asks for rows with pending changes, and
    // nothing has been edited, so none remain; 0 lifts the filter and all 6 come back.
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
    // A date is neither a criteria string nor a filter constant, and this kind of Filter is
    // refused as not implemented.
    EXPECT_EQ(E_NOTIMPL, recordset->slots->put_Filter(recordset, date));
    AdoRecordset* clone = nullptr;
    ASSERT_EQ(S_OK, recordset->slots->Clone(recordset, -1, &clone));
    // The clone lists the rows in their original order although the Recordset it came from is
    // sorted by DateCol: a Sort belongs to one Recordset and is not passed on.
    EXPECT_EQ(plain, Ids(clone));
    clone->slots->Release(clone);
    VARIANT nan;
    VariantInit(&nan);
    V_VT(&nan) = VT_R8;
    // Comparisons with NaN are false, so a range check written as "below 1 or above the count"
    // would let it through. It must be refused like any other bookmark that names no row.
    V_R8(&nan) = std::nan("");
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->put_Bookmark(recordset, nan));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

// Sorting and reading both work after Close, so a Recordset must not depend on its Connection
// still being open.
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

// Uses the closed Recordset that OpenTable still returns after a failure: the Open reports the
// missing table, and later calls report a closed object instead of crashing or giving 0 rows.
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

// Gives a table's name and puts its type in *type. A failed lookup returns "?" and leaves *type as
// it was, so a type from an earlier call may still be in it.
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

// Walks Catalog, Tables, Table and its Columns, Indexes and Keys, checking order, types and
// lifetimes along the way.
TEST(ProviderCatalog, TablesAreListedInCollationOrderWithTheirTypes) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-catalog.mdb");
    ASSERT_NE(nullptr, connection);
    AdoxCatalog* catalog = nullptr;
    ASSERT_EQ(S_OK, Create(CatalogClassId, CatalogInterfaceNumber, &catalog));
    AdoxTables* tables = nullptr;
    // Without an active connection the Catalog has nothing to list and answers as a closed object.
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
        // Compares each name with the one before, ignoring case. The empty string that previous
        // starts with sorts before any name, so the first round passes too. "Less" and "equal" are
        // 1 and 2, hence the test against CSTR_EQUAL.
        EXPECT_LE(CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, previous.c_str(), -1, name.c_str(), -1), CSTR_EQUAL)
            << previous << " " << name;
        previous = name;
    }
    EXPECT_EQ(L"TABLE", dateTestType);
    EXPECT_EQ(L"SYSTEM TABLE", objectsType);
    EXPECT_EQ(L"ACCESS TABLE", navType);
    AdoxTable* table = nullptr;
    // Lower case on purpose: lookup by name ignores case, and the Table found must still report
    // its real name, DateTest, at the end.
    VARIANT name = Name(L"datetest");
    ASSERT_EQ(S_OK, tables->slots->get_Item(tables, name, &table));
    VariantClear(&name);
    // Positions start at 0, so count is the first one out of range.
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
    // Each entry is name:type:size:attributes, in alphabetical order. Only the limited text
    // reports a size, 255 characters; the long text and the fixed-size types give 0. The
    // attributes add 1 for fixed length and 2 for nullable, so dates and the long integer have 3
    // and both texts 2.
    EXPECT_EQ(L"DateCol:7:0:3;DateTimeCol:7:0:3;IDCol:3:0:3;LongTextCol:203:0:2;ShortTextCol:202:255:2;TimeCol:7:0:3;",
              listed);
    AdoxIndexes* indexes = nullptr;
    AdoxKeys* keys = nullptr;
    ASSERT_EQ(S_OK, table->slots->get_Indexes(table, &indexes));
    ASSERT_EQ(S_OK, table->slots->get_Keys(table, &keys));
    // Start away from 0 so that the zeros expected below must have been written by the calls.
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
    // Reaching 0 here shows that the last outside holder has gone and that no reference was leaked
    // on the way.
    EXPECT_EQ(0u, table->slots->Release(table));
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Reads the current row's field as text. A failed read gives "?" and a null gives "null", so both
// can be told apart in the joined strings the tests compare.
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

// Asks for schema rows with both optional arguments omitted, so without restrictions. The result
// stays null if the call hands nothing back, which the refused schema below relies on.
AdoRecordset* Schema(AdoConnection* connection, LONG schema, HRESULT* hr) {
    AdoRecordset* rows = nullptr;
    *hr = connection->slots->OpenSchema(connection, schema, Missing(), Missing(), &rows);
    return rows;
}

// Reads three schemas, numbered as in ADO: 20 for tables, 4 for columns and 12 for indexes. A
// fourth, 27, must be refused with a description.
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
        // The unrestricted column schema covers user tables only: any row from a system table
        // would fail here.
        EXPECT_EQ(L"DateTest", TextField(columns, L"TABLE_NAME"));
        shown += TextField(columns, L"COLUMN_NAME") + L":" + TextField(columns, L"DATA_TYPE") + L":" +
                 TextField(columns, L"COLUMN_FLAGS") + L":" + TextField(columns, L"CHARACTER_MAXIMUM_LENGTH") + L":" +
                 TextField(columns, L"CHARACTER_OCTET_LENGTH") + L":" + TextField(columns, L"NUMERIC_PRECISION") + L";";
        columns->slots->MoveNext(columns);
    }
    // Each entry is name:type:flags:characters:bytes:precision. Both texts have data type 130
    // here, although Field.Type tells them apart as 203 and 202. The byte length is two per
    // character, 255 giving 510, and only the integer has a precision.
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
    // The call runs before hr is read, as it is the condition of the expression. Should a
    // Recordset come back after all, S_OK takes the place of hr and the comparison fails.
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
    // All names are as the Catalog gives them; column is the index's only key column.
    std::wstring table, index, column;
    // The test on refused writes needs a primary key, while the Seek and Find tests accept any
    // unique index.
    bool primaryKey;
};

// Collects each unique one-column index of the user tables, so a table with two such indexes
// appears twice and one with none not at all. Callers open the tables themselves and pick the
// first with enough rows. A Catalog that cannot be created or read gives an empty list.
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
            // Leaves out system and Access tables, which have their own type names.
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
                    // Hides the VARIANT_BOOL of the same name until the end of this block; the
                    // condition above still read the flag.
                    UniqueIndex unique;
                    keyColumn->slots->get_Name(keyColumn, &text);
                    unique.column = Taken(text);
                    candidate->slots->get_Name(candidate, &text);
                    unique.index = Taken(text);
                    unique.table = name;
                    VARIANT_BOOL primary = VARIANT_FALSE;
                    candidate->slots->get_PrimaryKey(candidate, &primary);
                    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE instead of
                    // with 1.
                    unique.primaryKey = primary != VARIANT_FALSE;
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

// Gives the current row's value as it is, without conversion, for use as a Seek key or in VarCmp.
// The caller clears it. It stays VT_EMPTY if the read fails without setting it.
VARIANT Collect(AdoRecordset* recordset, const std::wstring& column) {
    VARIANT index = Name(column.c_str()), value;
    VariantInit(&value);
    recordset->slots->get_Collect(recordset, index, &value);
    VariantClear(&index);
    return value;
}

// Seeks the key of the second row in index order with each option. The second row is used because
// it has neighbours on both sides, so the options that go past the key or before it also have a
// row to land on.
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
        // Three rows are the least that gives the second key both a predecessor and a successor.
        // Recordsets that do not qualify are released and the next candidate is tried.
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
    // Here the index is chosen after Open, which reorders the rows of a Recordset already open;
    // the benchmark program sets it before.
    ASSERT_EQ(S_OK, recordset->slots->put_Index(recordset, indexName.value));
    VARIANT_BOOL supported = VARIANT_FALSE;
    // 0x400000 is ADO's flag for Seek; support is asked for only once an index is in use.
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
        // Starts at 9, which is no comparison result; 1 means that both bookmarks name the same
        // row.
        LONG compare = 9;
        recordset->slots->CompareBookmarks(recordset, mark, *c.expected, &compare);
        EXPECT_EQ(1, compare) << c.option;
    }
    // Option 32 is strictly before the key. No bookmark of the first row was kept, so the test
    // checks that the key found is smaller.
    ASSERT_EQ(S_OK, recordset->slots->Seek(recordset, second, 32));
    VARIANT before = Collect(recordset, column);
    EXPECT_EQ(VARCMP_LT, VarCmp(&before, &second, 0, 0));
    VariantClear(&before);
    // The options are single bits that cannot be combined: 3 would be first and last at once, and
    // is refused as a bad argument.
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->Seek(recordset, second, 3));
    Text wrong(L"NoSuchIndex");
    EXPECT_EQ(HRESULT(0x80040E35), recordset->slots->put_Index(recordset, wrong.value));
    BSTR kept = nullptr;
    recordset->slots->get_Index(recordset, &kept);
    // A refused index name must leave the former index in place.
    EXPECT_EQ(index, Taken(kept));
    VariantClear(&second);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Same contract as OpenTable: a Recordset whose Open failed is returned closed and has to be
// released. The final -1 leaves the kind of command unspecified, so the provider works out from
// the text that it is SQL.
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

// Runs SELECT statements by three ways, Recordset.Open, Connection.Execute and Command.Execute,
// and checks the codes for a syntax error and a missing table.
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
    // 0x81 is 1 for SQL text plus 0x80 for no records wanted. The pointer still holds the
    // Recordset released above, so the null expected next must be written by the call.
    ASSERT_EQ(S_OK, connection->slots->Execute(connection, select.value, &affected, 0x81, &executed));
    EXPECT_EQ(nullptr, executed);
    Text bad(L"SELECT FROM WHERE");
    // 0x80040E14 stands for an error in the statement itself, as opposed to 0x80040E37 below for a
    // sound statement whose table is not found.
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
    // Arguments after the name: type 3 is a long integer, 1 an input parameter, 4 its size and
    // then the value 3. CreateParameter only makes the object; Append below is what adds it to the
    // Command.
    ASSERT_EQ(S_OK, command->slots->CreateParameter(command, name.value, 3, 1, 4, Int(3), &parameter));
    AdoParameters* parameters = nullptr;
    command->slots->get_Parameters(command, &parameters);
    parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(parameter));
    ASSERT_EQ(S_OK, command->slots->Execute(command, nullptr, nullptr, -1, &executed));
    EXPECT_EQ((std::vector<LONG>{3}), Ids(executed));
    IDispatch* active = nullptr;
    executed->slots->get_ActiveCommand(executed, &active);
    // The Recordset gives back the very Command that produced it. The getter adds a reference,
    // which the Release below returns.
    EXPECT_EQ(reinterpret_cast<IDispatch*>(command), active);
    active->Release();
    executed->slots->Release(executed);
    parameters->slots->Release(parameters);
    parameter->slots->Release(parameter);
    command->slots->Release(command);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Covers criteria as a Filter and as a Find on the same table, including where a Find ends that
// starts outside the view.
TEST(ProviderFilter, CriteriaFilterAndFindOnTheDateTable) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-filter.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenSql(connection, L"SELECT * FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    VARIANT criteria = Name(L"IDCol > 2 AND IDCol <= 5");
    ASSERT_EQ(S_OK, recordset->slots->put_Filter(recordset, criteria));
    EXPECT_EQ((std::vector<LONG>{3, 4, 5}), Ids(recordset));
    // The quote is never closed, so the text cannot be parsed. The refusal must leave the former
    // Filter in force, as the read of get_Filter shows.
    VARIANT bad = Name(L"IDCol > 'open");
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->put_Filter(recordset, bad));
    VARIANT kept;
    recordset->slots->get_Filter(recordset, &kept);
    EXPECT_STREQ(L"IDCol > 2 AND IDCol <= 5", V_BSTR(&kept));
    VariantClear(&kept);
    ASSERT_EQ(S_OK, recordset->slots->put_Filter(recordset, Int(0)));
    EXPECT_EQ(6u, Ids(recordset).size());
    Text find(L"ShortTextCol LIKE 'Pre*'");
    recordset->slots->MoveFirst(recordset);
    // The arguments after the criteria are the rows to skip, the direction and the start; with the
    // start omitted, the search begins at the current row.
    ASSERT_EQ(S_OK, recordset->slots->Find(recordset, find.value, 0, 1, Missing()));
    EXPECT_EQ(3, IntField(recordset, L"IDCol"));
    // A first row beyond the view's start or end stops there, whichever way the search runs.
    struct Outside {
        // Added to the start row before searching: the first row with -2, or the last with 2, is
        // already outside the 6 rows.
        ADO_LONGPTR skip;
        LONG direction;
        LONG start;  // 1 the first row, 2 the last
        const char* end;
    } outside[] = {{-2, 1, 1, "BOF"}, {-5, 1, 1, "BOF"}, {2, -1, 2, "EOF"}, {5, -1, 2, "EOF"}};
    // The last two cases start after the end and search backward. A match exists further back, yet
    // the cursor must stay at EOF; the first two mirror this at BOF.
    for (const Outside& o : outside) {
        ASSERT_EQ(S_OK, recordset->slots->Find(recordset, find.value, o.skip, o.direction, Int(o.start)));
        VARIANT_BOOL bof = VARIANT_FALSE, eof = VARIANT_FALSE;
        recordset->slots->get_BOF(recordset, &bof);
        recordset->slots->get_EOF(recordset, &eof);
        // Turns the two flags into one word, so a failure message says where the cursor stopped.
        EXPECT_EQ(std::string(o.end), bof ? "BOF" : eof ? "EOF" : "a row") << o.skip << " " << o.direction;
    }
    // A criteria Filter survives Requery: it is parsed again over the new result.
    ASSERT_EQ(S_OK, recordset->slots->put_Filter(recordset, criteria));
    ASSERT_EQ(S_OK, recordset->slots->Requery(recordset, -1));
    ADO_LONGPTR count = 0;
    recordset->slots->get_RecordCount(recordset, &count);
    EXPECT_EQ(3, count);
    Text badFind(L"Nowhere = 1");
    // A criteria naming an unknown column is refused like one that cannot be parsed.
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->Find(recordset, badFind.value, 0, 1, Missing()));
    VariantClear(&criteria);
    VariantClear(&bad);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Opens the date table for editing: 1 is a keyset cursor, 3 optimistic locking and the last 1
// plain SQL text. OpenSql's Recordsets are read-only by comparison. As there, a failed Open still
// returns the object.
AdoRecordset* OpenWritable(AdoConnection* connection, HRESULT* hr) {
    AdoRecordset* recordset = nullptr;
    *hr = Create(RecordsetClassId, RecordsetInterfaceNumber, &recordset);
    if (FAILED(*hr)) return nullptr;
    VARIANT source = Name(L"SELECT * FROM DateTest");
    VARIANT active;
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    *hr = recordset->slots->Open(recordset, source, active, 1, 3, 1);
    VariantClear(&source);
    return recordset;
}

// Changes a field of the current row in the pending edit only; nothing is kept until the caller
// runs Update.
void PutText(AdoRecordset* recordset, const wchar_t* field, const wchar_t* text) {
    VARIANT index = Name(field), value = Name(text);
    EXPECT_EQ(S_OK, recordset->slots->put_Collect(recordset, index, value));
    VariantClear(&index);
    VariantClear(&value);
}

// Edits, adds and deletes a row through one Connection, checking the edit state after the first
// two, then reads the file back through a second Connection to prove that the changes were stored.
TEST(ProviderEditing, UpdateAddNewAndDeleteReachTheFile) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-edit.mdb");
    ASSERT_FALSE(path.empty());
    Text text((L"Data Source=" + path).c_str());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    ASSERT_EQ(S_OK, connection->slots->Open(connection, text.value, nullptr, nullptr, -1));
    HRESULT hr;
    AdoRecordset* recordset = OpenWritable(connection, &hr);
    ASSERT_EQ(S_OK, hr);
    VARIANT_BOOL supported = VARIANT_FALSE;
    // 0x1000400 is ADO's flag for AddNew.
    recordset->slots->Supports(recordset, 0x1000400, &supported);
    EXPECT_EQ(VARIANT_TRUE, supported);
    recordset->slots->MoveFirst(recordset);
    PutText(recordset, L"ShortTextCol", L"Nouveau texte");
    LONG mode = 0;
    recordset->slots->get_EditMode(recordset, &mode);
    // 1 means that an edit is in progress: assigning a field began it, without any call to start
    // one. 0 further down means none is pending.
    EXPECT_EQ(1, mode);
    ASSERT_EQ(S_OK, recordset->slots->Update(recordset, Missing(), Missing()));
    EXPECT_EQ(L"Nouveau texte", TextField(recordset, L"ShortTextCol"));
    // A text longer than the column is refused and changes nothing.
    VARIANT index = Name(L"ShortTextCol"), tooLong = Name(std::wstring(256, L'x').c_str());
    // The column takes 255 characters and the text has 256.
    EXPECT_EQ(HRESULT(0x80040E21), recordset->slots->put_Collect(recordset, index, tooLong));
    VariantClear(&tooLong);
    VariantClear(&index);
    // AddNew with fields and values writes at once and stands on the new last row.
    SAFEARRAYBOUND bound = {2, 0};
    SAFEARRAY* names = SafeArrayCreate(VT_VARIANT, 1, &bound);
    SAFEARRAY* values = SafeArrayCreate(VT_VARIANT, 1, &bound);
    // Writes the elements through the array's data pointer, so the array itself takes over the two
    // BSTRs. They must not be cleared separately.
    VARIANT* n = static_cast<VARIANT*>(names->pvData);
    VARIANT* v = static_cast<VARIANT*>(values->pvData);
    n[0] = Name(L"IDCol");
    n[1] = Name(L"ShortTextCol");
    v[0] = Int(7);
    v[1] = Name(L"sept");
    VARIANT fieldList, valueList;
    VariantInit(&fieldList);
    VariantInit(&valueList);
    // Once the arrays are inside these variants, VariantClear destroys each array together with
    // its elements, which is why names and values are not freed on their own.
    V_VT(&fieldList) = V_VT(&valueList) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(&fieldList) = names;
    V_ARRAY(&valueList) = values;
    ASSERT_EQ(S_OK, recordset->slots->AddNew(recordset, fieldList, valueList));
    VariantClear(&fieldList);
    VariantClear(&valueList);
    recordset->slots->get_EditMode(recordset, &mode);
    EXPECT_EQ(0, mode);
    EXPECT_EQ(7, IntField(recordset, L"IDCol"));
    ADO_LONGPTR position = 0;
    recordset->slots->get_AbsolutePosition(recordset, &position);
    // The table had 6 rows and the added one is placed last, so it is the seventh.
    EXPECT_EQ(7, position);
    // Delete of 3, then MoveNext lands on 4.
    recordset->slots->MoveFirst(recordset);
    // Two rows on from the first is the row whose id is 3.
    recordset->slots->Move(recordset, 2, Missing());
    ASSERT_EQ(3, IntField(recordset, L"IDCol"));
    ASSERT_EQ(S_OK, recordset->slots->Delete(recordset, 1));
    // After a Delete the cursor stays where the row was, with no current row under it, so a second
    // Delete fails. MoveNext from there must reach 4 and not skip it.
    EXPECT_EQ(HRESULT(0x800A0BCD), recordset->slots->Delete(recordset, 1));
    ASSERT_EQ(S_OK, recordset->slots->MoveNext(recordset));
    EXPECT_EQ(4, IntField(recordset, L"IDCol"));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
    // Once the last release closed the file, a new Connection reads what was written.
    AdoConnection* again = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &again));
    ASSERT_EQ(S_OK, again->slots->Open(again, text.value, nullptr, nullptr, -1));
    AdoRecordset* check = OpenSql(again, L"SELECT * FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    // 3 is gone and 7 comes last, as both were written through the first Connection.
    EXPECT_EQ((std::vector<LONG>{1, 2, 4, 5, 6, 7}), Ids(check));
    check->slots->MoveFirst(check);
    EXPECT_EQ(L"Nouveau texte", TextField(check, L"ShortTextCol"));
    check->slots->Release(check);
    again->slots->Release(again);
}

// The Recordset opens normally even though a writable lock was asked for; the refusal comes with
// the first attempt to add a row or change a field.
TEST(ProviderEditing, ReadOnlyConnectionsRefuseWrites) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-readonly.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    // 1 is ADO's read-only mode. It is set while the Connection is still closed, as it decides how
    // Open treats the file.
    connection->slots->put_Mode(connection, 1);
    Text text((L"Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, connection->slots->Open(connection, text.value, nullptr, nullptr, -1));
    HRESULT hr;
    AdoRecordset* recordset = OpenWritable(connection, &hr);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(HRESULT(0x800A0E21), recordset->slots->AddNew(recordset, Missing(), Missing()));
    VARIANT index = Name(L"ShortTextCol"), value = Name(L"x");
    EXPECT_EQ(HRESULT(0x800A0E21), recordset->slots->put_Collect(recordset, index, value));
    VariantClear(&index);
    VariantClear(&value);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// GetRows takes rows from the cursor onwards into an array, and GetChunk takes one value in
// successive pieces. Both must stop properly when less is left than was asked for.
TEST(ProviderChunks, GetRowsAndGetChunkReadTheRowsInPieces) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-rows.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenSql(connection, L"SELECT IDCol, ShortTextCol FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    // Four rows on from the first, on id 5, so only two rows remain for the five requested next.
    recordset->slots->Move(recordset, 4, Missing());
    VARIANT rows;
    ASSERT_EQ(S_OK, recordset->slots->GetRows(recordset, 5, Missing(), Missing(), &rows));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&rows));
    SAFEARRAY* array = V_ARRAY(&rows);
    EXPECT_EQ(2u, SafeArrayGetDim(array));
    LONG fieldsUpper = 0, rowsUpper = 0, lower = 5;
    // SafeArray dimensions are numbered from 1: the first holds the fields, the second the rows.
    // An upper bound of 1 with a lower bound of 0 means two of each, so the array is sized by the
    // rows read and not by the 5 asked for.
    SafeArrayGetUBound(array, 1, &fieldsUpper);
    SafeArrayGetUBound(array, 2, &rowsUpper);
    SafeArrayGetLBound(array, 2, &lower);
    EXPECT_EQ(1, fieldsUpper);
    EXPECT_EQ(1, rowsUpper);
    EXPECT_EQ(0, lower);
    LONG at[2] = {0, 1};  // field 0, row 1
    VARIANT cell;
    VariantInit(&cell);
    ASSERT_EQ(S_OK, SafeArrayGetElement(array, at, &cell));
    // Rows 0 and 1 of the array are ids 5 and 6.
    EXPECT_EQ(6, V_I4(&cell));
    VariantClear(&cell);
    VariantClear(&rows);
    VARIANT_BOOL eof = VARIANT_FALSE;
    recordset->slots->get_EOF(recordset, &eof);
    // GetRows moves the cursor past the rows it returned, here to the end, and from there another
    // GetRows has no current row to start from.
    EXPECT_EQ(VARIANT_TRUE, eof);
    EXPECT_EQ(HRESULT(0x800A0BCD), recordset->slots->GetRows(recordset, 1, Missing(), Missing(), &rows));
    recordset->slots->MoveFirst(recordset);
    AdoFields* fields = nullptr;
    recordset->slots->get_Fields(recordset, &fields);
    AdoField* field = nullptr;
    ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(1), &field));
    VARIANT whole;
    field->slots->get_Value(field, &whole);
    std::wstring text(V_BSTR(&whole), SysStringLen(V_BSTR(&whole)));
    VariantClear(&whole);
    std::wstring pieces;
    // Each GetChunk goes on where the one before stopped, up to 3 characters at a time. A null
    // piece marks the end, also when the text's length is an exact multiple of 3.
    for (;;) {
        VARIANT piece;
        ASSERT_EQ(S_OK, field->slots->GetChunk(field, 3, &piece));
        if (V_VT(&piece) == VT_NULL) break;
        EXPECT_LE(SysStringLen(V_BSTR(&piece)), 3u);
        pieces += std::wstring(V_BSTR(&piece), SysStringLen(V_BSTR(&piece)));
        VariantClear(&piece);
    }
    EXPECT_EQ(text, pieces);
    field->slots->Release(field);
    fields->slots->Release(fields);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Gives the description of the thread's last COM error, or an empty string if there is none.
// Reading it also clears it, so call it once, straight after the call that failed.
std::wstring LastErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    return Taken(description);
}

// Puts a value the primary key cannot accept into the second row. The put itself succeeds, Update
// fails, and the edit then stays pending with its value until CancelUpdate brings the old one
// back.
TEST(ProviderEditing, AWriteTheEngineRefusesKeepsTheEditUntilCancelled) {
    AdoConnection* connection = OpenCopy("H1N1ClinicalLongForm.mdb", "client-refuse.mdb");
    ASSERT_NE(nullptr, connection);
    std::wstring column;
    AdoRecordset* recordset = nullptr;
    for (const UniqueIndex& candidate : UniqueIndexes(connection)) {
        if (!candidate.primaryKey) continue;
        HRESULT hr;
        AdoRecordset* opened = nullptr;
        Create(RecordsetClassId, RecordsetInterfaceNumber, &opened);
        VARIANT source = Name(candidate.table.c_str());
        VARIANT active;
        VariantInit(&active);
        V_VT(&active) = VT_DISPATCH;
        V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
        // Keyset cursor and optimistic lock as in OpenWritable, but opened directly on the table.
        hr = opened->slots->Open(opened, source, active, 1, 3, 0x200);
        VariantClear(&source);
        ADO_LONGPTR count = 0;
        if (SUCCEEDED(hr)) opened->slots->get_RecordCount(opened, &count);
        // Two rows are needed: one whose key is duplicated and one that is edited.
        if (count >= 2) {
            recordset = opened;
            column = candidate.column;
            break;
        }
        opened->slots->Release(opened);
    }
    ASSERT_NE(nullptr, recordset);
    recordset->slots->MoveFirst(recordset);
    VARIANT first = Collect(recordset, column);
    recordset->slots->MoveNext(recordset);
    VARIANT second = Collect(recordset, column);
    // Requires a definite order between the keys. Testing only for "not equal" would also accept
    // VarCmp's answer for nulls.
    ASSERT_EQ(VARCMP_LT == VarCmp(&first, &second, 0, 0) || VARCMP_GT == VarCmp(&first, &second, 0, 0), true);
    VARIANT null;
    VariantInit(&null);
    V_VT(&null) = VT_NULL;
    // A duplicate in the primary key, then a null in it (a column the key requires).
    struct Case {
        VARIANT* given;
        const wchar_t* text;
    } cases[] = {
        {&first, L"The changes you requested to the table were not successful because they would create duplicate "
                 L"values in the index, primary key, or relationship."},
        {&null, L"Index or primary key cannot contain a Null value."},
    };
    VARIANT index = Name(column.c_str());
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, recordset->slots->put_Collect(recordset, index, *c.given));
        EXPECT_EQ(E_FAIL, recordset->slots->Update(recordset, Missing(), Missing()));
        // Read before any other provider call, since a later one could replace or clear the
        // thread's error.
        EXPECT_EQ(c.text, LastErrorText());
        LONG mode = 0;
        recordset->slots->get_EditMode(recordset, &mode);
        // Still 1: the refused Update did not discard the edit.
        EXPECT_EQ(1, mode);
        VARIANT shown = Collect(recordset, column);
        // VarCmp does not report two nulls as equal, so the null case is checked by type instead.
        if (V_VT(c.given) == VT_NULL) EXPECT_EQ(VT_NULL, V_VT(&shown));
        else EXPECT_EQ(VARCMP_EQ, VarCmp(&shown, c.given, 0, 0));
        VariantClear(&shown);
        ASSERT_EQ(S_OK, recordset->slots->CancelUpdate(recordset));
        recordset->slots->get_EditMode(recordset, &mode);
        EXPECT_EQ(0, mode);
        shown = Collect(recordset, column);
        // The row shows its former key again, which also makes it a proper starting point for the
        // next case.
        EXPECT_EQ(VARCMP_EQ, VarCmp(&shown, &second, 0, 0));
        VariantClear(&shown);
    }
    VariantClear(&index);
    VariantClear(&first);
    VariantClear(&second);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Maps a Field's ADO type to the VARIANT type its values must have. A GUID (72) comes as text like
// the two text types, and binary data (204, 205) as a byte array. A type not listed gives
// VT_EMPTY, so a value of such a column fails the comparison and calls for a new case here.
VARTYPE ExpectedType(LONG adoType) {
    switch (adoType) {
    case 2: return VT_I2;
    case 3: return VT_I4;
    case 4: return VT_R4;
    case 5: return VT_R8;
    case 6: return VT_CY;
    case 7: return VT_DATE;
    case 11: return VT_BOOL;
    case 17: return VT_UI1;
    case 72: case 202: case 203: return VT_BSTR;
    case 131: return VT_DECIMAL;
    case 204: case 205: return VT_ARRAY | VT_UI1;
    default: return VT_EMPTY;
    }
}

// Reads all the values of the user tables in TestData.mdb and compares their VARIANT type with the
// column's declared type, with closer checks for GUIDs and decimals. It then lists the stored
// queries through the Catalog's Views.
TEST(ProviderTypes, EveryFieldOfTestDataGivesTheVariantOfItsColumnType) {
    AdoConnection* connection = OpenCopy("TestData.mdb", "client-types.mdb");
    ASSERT_NE(nullptr, connection);
    AdoxCatalog* catalog = nullptr;
    ASSERT_EQ(S_OK, Create(CatalogClassId, CatalogInterfaceNumber, &catalog));
    catalog->slots->putref_ActiveConnection(catalog, reinterpret_cast<IDispatch*>(connection));
    AdoxTables* tables = nullptr;
    ASSERT_EQ(S_OK, catalog->slots->get_Tables(catalog, &tables));
    LONG tableCount = 0;
    tables->slots->get_Count(tables, &tableCount);
    // Counts what was met, so the test cannot pass merely because the file held no currency, GUID
    // or decimal value.
    int values = 0, currencies = 0, guids = 0, decimals = 0;
    for (LONG t = 0; t < tableCount; t++) {
        std::wstring type;
        std::wstring name = ItemName(tables, t, &type);
        if (type != L"TABLE") continue;
        HRESULT hr;
        AdoRecordset* recordset = OpenTable(connection, name.c_str(), &hr);
        ASSERT_EQ(S_OK, hr) << name;
        AdoFields* fields = nullptr;
        recordset->slots->get_Fields(recordset, &fields);
        LONG fieldCount = 0;
        fields->slots->get_Count(fields, &fieldCount);
        VARIANT_BOOL eof = VARIANT_FALSE;
        while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
            for (LONG f = 0; f < fieldCount; f++) {
                AdoField* field = nullptr;
                ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(f), &field));
                LONG adoType = 0;
                field->slots->get_Type(field, &adoType);
                VARIANT value;
                ASSERT_EQ(S_OK, field->slots->get_Value(field, &value)) << name;
                // A null has type VT_NULL whatever its column, so it says nothing about the
                // mapping.
                if (V_VT(&value) != VT_NULL) {
                    EXPECT_EQ(ExpectedType(adoType), V_VT(&value)) << name << " field " << f << " type " << adoType;
                    values++;
                    currencies += V_VT(&value) == VT_CY;
                    if (adoType == 72) {
                        guids++;
                        // 32 hexadecimal digits, 4 hyphens and 2 braces.
                        EXPECT_EQ(38u, SysStringLen(V_BSTR(&value)));
                        GUID parsed;
                        EXPECT_EQ(S_OK, CLSIDFromString(V_BSTR(&value), &parsed)) << name;
                        // Parsing the text and formatting it again gives the system's standard
                        // spelling, so the comparison also checks letter case and braces. 40
                        // characters leave room for the 38 and the terminator.
                        wchar_t again[40];
                        StringFromGUID2(parsed, again, 40);
                        EXPECT_STREQ(again, V_BSTR(&value));
                    }
                    if (adoType == 131) {
                        decimals++;
                        BYTE scale = 0;
                        field->slots->get_NumericScale(field, &scale);
                        // The scale stored in the value must agree with the one the Field declares
                        // for the column.
                        EXPECT_EQ(scale, V_DECIMAL(&value).scale) << name;
                    }
                }
                // VariantClear fails on a malformed variant, so its result is checked as well.
                EXPECT_EQ(S_OK, VariantClear(&value));
                field->slots->Release(field);
            }
            recordset->slots->MoveNext(recordset);
        }
        fields->slots->Release(fields);
        recordset->slots->Release(recordset);
    }
    EXPECT_GT(values, 20);
    EXPECT_GT(currencies, 0);
    EXPECT_GT(guids, 0);
    EXPECT_GT(decimals, 0);
    tables->slots->Release(tables);
    AdoxViews* views = nullptr;
    ASSERT_EQ(S_OK, catalog->slots->get_Views(catalog, &views));
    LONG viewCount = 0;
    views->slots->get_Count(views, &viewCount);
    std::vector<std::wstring> viewNames;
    for (LONG i = 0; i < viewCount; i++) {
        AdoxView* view = nullptr;
        ASSERT_EQ(S_OK, views->slots->get_Item(views, Int(i), &view));
        BSTR viewName = nullptr;
        view->slots->get_Name(view, &viewName);
        viewNames.push_back(Taken(viewName));
        view->slots->Release(view);
    }
    // Every stored query of the file, select and action queries alike.
    std::vector<std::wstring> stored = {
        L"AddIssue792Record",    L"LinqDataTypes Query",    L"LinqDataTypes Query1",    L"LinqDataTypes Query2",
        L"Patient_SelectAll",    L"Patient_SelectByName",   L"Person_Delete",           L"Person_Insert",
        L"Person_SelectAll",     L"Person_SelectByKey",     L"Person_SelectByName",     L"Person_SelectListByName",
        L"Person_Update",        L"Scalar_DataReader"};
    // The order in which Views lists the queries is not under test. Only the names read are
    // sorted, so the list above has to be kept in sorted order when a query is added.
    std::sort(viewNames.begin(), viewNames.end());
    EXPECT_EQ(stored, viewNames);
    views->slots->Release(views);
    catalog->slots->Release(catalog);
    connection->slots->Release(connection);
}

}  // namespace


namespace {

// Clones share the underlying rows but each has its own view. The test adds one row through each
// and follows which of them sees what, and when.
TEST(ProviderEditing, TwoClonesEachAddARowAndKeepTheirBookmarks) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-clones.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* original = OpenWritable(connection, &hr);
    ASSERT_EQ(S_OK, hr);
    AdoRecordset* first = nullptr;
    AdoRecordset* second = nullptr;
    ASSERT_EQ(S_OK, original->slots->Clone(original, 3, &first));
    ASSERT_EQ(S_OK, original->slots->Clone(original, 3, &second));
    VARIANT id = Name(L"IDCol");
    // A single field name and a single value are accepted in place of the two arrays used in the
    // editing test, and the row is likewise written at once.
    ASSERT_EQ(S_OK, first->slots->AddNew(first, id, Int(8)));
    ASSERT_EQ(S_OK, second->slots->AddNew(second, id, Int(9)));
    VARIANT firstMark, secondMark;
    ASSERT_EQ(S_OK, first->slots->get_Bookmark(first, &firstMark));
    ASSERT_EQ(S_OK, second->slots->get_Bookmark(second, &secondMark));
    // The six original rows have bookmarks 1 to 6. The added rows take 7 and 8 although they came
    // through different clones, so the numbering is common to both.
    EXPECT_EQ(7.0, V_R8(&firstMark));
    EXPECT_EQ(8.0, V_R8(&secondMark));
    // Each clone shows its own new row; the other's enters its view when the view is rebuilt.
    first->slots->MoveFirst(first);
    ASSERT_EQ(S_OK, first->slots->put_Bookmark(first, firstMark));
    EXPECT_EQ(8, IntField(first, L"IDCol"));
    // Row 9 exists in the shared rows but not yet in this clone's view, so its bookmark is refused
    // until the Sort below rebuilds the view. The same bookmark is then accepted.
    EXPECT_EQ(HRESULT(0x800A0BB9), first->slots->put_Bookmark(first, secondMark));
    Text sort(L"IDCol");
    ASSERT_EQ(S_OK, first->slots->put_Sort(first, sort.value));
    EXPECT_EQ((std::vector<LONG>{1, 2, 3, 4, 5, 6, 8, 9}), Ids(first));
    ASSERT_EQ(S_OK, first->slots->put_Bookmark(first, secondMark));
    EXPECT_EQ(9, IntField(first, L"IDCol"));
    second->slots->MovePrevious(second);
    // The second clone's view holds 1 to 6 and then its own 9. Going back from 9 therefore gives
    // 6, and the other clone's 8 is absent.
    EXPECT_EQ(6, IntField(second, L"IDCol"));
    VariantClear(&id);
    first->slots->Release(first);
    second->slots->Release(second);
    original->slots->Release(original);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Takes a real text from the last row of a suitable table, searches for it from the first row and
// checks the text found. One successful search is enough.
TEST(ProviderFind, FindOnATextColumnOfH1N1LandsOnTheRowHoldingTheText) {
    AdoConnection* connection = OpenCopy("H1N1ClinicalLongForm.mdb", "client-find.mdb");
    ASSERT_NE(nullptr, connection);
    int checked = 0;
    for (const UniqueIndex& candidate : UniqueIndexes(connection)) {
        HRESULT hr;
        AdoRecordset* recordset = OpenTable(connection, candidate.table.c_str(), &hr);
        ADO_LONGPTR count = 0;
        if (SUCCEEDED(hr)) recordset->slots->get_RecordCount(recordset, &count);
        AdoFields* fields = nullptr;
        recordset->slots->get_Fields(recordset, &fields);
        LONG fieldCount = 0;
        fields->slots->get_Count(fields, &fieldCount);
        // The conditions on count and checked stand in the loop header, so a small table, or one
        // after the first success, runs through to the releases below without a search.
        for (LONG f = 0; f < fieldCount && count >= 3 && !checked; f++) {
            AdoField* field = nullptr;
            fields->slots->get_Item(fields, Int(f), &field);
            LONG type = 0;
            field->slots->get_Type(field, &type);
            BSTR name = nullptr;
            field->slots->get_Name(field, &name);
            std::wstring column = Taken(name);
            if (type == 202) {
                recordset->slots->MoveLast(recordset);
                VARIANT value;
                field->slots->get_Value(field, &value);
                // Null or any other type becomes an empty string, and the column is then passed
                // over.
                std::wstring wanted = V_VT(&value) == VT_BSTR ? std::wstring(V_BSTR(&value)) : L"";
                VariantClear(&value);
                // The text goes between single quotes in the criteria, so one that contains a
                // quote is left aside.
                if (!wanted.empty() && wanted.find(L'\'') == std::wstring::npos) {
                    // The brackets let a column name contain spaces.
                    Text criteria((L"[" + column + L"] = '" + wanted + L"'").c_str());
                    recordset->slots->MoveFirst(recordset);
                    ASSERT_EQ(S_OK, recordset->slots->Find(recordset, criteria.value, 0, 1, Missing()));
                    VARIANT_BOOL eof = VARIANT_TRUE;
                    recordset->slots->get_EOF(recordset, &eof);
                    // Reaching the end would mean no match, though the last row is known to hold
                    // the text.
                    ASSERT_EQ(VARIANT_FALSE, eof);
                    field->slots->get_Value(field, &value);
                    // Find may stop at an earlier row with the same text in another case, so the
                    // text is compared without regard to case and the position is not checked.
                    EXPECT_EQ(0, _wcsicmp(wanted.c_str(), V_BSTR(&value)));
                    VariantClear(&value);
                    checked++;
                }
            }
            field->slots->Release(field);
        }
        fields->slots->Release(fields);
        recordset->slots->Release(recordset);
        if (checked) break;
    }
    // Fails if no table offered a usable text column, as nothing would have been tested.
    EXPECT_EQ(1, checked);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// Drives paging, absolute positions and relative moves with values at and beyond their limits,
// where careless arithmetic would overflow, then tries unusual name lookups.
TEST(ProviderLimits, PositionsAndPagesAtTheIntegerLimits) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-limits.mdb");
    ASSERT_NE(nullptr, connection);
    HRESULT hr;
    AdoRecordset* recordset = OpenSql(connection, L"SELECT * FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    recordset->slots->put_PageSize(recordset, 0);
    ADO_LONGPTR pages = 0;
    recordset->slots->get_PageCount(recordset, &pages);
    // A page size of 0 must not lead to a division by zero: the whole Recordset counts as one
    // page.
    EXPECT_EQ(1, pages);
    recordset->slots->put_PageSize(recordset, 4);
    recordset->slots->get_PageCount(recordset, &pages);
    // 6 rows in pages of 4 make a full page and a page of 2. Page 2 begins at row (2 - 1) * 4 + 1
    // = 5, the position checked below.
    EXPECT_EQ(2, pages);
    EXPECT_EQ(S_OK, recordset->slots->put_AbsolutePage(recordset, 2));
    ADO_LONGPTR position = 0;
    recordset->slots->get_AbsolutePosition(recordset, &position);
    EXPECT_EQ(5, position);
    const ADO_LONGPTR huge = std::numeric_limits<ADO_LONGPTR>::max();  // 32 bits on i686, 64 on x86_64
    for (ADO_LONGPTR bad : {ADO_LONGPTR(3), ADO_LONGPTR(0), -huge, huge}) {
        EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->put_AbsolutePage(recordset, bad)) << bad;
        // 3 is too high as a page but is a valid position among 6 rows, so the position test uses
        // 7 in its place. The other values are out of range for both.
        EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->put_AbsolutePosition(recordset, bad == 3 ? 7 : bad)) << bad;
    }
    recordset->slots->MoveFirst(recordset);
    // Adding this to the current position would overflow. The move must instead stop past the last
    // row, and its negative counterpart before the first.
    ASSERT_EQ(S_OK, recordset->slots->Move(recordset, huge, Missing()));
    VARIANT_BOOL edge = VARIANT_FALSE;
    recordset->slots->get_EOF(recordset, &edge);
    EXPECT_EQ(VARIANT_TRUE, edge);
    recordset->slots->MoveLast(recordset);
    ASSERT_EQ(S_OK, recordset->slots->Move(recordset, -huge, Missing()));
    recordset->slots->get_BOF(recordset, &edge);
    EXPECT_EQ(VARIANT_TRUE, edge);
    // The cursor already stands before the first row, so moving further back is an error rather
    // than another stop at the edge.
    EXPECT_EQ(HRESULT(0x800A0BCD), recordset->slots->Move(recordset, -1, Missing()));
    // Names through IDispatch: none, a null one and a very long one.
    LPOLESTR names[1] = {nullptr};
    DISPID number = 5;
    // With no names to look up the call succeeds and leaves number alone, hence the 5 below.
    EXPECT_EQ(S_OK, recordset->slots->GetIDsOfNames(recordset, &IID_NULL, names, 0, 0, &number));
    EXPECT_EQ(5, number);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, recordset->slots->GetIDsOfNames(recordset, &IID_NULL, names, 1, 0, &number));
    // -1 is the DISPID for an unknown name; it must be written even though the call fails.
    EXPECT_EQ(-1, number);
    // Far longer than any member name, to show that length alone does no harm to the lookup.
    std::wstring longName(10000, L'n');
    names[0] = const_cast<LPOLESTR>(longName.c_str());
    EXPECT_EQ(DISP_E_UNKNOWNNAME, recordset->slots->GetIDsOfNames(recordset, &IID_NULL, names, 1, 0, &number));
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// A value as text: NULL, its text form, or ? when it has none.
std::wstring ValueText(VARIANT* value) {
    // The conversion is done in place, so the VARIANT holds a BSTR afterwards and the caller still
    // has to clear it. A value with no text form, such as a byte array, ends up as "?".
    if (V_VT(value) == VT_NULL) return L"NULL";
    if (SUCCEEDED(VariantChangeType(value, value, 0, VT_BSTR))) return V_BSTR(value);
    return L"?";
}

// Every row of a Recordset, each field's value as text, fields in order.
std::vector<std::wstring> RowTexts(AdoRecordset* recordset) {
    // Starts at the current row without a MoveFirst, so "every row" holds only for a cursor on the
    // first one, as after an Open. The cursor ends past the last row; a caller that reads again
    // must move it back.
    std::vector<std::wstring> rows;
    AdoFields* fields = nullptr;
    if (FAILED(recordset->slots->get_Fields(recordset, &fields))) return rows;
    LONG count = 0;
    fields->slots->get_Count(fields, &count);
    VARIANT_BOOL eof = VARIANT_FALSE;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        std::wstring line;
        for (LONG f = 0; f < count; f++) {
            AdoField* field = nullptr;
            fields->slots->get_Item(fields, Int(f), &field);
            VARIANT value;
            VariantInit(&value);
            field->slots->get_Value(field, &value);
            // Each value is closed by a bar, so a row of the values 1 and NULL reads "1|NULL|" and
            // values cannot run into one another.
            line += ValueText(&value) + L"|";
            VariantClear(&value);
            field->slots->Release(field);
        }
        rows.push_back(line);
        if (FAILED(recordset->slots->MoveNext(recordset))) break;
    }
    fields->slots->Release(fields);
    return rows;
}

// Runs a statement and returns its rows in RowTexts' form. A failed statement gives the same empty
// list as one without rows, so callers check the size before relying on it.
std::vector<std::wstring> SqlRows(AdoConnection* connection, const std::wstring& sql) {
    HRESULT hr;
    AdoRecordset* recordset = OpenSql(connection, sql.c_str(), &hr);
    std::vector<std::wstring> rows;
    if (SUCCEEDED(hr)) rows = RowTexts(recordset);
    if (recordset) recordset->slots->Release(recordset);
    return rows;
}

// The rows of a GetRows array in RowTexts' form, read element by element as {field, row}.
std::vector<std::wstring> ArrayRowTexts(SAFEARRAY* array, LONG fields, LONG rows) {
    std::vector<std::wstring> texts;
    for (LONG row = 0; row < rows; row++) {
        std::wstring line;
        for (LONG field = 0; field < fields; field++) {
            // The leftmost index comes first for SafeArrayGetElement, and GetRows puts the field
            // there.
            LONG at[2] = {field, row};
            VARIANT cell;
            VariantInit(&cell);
            // An index outside the array gives "(none)", which makes the comparison with the
            // expected rows fail instead of stopping the test.
            line += SUCCEEDED(SafeArrayGetElement(array, at, &cell)) ? ValueText(&cell) : L"(none)";
            line += L"|";
            VariantClear(&cell);
        }
        texts.push_back(line);
    }
    return texts;
}

// Reads the same result twice, once through the Fields and once through GetRows, and requires
// equal texts. A swap of fields and rows would show because the two dimensions differ in both
// cases.
TEST(ProviderChunks, GetRowsGivesFieldsFirstThenRowsForEveryShape) {
    AdoConnection* connection = OpenCopy("DateTestDatabase.mdb", "client-getrows.mdb");
    ASSERT_NE(nullptr, connection);
    struct Case {
        const wchar_t* sql;
        LONG rows;  // asked; -1 every row
        // read is the number of rows that must come back: 5 of the 6 in the first case, and all 6
        // in the second.
        LONG fields, read;
    } cases[] = {
        {L"SELECT IDCol, DateCol, ShortTextCol FROM DateTest ORDER BY IDCol", 5, 3, 5},
        {L"SELECT ShortTextCol FROM DateTest ORDER BY IDCol", -1, 1, 6},
    };
    for (const Case& c : cases) {
        HRESULT hr;
        AdoRecordset* recordset = OpenSql(connection, c.sql, &hr);
        ASSERT_EQ(S_OK, hr);
        std::vector<std::wstring> expected = RowTexts(recordset);
        ASSERT_EQ(6u, expected.size());
        expected.resize(size_t(c.read));
        // RowTexts left the cursor past the end, where GetRows would be refused.
        recordset->slots->MoveFirst(recordset);
        VARIANT rows;
        VariantInit(&rows);
        ASSERT_EQ(S_OK, recordset->slots->GetRows(recordset, c.rows, Missing(), Missing(), &rows));
        ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&rows));
        SAFEARRAY* array = V_ARRAY(&rows);
        LONG fieldsUpper = -1, rowsUpper = -1;
        SafeArrayGetUBound(array, 1, &fieldsUpper);
        SafeArrayGetUBound(array, 2, &rowsUpper);
        EXPECT_EQ(c.fields - 1, fieldsUpper);
        EXPECT_EQ(c.read - 1, rowsUpper);
        EXPECT_EQ(expected, ArrayRowTexts(array, c.fields, c.read));
        VariantClear(&rows);
        recordset->slots->Release(recordset);
    }
    connection->slots->Release(connection);
}

// Runs each stored parameter query in several ways and compares its rows with those of the same
// SELECT with the values written into the text.
TEST(ProviderStatements, StoredParameterQueriesGiveTheRowsOfTheirSelectWrittenOut) {
    AdoConnection* connection = OpenCopy("TestData.mdb", "client-stored.mdb");
    ASSERT_NE(nullptr, connection);
    std::vector<std::wstring> people = SqlRows(connection, L"SELECT * FROM Person");
    // With a single person, a query that ignored its parameter would give the right row by chance.
    ASSERT_GE(people.size(), 2u);
    HRESULT hr;
    AdoRecordset* last = OpenSql(connection, L"SELECT PersonID, FirstName, LastName FROM Person", &hr);
    ASSERT_EQ(S_OK, hr);
    // The values come from the last row, so a query that merely returned the first row would be
    // caught.
    last->slots->MoveLast(last);
    LONG id = IntField(last, L"PersonID");
    VARIANT firstName, lastName, column = Name(L"FirstName");
    last->slots->get_Collect(last, column, &firstName);
    VariantClear(&column);
    column = Name(L"LastName");
    last->slots->get_Collect(last, column, &lastName);
    VariantClear(&column);
    last->slots->Release(last);
    ASSERT_EQ(VT_BSTR, V_VT(&firstName));
    ASSERT_EQ(VT_BSTR, V_VT(&lastName));
    struct Case {
        const wchar_t* stored;
        // These are plain copies of the VARIANT structures, so the texts are shared with firstName
        // and lastName. Only those two are cleared, at the end of the test.
        std::vector<VARIANT> values;
        std::wstring written;
    } cases[] = {
        {L"SELECT * FROM Person_SelectByKey", {Int(id)},
         L"SELECT * FROM Person WHERE PersonID = " + std::to_wstring(id)},
        {L"SELECT * FROM Person_SelectByName", {firstName, lastName},
         std::wstring(L"SELECT * FROM Person WHERE FirstName = '") + V_BSTR(&firstName) + L"' AND LastName = '" +
             V_BSTR(&lastName) + L"'"},
    };
    for (Case& c : cases) {
        std::vector<std::wstring> expected = SqlRows(connection, c.written);
        // The written-out statement has to give exactly one row, as two empty results would also
        // be equal.
        ASSERT_EQ(1u, expected.size()) << c.written;
        AdoCommand* command = nullptr;
        ASSERT_EQ(S_OK, Create(CommandClassId, CommandInterfaceNumber, &command));
        ASSERT_EQ(S_OK, command->slots->putref_ActiveADOConnection(command, connection));
        Text text(c.stored);
        command->slots->put_CommandText(command, text.value);
        AdoRecordset* executed = nullptr;
        // Without its values the stored query cannot run: the engine's "cannot find" failure.
        EXPECT_EQ(HRESULT(0x80040E37), command->slots->Execute(command, nullptr, nullptr, -1, &executed));
        AdoParameters* parameters = nullptr;
        command->slots->get_Parameters(command, &parameters);
        // The values are appended in the order the stored query expects them, first name before
        // last name.
        for (VARIANT& value : c.values) {
            AdoParameter* parameter = nullptr;
            Text name(L"");
            ASSERT_EQ(S_OK, command->slots->CreateParameter(command, name.value, V_VT(&value) == VT_BSTR ? 202 : 3, 1,
                                                            50, value, &parameter));
            parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(parameter));
            // The collection keeps the appended Parameter alive, so the local reference can be
            // given up at once; the Execute below still finds the value.
            parameter->slots->Release(parameter);
        }
        ASSERT_EQ(S_OK, command->slots->Execute(command, nullptr, nullptr, -1, &executed)) << c.stored;
        // RowTexts can start straight away since a new result stands on its first row. It leaves
        // the cursor at the end, and Requery puts it back on the first row of the new result.
        EXPECT_EQ(expected, RowTexts(executed)) << c.stored;
        // Requery runs the statement again with the same values.
        ASSERT_EQ(S_OK, executed->slots->Requery(executed, -1)) << c.stored;
        EXPECT_EQ(expected, RowTexts(executed)) << c.stored;
        executed->slots->Release(executed);
        // A Recordset opened on the Command takes its Parameters too.
        AdoRecordset* opened = nullptr;
        ASSERT_EQ(S_OK, Create(RecordsetClassId, RecordsetInterfaceNumber, &opened));
        // The active connection is omitted: the Recordset has to take it from the Command passed
        // as its source.
        VARIANT source, missing = Missing();
        VariantInit(&source);
        V_VT(&source) = VT_DISPATCH;
        V_DISPATCH(&source) = reinterpret_cast<IDispatch*>(command);
        ASSERT_EQ(S_OK, opened->slots->Open(opened, source, missing, -1, -1, -1)) << c.stored;
        EXPECT_EQ(expected, RowTexts(opened)) << c.stored;
        opened->slots->Release(opened);
        // The stored query's bare name as a table-name command.
        Text bare(c.stored + wcslen(L"SELECT * FROM "));
        // bare points 14 characters into the text, past "SELECT * FROM ", which leaves for example
        // Person_SelectByKey. Both stored statements must therefore begin with exactly that
        // prefix.
        command->slots->put_CommandText(command, bare.value);
        // 2 tells Execute that the text is a table name. The Parameters appended earlier still
        // apply.
        ASSERT_EQ(S_OK, command->slots->Execute(command, nullptr, nullptr, 2, &executed)) << c.stored;
        EXPECT_EQ(expected, RowTexts(executed)) << c.stored;
        executed->slots->Release(executed);
        parameters->slots->Release(parameters);
        command->slots->Release(command);
    }
    VariantClear(&firstName);
    VariantClear(&lastName);
    connection->slots->Release(connection);
}

}  // namespace

namespace {

// A text of n characters that no compression shortens much, with non-Latin characters in it.
std::wstring LongText(size_t n, unsigned seed) {
    // The text depends only on n and seed, so expected values can be rebuilt or kept without a
    // data file, and different seeds give different texts.
    std::wstring text(n, L' ');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper half of the generator's state because the low bits of such a generator
        // repeat quickly. Of the 40 outcomes, 26 are Latin letters, 10 Cyrillic ones from U+0430
        // and 4 spaces. Seed 1 first becomes 1103527590, whose upper half 16838 gives 38, a space.
        unsigned pick = (seed >> 16) % 40;
        text[i] = pick < 26 ? wchar_t(L'a' + pick) : pick < 36 ? wchar_t(0x0430 + pick - 26) : L' ';
    }
    return text;
}

// Stores very long texts in a memo column, one in a single assignment and one in pieces, then
// checks them through a new Connection so that they come from the file and not from memory.
TEST(ProviderChunks, MegabyteTextsReachAMemoWholeThroughValueAndChunks) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-megabyte.mdb");
    ASSERT_FALSE(path.empty());
    Text connectionString((L"Data Source=" + path).c_str());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    ASSERT_EQ(S_OK, connection->slots->Open(connection, connectionString.value, nullptr, nullptr, -1));
    HRESULT hr;
    AdoRecordset* recordset = OpenWritable(connection, &hr);
    ASSERT_EQ(S_OK, hr);
    // 1,048,576 characters, which is 2,097,152 bytes in UTF-16.
    const std::wstring whole = LongText(1 << 20, 1);
    // 1,200,001 characters in all. The single character in the middle tests a very small append
    // between two large ones, and the separate seeds make a lost or swapped piece show.
    const std::wstring pieces[3] = {LongText(700000, 2), LongText(1, 3), LongText(500000, 4)};
    AdoFields* fields = nullptr;
    recordset->slots->get_Fields(recordset, &fields);
    AdoField* memo = nullptr;
    VARIANT name = Name(L"LongTextCol");
    ASSERT_EQ(S_OK, fields->slots->get_Item(fields, name, &memo));
    VariantClear(&name);
    // Row 1 gets a megabyte through Value, row 2 three pieces through AppendChunk.
    recordset->slots->MoveFirst(recordset);
    VARIANT value = Name(whole.c_str());
    ASSERT_EQ(S_OK, memo->slots->put_Value(memo, value));
    VariantClear(&value);
    ASSERT_EQ(S_OK, recordset->slots->Update(recordset, Missing(), Missing()));
    recordset->slots->MoveNext(recordset);
    // The first AppendChunk replaces what the row held and the next two add to it, as the expected
    // text further down consists of the three pieces alone.
    for (const std::wstring& piece : pieces) {
        value = Name(piece.c_str());
        ASSERT_EQ(S_OK, memo->slots->AppendChunk(memo, value));
        VariantClear(&value);
    }
    ASSERT_EQ(S_OK, recordset->slots->Update(recordset, Missing(), Missing()));
    // A megabyte text is no number and no field name; the row stays as it is.
    VARIANT id = Name(L"IDCol"), huge = Name(whole.c_str());
    // The text cannot become a number, so the put fails with a type mismatch. The next call passes
    // the same text as a field name and gets the "item not found" code.
    EXPECT_EQ(HRESULT(0x800A0D5D), recordset->slots->put_Collect(recordset, id, huge));
    VARIANT shown;
    EXPECT_EQ(HRESULT(0x800A0CC1), recordset->slots->get_Collect(recordset, huge, &shown));
    VariantClear(&huge);
    VariantClear(&id);
    // All four objects have to go before the second Open: the file is closed only with the last
    // reference.
    memo->slots->Release(memo);
    fields->slots->Release(fields);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
    // Read back from the file by a new Connection: whole, then in chunks that cross the pieces.
    AdoConnection* again = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &again));
    ASSERT_EQ(S_OK, again->slots->Open(again, connectionString.value, nullptr, nullptr, -1));
    AdoRecordset* check = OpenSql(again, L"SELECT IDCol, LongTextCol FROM DateTest", &hr);
    ASSERT_EQ(S_OK, hr);
    check->slots->get_Fields(check, &fields);
    ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(1), &memo));
    // In the order of the rows edited above; the loop moves to the next row after each text.
    const std::wstring expected[2] = {whole, pieces[0] + pieces[1] + pieces[2]};
    for (const std::wstring& wanted : expected) {
        ASSERT_EQ(S_OK, memo->slots->get_Value(memo, &value));
        ASSERT_EQ(VT_BSTR, V_VT(&value));
        EXPECT_EQ(wanted.size(), SysStringLen(V_BSTR(&value)));
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print a
        // megabyte of text twice.
        EXPECT_TRUE(wanted == std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value))));
        VariantClear(&value);
        ADO_LONGPTR size = 0;
        memo->slots->get_ActualSize(memo, &size);
        // ActualSize counts bytes, two for each UTF-16 character, whereas GetChunk below counts
        // characters.
        EXPECT_EQ(ADO_LONGPTR(2 * wanted.size()), size);
        std::wstring joined;
        for (;;) {
            VARIANT piece;
            // The second text comes as four chunks of 300,000 and one of a single character. The
            // join between the first pieces, at 700,000, falls inside the third chunk, so reading
            // must not depend on how the text was appended.
            ASSERT_EQ(S_OK, memo->slots->GetChunk(memo, 300000, &piece));
            if (V_VT(&piece) == VT_NULL) break;
            joined.append(V_BSTR(&piece), SysStringLen(V_BSTR(&piece)));
            VariantClear(&piece);
        }
        EXPECT_TRUE(wanted == joined);
        check->slots->MoveNext(check);
    }
    memo->slots->Release(memo);
    fields->slots->Release(fields);
    check->slots->Release(check);
    again->slots->Release(again);
    // This copy has grown by several megabytes, so it is removed once the last Connection has let
    // go of it.
    DeleteFileW(path.c_str());
}

}  // namespace
