// Command, Parameters and Parameter records.
#pragma once
#include "objects.h"

struct Parameter {
    ObjectHeader header;
    BSTR name;
    VARIANT value;
    int32_t type;
    int32_t direction;
    ADO_LONGPTR size;
    int32_t attributes;
    uint8_t precision;
    uint8_t numericScale;
    Properties* properties;
};

struct Parameters {
    ObjectHeader header;
    int32_t count;
    Parameter** items;
};

struct Command {
    ObjectHeader header;
    Connection* activeConnection;
    BSTR commandText;
    BSTR name;
    int32_t commandTimeout;
    int32_t commandType;
    VARIANT_BOOL prepared;
    Parameters* parameters;
    Properties* properties;
};

// One of the library's own Commands (with the reference the query took), or none.
Command* DispatchToOwnCommand(IUnknown* object);
