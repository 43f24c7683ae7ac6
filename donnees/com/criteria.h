// Filter and Find criteria over a Recordset's result: parsed by the engine's expression
// parser, evaluated per row, and the Find search over a view.
#pragma once
#include <cstdint>

#include "recordset_view.h"
#include "syntax_tree.h"

struct Criteria {
    StatementArena arena;
    ExprNode* node;
};

// 1 with the parsed criteria; 0 when the text does not parse against the result's columns
// (nothing is kept). The caller frees a parsed one with FreeCriteria.
int ParseRecordsetCriteria(ResultSet* result, const char16_t* text, uint32_t length, Criteria* criteria);
void FreeCriteria(Criteria* criteria);
// 1 when the criteria is true on the ResultSet row (false and NULL do not pass).
int RowMeetsCriteria(const ResultSet* result, int32_t row, const Criteria* criteria);
// Searches from first (a view position) one row at a time; the matching position, or the view
// count (forward, EOF) or -1 (backward, BOF) when none matches. A first position past the view
// count gives EOF and one below -1 gives BOF, in either direction.
int32_t FindInView(const RecordsetView* view, const ResultSet* result, const Criteria* criteria, int64_t first,
                   int backward);
