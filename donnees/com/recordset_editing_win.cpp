// Recordset editing: one row at a time through the EditBuffer, written with the engine's row
// writer; AddNew, Update, Delete, CancelUpdate and the Field's value and chunk setters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coerce.h"
#include "database.h"
#include "recordset.h"
#include "row_writer.h"
#include "rows.h"
#include "table_definition.h"
#include "typed_value.h"

namespace {

// Buffers the changes to one row at a time and writes them to the base table. Setting a field
// starts an edit of the current row (editMode 1), while AddNew starts a new row (editMode 2); both
// collect converted values in editBuffer and flag their columns in changed. CommitEdit merges the
// flagged columns into a full table row, writes it, refreshes the view and ends the edit, while
// CancelEdit drops the buffer. Writes go to the result's own base database when it has one,
// otherwise to the connection's open database.
DatabaseHandle* WriteDatabase(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    if (result && result->baseDatabase) return result->baseDatabase;
    Connection* connection = recordset->activeConnection;
    return connection && connection->openDatabase ? connection->openDatabase->database : nullptr;
}

// Needs a result with a base table, a lock type other than 1 and a database not opened read-only.
// The connection must be open even when the result names its own database.
int Updatable(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    Connection* connection = recordset->activeConnection;
    DatabaseHandle* database = WriteDatabase(recordset);
    return result && result->baseTable && recordset->lockType != 1 && connection && connection->openDatabase &&
           database && !database->readOnly;
}

// False before the first row, past the last one, and on a row that has been deleted but not yet
// left.
int HasCurrentRow(Recordset* recordset) {
    const RecordsetView& view = recordset->view;
    return ResultOf(recordset) && !view.currentDeleted && view.position >= 0 && view.position < view.count;
}

// Frees the buffered values and clears their flags, so the next edit starts from an empty buffer.
// Calling it with no edit pending does no harm.
void CancelEdit(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    if (result && recordset->editBuffer)
        for (int32_t c = 0; c < result->columnCount; c++) {
            FreeValue(&recordset->editBuffer[c]);
            recordset->changed[c] = 0;
        }
    recordset->editMode = 0;
}

// Returns at once when an edit is already pending. That is how AddNew's new row accepts values
// although it has no current row behind it.
HRESULT BeginEdit(Recordset* recordset) {
    if (recordset->editMode) return S_OK;
    if (!HasCurrentRow(recordset)) return Raise(recordset, ErrorNoCurrentRecord);
    recordset->editMode = 1;
    memset(recordset->changed, 0, size_t(ResultOf(recordset)->columnCount > 0 ? ResultOf(recordset)->columnCount : 1));
    return S_OK;
}

// Widens the engine's message byte by byte, keeping at most 199 characters plus the terminator. An
// empty message is replaced by the catalogue's read-only text, so the client gets a description
// either way.
HRESULT RaiseEngineText(Recordset* recordset, const char* text) {
    char16_t wide[200];
    size_t n = 0;
    for (; text[n] && n < 199; n++) wide[n] = char16_t(uint8_t(text[n]));
    wide[n] = 0;
    return RaiseError(ErrorsOf(recordset), E_FAIL, n ? wide : ProviderErrors[ErrorReadOnly].text);
}

void CountWrite(Recordset* recordset) {
    Connection* connection = recordset->activeConnection;
    if (connection && connection->openDatabase) connection->openDatabase->changeCount++;
    NoteConnectionWrite(connection);
}

}  // namespace

HRESULT CommitEdit(Recordset* recordset) {
    DatabaseHandle* database = WriteDatabase(recordset);
    // With nothing pending the answer is S_OK even without a database, so callers that settle
    // edits first can still move through a result that cannot be written.
    if (!database) return recordset->editMode ? Raise(recordset, ErrorReadOnly) : S_OK;
    if (!recordset->editMode) return S_OK;
    if (!Updatable(recordset)) return Raise(recordset, ErrorReadOnly);
    ResultSet* result = ResultOf(recordset);
    TableDefinition* table = result->baseTable;
    // At least one element, because calloc of zero bytes may return null and would be taken for
    // missing memory.
    size_t width = size_t(table->columnCount > 0 ? table->columnCount : 1);
    TypedValue* row = static_cast<TypedValue*>(calloc(width, sizeof(TypedValue)));
    if (!row) return E_OUTOFMEMORY;
    char error[200] = "";
    uint32_t rowId = NewRowId;
    int ok = 1;
    if (recordset->editMode == 1) {
        if (!HasCurrentRow(recordset)) {
            free(row);
            CancelEdit(recordset);
            return Raise(recordset, ErrorNoCurrentRecord);
        }
        rowId = result->rows[recordset->view.rows[recordset->view.position]].rowId;
        // The whole stored row is read first because the result may show only some of the table's
        // columns; the others must be written back unchanged.
        ok = ReadRowById(database, table, rowId, row, error, sizeof error);
    }
    for (int32_t c = 0; ok && c < result->columnCount; c++) {
        int32_t base = result->columns[c].baseColumn;
        // Result columns are mapped to table columns: if result column 0 has baseColumn 2, its
        // edited value goes to row[2]. A column with a negative baseColumn has no place in the
        // table and is skipped.
        if (!recordset->changed[c] || base < 0 || base >= table->columnCount) continue;
        FreeValue(&row[base]);
        // A copy, because the row and the edit buffer are freed separately, and the buffer must
        // survive a failed write.
        ok = CopyValue(&row[base], &recordset->editBuffer[c]);
        if (!ok) snprintf(error, sizeof error, "out of memory");
    }
    if (ok) ok = WriteRow(database, table, &rowId, row, recordset->editMode == 2, error, sizeof error);
    // On failure the edit stays pending with its values, so the client can correct them and update
    // again, or cancel.
    if (!ok) {
        FreeRowValues(row, width);
        return RaiseEngineText(recordset, error);
    }
    // Must run before the row is freed and before CancelEdit resets editMode, since it uses both.
    // It receives the row id as WriteRow left it.
    int taken = TakeWrittenRow(&recordset->view, result, rowId, row, table->columnCount, recordset->editMode == 2);
    FreeRowValues(row, width);
    CountWrite(recordset);
    CancelEdit(recordset);
    // The row is written; only this Recordset's copy of it is missing.
    return taken ? S_OK : E_OUTOFMEMORY;
}

namespace {

HRESULT PutFieldValue(Field* field, const VARIANT* value) {
    // Checked before the column number is used as an index, since a retired Field carries
    // 2147483647 there.
    if (!FieldLive(field)) return FieldClosed(field);
    Recordset* recordset = field->recordset;
    const ResultColumn* column = ColumnOf(field);
    if (!Updatable(recordset) || column->baseColumn < 0) return Raise(recordset, ErrorReadOnly);
    HRESULT hr = BeginEdit(recordset);
    if (FAILED(hr)) return hr;
    TypedValue converted;
    if (!VariantToValue(value, &converted) || !CoerceForField(&converted, column)) {
        FreeValue(&converted);
        return Raise(recordset, ErrorWrongValueType);
    }
    // Only JetText columns are held to their size: with size 50, a text of 50 characters passes
    // and one of 51 is refused.
    if (converted.kind == ValueText && column->baseColumnType == JetText && converted.text.length > column->size) {
        FreeValue(&converted);
        return Raise(recordset, ErrorMultipleStep);
    }
    // The buffered value is replaced only after every check has passed, so a refused value leaves
    // the earlier one in place. The buffer then owns converted, which is why it is not freed here.
    FreeValue(&recordset->editBuffer[field->column]);
    recordset->editBuffer[field->column] = converted;
    recordset->changed[field->column] = 1;
    return S_OK;
}

// Takes either two one-dimensional arrays of VARIANTs, paired by order, or a single field with a
// single value. A missing field list is not an error and changes nothing.
HRESULT PutFieldList(Recordset* recordset, const VARIANT* fields, const VARIANT* values) {
    fields = FollowVariant(fields);
    values = FollowVariant(values);
    if (!fields || VariantIsMissing(fields)) return S_OK;
    if (V_VT(fields) == (VT_ARRAY | VT_VARIANT) && values && V_VT(values) == (VT_ARRAY | VT_VARIANT)) {
        SAFEARRAY* names = V_ARRAY(fields);
        SAFEARRAY* given = V_ARRAY(values);
        if (!names || !given || SafeArrayGetDim(names) != 1 || SafeArrayGetDim(given) != 1) return S_OK;
        // The shorter array decides: 3 names with 2 values set the first 2 fields. Elements are
        // read straight from the array's data, so its lower bound does not matter.
        ULONG count = names->rgsabound[0].cElements < given->rgsabound[0].cElements ? names->rgsabound[0].cElements
                                                                                      : given->rgsabound[0].cElements;
        for (ULONG i = 0; i < count; i++) {
            const char16_t* name;
            uint32_t length;
            int32_t column = FieldLookup(recordset, &static_cast<VARIANT*>(names->pvData)[i], &name, &length);
            if (column < 0) return Raise(recordset, ErrorItemNotFound);
            HRESULT hr = PutFieldValue(recordset->fieldArray[column], &static_cast<VARIANT*>(given->pvData)[i]);
            // Stops at the first refused value; the fields set before it stay in the edit buffer.
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    if (V_VT(fields) & VT_ARRAY) return S_OK;
    const char16_t* name;
    uint32_t length;
    int32_t column = FieldLookup(recordset, fields, &name, &length);
    if (column < 0) return Raise(recordset, ErrorItemNotFound);
    return PutFieldValue(recordset->fieldArray[column], values);
}

HRESULT DeleteCurrentRow(Recordset* recordset) {
    if (!Updatable(recordset)) return Raise(recordset, ErrorReadOnly);
    if (!HasCurrentRow(recordset)) return Raise(recordset, ErrorNoCurrentRecord);
    // A pending edit of the row is dropped, not written, and stays dropped even if the engine then
    // refuses the delete.
    CancelEdit(recordset);
    ResultSet* result = ResultOf(recordset);
    RecordsetView& view = recordset->view;
    int32_t resultRow = view.rows[view.position];
    char error[200] = "";
    if (!DeleteRow(WriteDatabase(recordset), result->baseTable, result->rows[resultRow].rowId, error, sizeof error))
        return RaiseEngineText(recordset, error);
    CountWrite(recordset);
    // The row is only marked, not removed from the result, because views address rows by their
    // index and removal would shift the later ones.
    result->rows[resultRow].deleted = 1;
    ViewDropCurrent(&view);
    return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Member_AddNew(AdoRecordset* self, VARIANT fieldList, VARIANT values) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    if (!Updatable(recordset)) return Raise(recordset, ErrorReadOnly);
    // A pending edit is written before the new row begins; if that fails, the earlier edit stays
    // pending and no new row is started.
    HRESULT hr = CommitEdit(recordset);
    if (FAILED(hr)) return hr;
    CancelEdit(recordset);
    recordset->editMode = 2;
    const VARIANT* fields = FollowVariant(&fieldList);
    // Without a field list the new row stays pending until a later Update or another call that
    // commits. With one, it is filled and written in this same call.
    if (!fields || VariantIsMissing(fields)) return S_OK;
    hr = PutFieldList(recordset, &fieldList, &values);
    if (FAILED(hr)) return hr;
    return CommitEdit(recordset);
}

HRESULT STDMETHODCALLTYPE Member_Update(AdoRecordset* self, VARIANT fields, VARIANT values) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    const VARIANT* given = FollowVariant(&fields);
    if (given && !VariantIsMissing(given)) {
        HRESULT hr = PutFieldList(recordset, &fields, &values);
        if (FAILED(hr)) return hr;
    }
    return CommitEdit(recordset);
}

HRESULT STDMETHODCALLTYPE Member_UpdateBatch(AdoRecordset* self, LONG) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // At most one row is ever pending, so a batch update is the same as committing that row.
    return CommitEdit(recordset);
}

HRESULT STDMETHODCALLTYPE Member_CancelUpdate(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    CancelEdit(recordset);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_CancelBatch(AdoRecordset* self, LONG) { return Member_CancelUpdate(self); }

HRESULT STDMETHODCALLTYPE Member_Delete(AdoRecordset* self, LONG) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // A new row that was never written exists only in the buffer, so deleting it means cancelling
    // it; the table is not touched.
    if (recordset->editMode == 2) {
        CancelEdit(recordset);
        return S_OK;
    }
    return DeleteCurrentRow(recordset);
}

HRESULT STDMETHODCALLTYPE Member_put_Collect(AdoRecordset* self, VARIANT index, VARIANT value) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    const char16_t* name;
    uint32_t length;
    int32_t column = FieldLookup(recordset, &index, &name, &length);
    if (column < 0) return Raise(recordset, ErrorItemNotFound);
    return PutFieldValue(recordset->fieldArray[column], &value);
}

HRESULT STDMETHODCALLTYPE Member_put_Value(AdoField* self, VARIANT value) { return PutFieldValue(FieldOf(self), &value); }

// Each call returns the next piece, counted in characters for text and in bytes for binary. Ten
// characters read 4 at a time give 4, 4 and 2, then Null, after which reading starts over. Other
// kinds of value are returned whole on every call.
HRESULT STDMETHODCALLTYPE Member_GetChunk(AdoField* self, LONG length, VARIANT* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    const TypedValue* current = CurrentValue(field);
    if (!current) return Raise(field->recordset, ErrorNoCurrentRecord);
    if (current->kind != ValueText && current->kind != ValueBinary) return ValueToVariant(current, value);
    uint32_t total = current->kind == ValueText ? current->text.length : current->binary.length;
    // A length of zero or less also answers Null and rewinds. The test on length comes first,
    // before it is cast to unsigned below.
    if (length <= 0 || uint32_t(field->chunkOffset) >= total) {
        field->chunkOffset = 0;
        VariantInit(value);
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    uint32_t take = total - uint32_t(field->chunkOffset);
    if (uint32_t(length) < take) take = uint32_t(length);
    TypedValue piece = {};
    int ok = current->kind == ValueText
                 ? MakeTextValue(&piece, current->text.chars + field->chunkOffset, take)
                 : MakeBinaryValue(&piece, current->binary.bytes + field->chunkOffset, take);
    if (!ok) return E_OUTOFMEMORY;
    HRESULT hr = ValueToVariant(&piece, value);
    FreeValue(&piece);
    // The offset advances only once the piece has been handed over, so a failed call can be
    // repeated without losing data.
    if (SUCCEEDED(hr)) field->chunkOffset += int32_t(take);
    return hr;
}

HRESULT STDMETHODCALLTYPE Member_AppendChunk(AdoField* self, VARIANT data) {
    Field* field = FieldOf(self);
    if (!FieldLive(field)) return FieldClosed(field);
    Recordset* recordset = field->recordset;
    // The first chunk of an edit replaces the field's value; later ones extend it. If the row
    // stores "abc", appending "de" and then "f" leaves "def" in the buffer.
    if (!recordset->editMode || !recordset->changed[field->column] ||
        recordset->editBuffer[field->column].kind == ValueNull)
        return PutFieldValue(field, &data);
    HRESULT hr = BeginEdit(recordset);
    if (FAILED(hr)) return hr;
    TypedValue converted;
    if (!VariantToValue(&data, &converted) || !CoerceForField(&converted, ColumnOf(field))) {
        FreeValue(&converted);
        return Raise(recordset, ErrorWrongValueType);
    }
    TypedValue* stored = &recordset->editBuffer[field->column];
    int ok = 1;
    if (converted.kind == ValueText && stored->kind == ValueText) {
        std::u16string joined(stored->text.chars, stored->text.length);
        joined.append(converted.text.chars, converted.text.length);
        TypedValue longer = {};
        ok = MakeTextValue(&longer, joined.c_str(), uint32_t(joined.size()));
        // The old value is freed only once the joined one exists, so running out of memory leaves
        // the chunks collected so far intact.
        if (ok) FreeValue(stored), *stored = longer;
    } else if (converted.kind == ValueBinary && stored->kind == ValueBinary) {
        std::vector<uint8_t> joined(stored->binary.bytes, stored->binary.bytes + stored->binary.length);
        joined.insert(joined.end(), converted.binary.bytes, converted.binary.bytes + converted.binary.length);
        TypedValue longer = {};
        ok = MakeBinaryValue(&longer, joined.data(), uint32_t(joined.size()));
        if (ok) FreeValue(stored), *stored = longer;
    }
    FreeValue(&converted);
    return ok ? S_OK : E_OUTOFMEMORY;
}
