// Expression evaluation over the current row of each source.
#include "evaluator.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "functions.h"
#include "result_set.h"
#include "syntax_tree.h"

// Marks the context as failed even when there is no buffer or it already holds a text, so the
// first message is kept. The result is 0 in all cases, which lets callers report and return
// failure in one statement.
int ReportEngineError(EvalContext* context, const char* format, ...) {
    context->failed = 1;
    if (context->error && context->errorSize > 0 && context->error[0] == 0) {
        va_list args;
        va_start(args, format);
        if (vsnprintf(context->error, static_cast<size_t>(context->errorSize), format, args) < 0)
            context->error[0] = 0;
        va_end(args);
        context->error[context->errorSize - 1] = 0;
    }
    return 0;
}

// Each thread has its own base address. While it is null, no stack limit is applied.
thread_local const char* EngineStackBase = nullptr;

// Estimates the stack in use as the distance between a local variable and the marked base. The
// absolute value is taken so that the direction in which the stack grows does not matter.
int EngineStackExhausted(void) {
    char here = 0;
    if (!EngineStackBase) return 0;
    ptrdiff_t used = EngineStackBase - &here;
    if (used < 0) used = -used;
    return used > EngineStackBudget;
}

// Only the outermost call sets the base; a nested call leaves it alone, so the budget covers the
// whole chain. A null result tells the caller that no base was set before.
const char* MarkEngineStack(const char* here) {
    const char* previous = EngineStackBase;
    if (!EngineStackBase) EngineStackBase = here;
    return previous;
}

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. Values in range are cut toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9 gives
// 2147483647.
int32_t SaturateToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// Folds ASCII and Latin-1 letters only; in both ranges the capital lies 32 below. 0xF7 is the
// division sign and has no capital, and 0xFF is left out because its capital lies outside Latin-1.
char16_t UpperCaseChar(char16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

// Overwrites without freeing, so a value that owns a text must be released before it comes here.
static void SetNull(TypedValue* v) { memset(v, 0, sizeof *v); }
static void SetBoolean(TypedValue* v, int truth) {
    SetNull(v);
    v->kind = ValueYesNo;
    v->integer = truth ? 1 : 0;
}
static void SetLong(TypedValue* v, int32_t n) {
    SetNull(v);
    v->kind = ValueLong;
    v->integer = n;
}
static void SetNumber(TypedValue* v, uint8_t kind, double x) {
    SetNull(v);
    v->kind = kind;
    v->number = x;
}
// Depends on the order of the kinds: whatever is declared between ValueByte and ValueLong counts
// as an integer and is read through the integer field.
static int IsIntegerKind(uint8_t kind) { return kind >= ValueByte && kind <= ValueLong; }

// One pattern element at p against c: 1 match, 0 not; *length is the element's length.
static int MatchElement(const char16_t* pattern, uint32_t patternLength, uint32_t p, char16_t c, uint32_t* length) {
    char16_t e = pattern[p];
    *length = 1;
    if (e == '_') return 1;
    if (e != '[') return UpperCaseChar(e) == UpperCaseChar(c);
    uint32_t i = p + 1;
    int negate = 0;
    if (i < patternLength && pattern[i] == '!') {
        negate = 1;
        ++i;
    }
    if (i >= patternLength) return 0;
    char16_t folded = UpperCaseChar(c);
    int found = 0;
    // An empty list closes at once, so "[]" matches no character and "[!]" matches any single one.
    while (i < patternLength && pattern[i] != ']') {
        char16_t low = UpperCaseChar(pattern[i]);
        // A hyphen forms a range only with a character on both sides; in "[a-]" it stands for
        // itself. Both ends are folded like the text, so "[a-f]" also accepts "D". A range written
        // backwards matches nothing.
        if (i + 2 < patternLength && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            char16_t high = UpperCaseChar(pattern[i + 2]);
            if (folded >= low && folded <= high) found = 1;
            i += 3;
        } else {
            if (folded == low) found = 1;
            ++i;
        }
    }
    if (i >= patternLength) return 0;  // no closing "]": never matches
    *length = i + 1 - p;
    return negate ? !found : found;
}

// Matches without recursion by remembering only the last "%" and the text position it has absorbed
// up to. For "abab" against "%ab" the first try uses up the pattern at position 2 with text left
// over; retries start at 1, which fails, and at 2, which reaches both ends. Returning to the last
// "%" is enough, since an earlier one taking more text could not open a new match.
int LikeMatch(const char16_t* text, uint32_t textLength, const char16_t* pattern, uint32_t patternLength) {
    uint32_t t = 0, p = 0;
    uint32_t starPattern = 0, starText = 0;
    int haveStar = 0;
    for (;;) {
        if (p < patternLength && pattern[p] == '%') {
            while (p < patternLength && pattern[p] == '%') ++p;
            // A trailing "%" accepts the rest of the text, even an empty rest.
            if (p == patternLength) return 1;
            haveStar = 1;
            starPattern = p;
            starText = t;
            continue;
        }
        if (p == patternLength) {
            if (t == textLength) return 1;
        } else if (t < textLength) {
            uint32_t length;
            if (MatchElement(pattern, patternLength, p, text[t], &length)) {
                p += length;
                ++t;
                continue;
            }
        } else {
            return 0;  // text exhausted before an element that needs a character
        }
        // Reached on a mismatch or when the pattern ends before the text. The last "%" then takes
        // one more character and the elements after it are tried again; without a "%", or with no
        // text left for it to take, there is no match.
        if (!haveStar || starText >= textLength) return 0;
        t = ++starText;
        p = starPattern;
    }
}

static int CopyOut(EvalContext* context, const TypedValue* value, TypedValue* out) {
    if (!CopyValue(out, value)) return ReportEngineError(context, "out of memory");
    return 1;
}

// Gives -1 for null, else 0 or 1. Text is true when it is not empty, so the text "0" is true, and
// NaN counts as true.
static int ValueTruth(const TypedValue* v) {
    if (v->kind == ValueNull) return -1;
    if (v->kind == ValueText) return v->text.length > 0 ? 1 : 0;
    double x = ValueToDouble(v);
    return (x != 0 || std::isnan(x)) ? 1 : 0;
}

// The result -1 stands for both null and a failed evaluation, so callers must look at
// context->failed before they treat it as null.
int EvaluateCondition(EvalContext* context, const ExprNode* node) {
    TypedValue v;
    if (!EvaluateExpression(context, node, &v)) return -1;
    int truth = ValueTruth(&v);
    FreeValue(&v);
    return truth;
}

// A null operand counts as an empty text here, so two nulls give an empty text and not null. The
// new buffer passes to out, whose owner must free it.
static int Concatenate(EvalContext* context, const TypedValue* a, const TypedValue* b, TypedValue* out) {
    TypedValue ta{}, tb{};
    if ((a->kind != ValueNull && !ValueToText(a, &ta)) || (b->kind != ValueNull && !ValueToText(b, &tb))) {
        FreeValue(&ta);
        return ReportEngineError(context, "out of memory");
    }
    uint32_t la = ta.kind == ValueText ? ta.text.length : 0, lb = tb.kind == ValueText ? tb.text.length : 0;
    int ok = 0;
    // The sum is taken in 64 bits so that two long texts cannot wrap around to a small allocation.
    uint64_t total = static_cast<uint64_t>(la) + lb;
    if (total < 0x7FFFFFFFu) {
        // The extra element holds the terminating zero, which is not counted in the length.
        char16_t* chars = static_cast<char16_t*>(malloc((static_cast<size_t>(total) + 1) * sizeof(char16_t)));
        if (chars) {
            if (la) memcpy(chars, ta.text.chars, la * sizeof(char16_t));
            if (lb) memcpy(chars + la, tb.text.chars, lb * sizeof(char16_t));
            chars[total] = 0;
            SetNull(out);
            out->kind = ValueText;
            out->text.chars = chars;
            out->text.length = static_cast<uint32_t>(total);
            ok = 1;
        }
    }
    FreeValue(&ta);
    FreeValue(&tb);
    return ok ? 1 : ReportEngineError(context, "out of memory");
}

// Long when the exact result fits 32 bits, else the Date/Double rule of division.
static void IntegralResult(double r, const TypedValue* a, const TypedValue* b, TypedValue* out) {
    // NaN fails both comparisons and so takes the floating-point path below, which keeps it away
    // from the integer cast.
    if (r >= -2147483648.0 && r <= 2147483647.0) {
        SetLong(out, static_cast<int32_t>(r));
        return;
    }
    SetNumber(out, a->kind == ValueDate && b->kind != ValueDate ? ValueDate : ValueDouble, r);
}

// The result is a date only when the left operand is a date and the right one is not: date + 1 is
// a date, while date - date and 1 + date are plain doubles. A product is not a date in any case.
// Nulls must be handled by the caller.
static int Arithmetic(EvalContext* context, uint8_t code, const TypedValue* a, const TypedValue* b, TypedValue* out) {
    int integers = IsIntegerKind(a->kind) && IsIntegerKind(b->kind);
    double x = ValueToDouble(a), y = ValueToDouble(b);
    int leftDate = a->kind == ValueDate && b->kind != ValueDate;
    switch (code) {
        case OpAdd:
        case OpSubtract:
        case OpMultiply: {
            if (integers) {
                // Sums and products of two 32-bit integers fit in 64 bits, so the exact result is
                // known before its kind is chosen: 2147483647 + 1 becomes the double 2147483648.
                int64_t l = a->integer, r = b->integer;
                int64_t exact = code == OpAdd ? l + r : code == OpSubtract ? l - r : l * r;
                if (exact >= INT32_MIN && exact <= INT32_MAX) {
                    SetLong(out, static_cast<int32_t>(exact));
                } else {
                    SetNumber(out, ValueDouble, static_cast<double>(exact));
                }
                return 1;
            }
            double r = code == OpAdd ? x + y : code == OpSubtract ? x - y : x * y;
            SetNumber(out, code != OpMultiply && leftDate ? ValueDate : ValueDouble, r);
            return 1;
        }
        case OpDivide:
            if (y == 0) return ReportEngineError(context, "Division by zero");
            SetNumber(out, leftDate ? ValueDate : ValueDouble, x / y);
            return 1;
        case OpIntegerDivide:
        case OpModulo: {
            // Both operands are rounded to whole numbers first, halves going up: 7.5 and 2.4
            // become 8 and 2, so integer division gives 4. A divisor of 0.4 becomes 0 and is
            // reported as a division by zero.
            double l = floor(x + 0.5), r = floor(y + 0.5);
            if (r == 0) return ReportEngineError(context, "Division by zero");
            double result;
            // Below 2^53 both casts are defined and exact. Integer division cuts toward zero and
            // the remainder takes the sign of the left operand, so -7 modulo 3 is -1. Larger and
            // infinite values stay in floating point.
            if (fabs(l) < 9007199254740992.0 && fabs(r) < 9007199254740992.0) {
                int64_t li = static_cast<int64_t>(l), ri = static_cast<int64_t>(r);
                result = static_cast<double>(code == OpIntegerDivide ? li / ri : li % ri);
            } else if (std::isnan(l) || std::isnan(r)) {
                result = NAN;
            } else {
                result = code == OpIntegerDivide ? trunc(l / r) : fmod(l, r);
            }
            IntegralResult(result, a, b, out);
            return 1;
        }
        default:
            return ReportEngineError(context, "expression not supported");
    }
}

static int EvaluateBinary(EvalContext* context, const ExprNode* node, TypedValue* out) {
    uint8_t code = node->code;
    // Three-valued logic: false decides an And and true decides an Or, even against null. A
    // deciding left side skips the right one, so an error there is not raised. A null left side
    // decides nothing yet, and the right side is still evaluated.
    if (code == OpAnd || code == OpOr) {
        int left = EvaluateCondition(context, node->children[0]);
        if (context->failed) return 0;
        if (code == OpAnd && left == 0) {
            SetBoolean(out, 0);
            return 1;
        }
        if (code == OpOr && left == 1) {
            SetBoolean(out, 1);
            return 1;
        }
        int right = EvaluateCondition(context, node->children[1]);
        if (context->failed) return 0;
        if (code == OpAnd) {
            if (right == 0) SetBoolean(out, 0);
            else if (left == 1 && right == 1) SetBoolean(out, 1);
            else SetNull(out);
        } else {
            if (right == 1) SetBoolean(out, 1);
            else if (left == 0 && right == 0) SetBoolean(out, 0);
            else SetNull(out);
        }
        return 1;
    }
    TypedValue a, b;
    if (!EvaluateExpression(context, node->children[0], &a)) return 0;
    if (!EvaluateExpression(context, node->children[1], &b)) {
        FreeValue(&a);
        return 0;
    }
    int ok = 1;
    if (code == OpConcatenate) {
        ok = Concatenate(context, &a, &b, out);
    } else if (code == OpAdd && (a.kind == ValueText || b.kind == ValueText)) {
        // With a text on either side, addition joins instead of adding, but unlike OpConcatenate
        // it lets a null through: a text plus null is null.
        if (a.kind == ValueNull || b.kind == ValueNull) SetNull(out);
        else ok = Concatenate(context, &a, &b, out);
    } else if (a.kind == ValueNull || b.kind == ValueNull) {
        SetNull(out);
    } else if (code >= OpEqual && code <= OpGreaterEqual) {
        // The test that leads here needs the six comparison codes to be contiguous from OpEqual to
        // OpGreaterEqual; the last arm of the chain serves OpGreaterEqual.
        int c = CompareValues(&a, &b);
        int truth = code == OpEqual ? c == 0 : code == OpNotEqual ? c != 0 : code == OpLess ? c < 0
                    : code == OpLessEqual ? c <= 0 : code == OpGreater ? c > 0 : c >= 0;
        SetBoolean(out, truth);
    } else {
        ok = Arithmetic(context, code, &a, &b, out);
    }
    FreeValue(&a);
    FreeValue(&b);
    return ok;
}

static int TextForm(EvalContext* context, const TypedValue* v, TypedValue* text) {
    if (!ValueToText(v, text)) return ReportEngineError(context, "out of memory");
    return 1;
}

// Null on either side gives null, also for the negated form. Other kinds are converted to text
// before matching.
static int EvaluateLike(EvalContext* context, const ExprNode* node, TypedValue* out) {
    TypedValue value, pattern;
    if (!EvaluateExpression(context, node->children[0], &value)) return 0;
    if (!EvaluateExpression(context, node->children[1], &pattern)) {
        FreeValue(&value);
        return 0;
    }
    int ok = 1;
    if (value.kind == ValueNull || pattern.kind == ValueNull) {
        SetNull(out);
    } else {
        // Both start out zeroed because a failed first conversion skips the second, yet both are
        // freed below.
        TypedValue tv{}, tp{};
        if (TextForm(context, &value, &tv) && TextForm(context, &pattern, &tp)) {
            int match = LikeMatch(tv.text.chars, tv.text.length, tp.text.chars, tp.text.length);
            SetBoolean(out, node->negated ? !match : match);
        } else {
            ok = 0;
        }
        FreeValue(&tv);
        FreeValue(&tp);
    }
    FreeValue(&value);
    FreeValue(&pattern);
    return ok;
}

// A null value gives null before the list or subquery is evaluated. Otherwise the search stops at
// the first match, so later list items are not evaluated.
static int EvaluateIn(EvalContext* context, const ExprNode* node, TypedValue* out) {
    TypedValue value;
    if (!EvaluateExpression(context, node->children[0], &value)) return 0;
    if (value.kind == ValueNull) {
        SetNull(out);
        return 1;
    }
    int found = 0, sawNull = 0;
    if (node->subquery) {
        // The result set is only read here and not freed; FreeSubqueryCache releases the cached
        // ones.
        ResultSet* result = RunSubquery(context, node);
        if (!result) {
            FreeValue(&value);
            return 0;
        }
        for (uint32_t r = 0; r < result->rowCount && !found; ++r) {
            // Only the first column of each row takes part.
            const TypedValue* candidate = &result->rows[r].values[0];
            if (candidate->kind == ValueNull) sawNull = 1;
            else if (CompareValues(&value, candidate) == 0) found = 1;
        }
    } else {
        // Child 0 is the tested value, so the candidates start at 1.
        for (int32_t i = 1; i < node->childCount && !found; ++i) {
            TypedValue candidate;
            if (!EvaluateExpression(context, node->children[i], &candidate)) {
                FreeValue(&value);
                return 0;
            }
            if (candidate.kind == ValueNull) sawNull = 1;
            else if (CompareValues(&value, &candidate) == 0) found = 1;
            FreeValue(&candidate);
        }
    }
    FreeValue(&value);
    // A match outweighs a null: 1 In (1, Null) is true, but 2 In (1, Null) is null, and so is its
    // negated form. Without candidates the plain form is false and the negated one true.
    if (found) SetBoolean(out, !node->negated);
    else if (sawNull) SetNull(out);
    else SetBoolean(out, node->negated);
    return 1;
}

// The counter n tells how many values were filled, so that after a failure the loop at the end
// frees just those.
static int EvaluateBetween(EvalContext* context, const ExprNode* node, TypedValue* out) {
    TypedValue v[3];
    int n = 0;
    for (; n < 3; ++n) {
        if (!EvaluateExpression(context, node->children[n], &v[n])) break;
    }
    int ok = n == 3;
    if (ok) {
        if (v[0].kind == ValueNull || v[1].kind == ValueNull || v[2].kind == ValueNull) {
            SetNull(out);
        } else {
            const TypedValue* low = &v[1];
            const TypedValue* high = &v[2];
            // Bounds given in reverse order are swapped, so 5 Between 10 And 1 is true.
            if (CompareValues(low, high) > 0) {
                low = &v[2];
                high = &v[1];
            }
            int inside = CompareValues(low, &v[0]) <= 0 && CompareValues(&v[0], high) <= 0;
            SetBoolean(out, node->negated ? !inside : inside);
        }
    }
    for (int i = 0; i < n; ++i) FreeValue(&v[i]);
    return ok;
}

// Takes the first column of the single row. No row gives null, and more than one row is an error.
static int EvaluateScalarSubquery(EvalContext* context, const ExprNode* node, TypedValue* out) {
    ResultSet* result = RunSubquery(context, node);
    if (!result) return 0;
    if (result->rowCount > 1) return ReportEngineError(context, "At most one record can be returned by this subquery.");
    if (result->rowCount == 0) {
        SetNull(out);
        return 1;
    }
    return CopyOut(context, &result->rows[0].values[0], out);
}

// Returns 1 with a value the caller must free, or 0 on failure. Since out is set to null first, a
// branch that returns 1 without writing to it yields null. A failure is sticky: until
// context->failed is cleared, further calls return 0 at once.
int EvaluateExpression(EvalContext* context, const ExprNode* node, TypedValue* out) {
    SetNull(out);
    if (context->failed) return 0;
    if (!node) return ReportEngineError(context, "expression not supported");
    // Checked on each level of the recursion, so a deeply nested expression ends in an error
    // instead of running out of stack.
    if (EngineStackExhausted()) return ReportEngineError(context, "Query is too complex.");
    switch (node->kind) {
        case NodeConstant:
            return CopyOut(context, &node->constant, out);
        case NodeColumn: {
            // A column with no source or slot, or whose source has no current row, reads as null
            // and is not an error.
            if (node->source < 0 || node->slot < 0 || !context->currentRows) return 1;
            const TypedValue* row = context->currentRows[node->source];
            if (!row) return 1;
            return CopyOut(context, &row[node->slot], out);
        }
        case NodeParameter:
            if (node->slot < 0 || node->slot >= context->parameterCount)
                return ReportEngineError(context, "No value given for one or more required parameters.");
            return CopyOut(context, &context->parameters[node->slot], out);
        case NodeNegate: {
            TypedValue v;
            if (!EvaluateExpression(context, node->children[0], &v)) return 0;
            if (v.kind == ValueNull) return 1;
            // The smaller integer kinds also come out as Long.
            if (IsIntegerKind(v.kind)) {
                // -(-2147483648) does not fit 32 bits
                int64_t negated = -static_cast<int64_t>(v.integer);
                if (negated > INT32_MAX) SetNumber(out, ValueDouble, static_cast<double>(negated));
                else SetLong(out, static_cast<int32_t>(negated));
            } else {
                double x = ValueToDouble(&v);
                // The number has already been read, so a text operand can be released here.
                FreeValue(&v);
                SetNumber(out, ValueDouble, -x);
            }
            return 1;
        }
        case NodeNot: {
            int truth = EvaluateCondition(context, node->children[0]);
            if (context->failed) return 0;
            // A null condition leaves out as it was cleared, so Not Null is null.
            if (truth >= 0) SetBoolean(out, !truth);
            return 1;
        }
        case NodeBinary:
            return EvaluateBinary(context, node, out);
        case NodeFunction:
            return EvaluateFunction(context, node, out);
        case NodeAggregate:
            return AggregateValue(context, node, out);
        case NodeLike:
            return EvaluateLike(context, node, out);
        case NodeIn:
            return EvaluateIn(context, node, out);
        case NodeBetween:
            return EvaluateBetween(context, node, out);
        case NodeIsNull: {
            TypedValue v;
            if (!EvaluateExpression(context, node->children[0], &v)) return 0;
            int isNull = v.kind == ValueNull;
            FreeValue(&v);
            SetBoolean(out, node->negated ? !isNull : isNull);
            return 1;
        }
        case NodeSubquery:
            return EvaluateScalarSubquery(context, node, out);
        default:
            return ReportEngineError(context, "expression not supported");
    }
}

// Entries are cleared and the count reset, so a second call does nothing and the cache can be
// filled again. Result pointers taken from the cache are invalid afterwards.
void FreeSubqueryCache(EvalContext* context) {
    for (int32_t i = 0; i < context->cachedCount; ++i) {
        FreeResultSet(context->cachedResults[i]);
        context->cachedResults[i] = nullptr;
        context->cachedNodes[i] = nullptr;
    }
    context->cachedCount = 0;
}
