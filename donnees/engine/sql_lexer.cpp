// Jet SQL lexer and the two formatters of every syntax message.
#include "sql_lexer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dates.h"
#include "engine_errors.h"

// Turns statement text into one token per NextToken call. The token is held in the parser and
// overwritten by the next call, so a caller that still needs it must copy it first. Text of names
// and strings lies in the arena and outlasts that; numbers, dates and operators point into the
// statement itself. NextToken returns 0 on failure and leaves a message, except when the arena
// gives no memory. The end of the text is no failure but a token of its own kind.
const char* const ReservedWords[ReservedWordCount] = {
    "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "INNER", "LEFT", "RIGHT", "JOIN", "ON",
    "AND",  "OR",    "NOT",   "AS",     "UNION", "LIKE",  "IN",   "BETWEEN", "IS", "ASC",
    "DESC", "SET",   "VALUES", "SELECT", "BY",   "INTO",  "MOD",  "OUTER"};

enum { NumberBufferChars = 62, NearTextChars = 59 };

// Borrows the text, arena and error buffer, which must outlive the parser. The text must end in a
// zero, as no length is kept. The query starts null, and aggregate calls fail until the caller
// sets one.
void StartParser(SqlParser* parser, const char16_t* text, StatementArena* arena, char* error, int32_t errorSize) {
    memset(parser, 0, sizeof *parser);
    parser->text = text;
    parser->arena = arena;
    parser->error = error;
    parser->errorSize = errorSize;
}

// Characters from 0x80 up count as letters, so accented names need no brackets.
static int IsNameStart(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0x80;
}
static int IsNameChar(char16_t c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
static int IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// The word must be in capitals, since only the token's letters are folded: select and Select both
// match SELECT. A quoted name does not match, so [Order] can name a column.
int TokenIsKeyword(const SqlToken* token, const char* word) {
    if (token->kind != TokenName || token->quoted) return 0;
    size_t n = strlen(word);
    if (static_cast<size_t>(token->length) != n) return 0;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = token->text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
        if (c != static_cast<unsigned char>(word[i])) return 0;
    }
    return 1;
}

int TokenIsOperator(const SqlToken* token, const char* op) {
    return token->kind == TokenOperator && strcmp(token->op, op) == 0;
}

int IsReservedWord(const SqlToken* token) {
    for (const char* word : ReservedWords)
        if (TokenIsKeyword(token, word)) return 1;
    return 0;
}

// Clears the buffer first, so this message replaces an earlier one, while SyntaxErrorOnce keeps
// it. The near text is cut at 59 characters, and those outside printable ASCII turn into a
// question mark.
void SyntaxError(SqlParser* parser, const char* what) {
    if (!parser->error || parser->errorSize <= 0) return;
    char near[NearTextChars + 1];
    const SqlToken* t = &parser->token;
    if (t->kind == TokenOperator) {
        snprintf(near, sizeof near, "%s", t->op);
    } else if (t->kind == TokenEnd || t->kind == TokenParameter || !t->text) {
        near[0] = 0;
    } else {
        int32_t n = 0;
        for (; n < t->length && n < NearTextChars; ++n) {
            char16_t c = t->text[n];
            near[n] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
        }
        near[n] = 0;
    }
    parser->error[0] = 0;
    SetFirstError(parser->error, static_cast<size_t>(parser->errorSize), "Syntax error in query (%s, near '%s')", what, near);
}

void SyntaxErrorOnce(SqlParser* parser, const char* what) {
    if (parser->error && parser->errorSize > 0 && parser->error[0] == 0) SyntaxError(parser, what);
}

int TooComplex(SqlParser* parser) {
    if (parser->error && parser->errorSize > 0)
        SetFirstErrorText(parser->error, static_cast<size_t>(parser->errorSize), "Query is too complex.");
    return 0;
}

// NextToken has zeroed the token before, so after a failure it reads as the end kind without text.
// A null reason leaves the error buffer as it was.
static int Fail(SqlParser* parser, const char* what) {
    parser->token.text = nullptr;
    parser->token.length = 0;
    if (what) SyntaxErrorOnce(parser, what);
    return 0;
}

static int ReadNumber(SqlParser* parser) {
    const char16_t* s = parser->text;
    int32_t start = parser->position;
    int32_t p = start;
    // The loop stops at 62 characters, but an exponent letter stored at index 61 can still add its
    // sign at 62. The two spare places hold that sign and the final zero.
    char buffer[NumberBufferChars + 2];
    int held = 0;
    int hasPoint = 0, hasExponent = 0;
    while (held < NumberBufferChars) {
        char16_t c = s[p];
        if (IsDigit(c) || c == '.') {
            if (c == '.') hasPoint = 1;
            buffer[held++] = static_cast<char>(c);
            ++p;
        } else if ((c == 'E' || c == 'e') && (s[p + 1] == '+' || s[p + 1] == '-' || IsDigit(s[p + 1]))) {
            // An E is an exponent only before a sign or a digit: 2E3 is one number, while 2EUR is
            // the number 2 followed by the name EUR.
            hasExponent = 1;
            buffer[held++] = 'E';
            ++p;
            if (s[p] == '+' || s[p] == '-') {
                buffer[held++] = static_cast<char>(s[p]);
                ++p;
            }
        } else {
            break;
        }
    }
    buffer[held] = 0;
    SqlToken* t = &parser->token;
    t->kind = TokenNumber;
    t->number = strtod(buffer, nullptr);  // a second point ends the value
    // A Long needs plain digits within range: 2147483647 is one, but 2147483648, 5. and 1E3 are
    // doubles.
    t->integer = (!hasPoint && !hasExponent && t->number <= 2147483647.0) ? 1 : 0;
    t->text = s + start;
    t->length = p - start;
    parser->position = p;
    return 1;
}

int NextToken(SqlParser* parser) {
    SqlToken* t = &parser->token;
    // The zeroed token already has the end kind, so at the terminator the call returns 1 without
    // moving, and further calls give the end again.
    memset(t, 0, sizeof *t);
    const char16_t* s = parser->text;
    int32_t p = parser->position;
    while (s[p] == 0x09 || s[p] == 0x0A || s[p] == 0x0D || s[p] == 0x20) ++p;
    parser->position = p;
    char16_t c = s[p];
    if (c == 0) return 1;
    if (c == '[' || c == '`') {
        char16_t close = c == '[' ? u']' : u'`';
        int32_t q = p + 1;
        while (s[q] && s[q] != close) ++q;
        if (!s[q]) {
            parser->position = q;
            return Fail(parser, "unterminated name");
        }
        char16_t* copy = ArenaCopyText(parser->arena, s + p + 1, static_cast<size_t>(q - p - 1));
        if (!copy) return Fail(parser, nullptr);
        t->kind = TokenName;
        t->quoted = 1;
        t->text = copy;
        t->length = q - p - 1;
        parser->position = q + 1;
        return 1;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(s[p + 1]))) return ReadNumber(parser);
    if (IsNameStart(c)) {
        int32_t q = p;
        while (IsNameChar(s[q])) ++q;
        char16_t* copy = ArenaCopyText(parser->arena, s + p, static_cast<size_t>(q - p));
        if (!copy) return Fail(parser, nullptr);
        t->kind = TokenName;
        t->text = copy;
        t->length = q - p;
        parser->position = q;
        return 1;
    }
    if (c == '"' || c == '\'') {
        int32_t q = p + 1;
        int32_t length = 0;
        for (;;) {
            if (!s[q]) {
                parser->position = q;
                return Fail(parser, "unterminated string");
            }
            // A quote followed by its twin is one character of the text, and a single one closes
            // it. The string 'it''s' counts 4 characters, which sizes the copy.
            if (s[q] == c) {
                if (s[q + 1] != c) break;
                ++q;
            }
            ++q;
            ++length;
        }
        char16_t* copy = static_cast<char16_t*>(ArenaAlloc(parser->arena, (static_cast<size_t>(length) + 1) * sizeof(char16_t)));
        if (!copy) return Fail(parser, nullptr);
        int32_t n = 0;
        // The second pass copies the first quote of a pair and skips its twin, so n ends equal to
        // length.
        for (int32_t r = p + 1; r < q; ++r) {
            copy[n++] = s[r];
            if (s[r] == c) ++r;
        }
        t->kind = TokenString;
        t->text = copy;
        t->length = length;
        parser->position = q + 1;
        return 1;
    }
    if (c == '#') {
        int32_t q = p + 1;
        while (s[q] && s[q] != '#') ++q;
        double serial = 0;
        // A missing closing # and a text that is no date fail alike. The position moves past what
        // was read, but not beyond the terminator.
        if (!s[q] || !ParseDateText(s + p + 1, static_cast<uint32_t>(q - p - 1), &serial)) {
            parser->position = s[q] ? q + 1 : q;
            return Fail(parser, "date");
        }
        t->kind = TokenDate;
        t->number = serial;
        t->text = s + p + 1;
        t->length = q - p - 1;
        parser->position = q + 1;
        return 1;
    }
    if (c == '?') {
        t->kind = TokenParameter;
        parser->position = p + 1;
        return 1;
    }
    // The name is not kept, so :x works like a question mark, and two uses of :x are two
    // parameters.
    if (c == ':' && IsNameChar(s[p + 1])) {
        int32_t q = p + 1;
        while (IsNameChar(s[q])) ++q;
        t->kind = TokenParameter;
        parser->position = q;
        return 1;
    }
    t->kind = TokenOperator;
    t->text = s + p;
    t->length = 1;
    t->op[0] = c < 0x80 ? static_cast<char>(c) : '?';
    char16_t d = s[p + 1];
    // Only <=, <>, >= and != are joined. A lone ! stays an operator, which ParseName accepts
    // between a table and a column.
    if ((c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=') || (c == '!' && d == '=')) {
        t->op[1] = static_cast<char>(d);
        parser->position = p + 2;
    } else {
        parser->position = p + 1;
    }
    return 1;
}
