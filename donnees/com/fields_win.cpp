// A Recordset's Fields and their Field objects: lookup by position or name, the column's
// description and the value of the current row (or of the pending edit).
#include "recordset.h"
#include "typed_value.h"

// Turns a VARIANT into a column number, or -1 when the recordset has no result or nothing matches.
// The name and its length are handed back even on failure, so that callers can tell a bad name
// from a bad position and log it. The name comes with a length and is not assumed to be terminated
// there.
int32_t FieldLookup(Recordset* recordset, const VARIANT* index, const char16_t** nameOut, uint32_t* nameLengthOut) {
    const char16_t* name = nullptr;
    uint32_t nameLength = 0;
    int32_t position = VariantIndexOrName(index, &name, &nameLength);
    *nameOut = name;
    *nameLengthOut = nameLength;
    ResultSet* result = ResultOf(recordset);
    if (!result) return -1;
    if (!name) return position >= 0 && position < recordset->fieldCount ? position : -1;
    // Whole names are tried over all the columns first. An exact match further right thus wins
    // over a partial one further left.
    for (int32_t c = 0; c < recordset->fieldCount; c++)
        if (SameName(name, nameLength, result->columns[c].name)) return c;
    // dot stops at the first dot, or equals nameLength when there is none. For "T.Id" it is 1, and
    // the part after it starts at 2 with length 2.
    uint32_t dot = 0;
    while (dot < nameLength && name[dot] != '.') dot++;
    for (int32_t c = 0; c < recordset->fieldCount; c++) {
        const char16_t* column = result->columns[c].name;
        // A qualified name finds a plain column: "T.Id" matches a column named "Id". The qualifier
        // is not compared with the column's table.
        if (dot < nameLength && SameName(name + dot + 1, nameLength - dot - 1, column)) return c;
        const char16_t* columnDot = column;
        while (*columnDot && *columnDot != '.') columnDot++;
        // The reverse case: "Id" finds a column named "T.Id". If "U.Id" follows it, the leftmost
        // column wins.
        if (*columnDot && SameName(name, nameLength, columnDot + 1)) return c;
    }
    return -1;
}

// A client can keep a Field after its recordset was closed or given a result with fewer columns.
// The column number is therefore checked against the present result before each use.
int FieldLive(Field* field) {
    Recordset* recordset = field->recordset;
    ResultSet* result = ResultOf(recordset);
    return result && field->column < result->columnCount;
}

// It follows the result pointer unchecked, so call FieldLive first.
const ResultColumn* ColumnOf(Field* field) { return &ResultOf(field->recordset)->columns[field->column]; }

// The view lies between the cursor and the data: position indexes view.rows, which holds row
// numbers of the result. With view.rows = {3, 1}, position 0 reads row 3. Null means there is no
// current row: before the first, after the last, or deleted.
const TypedValue* StoredValue(Recordset* recordset, int32_t column) {
    const RecordsetView& view = recordset->view;
    if (view.currentDeleted || view.position < 0 || view.position >= view.count) return nullptr;
    return &ResultOf(recordset)->rows[view.rows[view.position]].values[column];
}

// Edit mode 2 reads every column from the edit buffer, with no need of a stored row. Mode 1 takes
// only the changed columns from it, and the others still come from the stored row. The result
// points into the buffer or the row, so it must be used before either changes.
const TypedValue* CurrentValue(Field* field) {
    Recordset* recordset = field->recordset;
    if (recordset->editMode == 2 || (recordset->editMode == 1 && recordset->changed[field->column]))
        return &recordset->editBuffer[field->column];
    return StoredValue(recordset, field->column);
}

// Returns the bare number without going through Raise, unlike the missing-record and missing-item
// failures.
HRESULT FieldClosed(Field*) { return HRESULT(ProviderErrors[ErrorObjectClosed].hresult); }

HRESULT STDMETHODCALLTYPE Member_get_Count(AdoFields* self, LONG* value) {
    Recordset* recordset = RecordsetOfFields(self);
    // A recordset without a result reports zero fields instead of an error.
    return GetInt(value, ResultOf(recordset) ? recordset->fieldCount : 0);
}

HRESULT STDMETHODCALLTYPE Member_Refresh(AdoFields*) { return S_OK; }

HRESULT STDMETHODCALLTYPE Member_get_Item(AdoFields* self, VARIANT index, AdoField** value) {
    Recordset* recordset = RecordsetOfFields(self);
    if (!value) return E_POINTER;
    *value = nullptr;
    const char16_t* name;
    uint32_t nameLength;
    int32_t column = FieldLookup(recordset, &index, &name, &nameLength);
    if (column < 0) {
        // Only a name is worth logging; a position out of range goes straight to the error.
        if (name) {
            char shown[80];
            CopyForLog(shown, 79, name, long(nameLength));
            DebugLog("champ « %s » absent du jeu de lignes", shown);
        }
        return Raise(recordset, ErrorItemNotFound);
    }
    // The Field objects belong to the recordset, one per column, so asking twice for a column
    // gives the same object with one more reference.
    Field* field = recordset->fieldArray[column];
    ObjectAddRef(&field->header);
    *value = reinterpret_cast<AdoField*>(field);
    return S_OK;
}

// The short way to a value: same lookup and same current value as going through Fields and Field,
// but no Field reference is handed to the client.
HRESULT STDMETHODCALLTYPE Member_get_Collect(AdoRecordset* self, VARIANT index, VARIANT* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    const char16_t* name;
    uint32_t nameLength;
    int32_t column = FieldLookup(recordset, &index, &name, &nameLength);
    if (column < 0) return Raise(recordset, ErrorItemNotFound);
    const TypedValue* current = CurrentValue(recordset->fieldArray[column]);
    if (!current) return Raise(recordset, ErrorNoCurrentRecord);
    return ValueToVariant(current, value);
}

HRESULT STDMETHODCALLTYPE Member_get_Name(AdoField* self, BSTR* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    return HandOutText(value, ColumnOf(field)->name);
}

HRESULT STDMETHODCALLTYPE Member_get_Type(AdoField* self, LONG* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    *value = FieldAdoType(ColumnOf(field));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_DefinedSize(AdoField* self, ADO_LONGPTR* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    *value = ADO_LONGPTR(FieldDefinedSize(ColumnOf(field)));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Precision(AdoField* self, BYTE* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    *value = FieldPrecision(ColumnOf(field));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_NumericScale(AdoField* self, BYTE* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    *value = FieldAdoType(ColumnOf(field)) == 131 ? ColumnOf(field)->scale : 255;
    return S_OK;
}

// The bits are built up from the column's description. For a nullable long column (flag 2) of a
// base table, not autoincrement and with a cursor location other than 3: 0x42, then 0x04, 0x10 and
// 0x20, giving 0x76. The same column as an autoincrement gets 0x08 in place of 0x04 and loses
// 0x20, giving 0x5A.
HRESULT STDMETHODCALLTYPE Member_get_Attributes(AdoField* self, LONG* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    const ResultColumn* column = ColumnOf(field);
    int autoincrement = column->baseColumnType == 4 && (column->flags & 4);
    LONG attributes = 0x40 | 0x02;
    // The condition groups as (location is 3 or autoincrement) ? 0x08 : 0x04, so exactly one of
    // the two bits is set. A column with no base column gets neither.
    if (column->baseColumn >= 0)
        attributes |= field->recordset->cursorLocation == 3 || autoincrement ? 0x08 : 0x04;
    // Text and binary are the kinds whose length varies; the rest are marked fixed.
    if (column->valueKind != ValueBinary && column->valueKind != ValueText) attributes |= 0x10;
    if ((column->flags & 2) && column->valueKind != ValueYesNo && !autoincrement) attributes |= 0x20;
    int32_t type = FieldAdoType(column);
    if (type == 203 || type == 205) attributes |= 0x80;
    *value = attributes;
    return S_OK;
}

// The size is in bytes for the current value, pending edit included: a text of 5 characters gives
// 10, and a null gives 0. Kinds of fixed length answer their defined size.
HRESULT STDMETHODCALLTYPE Member_get_ActualSize(AdoField* self, ADO_LONGPTR* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    const TypedValue* current = CurrentValue(field);
    if (!current) return Raise(field->recordset, ErrorNoCurrentRecord);
    switch (current->kind) {
    case ValueNull: *value = 0; break;
    case ValueText: *value = ADO_LONGPTR(current->text.length) * 2; break;
    case ValueBinary: *value = ADO_LONGPTR(current->binary.length); break;
    default: *value = ADO_LONGPTR(FieldDefinedSize(ColumnOf(field))); break;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Value(AdoField* self, VARIANT* value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    const TypedValue* current = CurrentValue(field);
    // Reading a value with no current row is an error here, whereas OriginalValue and
    // UnderlyingValue answer null.
    if (!current) return Raise(field->recordset, ErrorNoCurrentRecord);
    return ValueToVariant(current, value);
}

namespace {
// Reads the stored row and passes over the edit buffer, so during a pending edit it still gives
// the value from before the change.
HRESULT StoredOrNull(Field* field, VARIANT* value) {
    if (!value) return E_POINTER;
    if (!FieldLive(field)) return FieldClosed(field);
    const TypedValue* stored = StoredValue(field->recordset, field->column);
    if (!stored) {
        // VariantInit first, because the caller's VARIANT may hold anything; its old content is
        // not read or freed.
        VariantInit(value);
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    return ValueToVariant(stored, value);
}
}  // namespace

HRESULT STDMETHODCALLTYPE Member_get_OriginalValue(AdoField* self, VARIANT* value) {
    return StoredOrNull(FieldOf(self), value);
}
HRESULT STDMETHODCALLTYPE Member_get_UnderlyingValue(AdoField* self, VARIANT* value) {
    return StoredOrNull(FieldOf(self), value);
}
HRESULT STDMETHODCALLTYPE Member_get_DataFormat(AdoField*, IUnknown** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Status(AdoField*, LONG* value) { return GetInt(value, 0); }

HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoField* self, AdoProperties** value) {
    Field* field = FieldOf(self);
    if (!value) return E_POINTER;
    // The properties are built on first request and then kept. They hold what was read from the
    // column at that time, so later calls need no live result.
    if (!field->properties) {
        if (!FieldLive(field)) return FieldClosed(field);
        Properties* properties = NewProperties("Field");
        if (!properties) return E_OUTOFMEMORY;
        const ResultColumn* column = ColumnOf(field);
        SetTextProperty(properties, "BASECOLUMNNAME", column->baseColumnName ? column->baseColumnName : u"");
        SetTextProperty(properties, "BASETABLENAME", column->baseTableName ? column->baseTableName : u"");
        SetTextProperty(properties, "BASECATALOGNAME", u"");
        SetTextProperty(properties, "BASESCHEMANAME", u"");
        SetIntProperty(properties, "KEYCOLUMN", column->key, 1);
        SetIntProperty(properties, "ISAUTOINCREMENT", column->baseColumnType == 4 && (column->flags & 4), 1);
        SetTextProperty(properties, "RELATIONCONDITIONS", u"");
        SetTextProperty(properties, "CALCULATIONINFO", u"");
        SetIntProperty(properties, "OPTIMIZE", 0, 1);
        // Stored only once filled, so a failed allocation leaves the field without properties and
        // the next call tries again.
        field->properties = properties;
    }
    // The field keeps its own reference and the caller gets another.
    ObjectAddRef(&field->properties->header);
    *value = reinterpret_cast<AdoProperties*>(field->properties);
    return S_OK;
}

QLR_SLOT_TABLES(Fields, AdoFields, QLR_FIELDS_MEMBERS, nullptr)
QLR_SLOT_TABLES(Field, AdoField, QLR_FIELD_MEMBERS, nullptr)
