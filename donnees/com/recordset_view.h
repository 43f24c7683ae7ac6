// The Recordset's view over a ResultSet: the visible row numbers in order, the position and
// its moves, bookmarks, the Sort text and the ADO types of the columns. No COM type here.
#pragma once
#include <cstdint>

#include "result_set.h"

enum { MaxSortKeys = 8, SortNameChars = 129 };

struct SortKey {
    int32_t column;
    uint8_t descending;
};

struct RecordsetView {
    int32_t* rows;        // ResultSet row numbers in visible order
    int32_t count;        // RecordCount
    int32_t* rowToView;   // per ResultSet row, its view position or -1
    int32_t bookmarkBound;
    int32_t position;     // -1 before the first row, count after the last
    uint8_t currentDeleted;
};

// Keys of a Sort text over the result's columns (names that match no column are skipped).
int ParseSortText(const char16_t* text, uint32_t length, const ResultSet* result, SortKey* keys);
int CompareResultRows(const ResultSet* result, const SortKey* keys, int keyCount, int32_t a, int32_t b);

// Decides whether a ResultSet row passes the filter.
typedef int (*RowFilter)(void* context, const ResultSet* result, int32_t row);

// Builds the view (deleted rows left out, filter, then keys), position 0. 0 only when memory
// fails, the old view kept.
int RebuildView(RecordsetView* view, const ResultSet* result, RowFilter filter, void* context,
                const SortKey* keys, int keyCount);
void FreeView(RecordsetView* view);

// Moves: 0 done, 1 no current record (nothing changed).
int ViewMoveNext(RecordsetView* view);
int ViewMovePrevious(RecordsetView* view);
// The current row, just deleted, leaves the view; the position stays where the following row
// now stands, marked deleted until the next move.
void ViewDropCurrent(RecordsetView* view);
void ViewMoveFirst(RecordsetView* view);
void ViewMoveLast(RecordsetView* view);
// a + b held at the int64 limits instead of wrapping.
int64_t SaturatingAdd(int64_t a, int64_t b);
// start: the position moved from. 0 done, 1 no current record.
int ViewMove(RecordsetView* view, int64_t start, int64_t count);
void SetViewPosition(RecordsetView* view, int32_t position);
int ViewBof(const RecordsetView* view, int adding);
int ViewEof(const RecordsetView* view, int adding);
int64_t ViewAbsolutePosition(const RecordsetView* view, int adding);
// The view position of a bookmark (ResultSet row number + 1), or -1.
int32_t BookmarkPosition(const RecordsetView* view, double bookmark);
// 1 with the bookmark of the current row, 0 without a current row.
int ViewBookmark(const RecordsetView* view, double* bookmark);

// A row the view's Recordset has written: added (a new row of the shared result, standing as the
// view's last row; other views over the result see it once they are rebuilt) or edited (the
// current row). Base-column values are copied from row, one value per table column. 0 when
// memory fails: the result then lacks the written row.
int TakeWrittenRow(RecordsetView* view, ResultSet* result, uint32_t rowId, const TypedValue* row,
                   int32_t tableColumns, int adding);

// ADO types and sizes of result columns.
int32_t FieldAdoType(const ResultColumn* column);
int64_t FieldDefinedSize(const ResultColumn* column);
uint8_t FieldPrecision(const ResultColumn* column);

struct IndexDefinition;
// The index's key columns (first 8) found among the result's base columns, descending where
// the index does not store ascending; 0 when one is missing.
int SeekColumns(const ResultSet* result, const IndexDefinition* index, SortKey* keys);
// Seek over a view in index order: the position found, or the view count (EOF). option is
// 1 first equal, 2 last equal, 4 after or equal, 8 after, 16 before or equal, 32 before.
int32_t SeekView(const RecordsetView* view, const ResultSet* result, const SortKey* keys,
                 const TypedValue* values, int valueCount, int option);
