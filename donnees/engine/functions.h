// Built-in functions of the evaluator and the clock they read.
#pragma once
#include <cstdint>

struct EvalContext;
struct ExprNode;
struct TypedValue;

// Built-in functions (kind 7 nodes) and aggregate values (kind 8).
int EvaluateFunction(EvalContext* context, const ExprNode* node, TypedValue* out);
int AggregateValue(EvalContext* context, const ExprNode* node, TypedValue* out);
// The clock NOW, DATE and TIME read: seconds since 1970 in local time broken down by the C
// library; none restores the system clock.
typedef int64_t (*EngineClockFunction)(void);
void SetEngineClock(EngineClockFunction clock);
