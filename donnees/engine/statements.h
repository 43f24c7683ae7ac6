// The engine half of running a command text on a Connection: table-name commands, the trace,
// parsing, SELECT through the executor, and INSERT, UPDATE, DELETE and ALTER TABLE through
// the row writer. The COM half checks the Connection, converts the parameters and raises the
// error; the parameter values stay the caller's.
#pragma once
#include <cstdint>

#include "database.h"
#include "result_set.h"
#include "syntax_tree.h"
#include "typed_value.h"

enum {
    CommandTable = 0x2,
    CommandTableDirect = 0x200,
    CommandUnknown = 0x8,
};

// 0 on success (result: the rows of a SELECT, owned by the caller; recordsAffected: rows
// changed), else the HRESULT of the text left in errorText (StatementErrorSize bytes).
int32_t RunStatement(OpenDatabaseEntry* entry, const char16_t* text, int32_t options, TypedValue* parameters,
                     int32_t parameterCount, ResultSet** result, int32_t* recordsAffected, char* errorText);

// Parses one whole statement (SELECT with its UNIONs, INSERT, UPDATE, DELETE, ALTER TABLE)
// into the arena; none with the message in error.
SelectQuery* ParseStatement(const char16_t* text, StatementArena* arena, char* error, int32_t errorSize);
