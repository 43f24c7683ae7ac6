// Recordset, Fields and Field records (Windows side), and what the Recordset's three files
// share: recordset_win.cpp (the Recordset's members), fields_win.cpp, recordset_editing_win.cpp.
#pragma once
#include "objects.h"
#include "criteria.h"
#include "recordset_view.h"

struct Recordset;

// The rows shared by a Recordset and its clones, with one reference on the open database the
// rows' table definition belongs to, so closing the Connection cannot free it under them.
struct SharedResult {
    ResultSet* result;
    volatile LONG count;
    OpenDatabaseEntry* entry;
};

struct Field {
    ObjectHeader header;  // owner: the Recordset
    Recordset* recordset;
    int32_t column;  // 2147483647 once retired
    Properties* properties;
    int32_t chunkOffset;
};

struct FieldsObject {
    ObjectHeader header;  // owner: the Recordset
    Recordset* recordset;
};

struct RetiredFields {
    Field** fields;
    int32_t count;
};

struct Recordset {
    ObjectHeader header;
    ConnectionPointContainer container;
    ConnectionPoint* connectionPoint;
    Connection* activeConnection;
    ObjectHeader* activeCommand;
    BSTR source;
    BSTR sort;
    BSTR index;
    VARIANT filter;
    int32_t cursorLocation;
    int32_t cursorType;
    int32_t lockType;
    int32_t cacheSize;
    ADO_LONGPTR maxRecords;
    int32_t state;
    int32_t pageSize;
    int32_t options;
    Properties* properties;
    SharedResult* shared;
    RecordsetView view;
    uint8_t editMode;
    uint8_t tableDirect;
    TypedValue* editBuffer;
    uint8_t* changed;
    Criteria criteria;  // parsed from a criteria Filter while a result is attached
    FieldsObject fields;
    Field** fieldArray;
    int32_t fieldCount;
    RetiredFields* retired;
    int32_t retiredCount;
};

QLR_DECLARE_MEMBERS(QLR_RECORDSET_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_FIELDS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_FIELD_MEMBERS)

inline Recordset* RecordsetOf(AdoRecordset* self) { return reinterpret_cast<Recordset*>(self); }
inline Field* FieldOf(AdoField* self) { return reinterpret_cast<Field*>(self); }
inline Recordset* RecordsetOfFields(AdoFields* self) { return reinterpret_cast<FieldsObject*>(self)->recordset; }
inline Errors* ErrorsOf(Recordset* recordset) {
    return recordset->activeConnection ? recordset->activeConnection->errors : nullptr;
}
inline ResultSet* ResultOf(Recordset* recordset) { return recordset->shared ? recordset->shared->result : nullptr; }
inline int HasResult(Recordset* recordset) { return recordset->state == 1 && ResultOf(recordset) != nullptr; }

// Raises into the ActiveConnection's Errors.
HRESULT Raise(Recordset* recordset, ProviderError error);
// Moves to a view position; each Field's chunk reading starts again.
void SetPosition(Recordset* recordset, int32_t position);
// Writes a pending edit: every move and view change settles it first.
HRESULT CommitEdit(Recordset* recordset);

// Fields (fields_win.cpp). The column a Field index names (a position, a name, or a name
// with or without its table's prefix), or -1; the name found in the index is handed back.
int32_t FieldLookup(Recordset* recordset, const VARIANT* index, const char16_t** nameOut, uint32_t* nameLengthOut);
// 1 while the Field's column is in the Recordset's result.
int FieldLive(Field* field);
const ResultColumn* ColumnOf(Field* field);
HRESULT FieldClosed(Field* field);
// The stored value of a column in the current row, or none without a current row.
const TypedValue* StoredValue(Recordset* recordset, int32_t column);
// What the Field shows: the edit buffer's value when edited, else the stored one.
const TypedValue* CurrentValue(Field* field);

Recordset* NewRecordsetObject();
// Takes the result over (freed on failure); entry gets a reference of its own when given.
Recordset* NewRecordsetOver(Connection* connection, ResultSet* result, const char16_t* source);
