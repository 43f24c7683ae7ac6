// Lexer, expression parser, SELECT parser and criteria: tokens, trees as S-expressions, each
// syntax message with its near-text, and the depth limits.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "result_set.h"
#include "sql_lexer.h"
#include "sql_parser.h"
#include "statements.h"

namespace {

// Feeds text to three entry points of the parser and compares what comes out as plain strings.
// Tokens drives the lexer alone, Dump parses one expression with ParseOr and prints its tree, and
// StatementError runs a whole statement and returns "ok" or the message. The tests are mostly
// tables of cases run through one of these helpers. What the parser builds lives in a
// StatementArena, so this wrapper releases it at the end of a scope, and nodes must be read before
// then. The last test binds criteria to a hand-made ResultSet instead of a query.
struct Arena {
    StatementArena arena{nullptr, 0, 0};
    ~Arena() { ReleaseArena(&arena); }
};

// Widens char by char, which gives the right UTF-16 only for ASCII, so the narrow case texts must
// stay ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Collects tokens until the end of the text or the first failure. Tokens read before a failure are
// kept, so "x [abc" gives one name and the message of the open bracket. The error is an empty
// string when nothing failed, because the buffer starts zeroed.
std::vector<SqlToken> Tokens(Arena& a, const std::u16string& text, std::string* error) {
    char buffer[320] = {0};
    SqlParser p;
    StartParser(&p, text.c_str(), &a.arena, buffer, sizeof buffer);
    std::vector<SqlToken> out;
    // The bound of 50 keeps a lexer that stops advancing from hanging the test; the texts here are
    // far shorter.
    for (int i = 0; i < 50; ++i) {
        if (!NextToken(&p)) break;
        if (p.token.kind == TokenEnd) break;
        out.push_back(p.token);
    }
    *error = buffer;
    return out;
}

// Returns the tree of one expression, or an empty string when the parser gives no node. Text left
// over after a complete expression is no error at this level: "a = b = c" gives "(= a b) |rest",
// because ParseOr stops at the second "=" and leaves it to its caller.
std::string Dump(const std::string& text, std::string* error = nullptr) {
    // Static, so the trees of all calls share one arena that is released at program exit.
    static Arena a;
    char buffer[320] = {0};
    SqlParser p;
    // A deque keeps its elements in place on push_back. A vector would move the strings when it
    // grows, and the short ones hold their characters inside the object, so earlier pointers into
    // them would dangle.
    static std::deque<std::u16string> texts;  // the trees point into their texts
    texts.push_back(U(text));
    std::u16string* owned = &texts.back();
    StartParser(&p, owned->c_str(), &a.arena, buffer, sizeof buffer);
    // ParseOr is called here without ParseStatement, so the current query has to be set by hand
    // before parsing cases such as COUNT(*) or a subquery.
    p.query = NewQuery(&a.arena, StatementSelect);
    std::string out;
    if (NextToken(&p)) {
        // ParseOr starts from the token already in p.token, which is why NextToken must have
        // succeeded first.
        ExprNode* node = ParseOr(&p);
        if (node) {
            char tree[2000];
            DumpTree(node, tree, sizeof tree);
            out = tree;
            if (p.token.kind != TokenEnd) out += " |rest";
        }
    }
    if (error) *error = buffer;
    return out;
}

// Shows where one token ends and the next begins. "[a]]" is a name and a stray "]", so a doubled
// bracket is no escape, while a doubled quote inside a string is. "a< >b" gives two operators
// because of the space, "1.5e" leaves the "e" as a name since no exponent digits follow, and
// "a--b" holds two minus signs, not a comment.
TEST(SqlLexer, TokensOfTheEdgeCases) {
    struct Case {
        const char* text;
        // The kinds expected before the end or the error; empty when the very first token fails.
        std::vector<uint8_t> kinds;
        const char* error;
    } cases[] = {
        {"[a]]", {TokenName, TokenOperator}, ""},
        {"'it''s'", {TokenString}, ""},
        {"a<>b", {TokenName, TokenOperator, TokenName}, ""},
        {"a< >b", {TokenName, TokenOperator, TokenOperator, TokenName}, ""},
        {"? :Start", {TokenParameter, TokenParameter}, ""},
        {"$total _x", {TokenName, TokenName}, ""},
        {"1.5e", {TokenNumber, TokenName}, ""},
        {"#12/31/2024#", {TokenDate}, ""},
        {"#hello#", {}, "Syntax error in query (date, near '')"},
        {"#31.12.2024#", {}, "Syntax error in query (date, near '')"},
        {"x [abc", {TokenName}, "Syntax error in query (unterminated name, near '')"},
        {"'abc", {}, "Syntax error in query (unterminated string, near '')"},
        {"a--b", {TokenName, TokenOperator, TokenOperator, TokenName}, ""},
    };
    for (const Case& c : cases) {
        Arena a;
        std::string error;
        std::vector<SqlToken> tokens = Tokens(a, U(c.text), &error);
        // Must be an ASSERT: the loop below indexes c.kinds by the token count and would run past
        // its end if the counts differed.
        ASSERT_EQ(tokens.size(), c.kinds.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text << " #" << i;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// 2147483647 is the largest 32-bit Long; one more still parses, but with integer 0 and its value
// only in the double. A point or an exponent also clears the flag, even for whole values such as
// 1.0 and 1e3. "1.2.3" is a single token of 5 characters whose value stops at 1.2.
TEST(SqlLexer, NumbersAreLongOnlyWithoutPointExponentOrOverflow) {
    struct Case {
        const char* text;
        int integer;
        double value;
        int length;
    } cases[] = {
        {"2147483647", 1, 2147483647.0, 10}, {"2147483648", 0, 2147483648.0, 10}, {"1.0", 0, 1, 3},
        {"1e3", 0, 1000, 3},  {"00012.5", 0, 12.5, 7}, {"007", 1, 7, 3}, {"1.2.3", 0, 1.2, 5},
    };
    for (const Case& c : cases) {
        Arena a;
        std::string error;
        std::vector<SqlToken> tokens = Tokens(a, U(c.text), &error);
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0].integer, c.integer) << c.text;
        EXPECT_DOUBLE_EQ(tokens[0].number, c.value) << c.text;
        EXPECT_EQ(tokens[0].length, c.length) << c.text;
    }
    // Longer than 62 characters: the rest is a new number.
    Arena a;
    std::string error;
    // 70 nines are cut into a token of 62 and one of 8, with no error.
    std::vector<SqlToken> tokens = Tokens(a, U(std::string(70, '9')), &error);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].length, 62);
    EXPECT_EQ(tokens[1].length, 8);
}

// Brackets are stripped from the token text, so the text alone cannot tell [SELECT] from SELECT.
// The token has to remember that it was quoted, and TokenIsKeyword must respect it. The lower-case
// "select" also shows that keywords match in any case.
TEST(SqlLexer, QuotedNamesAreNeverKeywords) {
    Arena a;
    std::string error;
    std::vector<SqlToken> tokens = Tokens(a, u"[SELECT] select", &error);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(TokenIsKeyword(&tokens[0], "SELECT"));
    EXPECT_TRUE(TokenIsKeyword(&tokens[1], "SELECT"));
    EXPECT_EQ(std::u16string(tokens[0].text), u"SELECT");
}

// Operators of one level group to the left, and a unary minus binds tighter than "*", while NOT
// spans a whole comparison but stops at AND. A unary plus leaves no node, so "--+-1" has three
// neg. Parameters are numbered from 0 in reading order, whether written "?" or ":p". "[NULL] =
// NULL" prints the same word twice, but the left one is a column name.
TEST(SqlParser, TreesFollowPrecedence) {
    struct Case {
        const char* text;
        // The expected S-expression, with " |rest" appended when the parser stopped before the
        // end. "t.5" is such a case: ".5" is read as a number, so only t is left as the
        // expression. "a NOT b" stops likewise, because no LIKE, IN or BETWEEN follows the NOT.
        const char* tree;
    } cases[] = {
        {"a - b - c", "(- (- a b) c)"},
        {"a & b + c", "(+ (& a b) c)"},
        {"-a * b", "(* (neg a) b)"},
        {"NOT a = b AND c", "(and (not (= a b)) c)"},
        {"x NOT IN (1, 2, NULL)", "(not-in x 1 2 NULL)"},
        {"COUNT(*)", "(COUNT *)"},
        {"COUNT()", "(COUNT)"},
        {"Len (x)", "(Len x)"},
        {"t.*", "t.*"},
        {"t!*", "t.*"},
        {"[t].[c]", "t.c"},
        {"t!c", "t.c"},
        {"t.5", "t |rest"},
        {"a BETWEEN 1 AND 2 OR b IS NOT NULL", "(or (between a 1 2) (is-not-null b))"},
        {"a NOT LIKE 'x%'", "(not-like a 'x%')"},
        {"[NULL] = NULL", "(= NULL NULL)"},
        {"TRUE OR FALSE", "(or TRUE FALSE)"},
        {"? + :p", "(+ ?0 ?1)"},
        {"--+-1", "(neg (neg (neg 1)))"},
        {"a MOD 2 \\ 3", "(\\ (mod a 2) 3)"},
        {"a = b = c", "(= a b) |rest"},
        {"a NOT b", "a |rest"},
        {"k IN (SELECT k FROM u)", "(in k (select))"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Dump(c.text, &error), c.tree) << c.text << " " << error;
    }
}

// Each text must give no tree at all, not a partial one, and the near-text is the token at which
// the parser gave up, empty at the end of the text. "t. 5" fails here, while "t.5" in the test
// above does not: the space makes the dot a separator that needs a column name after it.
TEST(SqlParser, SyntaxMessagesNameThePartAndTheNearText) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"a IS 5", "Syntax error in query (IS NULL, near '5')"},
        {"a BETWEEN 1 OR 2", "Syntax error in query (BETWEEN ... AND, near 'OR')"},
        {"a IN 1", "Syntax error in query (IN (, near '1')"},
        {"a IN (1, 2", "Syntax error in query (missing ), near '')"},
        {"t. 5", "Syntax error in query (column name, near '5')"},
        {"(a + b", "Syntax error in query (missing ), near '')"},
        {"a + )", "Syntax error in query (expression, near ')')"},
        {"LEFT(a, b", "Syntax error in query (missing ), near '')"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Dump(c.text, &error), "") << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The query is only tested for null, and the result is a copied string, so nothing of the arena is
// used after it is released on return.
std::string StatementError(const std::u16string& text) {
    Arena a;
    char error[320] = {0};
    SelectQuery* q = ParseStatement(text.c_str(), &a.arena, error, sizeof error);
    return q ? std::string("ok") : std::string(error);
}

// Accepted texts are mixed with refused ones that differ by little, so that a loosened or
// tightened rule shows up on either side. A derived table in brackets needs the dot after "]", one
// trailing semicolon is allowed but nothing after it, and AS without an alias passes before WHERE.
// INSERT compares its column and value counts while parsing, before any table is looked up.
TEST(SqlParser, StatementsAndTheirMessages) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"SELECT TOP 2.9 DISTINCT a FROM t", "ok"},
        {"SELECT a FROM t WHERE x ORDER BY a", "ok"},
        {"SELECT a FROM t ORDER BY a WHERE x", "Syntax error in query (end of statement, near 'WHERE')"},
        {"SELECT 1+1", "ok"},
        {"SELECT * FROM (a INNER JOIN b ON a.k = b.k) LEFT JOIN c ON b.j = c.j", "ok"},
        {"SELECT * FROM ((SELECT x FROM t)) AS d", "ok"},
        {"SELECT * FROM [SELECT x FROM t]. AS d", "ok"},
        {"SELECT * FROM [SELECT x FROM t] AS d", "Syntax error in query ('.' after ], near 'AS')"},
        {"SELECT a FROM t AS WHERE a = 1", "ok"},
        {"SELECT TOP x a FROM t", "Syntax error in query (TOP n, near 'x')"},
        {"SELECT a AS 5 FROM t", "Syntax error in query (alias, near '5')"},
        {"SELECT a FROM t LEFT x", "Syntax error in query (JOIN, near 'x')"},
        {"SELECT a FROM t JOIN u", "Syntax error in query (JOIN ... ON, near '')"},
        {"SELECT a FROM t GROUP a", "Syntax error in query (GROUP BY, near 'a')"},
        {"SELECT a FROM t ORDER a", "Syntax error in query (ORDER BY, near 'a')"},
        {"SELECT a FROM WHERE", "Syntax error in query (table name, near 'WHERE')"},
        {"SELECT a FROM (t", "Syntax error in query (missing ), near '')"},
        {"SELECT a FROM t UNION 5", "Syntax error in query (SELECT after UNION, near '5')"},
        {"SELECT * FROM [SELECT x FROM t WHERE]. AS d", "Syntax error in query (expression, near '')"},
        {"SELECT * FROM [SELECT x FROM t) ]. AS d", "Syntax error in query (end of derived table, near ')')"},
        {"SELECT * FROM t WHERE EXISTS (SELECT * FROM u)", "Syntax error in query (missing ), near 'u')"},
        {"FROB x", "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
        {"INSERT t VALUES (1)", "Syntax error in query (INSERT INTO, near 't')"},
        {"INSERT INTO t (a, b) VALUES (1)", "Number of query values and destination fields are not the same."},
        {"INSERT INTO t (a VALUES (1)", "Syntax error in query (missing ), near 'VALUES')"},
        {"INSERT INTO t (a) (1)", "Syntax error in query (VALUES, near '(')"},
        {"INSERT INTO t VALUES 1", "Syntax error in query (VALUES (, near '1')"},
        {"UPDATE t x = 1", "Syntax error in query (UPDATE ... SET, near '=')"},
        {"UPDATE t SET 1 = 1", "Syntax error in query (column name, near '1')"},
        {"UPDATE t SET a 1", "Syntax error in query (=, near '1')"},
        {"DELETE t", "Syntax error in query (DELETE FROM, near '')"},
        {"DELETE * FROM t WHERE x IS NULL;", "ok"},
        {"DELETE t.* FROM t", "ok"},
        {"ALTER t", "Syntax error in query (ALTER TABLE, near 't')"},
        {"ALTER TABLE t COLUMN c", "Syntax error in query (ALTER COLUMN, near 'COLUMN')"},
        {"ALTER TABLE t ALTER COLUMN c LONG", "Syntax error in query (VARCHAR(n), near 'LONG')"},
        {"ALTER TABLE t ALTER COLUMN c TEXT(x)", "Syntax error in query (field size, near 'x')"},
        {"ALTER TABLE t ALTER COLUMN c TEXT(50", "Syntax error in query (), near '')"},
        {"SELECT 1; x", "Syntax error in query (end of statement, near 'x')"},
    };
    // Each case gets an arena of its own inside StatementError, so a refused statement leaves
    // nothing behind for the next.
    for (const Case& c : cases) EXPECT_EQ(StatementError(U(c.text)), c.result) << c.text;
}

// Checks the fields behind an "ok". The parenthesised join is flattened into one array in text
// order, and each item carries the kind of the join that brings it in: 0 for the first, 1 for
// INNER, 2 for LEFT.
TEST(SqlParser, SelectModifiersAndFromItems) {
    Arena a;
    char error[320] = {0};
    SelectQuery* q = ParseStatement(u"SELECT TOP 2.9 DISTINCT a FROM (a INNER JOIN b ON a.k = b.k) LEFT JOIN c ON b.j = c.j",
                                    &a.arena, error, sizeof error);
    ASSERT_NE(q, nullptr) << error;
    // TOP drops the fraction: 2.9 gives 2, where rounding would give 3.
    EXPECT_EQ(q->top, 2);
    EXPECT_EQ(q->distinct, 1);
    ASSERT_EQ(q->fromCount, 3);
    EXPECT_EQ(q->fromItems[0].joinKind, 0);
    EXPECT_EQ(q->fromItems[1].joinKind, 1);
    EXPECT_EQ(q->fromItems[2].joinKind, 2);
    q = ParseStatement(u"SELECT DISTINCT DISTINCTROW a FROM t", &a.arena, error, sizeof error);
    ASSERT_NE(q, nullptr);
    // DISTINCTROW after DISTINCT leaves the flag off, so the query keeps its duplicates.
    EXPECT_EQ(q->distinct, 0);
    // A UNION with ORDER BY runs as SELECT * over the chain, sorted by unqualified names.
    q = ParseStatement(u"SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY t.a", &a.arena, error, sizeof error);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->fromCount, 1);
    // The outer query has one source, the UNION chain as a derived query.
    ASSERT_NE(q->fromItems[0].derivedQuery, nullptr);
    ASSERT_EQ(q->orderCount, 1);
    // The text sorts by t.a, but t exists only inside the chain, so the qualifier must be dropped
    // for the outer query to find the column.
    EXPECT_EQ(q->orderBy[0].expression->qualifier, nullptr);
    // The ORDER BY was written after the second SELECT and must have moved to the outer query;
    // left in place, it would sort that one part alone.
    EXPECT_EQ(q->fromItems[0].derivedQuery->next->orderCount, 0);
}

// 15 UNIONs make 16 SELECTs, the most one chain may hold. The next one is refused with the same
// message as a missing SELECT, which is why the near-text is the word SELECT itself.
TEST(SqlParser, SeventeenSelectsInAUnionAreRefused) {
    std::string text = "SELECT 1";
    for (int i = 0; i < 15; ++i) text += " UNION SELECT 1";
    EXPECT_EQ(StatementError(U(text)), "ok");
    text += " UNION SELECT 1";
    EXPECT_EQ(StatementError(U(text)), "Syntax error in query (SELECT after UNION, near 'SELECT')");
}

// Two limits are at work: nesting, which is how deep the parser calls itself, and the height of
// the finished tree. Both have to end in a message, since input such as 100000 parentheses would
// otherwise exhaust the stack. The cases use the constants where the limit is approached closely,
// so they follow a change of value.
TEST(SqlParser, DepthLimitsGiveQueryIsTooComplex) {
    struct Case {
        std::string text;
        const char* result;
    };
    std::string deepParens = "SELECT " + std::string(MaxNestingDepth - 1, '(') + "1" + std::string(MaxNestingDepth - 1, ')');
    std::string tooDeepParens = "SELECT " + std::string(MaxNestingDepth + 1, '(') + "1" + std::string(MaxNestingDepth + 1, ')');
    // "1+1+1..." needs no nesting to parse, but each "+1" puts another node on top of the tree, so
    // this one is stopped by height.
    std::string chain = "SELECT 1";
    for (int i = 0; i < 100000; ++i) chain += "+1";
    std::string shortChain = "SELECT 1";
    // n operators give a tree of n + 1 levels with the leaf, so this one has MaxTreeDepth - 1
    // levels and has to pass.
    for (int i = 0; i < MaxTreeDepth - 2; ++i) shortChain += "+1";
    std::string nots = "SELECT * FROM t WHERE ";
    for (int i = 0; i < 1000; ++i) nots += "NOT ";
    nots += "a";
    std::string signs = "SELECT " + std::string(100000, '-') + "1";
    std::string subqueries = "SELECT 1";
    // Wraps the text from the inside out, which ends with 100 subqueries in one another.
    for (int i = 0; i < 100; ++i) subqueries = "SELECT (" + subqueries + ")";
    std::vector<Case> cases = {
        {deepParens, "ok"},
        {tooDeepParens, "Query is too complex."},
        {"SELECT " + std::string(100000, '('), "Query is too complex."},
        {chain, "Query is too complex."},
        {shortChain, "ok"},
        {nots, "Query is too complex."},
        {signs, "Query is too complex."},
        {subqueries, "Query is too complex."},
        {"SELECT * FROM " + std::string(100000, '(') + "t", "Syntax error in query (missing ), near '')"},
    };
    // Only the first 40 characters are shown on failure, as some texts are 100000 characters long
    // or more.
    for (const Case& c : cases) EXPECT_EQ(StatementError(U(c.text)), c.result) << c.text.substr(0, 40);
}

// The list holds the 100000 values 0 to 99999, and the tested expression is a child as well, so
// childCount is 100001.
TEST(SqlParser, LargeInListGrowsByDoubling) {
    std::string text = "SELECT 1 IN (0";
    for (int i = 1; i < 100000; ++i) text += "," + std::to_string(i);
    text += ")";
    Arena a;
    char error[320] = {0};
    // Kept in a variable because the tree may point into the text and is read after the call.
    std::u16string wide = U(text);
    SelectQuery* q = ParseStatement(wide.c_str(), &a.arena, error, sizeof error);
    ASSERT_NE(q, nullptr) << error;
    EXPECT_EQ(q->selectItems[0].expression->childCount, 100001);
    // Doubling: the children array is never more than twice what it holds.
    EXPECT_LT(q->selectItems[0].expression->childCapacity, 2 * 100001);
}

// The NUL is pushed separately, since a literal containing it would be cut there when made into a
// u16string. Only "SELECT 1" is then parsed.
TEST(SqlParser, NulEndsTheText) {
    std::u16string text = u"SELECT 1";
    text.push_back(0);
    text += u" garbage";
    EXPECT_EQ(StatementError(text), "ok");
}

// Builds a result with columns and no rows. calloc leaves every field not set here at zero or
// null, and each name is a heap copy. The caller must hand the result to FreeResultSet.
ResultSet* Recordset(const std::vector<std::u16string>& names) {
    ResultSet* r = static_cast<ResultSet*>(calloc(1, sizeof(ResultSet)));
    r->columnCount = static_cast<int32_t>(names.size());
    r->columns = static_cast<ResultColumn*>(calloc(names.size(), sizeof(ResultColumn)));
    for (size_t i = 0; i < names.size(); ++i) r->columns[i].name = DuplicateWide(names[i].c_str(), names[i].size());
    return r;
}

// Column names match in any case, as "id" finds Id. Parameters, aggregates and subqueries are
// refused even though they parse, and so is text left over after a complete condition.
TEST(SqlParser, CriteriaBindToTheRecordsetAndRefuseWhatCannotRun) {
    ResultSet* recordset = Recordset({u"Id", u"Name"});
    struct Case {
        const char16_t* text;
        bool accepted;
    } cases[] = {
        {u"Name LIKE 'A*'", true},   {u"id = 1 AND name = 'x'", true}, {u"Nom = 1", false},
        {u"Id = ?", false},          {u"SUM(Id) > 1", false},          {u"Id IN (SELECT k FROM u)", false},
        {u"Id = (SELECT 1)", false}, {u"Id = 1 extra", false},         {u"Id = ", false},
    };
    for (const Case& c : cases) {
        Arena a;
        ExprNode* node = ParseCriteria(recordset, c.text, &a.arena);
        EXPECT_EQ(node != nullptr, c.accepted);
        // Of the accepted cases only "Name LIKE 'A*'" starts with N; "Nom = 1" does too, but gives
        // no node.
        if (node && c.text[0] == 'N') {
            char tree[200];
            DumpTree(node, tree, sizeof tree);
            // The "*" of the criteria has become "%", the wildcard the LIKE node works with.
            EXPECT_STREQ(tree, "(like Name 'A%')");
            EXPECT_EQ(node->children[0]->source, 0);
            // Slots count from 0, so Name, the second column, is 1.
            EXPECT_EQ(node->children[0]->slot, 1);
        }
    }
    FreeResultSet(recordset);
}

}  // namespace
