// Test-only stored queries: MSysQueries rows and Type 5 catalogue entries.
#include "builder_queries.h"

#include "builder_rows.h"
#include "table_definition.h"

static BuilderTable& QueriesTable(JetFileBuilder& builder) {
    for (BuilderTable& t : builder.tables)
        if (t.name == u"MSysQueries") return t;
    BuilderTable t;
    t.name = u"MSysQueries";
    t.columns = {{u"Attribute", JetByte, 0, 1},  {u"Expression", JetMemo, 1, 0}, {u"Flag", JetInteger, 2, 2},
                 {u"Name1", JetText, 3, 510},    {u"Name2", JetText, 4, 510},    {u"ObjectId", JetLong, 5, 4}};
    return builder.AddTable(t, static_cast<int32_t>(0x80000002u));
}

static BuilderValue TextOrNull(const char16_t* text) { return text ? TextValue(text) : Null(); }

void AddStoredQuery(JetFileBuilder& builder, const std::u16string& name, int32_t id,
                    const std::vector<QueryRowSpec>& rows) {
    BuilderTable& table = QueriesTable(builder);
    builder.AddCatalogRow(name, 5, id, 0);
    for (const QueryRowSpec& r : rows) {
        BuilderValue expression = r.expression ? Bytes(InlineLongValue(Utf16Bytes(r.expression))) : Null();
        builder.AddRowToTable(table, {Bytes({static_cast<uint8_t>(r.attribute)}), expression,
                                      Int16Value(static_cast<int16_t>(r.flag)), TextOrNull(r.name1),
                                      TextOrNull(r.name2), Int32Value(id)});
    }
}
