// Command texts: a bare table name becomes a SELECT * built directly (never lexed), every
// other text is parsed; SELECT runs through the executor, the data-changing statements row
// by row through the row writer.
#include "statements.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "binding.h"
#include "catalog.h"
#include "collation.h"
#include "dates.h"
#include "engine_errors.h"
#include "executor.h"
#include "little_endian.h"
#include "row_writer.h"
#include "rows.h"
#include "select_parser.h"
#include "services.h"
#include "sql_parser.h"
#include "table_definition.h"

// Runs one command text against an open database and hands back either a result set or a count of
// changed rows. RunStatement marks the stack and calls RunMarked, which builds a SelectQuery in
// one arena, sends a SELECT to the executor and anything else to RunChange, then releases the
// arena. RunChange finds the target table and dispatches to the ALTER, DELETE, INSERT or UPDATE
// code, which shares a StatementRun. A failure travels as 0 or null together with a message in the
// caller's error buffer, and RunMarked turns that message into the HRESULT at the end.
static const char CannotFind[] =
    "The database engine cannot find the input table or query '%s'.  Make sure it exists and that its "
    "name is spelled correctly.";
static const char ReadOnly[] = "Cannot update. Database or object is read-only.";
static const char Unspecified[] = "Unspecified error";
// TraceChars sizes a 400-byte buffer with its terminator. ErrorTextChars is the last index
// RunMarked writes in the caller's error text, so that buffer needs at least 320 bytes.
enum { TraceChars = 399, TableNameOptionChars = 130, ErrorTextChars = 319 };

static int IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Statement grammar -----------------------------------------------------------------------------

static int Expect(SqlParser* parser, const char* keyword, const char* what) {
    if (!TokenIsKeyword(&parser->token, keyword)) {
        SyntaxErrorOnce(parser, what);
        return 0;
    }
    return NextToken(parser);
}

static int ExpectOperator(SqlParser* parser, const char* op, const char* what) {
    if (!TokenIsOperator(&parser->token, op)) {
        SyntaxErrorOnce(parser, what);
        return 0;
    }
    return NextToken(parser);
}

// A column name, qualifier.column allowed (the part after the point is kept).
static char16_t* ParseColumnName(SqlParser* parser) {
    if (parser->token.kind != TokenName) {
        SyntaxErrorOnce(parser, "column name");
        return nullptr;
    }
    // The pointer is taken before NextToken replaces the token. It ends up stored in the
    // statement, so the token's text must stay alive after the parser has moved on.
    char16_t* name = const_cast<char16_t*>(parser->token.text);
    if (!NextToken(parser)) return nullptr;
    // One qualifier at most: in a.b.c the name becomes b and the second point is left for the
    // caller, whose next expected token then does not match.
    if (TokenIsOperator(&parser->token, ".") || TokenIsOperator(&parser->token, "!")) {
        if (!NextToken(parser)) return nullptr;
        if (parser->token.kind != TokenName) {
            SyntaxErrorOnce(parser, "column name");
            return nullptr;
        }
        name = const_cast<char16_t*>(parser->token.text);
        if (!NextToken(parser)) return nullptr;
    }
    return name;
}

// The array may move when it grows, so the new block is stored back before the name is written.
// When growing fails, the old array and the count stay as they were.
static int AppendName(SqlParser* parser, SelectQuery* s, char16_t* name) {
    void* block = s->columnNames;
    if (!ArenaGrowArray(parser->arena, &block, s->namedCount, &s->namedCapacity, sizeof(char16_t*))) return 0;
    s->columnNames = static_cast<char16_t**>(block);
    s->columnNames[s->namedCount++] = name;
    return 1;
}

// Accepts a null value as a failure, which lets callers pass the result of ParseOr straight in
// without testing it first.
static int AppendValue(SqlParser* parser, SelectQuery* s, ExprNode* value) {
    if (!value) return 0;
    void* block = s->values;
    if (!ArenaGrowArray(parser->arena, &block, s->valueCount, &s->valueCapacity, sizeof(ExprNode*))) return 0;
    s->values = static_cast<ExprNode**>(block);
    s->values[s->valueCount++] = value;
    return 1;
}

static int ParseTarget(SqlParser* parser, SelectQuery* s) {
    // A reserved word is refused as a table name unless it is quoted, so UPDATE SET ... is
    // reported as a missing table name instead of taking SET for the table.
    if (parser->token.kind != TokenName || (!parser->token.quoted && IsReservedWord(&parser->token))) {
        SyntaxErrorOnce(parser, "table name");
        return 0;
    }
    return ParseFromItem(parser, s, 0, 0);
}

// Reads INSERT INTO with an optional column list, followed by either a SELECT or one VALUES list.
// The names and values go into two arrays paired by index, which RunInsert later walks together.
static SelectQuery* ParseInsert(SqlParser* parser) {
    SelectQuery* s = NewQuery(parser->arena, StatementInsert);
    if (!s) return nullptr;
    parser->query = s;
    if (!NextToken(parser) || !Expect(parser, "INTO", "INSERT INTO") || !ParseTarget(parser, s)) return nullptr;
    if (TokenIsOperator(&parser->token, "(")) {
        s->hasColumnList = 1;
        if (!NextToken(parser)) return nullptr;
        for (;;) {
            char16_t* name = ParseColumnName(parser);
            if (!name || !AppendName(parser, s, name)) return nullptr;
            if (!TokenIsOperator(&parser->token, ",")) break;
            if (!NextToken(parser)) return nullptr;
        }
        if (!ExpectOperator(parser, ")", "missing )")) return nullptr;
    }
    if (TokenIsKeyword(&parser->token, "SELECT")) {
        SelectQuery* first = ParseSelect(parser);
        if (!first || !(s->insertSource = ParseUnion(parser, first, 0))) return nullptr;
        // The parser's current query is put back to the INSERT once the nested SELECT has been
        // parsed.
        parser->query = s;
        return s;
    }
    if (!Expect(parser, "VALUES", "VALUES") || !ExpectOperator(parser, "(", "VALUES (")) return nullptr;
    for (;;) {
        if (!AppendValue(parser, s, ParseOr(parser))) return nullptr;
        if (!TokenIsOperator(&parser->token, ",")) break;
        if (!NextToken(parser)) return nullptr;
    }
    if (!ExpectOperator(parser, ")", "missing )")) return nullptr;
    // Only a written column list can be checked here: (a, b) VALUES (1) has 2 names and 1 value
    // and is refused. Without a list the table's own columns count, and RunInsert compares against
    // those once the table is known.
    if (s->hasColumnList && s->namedCount != s->valueCount) {
        // The caller may pass no error buffer. When there is one it is emptied first, so that this
        // message replaces whatever is already there.
        if (parser->error) {
            parser->error[0] = 0;
            SetFirstErrorText(parser->error, static_cast<size_t>(parser->errorSize),
                              "Number of query values and destination fields are not the same.");
        }
        return nullptr;
    }
    return s;
}

// Each SET item appends one name and one value, so columnNames[i] and values[i] belong together
// and namedCount equals valueCount. UpdateRows relies on this pairing.
static SelectQuery* ParseUpdate(SqlParser* parser) {
    SelectQuery* s = NewQuery(parser->arena, StatementUpdate);
    if (!s) return nullptr;
    parser->query = s;
    if (!NextToken(parser) || !ParseTarget(parser, s) || !Expect(parser, "SET", "UPDATE ... SET")) return nullptr;
    for (;;) {
        char16_t* name = ParseColumnName(parser);
        if (!name || !ExpectOperator(parser, "=", "=")) return nullptr;
        if (!AppendName(parser, s, name) || !AppendValue(parser, s, ParseOr(parser))) return nullptr;
        if (!TokenIsOperator(&parser->token, ",")) break;
        if (!NextToken(parser)) return nullptr;
    }
    if (TokenIsKeyword(&parser->token, "WHERE")) {
        if (!NextToken(parser) || !(s->where = ParseOr(parser))) return nullptr;
    }
    return s;
}

static SelectQuery* ParseDelete(SqlParser* parser) {
    SelectQuery* s = NewQuery(parser->arena, StatementDelete);
    if (!s) return nullptr;
    parser->query = s;
    if (!NextToken(parser)) return nullptr;
    // Between DELETE and FROM, a star, a name, or a name followed by .* or !* may stand. All of it
    // is skipped: the target table comes from the FROM part alone.
    if (TokenIsOperator(&parser->token, "*")) {
        if (!NextToken(parser)) return nullptr;
    } else if (parser->token.kind == TokenName && !TokenIsKeyword(&parser->token, "FROM")) {
        if (!NextToken(parser)) return nullptr;
        if (TokenIsOperator(&parser->token, ".") || TokenIsOperator(&parser->token, "!")) {
            if (!NextToken(parser) || !ExpectOperator(parser, "*", "DELETE FROM")) return nullptr;
        }
    }
    if (!Expect(parser, "FROM", "DELETE FROM") || !ParseTarget(parser, s)) return nullptr;
    if (TokenIsKeyword(&parser->token, "WHERE")) {
        if (!NextToken(parser) || !(s->where = ParseOr(parser))) return nullptr;
    }
    return s;
}

// Accepts one form, ALTER TABLE t ALTER COLUMN c with VARCHAR, TEXT or CHAR and a size in
// brackets. The table name is put into a FROM item, so that RunChange finds the target in
// fromItems[0] as for the other statements.
static SelectQuery* ParseAlter(SqlParser* parser) {
    SelectQuery* s = NewQuery(parser->arena, StatementAlter);
    if (!s) return nullptr;
    parser->query = s;
    if (!NextToken(parser) || !Expect(parser, "TABLE", "ALTER TABLE")) return nullptr;
    if (parser->token.kind != TokenName) {
        SyntaxErrorOnce(parser, "table name");
        return nullptr;
    }
    FromItem* target = AppendFromItem(parser->arena, s);
    if (!target) return nullptr;
    target->tableName = const_cast<char16_t*>(parser->token.text);
    if (!NextToken(parser) || !Expect(parser, "ALTER", "ALTER COLUMN") || !Expect(parser, "COLUMN", "ALTER COLUMN"))
        return nullptr;
    if (parser->token.kind != TokenName) {
        SyntaxErrorOnce(parser, "column name");
        return nullptr;
    }
    s->alterColumn = const_cast<char16_t*>(parser->token.text);
    if (!NextToken(parser)) return nullptr;
    if (!TokenIsKeyword(&parser->token, "VARCHAR") && !TokenIsKeyword(&parser->token, "TEXT") &&
        !TokenIsKeyword(&parser->token, "CHAR")) {
        SyntaxErrorOnce(parser, "VARCHAR(n)");
        return nullptr;
    }
    if (!NextToken(parser) || !ExpectOperator(parser, "(", "VARCHAR(n)")) return nullptr;
    // Only a whole number passes here. Its range, 1 to 255, is tested in RunAlter together with
    // the column's type.
    if (parser->token.kind != TokenNumber || !parser->token.integer) {
        SyntaxErrorOnce(parser, "field size");
        return nullptr;
    }
    s->alterSize = static_cast<int32_t>(parser->token.number);
    if (!NextToken(parser) || !ExpectOperator(parser, ")", ")")) return nullptr;
    return s;
}

// The parser lives on this stack frame while the statement it builds lives in the arena, so the
// result stays valid until the caller releases that arena.
SelectQuery* ParseStatement(const char16_t* text, StatementArena* arena, char* error, int32_t errorSize) {
    SqlParser parser;
    StartParser(&parser, text, arena, error, errorSize);
    if (!NextToken(&parser)) return nullptr;
    SelectQuery* statement = nullptr;
    // Points at the parser's own token, so after each NextToken it shows the new current token.
    // The checks at the end of the function depend on that.
    SqlToken* t = &parser.token;
    if (TokenIsKeyword(t, "SELECT")) {
        SelectQuery* first = ParseSelect(&parser);
        statement = first ? ParseUnion(&parser, first, 0) : nullptr;
    } else if (TokenIsKeyword(t, "INSERT")) {
        statement = ParseInsert(&parser);
    } else if (TokenIsKeyword(t, "UPDATE")) {
        statement = ParseUpdate(&parser);
    } else if (TokenIsKeyword(t, "DELETE")) {
        statement = ParseDelete(&parser);
    } else if (TokenIsKeyword(t, "ALTER")) {
        statement = ParseAlter(&parser);
    } else {
        SetFirstErrorText(error, static_cast<size_t>(errorSize),
                          "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.");
        return nullptr;
    }
    if (!statement) {
        // A failed parse that left no message is taken to be an allocation that failed.
        if (error && !error[0]) SetFirstErrorText(error, static_cast<size_t>(errorSize), "out of memory");
        return nullptr;
    }
    // One closing semicolon is allowed and nothing may follow it: DELETE FROM a; DELETE FROM b
    // stops at the second DELETE with an error, before anything has run.
    if (TokenIsOperator(t, ";") && !NextToken(&parser)) return nullptr;
    if (t->kind != TokenEnd) {
        SyntaxErrorOnce(&parser, "end of statement");
        return nullptr;
    }
    // Taken from the parser only after the whole text has been read, so that it covers every
    // marker. RunMarked copies it into the named-parameter state.
    statement->markerCount = parser.parameterCount;
    return statement;
}

// Table-name commands ----------------------------------------------------------------------------

// The name a table-name command stands for: the text, or the name inside one bracketed or
// back-quoted name whose closing character is only at the end.
static char16_t* TableNameOf(const char16_t* text, StatementArena* arena) {
    size_t n = 0;
    while (text[n]) ++n;
    // [a b] has 5 characters and gives the 3 inside. In [a].[b] a closing bracket is met at index
    // 2, before the end, so the whole text is kept as the name. The test for at least 2 characters
    // keeps n - 2 from wrapping on a lone bracket.
    if (n >= 2 && (text[0] == '[' || text[0] == '`')) {
        char16_t close = text[0] == '[' ? u']' : u'`';
        int inner = text[n - 1] == close;
        for (size_t i = 1; inner && i + 1 < n; ++i)
            if (text[i] == close) inner = 0;
        if (inner) return ArenaCopyText(arena, text + 1, n - 2);
    }
    return ArenaCopyText(arena, text, n);
}

// Decides whether a text of unknown kind is a table name. On 0 the caller's name pointer is left
// untouched, still null, and the text goes to the parser.
static int LooksLikeTableName(DatabaseHandle* database, const char16_t* text, StatementArena* arena, char16_t** name) {
    size_t n = 0;
    // A blank or an opening bracket anywhere, even inside a bracketed name, rules the text out
    // before any copy or catalog lookup is made.
    for (; text[n]; ++n)
        if (IsBlank(text[n]) || text[n] == '(') return 0;
    char16_t* candidate = TableNameOf(text, arena);
    if (!candidate) return 0;
    size_t length = 0;
    while (candidate[length]) ++length;
    // The length is measured on the name without its brackets. 130 characters still pass, 131 do
    // not, and the table must also be found in the database.
    if (length > TableNameOptionChars || !FindTable(database, candidate)) return 0;
    *name = candidate;
    return 1;
}

// SELECT * over one FROM item naming the table, without any lexing of the name.
static SelectQuery* SelectAllFrom(StatementArena* arena, char16_t* name) {
    SelectQuery* query = NewQuery(arena, StatementSelect);
    if (!query) return nullptr;
    SelectItem* star = AppendSelectItem(arena, query);
    FromItem* from = AppendFromItem(arena, query);
    if (!star || !from || !(star->expression = NewNode(arena, NodeStar))) return nullptr;
    from->tableName = name;
    return query;
}

// Data-changing statements ------------------------------------------------------------------------

static int Fail(char* error, const char* format, const char16_t* name) {
    char ascii[96];
    WideToLogAscii(name, 79, ascii, sizeof ascii);
    SetFirstError(error, StatementErrorSize, format, ascii);
    return 0;
}

// Returns the first column whose name matches, or -1. Columns without a name are passed over.
static int32_t ColumnIndex(const TableDefinition* table, const char16_t* name) {
    for (int32_t c = 0; c < table->columnCount; ++c)
        if (table->columns[c].name && NamesEqual(table->columns[c].name, name)) return c;
    return -1;
}

static int RunAlter(DatabaseHandle* database, TableDefinition* table, SelectQuery* s, char* error) {
    int32_t c = ColumnIndex(table, s->alterColumn);
    if (c < 0) {
        // On a database that cannot be written, the read-only message takes precedence over the
        // unknown column.
        SetFirstErrorText(error, StatementErrorSize,
                          CheckWritable(database) ? "Syntax error in ALTER TABLE statement: unknown field." : ReadOnly);
        return 0;
    }
    if (!CheckWritable(database)) return SetFirstErrorText(error, StatementErrorSize, ReadOnly), 0;
    ColumnDefinition* column = &table->columns[c];
    if (column->type != JetText || s->alterSize < 1 || s->alterSize > 255)
        return SetFirstErrorText(error, StatementErrorSize, "Invalid field data type."), 0;
    // The stored length is in bytes, two per character: VARCHAR(50) gives 100 and the limit of 255
    // gives 510. The range check above must come first, as it keeps a negative size out of the
    // unsigned conversion. An equal length is accepted and written again.
    uint32_t length = static_cast<uint32_t>(2 * s->alterSize);
    if (length < column->length)
        return SetFirstErrorText(error, StatementErrorSize, "Making a text field smaller is not done."), 0;
    // The result has three cases: 0 for a definition that could not be read, negative for a failed
    // write, positive for success.
    int written = WriteColumnLength(database, table, c, length);
    if (written == 0) return SetFirstErrorText(error, StatementErrorSize, "Table definition unreadable."), 0;
    if (written < 0) return SetFirstErrorText(error, StatementErrorSize, "Disk or network error."), 0;
    // The change counts as done only once the pages are flushed. A cause already recorded by the
    // database is preferred to the general message.
    if (!FlushPages(database)) {
        if (!database->firstError[0]) SetFirstErrorText(error, StatementErrorSize, Unspecified);
        else SetFirstErrorText(error, StatementErrorSize, database->firstError);
        return 0;
    }
    return 1;
}

// What one data-changing statement carries from RunMarked down to its row loop. The pointers are
// borrowed: nothing here is freed through this struct.
struct StatementRun {
    OpenDatabaseEntry* entry;
    StatementArena* arena;
    TypedValue* parameters;
    int32_t parameterCount;
    char* error;
    // Raised after each row that was changed, but handed to the caller only if the whole statement
    // succeeds.
    int32_t affected;
    NamedParameters named;
};

// Clearing the whole context first leaves currentRows null and failed at 0. The context points
// into the run for its named parameters, so the run must outlive it.
static void StatementContext(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context) {
    memset(context, 0, sizeof *context);
    context->database = database;
    context->query = s;
    context->parameters = run->parameters;
    context->parameterCount = run->parameterCount;
    context->named = &run->named;
    context->error = run->error;
    context->errorSize = StatementErrorSize;
    context->arena = run->arena;
}

static int DeleteRows(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context,
                      TypedValue** current);

// The one-entry row array lives in this frame while the context belongs to the caller. Splitting
// off DeleteRows gives a single place to clear currentRows, whichever way the loop returns.
static int RunDelete(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context) {
    TypedValue* current[1] = {nullptr};
    int ok = DeleteRows(run, s, database, context, current);
    context->currentRows = nullptr;
    return ok;
}

static int DeleteRows(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context,
                      TypedValue** current) {
    FromItem* target = &s->fromItems[0];
    if (!ResolveColumns(context, s->where)) return 0;
    // Marks the first 256 columns at most in a bitmap of one bit each: column 10 is byte 1, bit 2.
    // This must precede MaterialiseTable.
    for (int32_t c = 0; c < target->table->columnCount && c < 256; ++c)
        target->referencedColumns[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    if (!MaterialiseTable(context, target)) return 0;
    context->currentRows = current;
    // The rows and their ids were collected before the loop, so deleting does not disturb the
    // walk.
    for (int32_t r = 0; r < target->rowCount; ++r) {
        current[0] = target->rows[r];
        if (s->where) {
            int truth = EvaluateCondition(context, s->where);
            // The failure flag is tested before the truth value, which means nothing after an
            // error. Only 1 selects a row, so a condition that is neither true nor false leaves it
            // alone.
            if (context->failed) return 0;
            if (truth != 1) continue;
        }
        // Checked after the condition has been evaluated and before the row is touched, so a
        // refused parameter stops the statement before its first deletion.
        if (!CheckNamedParameters(context)) return 0;
        char rowError[RowErrorSize] = {0};
        if (!DeleteRow(database, target->table, target->rowIds[r], rowError, sizeof rowError)) {
            SetFirstErrorText(run->error, StatementErrorSize, rowError[0] ? rowError : "Operation must use an updateable query.");
            return 0;
        }
        run->affected++;
    }
    return 1;
}

// Passes on the row writer's message, or a general one if it gave none, and returns 0 for the
// caller to hand on.
static int WriteFailed(StatementRun* run, const char* rowError) {
    SetFirstErrorText(run->error, StatementErrorSize, rowError[0] ? rowError : "Operation must use an updateable query.");
    return 0;
}

static int RunInsert(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context) {
    if (s->insertSource) return SetFirstErrorText(run->error, StatementErrorSize, "INSERT INTO ... SELECT : pas fait"), 0;
    TableDefinition* table = s->fromItems[0].table;
    static const char Unknown[] = "The INSERT INTO statement contains the following unknown field name: '%s'.  Make sure "
                                  "you have typed the name correctly, and try the operation again.";
    std::vector<int32_t> positions;
    // All target columns are settled before any memory is taken, so these early returns have
    // nothing to free. Without a column list, value i goes to column i, and one value too many is
    // reported with the table's name.
    for (int32_t i = 0; i < s->valueCount; ++i) {
        int32_t position = i;
        if (s->hasColumnList) {
            position = ColumnIndex(table, s->columnNames[i]);
            if (position < 0) return Fail(run->error, Unknown, s->columnNames[i]);
        } else if (i >= table->columnCount) {
            return Fail(run->error, Unknown, table->name);
        }
        positions.push_back(position);
    }
    size_t columns = static_cast<size_t>(table->columnCount > 0 ? table->columnCount : 1);
    // Zeroed slots can be freed without ever having been filled, and columns the statement does
    // not name keep that zeroed state when the row is written. At least one slot is requested,
    // because calloc of zero elements may return null.
    TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
    if (!values) return SetFirstErrorText(run->error, StatementErrorSize, "out of memory"), 0;
    // VALUES has no current row: a column reference reads NULL.
    s->fromCount = 0;
    int ok = 1;
    for (int32_t i = 0; ok && i < s->valueCount; ++i) {
        TypedValue v;
        ok = ResolveColumns(context, s->values[i]) && EvaluateExpression(context, s->values[i], &v);
        if (ok) {
            // The slot takes over the value by plain copy and FreeRowValues releases it later.
            // Freeing the slot first matters when a column is listed twice: the later value wins
            // and the earlier one does not leak.
            FreeValue(&values[positions[static_cast<size_t>(i)]]);
            values[positions[static_cast<size_t>(i)]] = v;
        }
    }
    // Put back on failure as well, since the loop ends through ok and not through a return.
    s->fromCount = 1;
    if (ok) ok = CheckNamedParameters(context);
    if (ok) {
        // NewRowId together with the flag 1 asks for a new row; UpdateRows passes an existing id
        // and 0.
        uint32_t rowId = NewRowId;
        char rowError[RowErrorSize] = {0};
        ok = WriteRow(database, table, &rowId, values, 1, rowError, sizeof rowError) ? 1 : WriteFailed(run, rowError);
        if (ok) run->affected = 1;
    }
    FreeRowValues(values, columns);
    return ok;
}

// Resolves every name first, then collects the rows, then rewrites the matching ones one at a
// time. An unknown column in SET or an unresolved expression therefore stops the statement before
// any row is read.
static int UpdateRows(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context,
                      TypedValue** current) {
    FromItem* target = &s->fromItems[0];
    TableDefinition* table = target->table;
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < s->namedCount; ++i) {
        int32_t position = ColumnIndex(table, s->columnNames[i]);
        if (position < 0)
            return Fail(run->error, "No value given for one or more required parameters. (%s)", s->columnNames[i]);
        positions.push_back(position);
        if (!ResolveColumns(context, s->values[i])) return 0;
    }
    if (!ResolveColumns(context, s->where)) return 0;
    for (int32_t c = 0; c < table->columnCount && c < 256; ++c)
        target->referencedColumns[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    if (!MaterialiseTable(context, target)) return 0;
    context->currentRows = current;
    size_t columns = static_cast<size_t>(table->columnCount > 0 ? table->columnCount : 1);
    for (int32_t r = 0; r < target->rowCount; ++r) {
        current[0] = target->rows[r];
        if (s->where) {
            int truth = EvaluateCondition(context, s->where);
            if (context->failed) return 0;
            if (truth != 1) continue;
        }
        char rowError[RowErrorSize] = {0};
        TypedValue* values = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
        if (!values) return SetFirstErrorText(run->error, StatementErrorSize, "out of memory"), 0;
        uint32_t rowId = target->rowIds[r];
        // The row is read again into a fresh array that the SET values overwrite, while
        // expressions keep reading the collected row in current[0]. With a = 1 and b = 2, SET a =
        // b, b = a thus gives a = 2 and b = 1.
        int ok = ReadRowById(database, table, rowId, values, rowError, sizeof rowError);
        for (int32_t i = 0; ok && i < s->namedCount; ++i) {
            TypedValue v;
            ok = EvaluateExpression(context, s->values[i], &v);
            if (ok) {
                FreeValue(&values[positions[static_cast<size_t>(i)]]);
                values[positions[static_cast<size_t>(i)]] = v;
            }
        }
        if (ok) ok = CheckNamedParameters(context);
        if (ok && !WriteRow(database, table, &rowId, values, 0, rowError, sizeof rowError)) ok = 0;
        // Releases the row's values on success and failure alike, so the return below must stay
        // after it.
        FreeRowValues(values, columns);
        // A failed expression has set the context's flag and needs no second message; otherwise
        // the row reader's or writer's text is reported.
        if (!ok) return context->failed ? 0 : WriteFailed(run, rowError);
        run->affected++;
    }
    return 1;
}

static int RunUpdate(StatementRun* run, SelectQuery* s, DatabaseHandle* database, EvalContext* context) {
    TypedValue* current[1] = {nullptr};
    int ok = UpdateRows(run, s, database, context, current);
    context->currentRows = nullptr;
    return ok;
}

// Expects a statement whose first FROM item names the target, as the four parsers guarantee by
// adding one before they succeed.
static int RunChange(StatementRun* run, SelectQuery* s) {
    DatabaseHandle* database = run->entry->database;
    FromItem* target = &s->fromItems[0];
    DatabaseHandle* owner = nullptr;
    TableDefinition* table = FindTableOrLink(database, target->tableName, &owner);
    if (!table) return Fail(run->error, CannotFind, target->tableName);
    // No owner means the table is in this database itself. For a linked table the owner is the
    // database that holds the rows, and its read-only state is the one that counts.
    if (!owner) owner = database;
    if (owner->readOnly) return SetFirstErrorText(run->error, StatementErrorSize, ReadOnly), 0;
    target->table = table;
    target->database = owner;
    // Leaves before the context is built, so ALTER has no rows or subquery cache to release.
    if (s->statementKind == StatementAlter) return RunAlter(owner, table, s, run->error);
    EvalContext context;
    StatementContext(run, s, database, &context);
    int ok = 0;
    switch (s->statementKind) {
        case StatementDelete: ok = RunDelete(run, s, owner, &context); break;
        case StatementInsert: ok = RunInsert(run, s, owner, &context); break;
        default: ok = RunUpdate(run, s, owner, &context); break;
    }
    // Also when no row was changed: the statement is refused whatever the rows are.
    if (ok) ok = CheckNamedParameters(&context);
    // Runs after success and failure alike; the functions called above return early and leave the
    // collected rows for this point to free.
    FreeTableRows(target);
    FreeSubqueryCache(&context);
    if (!ok && !run->error[0]) SetFirstErrorText(run->error, StatementErrorSize, "Operation must use an updateable query.");
    return ok;
}

// The statement runner ---------------------------------------------------------------------------

// Written only when it changes: statements of two Connections may run on two threads.
static void SetSqlTrace(void (*trace)(const char* line)) {
    if (SqlTrace != trace) SqlTrace = trace;
}

// Only adds log lines. It looks for each non-table catalog name, in single quotes, inside the
// error text, so it depends on messages such as CannotFind quoting the name that way and on both
// sides cutting it at 79 characters.
static void LogObjectKinds(DatabaseHandle* database, const char* error) {
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        const CatalogEntry* e = &database->catalog[i];
        if (e->type == CatalogTable || !e->name) continue;
        char name[96], quoted[100];
        WideToLogAscii(e->name, 79, name, sizeof name);
        snprintf(quoted, sizeof quoted, "'%s'", name);
        if (strstr(error, quoted))
            DebugLog("\xC2\xAB %s \xC2\xBB est un objet de genre %ld de la base (5 : requete enregistree, 6 : table liee) : pas fait",
                     name, static_cast<long>(e->type));
    }
}

static int32_t RunMarked(OpenDatabaseEntry* entry, const char16_t* text, int32_t options, TypedValue* parameters,
                         int32_t parameterCount, ResultSet** result, int32_t* recordsAffected, char* errorText);

int32_t RunStatement(OpenDatabaseEntry* entry, const char16_t* text, int32_t options, TypedValue* parameters,
                     int32_t parameterCount, ResultSet** result, int32_t* recordsAffected, char* errorText) {
    // The address of this local serves as the mark for the depth of the stack. The work is done in
    // RunMarked so that its frame lies beyond the mark.
    char here = 0;
    const char* previous = MarkEngineStack(&here);
    int32_t hresult = RunMarked(entry, text, options, parameters, parameterCount, result, recordsAffected, errorText);
    // Restoring the earlier mark lets a statement run inside another one without losing the outer
    // mark.
    EngineStackBase = previous;
    return hresult;
}

static int32_t RunMarked(OpenDatabaseEntry* entry, const char16_t* text, int32_t options, TypedValue* parameters,
                         int32_t parameterCount, ResultSet** result, int32_t* recordsAffected, char* errorText) {
    // The outputs are set before anything can fail, so a refused statement leaves a null result
    // and a count of 0. Both pointers may be null; errorText may not.
    if (result) *result = nullptr;
    if (recordsAffected) *recordsAffected = 0;
    errorText[0] = 0;
    DatabaseHandle* database = entry->database;
    if (!text) text = u"";
    while (IsBlank(*text)) ++text;
    StatementArena arena{nullptr, 0, 0};
    char16_t* tableName = nullptr;
    // The explicit table options take the text as a name without looking it up, so a missing table
    // only shows when the SELECT runs. Only the unknown kind asks the catalog first, and with none
    // of these options the text is parsed.
    if (options & (CommandTable | CommandTableDirect)) tableName = TableNameOf(text, &arena);
    else if (options & CommandUnknown) LooksLikeTableName(database, text, &arena, &tableName);
    char trace[TraceChars + 1];
    if (tableName) {
        char name[TraceChars - 16];
        // The name is held to 382 characters so that the trace fits: 15 before it and the closing
        // bracket make 398, within the 399 available.
        WideToLogAscii(tableName, sizeof name - 1, name, sizeof name);
        snprintf(trace, sizeof trace, "SELECT * FROM [%s]", name);
    } else {
        WideToLogAscii(text, TraceChars, trace, sizeof trace);
    }
    // Installed before any statement runs, so the row writer has its date reader by the time the
    // first row is written.
    SetRowWriterDateReader(ParseDateText);
    if (Journal) DebugLog("ordre : %s", trace);
    SetSqlTrace(Journal ? LogText : nullptr);
    SelectQuery* statement = tableName ? SelectAllFrom(&arena, tableName)
                                       : ParseStatement(text, &arena, errorText, StatementErrorSize);
    if (!statement && !errorText[0]) SetFirstErrorText(errorText, StatementErrorSize, "out of memory");
    StatementRun run{entry, &arena, parameters, parameterCount, errorText, 0, {}};
    run.named.markers = statement ? statement->markerCount : 0;
    int ok = statement != nullptr;
    if (ok && statement->statementKind == StatementSelect) {
        ResultSet* rows = ExecuteSelect(database, statement, &arena, parameters, parameterCount, errorText, StatementErrorSize);
        ok = rows != nullptr;
        // The caller owns the rows from here on. If it asked for none, they are freed at once.
        if (ok && result) *result = rows;
        else FreeResultSet(ok ? rows : nullptr);
    } else if (ok) {
        ok = RunChange(&run, statement);
    }
    // Copied out now because the statement lives in the arena released on the next line. The trace
    // and the error text are separate buffers and stay readable.
    uint8_t kind = statement ? statement->statementKind : 0;
    ReleaseArena(&arena);
    int32_t hresult = 0;
    // A message left in the buffer refuses the statement even if the run reported success; rows
    // already handed out are then taken back below.
    if (ok && !errorText[0]) {
        if (recordsAffected) *recordsAffected = run.affected;
        // Counts successful statements other than SELECT, including those that changed no row.
        if (kind != StatementSelect) entry->changeCount++;
    } else {
        if (!errorText[0]) SetFirstErrorText(errorText, StatementErrorSize, Unspecified);
        // Cuts the text at 319 characters before it is searched for its HRESULT.
        errorText[ErrorTextChars] = 0;
        // With the journal on, the text was already logged before running; otherwise only refused
        // statements leave a line.
        if (!Journal) DebugLog("ordre refuse : %s", trace);
        hresult = EngineMessageToHresult(errorText);
        if (hresult == static_cast<int32_t>(0x80040E37u)) LogObjectKinds(database, errorText);
        if (result && *result) {
            FreeResultSet(*result);
            *result = nullptr;
        }
    }
    SetSqlTrace(nullptr);
    return hresult;
}
