// Fuzz target: the input as UTF-16 text through the statement runner, on a small read-only
// database in memory holding every column type and stored queries of each kind. Every table
// has at most one row, so even a 32-item cross join stays small.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "builder_queries.h"
#include "builder_rows.h"
#include "database.h"
#include "engine_errors.h"
#include "file_faults.h"
#include "services.h"
#include "statements.h"
#include "table_definition.h"

// Builds one database image per process, opens it from the memory file layer on the first input
// and reuses the open entry afterwards. The first byte of an input picks the command option and
// the journal switch; the rest becomes the statement, run with two fixed parameters. The outcome
// is ignored, as a refused statement is a normal result here. The journal switch is reset and the
// results are freed before the return, so that one input does not affect the next.
static void Quiet(const char*) {}

// Built on the first call and kept in a static. The values of a row must follow the order of the
// table's column list.
static const std::vector<uint8_t>& BaseFile() {
    static std::vector<uint8_t> bytes;
    if (!bytes.empty()) return bytes;
    JetFileBuilder builder;
    BuilderTable t;
    t.name = u"t";
    t.columns = {{u"b", JetBoolean, 0, 0},  {u"y", JetByte, 1, 1},      {u"i", JetInteger, 2, 2},
                 {u"n", JetLong, 3, 4},     {u"c", JetCurrency, 4, 8},  {u"f", JetSingle, 5, 4},
                 {u"x", JetDouble, 6, 8},   {u"d", JetDateTime, 7, 8},  {u"bin", JetBinary, 8, 255},
                 {u"s", JetText, 9, 100},   {u"o", JetOle, 10, 0},      {u"m", JetMemo, 11, 0},
                 {u"g", JetGuid, 12, 16},   {u"k", JetLong, 13, 4}};
    BuilderTable& tt = builder.AddTable(t);
    builder.AddRowToTable(tt, {BoolValue(true), Bytes({200}), Int16Value(-32768), Int32Value(INT32_MIN),
                               Bytes({1, 0, 0, 0, 0, 0, 0, 0x80}), Bytes({0, 0, 0xC0, 0x7F}), DoubleValue(1e308),
                               DoubleValue(45658.5), Bytes({1, 2, 3}), TextValue(u"abc%_[x]"),
                               Bytes(InlineLongValue({9, 8, 7})), Bytes(InlineLongValue(Utf16Bytes(u"memo text"))),
                               Bytes(std::vector<uint8_t>(16, 0xAB)), Int32Value(1)});
    BuilderTable u;
    u.name = u"u";
    u.columns = {{u"k", JetLong, 0, 4}, {u"s", JetText, 1, 20}};
    BuilderTable& ut = builder.AddTable(u);
    builder.AddRowToTable(ut, {Null(), TextValue(u"z")});
    BuilderTable e;
    e.name = u"e";
    e.columns = {{u"k", JetLong, 0, 4}};
    builder.AddTable(e);
    // The criterion a.k = ? can find a row: k is 1 in the only row of t, and the first parameter
    // of a run is 1 too.
    AddStoredQuery(builder, u"qs", 10, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", u"a"},
                                        {6, 0, u"a.n", u"n", nullptr}, {8, 0, u"a.k = ?", nullptr, nullptr}});
    AddStoredQuery(builder, u"qu", 11, {{1, 9, nullptr, nullptr, nullptr}, {5, 0, u"SELECT k FROM u", nullptr, u"0"},
                                        {5, 0, u"SELECT k FROM e", nullptr, u"1"}});
    AddStoredQuery(builder, u"qj", 12, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"t", nullptr},
                                        {5, 0, nullptr, u"u", nullptr}, {7, 2, u"t.k = u.k", u"t", u"u"},
                                        {9, 0, u"t.k", nullptr, nullptr}, {6, 0, u"COUNT(*)", u"c", nullptr},
                                        {11, 0, u"t.k", u"D", nullptr}});
    // Names itself as its source, so a runner that expands stored queries without a bound would
    // never finish.
    AddStoredQuery(builder, u"qself", 13, {{1, 1, nullptr, nullptr, nullptr}, {5, 0, nullptr, u"qself", nullptr}});
    AddStoredQuery(builder, u"qact", 14, {{1, 48, nullptr, nullptr, nullptr}});
    builder.Finish();
    bytes = builder.Bytes();
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char16_t path[] = u"/fuzz/sql.mdb";
    static OpenDatabaseEntry* entry = nullptr;
    SetDebugLogSink(Quiet);
    // The file layer must be in place before the file is put in it, and the file before it is
    // opened. After a failed open the entry stays null and the next input tries again.
    if (!entry) {
        InstallMemoryFileLayer();
        SetMemoryFile(path, BaseFile());
        char error[FirstErrorBytes];
        entry = OpenDatabaseFile(path, 1, error);
        if (!entry) return 0;
    }
    if (size < 1) return 0;
    // The low two bits pick the option and the third the journal: a first byte of 6 gives
    // CommandUnknown with Journal on.
    static const int32_t options[] = {0, CommandTable, CommandUnknown, 0};
    int32_t option = options[data[0] & 3];
    Journal = (data[0] & 4) ? 1 : 0;
    std::vector<char16_t> text;
    // Pairs are little-endian and an odd last byte is dropped: with size 6, bytes 1 to 4 make two
    // characters and byte 5 is left out. The runner gets no length, so a zero pair ends the
    // statement early.
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    text.push_back(0);
    TypedValue parameters[2] = {};
    parameters[0].kind = ValueLong;
    parameters[0].integer = 1;
    MakeTextValue(&parameters[1], u"a", 1);
    ResultSet* result = nullptr;
    int32_t affected = 0;
    char error[StatementErrorSize];
    RunStatement(entry, text.data(), option, parameters, 2, &result, &affected, error);
    FreeResultSet(result);
    FreeValue(&parameters[1]);
    Journal = 0;
    return 0;
}
