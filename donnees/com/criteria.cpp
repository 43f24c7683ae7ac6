/*
 * Turns a criteria text into an expression tree, tests single rows against it and walks a view to
 * the next match. A Criteria owns the arena that holds its tree, so it must be kept until the last
 * row is tested and then freed once. FindInView takes view positions and translates them to result
 * rows before each test.
 */
#include "criteria.h"

#include <cstring>
#include <string>

#include "evaluator.h"
#include "sql_parser.h"

int ParseRecordsetCriteria(ResultSet* result, const char16_t* text, uint32_t length, Criteria* criteria) {
    memset(criteria, 0, sizeof *criteria);
    // The parser reads to a terminating zero: a text with an inner zero is no criteria.
    std::u16string copy(text ? text : u"", text ? length : 0);
    if (copy.find(u'\0') != std::u16string::npos) return 0;
    criteria->node = ParseCriteria(result, copy.c_str(), &criteria->arena);
    if (!criteria->node) {
        ReleaseArena(&criteria->arena);
        memset(criteria, 0, sizeof *criteria);
        return 0;
    }
    return 1;
}

void FreeCriteria(Criteria* criteria) {
    if (!criteria) return;
    ReleaseArena(&criteria->arena);
    memset(criteria, 0, sizeof *criteria);
}

int RowMeetsCriteria(const ResultSet* result, int32_t row, const Criteria* criteria) {
    // No criteria means no filter, so every row passes.
    if (!criteria || !criteria->node) return 1;
    // An evaluation error is written here and dropped with the call: the row simply does not
    // match.
    char error[200] = "";
    TypedValue* rows[1] = {result->rows[row].values};
    EvalContext context = {};
    context.currentRows = rows;
    context.error = error;
    context.errorSize = int32_t(sizeof error);
    int outcome = EvaluateCondition(&context, criteria->node);
    FreeSubqueryCache(&context);
    return outcome == 1;
}

int32_t FindInView(const RecordsetView* view, const ResultSet* result, const Criteria* criteria, int64_t first,
                   int backward) {
    // A first row beyond either end lands on that end, whichever way the search goes.
    if (first > view->count) return view->count;
    if (first < -1) return -1;
    // Standing exactly on an end tests no row: with 6 rows, 6 backward gives -1 and -1 forward
    // gives 6.
    int64_t at = first;
    while (at >= 0 && at < view->count) {
        if (RowMeetsCriteria(result, view->rows[at], criteria)) return int32_t(at);
        at += backward ? -1 : 1;
    }
    if (backward) return -1;
    return view->count;
}
