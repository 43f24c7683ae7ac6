// Recordset, Fields and Field records (Windows side).
#pragma once
#include "objects.h"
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
    FieldsObject fields;
    Field** fieldArray;
    int32_t fieldCount;
    RetiredFields* retired;
    int32_t retiredCount;
};

Recordset* NewRecordsetObject();
// Takes the result over (freed on failure); entry gets a reference of its own when given.
Recordset* NewRecordsetOver(Connection* connection, ResultSet* result, const char16_t* source);
