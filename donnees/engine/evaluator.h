// Evaluation context of a statement and its one way of reporting a failure.
#pragma once
#include <cstdint>

#include "typed_value.h"

struct DatabaseHandle;
struct SelectQuery;

struct EvalContext {
    DatabaseHandle* database;
    SelectQuery* query;
    TypedValue* parameters;
    int32_t parameterCount;
    TypedValue** currentRows;
    void* aggregateSlots;
    char* error;
    int32_t errorSize;
    int32_t failed;
};

// Formats into the context's error text only while it is empty; always sets the failure flag.
int ReportEngineError(EvalContext* context, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
