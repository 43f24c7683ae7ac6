// Evaluator and built-in functions: three-valued logic, arithmetic without 32-bit overflow,
// LIKE (iterative, checked against the recursive definition), functions and declared types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "evaluator.h"
#include "functions.h"
#include "sql_parser.h"

namespace {

// Checks the evaluator mostly through text: Eval parses one expression, evaluates it in an almost
// empty context and turns the value or the error into a string, which RunTable compares with the
// expected one. Other tests fix the engine clock or call LikeMatch directly, with a plain
// recursive matcher as the reference on random input. U widens byte by byte, so the expressions
// must be plain ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Describe(const TypedValue& v) {
    char buffer[200];
    switch (v.kind) {
        case ValueNull: return "NULL";
        case ValueYesNo: return v.integer ? "Bool true" : "Bool false";
        case ValueLong: snprintf(buffer, sizeof buffer, "Long %d", v.integer); return buffer;
        case ValueInteger: snprintf(buffer, sizeof buffer, "Integer %d", v.integer); return buffer;
        case ValueDouble: snprintf(buffer, sizeof buffer, "Double %.15g", v.number); return buffer;
        case ValueDate: snprintf(buffer, sizeof buffer, "Date %.15g", v.number); return buffer;
        case ValueText: {
            std::string s = "Text '";
            // Characters from 0x80 up print as '?', so a '?' in an expected text can stand for a
            // real question mark or for such a character.
            for (uint32_t i = 0; i < v.text.length; ++i) s += v.text.chars[i] < 0x80 ? (char)v.text.chars[i] : '?';
            return s + "'";
        }
        // Kinds without a case above show only their number, so a table cannot check their values.
        default: snprintf(buffer, sizeof buffer, "kind %d", v.kind); return buffer;
    }
}

std::string Eval(const std::string& text) {
    StatementArena arena{nullptr, 0, 0};
    std::u16string wide = U(text);
    char error[320] = {0};
    SqlParser parser;
    StartParser(&parser, wide.c_str(), &arena, error, sizeof error);
    // Parsing starts at an expression instead of a statement, so the query the parser works on is
    // supplied by hand.
    parser.query = NewQuery(&arena, StatementSelect);
    std::string out;
    // NextToken loads the first token, which ParseOr expects to find in place.
    ExprNode* node = NextToken(&parser) ? ParseOr(&parser) : nullptr;
    // A leftover token counts as a parse error; otherwise "1 2" would pass as 1.
    if (!node || parser.token.kind != TokenEnd) {
        out = std::string("parse: ") + error;
    } else {
        // Zeroed on purpose: without parameters, aggregate slots or an arena, "?", "SUM(1)" and
        // "(SELECT 1)" parse but fail with the errors the tables expect.
        EvalContext context{};
        context.error = error;
        context.errorSize = sizeof error;
        TypedValue v;
        if (EvaluateExpression(&context, node, &v)) out = Describe(v);
        else out = std::string("error: ") + error;
        FreeValue(&v);
    }
    // Only now, because the tree lives in the arena; out holds its own copy of the result.
    ReleaseArena(&arena);
    return out;
}

struct Case {
    const char* text;
    const char* value;
};

void RunTable(const std::vector<Case>& cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the expression is printed to tell
    // which row failed.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.value) << c.text;
}

// The 1/0 rows prove that AND and OR skip the right side once the left decides, since evaluating
// it would report an error. 3 IN (1, NULL) is NULL because the unknown item might be 3, whereas 1
// IN (1, NULL) is already settled. BETWEEN accepts its bounds in either order.
TEST(Evaluator, ThreeValuedLogic) {
    RunTable({
        {"NULL AND FALSE", "Bool false"}, {"NULL OR TRUE", "Bool true"},   {"NULL AND TRUE", "NULL"},
        {"NOT NULL", "NULL"},             {"NULL IS NULL", "Bool true"},   {"1 IS NOT NULL", "Bool true"},
        {"FALSE AND 1/0", "Bool false"},  {"TRUE OR 1/0", "Bool true"},    {"NULL OR FALSE", "NULL"},
        {"5 BETWEEN 10 AND 1", "Bool true"}, {"3 IN (1, NULL)", "NULL"},   {"3 NOT IN (1, NULL)", "NULL"},
        {"1 IN (1, NULL)", "Bool true"},  {"1 NOT IN (2, 3)", "Bool true"}, {"NULL IN (1)", "NULL"},
        {"NULL BETWEEN 1 AND 2", "NULL"}, {"2 NOT BETWEEN 1 AND 3", "Bool false"},
    });
}

TEST(Evaluator, ArithmeticAndConcatenation) {
    RunTable({
        {"'a' & NULL", "Text 'a'"},      {"'a' + NULL", "NULL"},        {"1 & 2", "Text '12'"},
        {"'1' + 2", "Text '12'"},        {"'3' * 2", "Double 6"},       {"2147483647 + 1", "Double 2147483648"},
        {"7 \\ 2", "Long 3"},            {"7.5 \\ 2", "Long 4"},         {"-7 MOD 3", "Long -1"},
        {"-2.5 \\ 1", "Long -2"},        {"5 / 0", "error: Division by zero"}, {"5 \\ 0.4", "error: Division by zero"},
        {"4 / 2", "Double 2"},           {"NULL + 1", "NULL"},          {"3 - 5", "Long -2"},
        {"#1/1/2000# + 1", "Date 36527"}, {"1 + #1/1/2000#", "Double 36527"}, {"#1/2/2000# - #1/1/2000#", "Double 1"},
        {"#1/1/2000# * 2", "Double 73052"}, {"'abc' < 'ABD'", "Bool true"}, {"2 = 2.0", "Bool true"},
        // Each comparison at equal operands and on either side of them.
        {"2 <= 2", "Bool true"},  {"2 < 2", "Bool false"},  {"2 >= 2", "Bool true"},  {"2 > 2", "Bool false"},
        {"1 <= 2", "Bool true"},  {"3 <= 2", "Bool false"}, {"1 < 2", "Bool true"},   {"3 > 2", "Bool true"},
        {"1 >= 2", "Bool false"}, {"2 <> 2", "Bool false"}, {"2 != 3", "Bool true"},  {"2.5 <= 2.5", "Bool true"},
        {"'Bob' <= 'BOB'", "Bool true"}, {"'Bob' < 'BOB'", "Bool false"}, {"'Bob' = 'BOB'", "Bool true"},
        {"#1/1/2000# < #1/1/2000#", "Bool false"}, {"#1/1/2000# <= #1/1/2000#", "Bool true"}, {"NULL <= NULL", "NULL"},
        // 32-bit edges compute exactly.
        {"-(-2147483648)", "Double 2147483648"}, {"-2147483648 \\ -1", "Double 2147483648"},
        {"-2147483648 MOD -1", "Long 0"},   {"65536 * 65536", "Double 4294967296"}, {"-2147483648 * -1", "Double 2147483648"},
        {"-(2147483647)", "Long -2147483647"}, {"1e300 \\ 1e-300", "error: Division by zero"},
        {"1e300 \\ 3", "Double 3.33333333333333e+299"},
    });
}

TEST(Evaluator, ParametersAndAggregatesOutsideTheirPlace) {
    RunTable({
        {"?", "error: No value given for one or more required parameters."},
        {"SUM(1)", "error: Cannot have aggregate function in WHERE clause."},
        {"*", "error: expression not supported"},
        {"(SELECT 1)", "error: Too many subqueries."},
    });
}

// CINT and CLNG round halves to even (2.5 to 2, 3.5 to 4), but ROUND moves them upward (2.5 to 3,
// -2.5 to -2). FOO(NULL) is NULL while FOO(1) is an error, so a NULL argument decides before the
// name is looked up. IIF evaluates only the chosen branch, as the 1/0 row shows. Positions and
// lengths such as 1e20 saturate instead of overflowing.
TEST(Functions, TableOfCases) {
    RunTable({
        {"CINT(2.5)", "Long 2"},         {"CINT(3.5)", "Long 4"},            {"CINT(-2.5)", "Long -2"},
        {"CLNG(2.4999)", "Long 2"},      {"CBYTE(300)", "Long 300"},         {"CINT(1e10)", "Double 10000000000"},
        {"ROUND(2.5)", "Double 3"},      {"ROUND(-2.5)", "Double -2"},       {"ROUND(1.2345, 2)", "Double 1.23"},
        {"ROUND(125, -1)", "Double 125"}, {"WEEKDAY(#12/30/1899#)", "Long 7"}, {"WEEKDAY(#12/31/1899#)", "Long 1"},
        {"MID('abcdef', 0, 2)", "Text 'ab'"}, {"MID('abc', 5)", "Text ''"},  {"LEFT('abc')", "Text ''"},
        {"RIGHT('abc', 5)", "Text 'abc'"}, {"LEFT('abc', 1e20)", "Text 'abc'"}, {"LEFT('abc', -1)", "Text ''"},
        {"MID('abcdef', 2)", "Text 'bcdef'"}, {"MID('abcdef', 2, NULL)", "Text 'bcdef'"}, {"MID('abc', 1e20, 1)", "Text ''"},
        {"INSTR('Hello', 'L')", "Long 3"}, {"INSTR(4, 'Hello', 'l')", "Long 4"}, {"INSTR('abc', '')", "Long 1"},
        {"INSTR(-5, 'abc', 'a')", "Long 1"}, {"INSTR(0, 'abc', 'c')", "Long 3"}, {"INSTR('abc', NULL)", "NULL"},
        {"INSTR(1, 'abc', NULL)", "Long 1"}, {"INSTR(1e20, 'abc', 'a')", "Long 0"},
        {"LEN(NULL)", "NULL"},           {"FOO(NULL)", "NULL"},
        {"FOO(1)", "error: Undefined function 'FOO' in expression."},
        {"LEN()", "error: Undefined function 'LEN' in expression."},
        {"NZ(NULL)", "Text ''"},         {"NZ(NULL, 0)", "Long 0"},          {"IIF(NULL, 1, 2)", "Long 2"},
        {"IIF(1, 2)", "error: Wrong number of arguments used with function in query expression (IIf)"},
        {"IIF(TRUE, 1, 1/0)", "Long 1"}, {"ISNULL()", "Bool true"},          {"ISNULL(1)", "Bool false"},
        {"SPACE(3)", "Text '   '"},      {"SPACE(100000)", "error: out of memory"}, {"SPACE(-1)", "error: out of memory"},
        {"SPACE(1e20)", "error: out of memory"}, {"STR(5)", "Text '5'"},    {"LEN('abcd')", "Long 4"},
        {"LCASE('ABC')", "Text 'abc'"}, {"TRIM('  a  ')", "Text 'a'"},
        {"LTRIM('  a ')", "Text 'a '"},  {"RTRIM(' a  ')", "Text ' a'"},     {"CHR(65)", "Text 'A'"},
        {"CHR(1e20)", "Text '?'"},       {"ASC('A')", "Long 65"},            {"ASC('')", "Long 0"},
        {"VAL('12abc')", "Double 12"},   {"INT(-2.5)", "Double -3"},         {"FIX(-2.5)", "Double -2"},
        {"ABS(-3)", "Double 3"},         {"SGN(-3)", "Long -1"},             {"SQR(16)", "Double 4"},
        {"YEAR(#12/31/2024#)", "Long 2024"}, {"MONTH('12/31/2024')", "Long 12"}, {"DAY(#12/31/2024#)", "Long 31"},
        {"HOUR(#12/31/2024 13:45:30#)", "Long 13"}, {"MINUTE(#12/31/2024 13:45:30#)", "Long 45"},
        {"SECOND(#12/31/2024 13:45:30#)", "Long 30"}, {"YEAR('x')", "error: Data type mismatch in criteria expression."},
        {"CDATE('1/2/2000')", "Date 36527"}, {"DATEVALUE('1/2/2000 12:00')", "Date 36527"}, {"CDATE(5)", "Date 5"},
        {"len(CSTR(1.5))", "Long 3"},
    });
}

int64_t FixedClock() { return 1735689600 + 3600 * 12; }  // 2025-01-01 12:00 UTC

TEST(Functions, NowDateAndTimeReadTheSettableClock) {
    // With a fixed clock the three calls see the same instant; on a running one, a tick or
    // midnight between them would break the comparisons. It is handed back before the checks so
    // that later tests do not inherit it.
    SetEngineClock(FixedClock);
    std::string now = Eval("NOW()"), date = Eval("DATE()"), time = Eval("TIME()");
    SetEngineClock(nullptr);
    // Skips the five characters of "Date ", so "Date 45658.5" yields 45658.5. The day is the whole
    // part and the time the fraction, here 45658 and 0.5.
    double n = atof(now.c_str() + 5), d = atof(date.c_str() + 5), t = atof(time.c_str() + 5);
    EXPECT_EQ(now.substr(0, 5), "Date ");
    EXPECT_EQ(d, floor(n));
    // The values went through text with 15 significant digits, which leaves about ten decimals
    // after a five-digit day, hence a tolerance instead of equality.
    EXPECT_NEAR(t, n - d, 1e-9);
    EXPECT_NEAR(n, 45658.5, 1.0);  // local time zone moves it by at most a day
}

// The recursive matcher as the definition states it, to check the iterative one against.
int ClassMatches(const std::u16string& p, size_t i, char16_t c, size_t* end) {
    // p[i] is the opening bracket. The result is 1 or 0 for a closed class, with *end set just
    // past its bracket, and -1 for an unclosed one, with *end left alone.
    size_t k = i + 1;
    bool negate = false;
    if (k < p.size() && p[k] == '!') {
        negate = true;
        ++k;
    }
    if (k >= p.size()) return -1;
    bool found = false;
    char16_t f = UpperCaseChar(c);
    // The first ']' closes the class even directly after the opening, so "[]" matches no character
    // and "[!]" matches any single one.
    while (k < p.size() && p[k] != ']') {
        // A '-' forms a range only with a character on both sides inside the class. In "[a-]" it
        // is followed by the closing bracket, so 'a' and '-' are taken as single characters.
        if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
            if (f >= UpperCaseChar(p[k]) && f <= UpperCaseChar(p[k + 2])) found = true;
            k += 3;
        } else {
            if (f == UpperCaseChar(p[k])) found = true;
            ++k;
        }
    }
    if (k >= p.size()) return -1;
    *end = k + 1;
    return negate ? !found : found;
}

// Tells whether the text from ti on matches the whole pattern from pi on; both must be used up
// together.
bool RecursiveLike(const std::u16string& t, size_t ti, const std::u16string& p, size_t pi) {
    if (pi == p.size()) return ti == t.size();
    if (p[pi] == '%') {
        while (pi < p.size() && p[pi] == '%') ++pi;
        if (pi == p.size()) return true;
        // Tries each possible length for the "%", so several of them multiply the work. That is
        // why the random test keeps its strings short.
        for (size_t s = ti; s <= t.size(); ++s)
            if (RecursiveLike(t, s, p, pi)) return true;
        return false;
    }
    // Past this point each pattern item consumes exactly one character, so an exhausted text
    // cannot match.
    if (ti == t.size()) return false;
    size_t next = pi + 1;
    bool match;
    if (p[pi] == '_') match = true;
    else if (p[pi] == '[') {
        int r = ClassMatches(p, pi, t[ti], &next);
        // Comparing with 1 makes an unclosed class (-1) a plain mismatch, as in 'x' LIKE '[x'.
        match = r == 1;
    } else match = UpperCaseChar(p[pi]) == UpperCaseChar(t[ti]);
    if (!match) return false;
    if (next == p.size()) return ti + 1 == t.size();
    return RecursiveLike(t, ti + 1, p, next);
}

// Only %, _ and bracket classes are special here; '*' stands for itself. A number on the left is
// matched as its text, so 12 LIKE '1%' holds.
TEST(LikeMatch, EdgeCases) {
    RunTable({
        {"'abc' LIKE 'A%'", "Bool true"},   {"'ABC' LIKE '[a-b]%'", "Bool true"}, {"'a*c' LIKE 'a*c'", "Bool true"},
        {"'abc' LIKE 'a*c'", "Bool false"}, {"'' LIKE '%'", "Bool true"},         {"'x' LIKE '[x'", "Bool false"},
        {"'x' LIKE '[!x]'", "Bool false"},  {"'y' LIKE '[!x]'", "Bool true"},     {"'' LIKE ''", "Bool true"},
        {"'a' LIKE ''", "Bool false"},      {"'-' LIKE '[a-]'", "Bool true"},     {"'abc' NOT LIKE 'a_c'", "Bool false"},
        {"NULL LIKE 'a'", "NULL"},          {"12 LIKE '1%'", "Bool true"},
    });
}

TEST(LikeMatch, FoldsLatinOneLetters) {
    std::u16string text = u"\u00e9t\u00e9", pattern = u"\u00c9T\u00c9";
    EXPECT_EQ(LikeMatch(text.data(), 3, pattern.data(), 3), 1);
    // The division and multiplication signs (F7 and D7) lie 0x20 apart, just like é and É (E9 and
    // C9), so folding by that offset alone would wrongly make them equal.
    std::u16string divide = u"\u00f7", times = u"\u00d7";
    EXPECT_EQ(LikeMatch(divide.data(), 1, times.data(), 1), 0);
}

TEST(LikeMatch, AgreesWithTheRecursiveDefinitionOnRandomInput) {
    // A fixed seed produces the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937 random(20261219);
    const char16_t textAlphabet[] = u"abAB-]%_[!";
    // Rich in wildcards and class characters so that broken, empty and negated classes come up
    // often.
    const char16_t patternAlphabet[] = u"ab%_[]!-AB";
    for (int n = 0; n < 200000; ++n) {
        std::u16string t, p;
        int tl = random() % 7, pl = random() % 8;
        // % 10 covers the ten characters and leaves out the terminating zero of the array.
        for (int i = 0; i < tl; ++i) t += textAlphabet[random() % 10];
        for (int i = 0; i < pl; ++i) p += patternAlphabet[random() % 10];
        bool expected = RecursiveLike(t, 0, p, 0);
        // ASSERT stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(LikeMatch(t.data(), (uint32_t)t.size(), p.data(), (uint32_t)p.size()) == 1, expected)
            << std::string(t.begin(), t.end()) << " LIKE " << std::string(p.begin(), p.end());
    }
}

// The text has no 'b', so the first pattern must fail after exhausting the search. Backtracking
// only to the last "%" bounds that by 2^20 x 129, about 135 million steps; retrying earlier ones
// as well would practically never end. No time is measured, so a regression shows up as a hang.
TEST(LikeMatch, LongTextAndManyPercentsStayWithinTextTimesPattern) {
    std::u16string text(1 << 20, u'a');
    std::u16string pattern;
    for (int i = 0; i < 64; ++i) pattern += u"%a";
    pattern += u"b";
    EXPECT_EQ(LikeMatch(text.data(), (uint32_t)text.size(), pattern.data(), (uint32_t)pattern.size()), 0);
    // Turning the final 'b' into "%" makes the pattern match any text with at least 64 letters
    // 'a'.
    pattern.back() = u'%';
    EXPECT_EQ(LikeMatch(text.data(), (uint32_t)text.size(), pattern.data(), (uint32_t)pattern.size()), 1);
}

}  // namespace
