// Recordset benchmark through donnees.dll's slot tables, as an outside win64 program: the same
// 100,000-row table as bench-recordset, opened directly with its index, walked reading every
// Field's Value, a Find that only the last row meets and 10,000 Seeks of random keys. Ratios
// are to the engine's own "SELECT *" of the table into a result (the engine linked in).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder_rows.h"
#include "database.h"
#include "engine_errors.h"
#include "interfaces.h"
#include "services.h"
#include "statements.h"
#include "table_definition.h"

namespace {

// Also the modulus of the key formula in BuildDatabase, so it must share no factor with 7919 or
// keys would repeat in the primary key. The product i * 7919 peaks at 791,892,081 here; past about
// 271,000 rows it would no longer fit an int.
const int Rows = 100000;
const int Seeks = 10000;
const GUID classFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Quiet(const char*) {}

// Writes the benchmark file with the builder alone, without the engine or the DLL. An empty string
// means the file could not be written, and main stops on it.
std::string BuildDatabase() {
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"Mesures";
    // main takes the first column, Numero, as field 0 for its Find and Seek checks, and the index
    // below refers to it as column 0, so it has to stay first.
    t.columns = {{u"Numero", JetLong, 0, 4}, {u"Valeur", JetDouble, 1, 8}, {u"Indicatif", JetText, 2, 40},
                 {u"Remarque", JetMemo, 3, 0}};
    BuilderIndex primary;
    primary.name = u"PrimaryKey";
    primary.columnNumbers = {0};
    primary.orders = {1};
    primary.kind = 1;
    primary.flags = 0x01;
    t.indexes = {primary};
    BuilderTable& table = builder.AddTable(t);
    for (int i = 0; i < Rows; ++i) {
        // Scatters the keys while giving each of 0 to Rows - 1 exactly once: row 1 gets 7919 and
        // row 13 gets 102947 % 100000 = 2947. The index order therefore differs from the order the
        // rows are stored in.
        int key = (i * 7919) % Rows;
        std::string call = "F" + std::to_string(key % 10) + "QLR" + std::to_string(key);
        std::string note = "contact " + std::to_string(key) + " sur 14 MHz";
        // The note is stored as FF FE and then one byte per character, which works because its
        // text is ASCII. Key 2947 gives "contact 2947 sur 14 MHz", 23 characters, so 25 bytes.
        std::vector<uint8_t> memo(2 + note.size());
        memo[0] = 0xFF;
        memo[1] = 0xFE;
        memcpy(memo.data() + 2, note.data(), note.size());
        builder.AddRowToTable(table, {Int32Value(key), DoubleValue(key * 0.25), TextValue(ToUtf16(call)),
                                      Bytes(InlineLongValue(memo))});
    }
    std::string path = MakeTempFolder("bench-recordset-dll") + "/bench.mdb";
    if (!builder.WriteTo(path)) return std::string();
    return path;
}

VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

}  // namespace

int main() {
    SetDebugLogSink(Quiet);
    std::string path = BuildDatabase();
    if (path.empty()) return 1;
    char error[StatementErrorSize];
    OpenDatabaseEntry* entry = OpenDatabaseFile(ToUtf16(path).c_str(), 1, error);
    if (!entry) return 1;
    auto start = std::chrono::steady_clock::now();
    ResultSet* plain = nullptr;
    // Any nonzero result is a failure. The time taken here is the divisor of each ratio printed at
    // the end.
    if (RunStatement(entry, u"SELECT * FROM Mesures", 1, nullptr, 0, &plain, nullptr, error)) return 1;
    double engineRead = Seconds(start);
    FreeResultSet(plain);
    // The engine linked into this program lets go of the file before the DLL opens it, so the two
    // are not measured while sharing it.
    ReleaseOpenDatabase(entry);

    HMODULE module = LoadLibraryA(QUILOR_BIN_DIR "/donnees.dll");
    typedef HRESULT(STDAPICALLTYPE * GetClassObject)(const CLSID*, const IID*, void**);
    GetClassObject get = module ? reinterpret_cast<GetClassObject>(
                                      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                                : nullptr;
    // One test covers both failures: without the module, get was left null as well.
    if (!get) return 1;
    IClassFactory* factory = nullptr;
    AdoConnection* connection = nullptr;
    AdoRecordset* recordset = nullptr;
    get(&ConnectionClassId, &classFactoryId, reinterpret_cast<void**>(&factory));
    factory->CreateInstance(nullptr, AdoFamilyId(ConnectionInterfaceNumber), reinterpret_cast<void**>(&connection));
    get(&RecordsetClassId, &classFactoryId, reinterpret_cast<void**>(&factory));
    factory->CreateInstance(nullptr, AdoFamilyId(RecordsetInterfaceNumber), reinterpret_cast<void**>(&recordset));
    // Widens the path byte by byte, which is right only while the temporary folder's path is
    // ASCII.
    std::wstring text = L"Data Source=" + std::wstring(path.begin(), path.end());
    BSTR connectionString = SysAllocString(text.c_str());
    if (FAILED(connection->slots->Open(connection, connectionString, nullptr, nullptr, -1))) return 1;
    SysFreeString(connectionString);

    // The timer takes in the choice of index and the table's Open, but not the Connection's Open
    // above. The index is set while the Recordset is still closed, so Open already works with it.
    start = std::chrono::steady_clock::now();
    BSTR index = SysAllocString(L"PrimaryKey");
    recordset->slots->put_Index(recordset, index);
    VARIANT source, active;
    VariantInit(&source);
    V_VT(&source) = VT_BSTR;
    V_BSTR(&source) = SysAllocString(L"Mesures");
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    // A borrowed pointer: no reference is added, so this VARIANT must not be cleared, or the
    // Connection would lose one of its references.
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    if (FAILED(recordset->slots->Open(recordset, source, active, 0, 1, 0x200))) return 1;
    double open = Seconds(start);

    start = std::chrono::steady_clock::now();
    AdoFields* fields = nullptr;
    recordset->slots->get_Fields(recordset, &fields);
    // The four Field objects are fetched once and reused, since a Field gives the value of
    // whichever row is current. The walk thus measures get_Value and MoveNext, not repeated
    // lookups.
    std::vector<AdoField*> list(4);
    for (LONG f = 0; f < 4; f++) fields->slots->get_Item(fields, Int(f), &list[size_t(f)]);
    VARIANT_BOOL eof = VARIANT_FALSE;
    uint64_t characters = 0;
    while (SUCCEEDED(recordset->slots->get_EOF(recordset, &eof)) && !eof) {
        for (AdoField* field : list) {
            VARIANT value;
            field->slots->get_Value(field, &value);
            if (V_VT(&value) == VT_BSTR) characters += SysStringLen(V_BSTR(&value));
            VariantClear(&value);
        }
        recordset->slots->MoveNext(recordset);
    }
    double walk = Seconds(start);

    // Finding out the last row's key stays outside the timer. Keys are unique, so "Numero = key"
    // is met by that row alone and Find has to pass all the others.
    recordset->slots->MoveLast(recordset);
    VARIANT key;
    list[0]->slots->get_Value(list[0], &key);
    std::wstring criteria = L"Numero = " + std::to_wstring(V_I4(&key));
    BSTR find = SysAllocString(criteria.c_str());
    VARIANT missing;
    VariantInit(&missing);
    // A VT_ERROR variant stands for an omitted start argument, so the search begins at the current
    // row, which MoveFirst sets.
    V_VT(&missing) = VT_ERROR;
    start = std::chrono::steady_clock::now();
    recordset->slots->MoveFirst(recordset);
    recordset->slots->Find(recordset, find, 0, 1, missing);
    double findTime = Seconds(start);

    // A fixed seed gives the same keys on each run. They fall in 0 to Rows - 1 and all exist in
    // the table, so each Seek ought to succeed.
    std::mt19937 random(17);
    int found = 0;
    start = std::chrono::steady_clock::now();
    for (int s = 0; s < Seeks; s++) {
        LONG wanted = LONG(random() % Rows);
        if (FAILED(recordset->slots->Seek(recordset, Int(wanted), 1))) continue;
        VARIANT value;
        list[0]->slots->get_Value(list[0], &value);
        // Adds one only if the row landed on really holds the wanted key; a Seek that merely
        // reports success does not count.
        found += V_VT(&value) == VT_I4 && V_I4(&value) == wanted;
    }
    double seek = Seconds(start);

    printf("rows %d, the engine's SELECT * of the table into a result %.3f s (through the DLL below)\n", Rows,
           engineRead);
    printf("open table-direct with its index   %.3f s  ratio %.2f\n", open, open / engineRead);
    printf("walk reading every Field.Value     %.3f s  ratio %.2f (%llu text characters)\n", walk, walk / engineRead,
           (unsigned long long)characters);
    printf("Find met by the last row only       %.3f s  ratio %.2f\n", findTime, findTime / engineRead);
    printf("%d Seeks of random keys          %.3f s  ratio %.2f (%d found)\n", Seeks, seek, seek / engineRead, found);
    for (AdoField* field : list) field->slots->Release(field);
    fields->slots->Release(fields);
    recordset->slots->Release(recordset);
    connection->slots->Release(connection);
    // The exit code reports correctness, not speed: one key not found is enough for 1.
    return found == Seeks ? 0 : 1;
}
