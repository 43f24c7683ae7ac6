// Test-only stored queries over JetFileBuilder: MSysQueries with its six columns, one row per
// query part, and the query's Type 5 catalogue entry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder.h"

struct QueryRowSpec {
    int32_t attribute;
    int32_t flag;
    const char16_t* expression;  // none: NULL
    const char16_t* name1;
    const char16_t* name2;
};

// Adds MSysQueries on first use (a system table), the catalogue entry and the rows.
void AddStoredQuery(JetFileBuilder& builder, const std::u16string& name, int32_t id,
                    const std::vector<QueryRowSpec>& rows);
