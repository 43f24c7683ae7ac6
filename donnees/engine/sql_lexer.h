// Jet SQL lexer: pulled one token at a time by the parser, over UTF-16 text.
//
// | Kind | Token     | text                                   | number            |
// |------|-----------|----------------------------------------|-------------------|
// | 0    | end       | none                                   |                   |
// | 1    | name      | arena copy (quoted = 1 for [..] `..`)  |                   |
// | 2    | number    | position in the statement              | value (integer=1: Long) |
// | 3    | string    | arena copy, doubled quotes made single |                   |
// | 4    | date      | position of the first inner character  | date serial       |
// | 5    | operator  | position; operator holds 1 or 2 chars  |                   |
// | 6    | parameter | none ("?" or ":name")                  |                   |
#pragma once
#include <cstdint>

#include "syntax_tree.h"

enum TokenKind : uint8_t {
    TokenEnd = 0, TokenName = 1, TokenNumber = 2, TokenString = 3, TokenDate = 4, TokenOperator = 5,
    TokenParameter = 6,
};

struct SqlToken {
    uint8_t kind;
    uint8_t quoted;
    const char16_t* text;
    int32_t length;
    double number;
    int32_t integer;
    char op[4];
};

struct SqlParser {
    const char16_t* text;
    int32_t position;
    SqlToken token;
    StatementArena* arena;
    char* error;
    int32_t errorSize;
    SelectQuery* query;
    int32_t parameterCount;
    int32_t nesting;  // open parentheses, signs, NOTs and nested SELECTs being parsed
    uint8_t storedText;  // the text of a stored query
};

enum { ReservedWordCount = 28 };
extern const char* const ReservedWords[ReservedWordCount];

int NextToken(SqlParser* parser);
int TokenIsKeyword(const SqlToken* token, const char* word);
int TokenIsOperator(const SqlToken* token, const char* op);
int IsReservedWord(const SqlToken* token);
void SyntaxError(SqlParser* parser, const char* what);
void SyntaxErrorOnce(SqlParser* parser, const char* what);
// "Query is too complex." unless an error is already recorded; always 0.
int TooComplex(SqlParser* parser);
// A parser over text with the given arena and error buffer (the caller reads the first token).
void StartParser(SqlParser* parser, const char16_t* text, StatementArena* arena, char* error, int32_t errorSize);
