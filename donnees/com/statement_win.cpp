// The COM half of running a command text: the Connection checked, the Parameters converted,
// the engine's statement runner called and its failure raised into the Connection's Errors.
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "database.h"
#include "engine_errors.h"
#include "statements.h"
#include "typed_value.h"

HRESULT ExecuteStatement(Connection* connection, const char16_t* text, int32_t options, Parameters* parameters,
                         ResultSet** result, int32_t* recordsAffected) {
    if (result) *result = nullptr;
    if (recordsAffected) *recordsAffected = 0;
    if (!connection) return RaiseCatalogued(nullptr, ErrorConnectionUnusable);
    if (!connection->state || !connection->openDatabase) return RaiseCatalogued(connection->errors, ErrorObjectClosed);
    EmptyErrors(connection->errors);
    int32_t count = parameters ? parameters->count : 0;
    TypedValue* values = static_cast<TypedValue*>(calloc(size_t(count > 0 ? count : 1), sizeof(TypedValue)));
    if (!values) return E_OUTOFMEMORY;
    for (int32_t i = 0; i < count; i++)
        if (!VariantToValue(&parameters->items[i]->value, &values[i])) FreeValue(&values[i]);
    char errorText[StatementErrorSize];
    ResultSet* rows = nullptr;
    int32_t affected = 0;
    int32_t hr = RunStatement(connection->openDatabase, text ? text : u"", options, values, count, &rows, &affected,
                              errorText);
    FreeRowValues(values, size_t(count > 0 ? count : 1));
    if (hr) {
        char16_t wide[320];
        size_t n = 0;
        for (; errorText[n] && n < 319; n++) wide[n] = char16_t(uint8_t(errorText[n]));
        wide[n] = 0;
        return RaiseError(connection->errors, hr, n ? wide : u"Unspecified error");
    }
    // Every write goes to the file at once: inside a transaction it can no longer be undone.
    if (!rows) NoteConnectionWrite(connection);
    if (result) {
        *result = rows;
    } else {
        FreeResultSet(rows);
    }
    if (recordsAffected) *recordsAffected = affected;
    return S_OK;
}
