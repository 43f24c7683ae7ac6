// Evaluation context of a statement, its one way of reporting a failure, and the evaluator:
// Jet's three-valued logic, arithmetic and comparison of typed values, LIKE and the
// built-in functions.
#pragma once
#include <cstdint>

#include "typed_value.h"

struct DatabaseHandle;
struct ExprNode;
struct ResultSet;
struct SelectQuery;
struct StatementArena;

enum { SubqueryCacheSlots = 4 };

// Accumulated values of one aggregate call over a group.
struct AggregateSlot {
    int32_t count;
    double sum;
    TypedValue smallest;
    TypedValue largest;
    TypedValue first;
    TypedValue last;
};

// Names that no table has, bound as parameters by one statement (numbered after its marks).
enum { MaxNamedParameters = 32 };
struct NamedParameters {
    int32_t markers;
    int32_t count;
    const char16_t* names[MaxNamedParameters];  // the statement's arena
    const char16_t* firstWritten;               // first name from the statement's own text
};

struct EvalContext {
    DatabaseHandle* database;
    SelectQuery* query;
    TypedValue* parameters;
    int32_t parameterCount;
    NamedParameters* named;  // none: every unknown name is an error
    TypedValue** currentRows;
    void* aggregateSlots;  // AggregateSlot array while a grouped query's output is evaluated
    char* error;
    int32_t errorSize;
    int32_t failed;
    StatementArena* arena;  // none: subqueries cannot run (Filter and Find)
    ExprNode* cachedNodes[SubqueryCacheSlots];
    ResultSet* cachedResults[SubqueryCacheSlots];
    int32_t cachedCount;
};

// Formats into the context's error text only while it is empty; always sets the failure flag.
int ReportEngineError(EvalContext* context, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// 1 with the value (possibly NULL, owned by the caller), or 0 after a reported failure.
int EvaluateExpression(EvalContext* context, const ExprNode* node, TypedValue* out);
// 1 true, 0 false, -1 NULL or failure (the failure flag tells them apart).
int EvaluateCondition(EvalContext* context, const ExprNode* node);
// Iterative, backtracking only to the last "%": time at most text x pattern.
int LikeMatch(const char16_t* text, uint32_t textLength, const char16_t* pattern, uint32_t patternLength);
char16_t UpperCaseChar(char16_t c);
// Frees every cached subquery result of the context.
void FreeSubqueryCache(EvalContext* context);


// Subqueries: the node's result, run once per context and cached; none after a failure.
ResultSet* RunSubquery(EvalContext* context, const ExprNode* node);

// Stack guard of the engine's recursive walks. The outermost statement marks where its stack
// starts; a walk that finds more than EngineStackBudget bytes in use stops with "Query is too
// complex." (nested subqueries and stored queries each add a tree's depth of frames). Each
// thread has its own stack, so each keeps its own mark.
enum { EngineStackBudget = 160 * 1024 };
extern thread_local const char* EngineStackBase;
int EngineStackExhausted(void);
// Marks the stack base while none is marked; the returned value restores it.
const char* MarkEngineStack(const char* here);

// 32-bit saturation of a count or position (NaN gives 0).
int32_t SaturateToInt32(double x);
