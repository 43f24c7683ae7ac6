// Built-in functions of Jet SQL and the values of aggregate calls. The set is closed: any
// other name is "Undefined function".
#include "functions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dates.h"
#include "evaluator.h"
#include "syntax_tree.h"

// Evaluates the calls in a query expression by name and hands back the values of aggregates
// collected elsewhere. EvaluateFunction normalises the name, treats IIF before evaluating its
// branches, then evaluates up to four arguments and deals with the functions that accept NULL or
// no arguments. The rest go to TextFunction and then to NumericFunction, where a result of 2 means
// the name was not recognised, 1 success and 0 a reported error. AggregateValue needs the slots
// that the grouping step attaches to the context. The clock is one setting shared by the whole
// process.
static int64_t SystemClock(void) { return static_cast<int64_t>(time(nullptr)); }
// Stays non-null, since SetEngineClock turns null into SystemClock; LocalSerial calls it without a
// check.
static EngineClockFunction engineClock = SystemClock;
void SetEngineClock(EngineClockFunction clock) { engineClock = clock ? clock : SystemClock; }

// FunctionNameChars leaves out the terminator. MaxSpace is the longest text SPACE will build.
enum { FunctionNameChars = 23, MaxSpace = 99999 };

// Relies on all-zero bytes meaning ValueNull. It overwrites without freeing, so the value must own
// nothing or have been moved elsewhere.
static void SetNull(TypedValue* v) { memset(v, 0, sizeof *v); }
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
static void SetBoolean(TypedValue* v, int truth) {
    SetNull(v);
    v->kind = ValueYesNo;
    v->integer = truth ? 1 : 0;
}

// Upper-cases ASCII letters and cuts the name at 23 characters. Characters outside printable ASCII
// become '?', so they cannot match a known name and the result can go into an error message as is.
// A null name gives an empty string.
static void NormaliseName(const char16_t* name, char* out) {
    int n = 0;
    for (; name && name[n] && n < FunctionNameChars; ++n) {
        char16_t c = name[n];
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
        out[n] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
    }
    out[n] = 0;
}

static int MakeText(EvalContext* context, TypedValue* out, const char16_t* chars, uint32_t length) {
    if (!MakeTextValue(out, chars, length)) return ReportEngineError(context, "out of memory");
    return 1;
}

// Gives the text form of a value, with NULL read as an empty text. Pair it with FreeText and the
// same source value, whose kind tells whether the characters are borrowed.
static int TextOf(EvalContext* context, const TypedValue* v, TypedValue* text) {
    if (v->kind == ValueNull) {
        SetNull(text);
        text->kind = ValueText;
        static char16_t empty[1] = {0};
        text->text.chars = empty;  // borrowed, never freed: see FreeText
        return 1;
    }
    if (!ValueToText(v, text)) return ReportEngineError(context, "out of memory");
    return 1;
}
static void FreeText(const TypedValue* source, TypedValue* text) {
    if (source->kind != ValueNull) FreeValue(text);
}

// Round to nearest, an exact half to the even neighbour.
static double RoundHalfEven(double x) {
    // Adding 0.5 sends an exact half upward; an odd result is then stepped back. 2.5 goes to 3 and
    // back to 2, 3.5 stays at 4, and -1.5 goes to -1 and then -2.
    double n = floor(x + 0.5);
    if (n - x == 0.5 && fmod(n, 2.0) != 0) n -= 1;
    return n;
}

// Converts the clock's seconds to local date parts and then to a date serial. The C library counts
// years from 1900 and months from 0, hence the two additions. A time that cannot be broken down
// gives serial 0.
static double LocalSerial(void) {
    time_t now = static_cast<time_t>(engineClock());
    struct tm parts;
#if defined(_WIN32)
    if (localtime_s(&parts, &now) != 0) return 0;
#else
    if (!localtime_r(&now, &parts)) return 0;
#endif
    return DateSerial(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Text is parsed as a date and fails the query if it is not one; other kinds are taken as a serial
// number.
static int DateArgument(EvalContext* context, const TypedValue* v, double* serial) {
    if (v->kind == ValueText) {
        if (!ParseDateText(v->text.chars, v->text.length, serial))
            return ReportEngineError(context, "Data type mismatch in criteria expression.");
        return 1;
    }
    *serial = ValueToDouble(v);
    return 1;
}

// Takes (text, search) or (start, text, search) and gives a 1-based position, 0 when not found.
// Returning early leaves the NULL that EvaluateFunction put in out. In the three-argument form a
// NULL search value counts as an empty text.
static int Instr(EvalContext* context, TypedValue* args, int count, TypedValue* out) {
    const TypedValue *startValue = nullptr, *textValue, *searchValue;
    if (count == 2) {
        textValue = &args[0];
        searchValue = &args[1];
        if (searchValue->kind == ValueNull) return 1;
    } else {
        startValue = &args[0];
        textValue = &args[1];
        searchValue = &args[2];
        if (textValue->kind == ValueNull) return 1;
    }
    int32_t start = startValue ? SaturateToInt32(ValueToDouble(startValue)) : 1;
    if (start < 1) start = 1;  // never reads before the text
    TypedValue text, search;
    if (!TextOf(context, textValue, &text)) return 0;
    if (!TextOf(context, searchValue, &search)) {
        FreeText(textValue, &text);
        return 0;
    }
    uint32_t n = text.text.length, m = search.text.length;
    int32_t found = 0;
    // A start beyond the text finds nothing, even for an empty search. Otherwise an empty search
    // matches at the start position itself.
    if (static_cast<uint32_t>(start) <= n) {
        if (m == 0) {
            found = start;
        } else {
            // The test i + m <= n keeps the comparison inside the text. Searching "B" in "abcb"
            // from 3 begins at index 2, matches at index 3 and gives 4.
            for (uint32_t i = static_cast<uint32_t>(start) - 1; i + m <= n; ++i) {
                uint32_t k = 0;
                while (k < m && UpperCaseChar(text.text.chars[i + k]) == UpperCaseChar(search.text.chars[k])) ++k;
                if (k == m) {
                    found = static_cast<int32_t>(i + 1);
                    break;
                }
            }
        }
    }
    FreeText(textValue, &text);
    FreeText(searchValue, &search);
    SetLong(out, found);
    return 1;
}

// The argument is turned into text before the name is looked at, and freed at the single exit, so
// branches must set ok rather than return. Results are built with MakeText from that text while it
// is still alive.
static int TextFunction(EvalContext* context, const char* name, TypedValue* args, int count, TypedValue* out) {
    TypedValue text;
    if (!TextOf(context, &args[0], &text)) return 0;
    const char16_t* s = text.text.chars;
    uint32_t n = text.text.length;
    int ok = 1;
    // Reads a missing argument as 0 and clamps large numbers to the 32-bit range.
    auto Count = [&](int index) { return index < count ? SaturateToInt32(ValueToDouble(&args[index])) : 0; };
    if (strcmp(name, "LEN") == 0) {
        SetLong(out, static_cast<int32_t>(n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n));
    } else if (strcmp(name, "UCASE") == 0 || strcmp(name, "LCASE") == 0) {
        ok = MakeText(context, out, s, n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            char16_t c = out->text.chars[i];
            if (name[0] == 'U') {
                c = UpperCaseChar(c);
            } else if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
                c = static_cast<char16_t>(c + 32);
            }
            out->text.chars[i] = c;
        }
    } else if (strcmp(name, "TRIM") == 0 || strcmp(name, "LTRIM") == 0 || strcmp(name, "RTRIM") == 0) {
        uint32_t a = 0, b = n;
        // The first letter picks the sides: LTRIM skips the right end, RTRIM the left, and TRIM
        // does both. Only the space character is removed. A text of blanks ends with a equal to b
        // and gives an empty text.
        if (name[0] != 'R')
            while (a < b && s[a] == ' ') ++a;
        if (name[0] != 'L')
            while (b > a && s[b - 1] == ' ') --b;
        ok = MakeText(context, out, s + a, b - a);
    } else if (strcmp(name, "CSTR") == 0 || strcmp(name, "STR") == 0) {
        ok = MakeText(context, out, s, n);
    } else if (strcmp(name, "LEFT") == 0 || strcmp(name, "RIGHT") == 0) {
        int32_t k = Count(1);
        // A missing or negative length takes nothing, and one past the end takes the whole text.
        // RIGHT of "abcde" with 2 copies from index 3.
        uint32_t take = (count < 2 || k < 0) ? 0 : (static_cast<uint32_t>(k) > n ? n : static_cast<uint32_t>(k));
        ok = MakeText(context, out, name[0] == 'L' ? s : s + (n - take), take);
    } else if (strcmp(name, "MID") == 0) {
        int32_t start = count >= 2 ? Count(1) : 1;
        if (start < 1) start = 1;
        // Positions are 1-based and a start below 1 counts as 1. MID of "abcdef" from 3 for 2 has
        // from = 2 and 4 characters left, cut to 2: "cd". A start past the end gives an empty
        // text.
        uint32_t from = static_cast<uint32_t>(start) - 1;
        uint32_t take = from >= n ? 0 : n - from;
        if (count >= 3 && args[2].kind != ValueNull) {
            int32_t k = Count(2);
            if (k < 0) take = 0;
            else if (static_cast<uint32_t>(k) < take) take = static_cast<uint32_t>(k);
        }
        ok = MakeText(context, out, from >= n ? s : s + from, take);
    } else if (strcmp(name, "ASC") == 0) {
        SetLong(out, n ? s[0] : 0);
    } else {
        ok = 2;
    }
    FreeText(&args[0], &text);
    return ok;
}

static int NumericFunction(EvalContext* context, const char* name, TypedValue* args, int count, TypedValue* out) {
    double x = ValueToDouble(&args[0]);
    if (strcmp(name, "VAL") == 0 || strcmp(name, "CDBL") == 0 || strcmp(name, "CSNG") == 0 || strcmp(name, "CCUR") == 0) {
        SetNumber(out, ValueDouble, x);
    } else if (strcmp(name, "CINT") == 0 || strcmp(name, "CLNG") == 0 || strcmp(name, "CBYTE") == 0) {
        // Halves go to the even neighbour, so CINT of 2.5 is 2. The three names share this code,
        // and no narrower range is applied for CINT or CBYTE.
        double r = RoundHalfEven(x);
        // Outside the Long range the Double stays, as arithmetic does.
        if (r >= -2147483648.0 && r <= 2147483647.0) SetLong(out, static_cast<int32_t>(r));
        else SetNumber(out, ValueDouble, r);
    } else if (strcmp(name, "INT") == 0) {
        SetNumber(out, ValueDouble, floor(x));
    } else if (strcmp(name, "FIX") == 0) {
        SetNumber(out, ValueDouble, trunc(x));
    } else if (strcmp(name, "ABS") == 0) {
        SetNumber(out, ValueDouble, fabs(x));
    } else if (strcmp(name, "SGN") == 0) {
        SetLong(out, x < 0 ? -1 : (x > 0 ? 1 : 0));
    } else if (strcmp(name, "SQR") == 0) {
        SetNumber(out, ValueDouble, sqrt(x));
    } else if (strcmp(name, "ROUND") == 0) {
        double d = count >= 2 ? trunc(ValueToDouble(&args[1])) : 0;
        // The digit count is cut to a whole number, a negative one acts as 0, and the cap of 300
        // keeps the power of ten finite. Halves go up here: 2.5 gives 3, and 2.345 to one digit
        // gives floor(23.95) / 10 = 2.3.
        double scale = d > 0 ? pow(10.0, d > 300 ? 300 : d) : 1;
        SetNumber(out, ValueDouble, floor(x * scale + 0.5) / scale);
    } else if (strcmp(name, "CDATE") == 0 || strcmp(name, "CVDATE") == 0 || strcmp(name, "DATEVALUE") == 0) {
        double serial;
        if (!DateArgument(context, &args[0], &serial)) return 0;
        // DATEVALUE is the name here that starts with D; it drops the time of a parsed text but
        // leaves a non-text argument whole.
        if (name[0] == 'D' && args[0].kind == ValueText) serial = floor(serial);
        SetNumber(out, ValueDate, serial);
    } else if (strcmp(name, "YEAR") == 0 || strcmp(name, "MONTH") == 0 || strcmp(name, "DAY") == 0 ||
               strcmp(name, "HOUR") == 0 || strcmp(name, "MINUTE") == 0 || strcmp(name, "SECOND") == 0) {
        double serial;
        if (!DateArgument(context, &args[0], &serial)) return 0;
        int year, month, day, hour, minute, second;
        DateFromSerial(serial, &year, &month, &day, &hour, &minute, &second);
        // First letters tell the parts apart except for MONTH and MINUTE, which need the second.
        int32_t part = name[0] == 'Y' ? year : name[0] == 'D' ? day : name[0] == 'H' ? hour
                       : name[0] == 'S' ? second : name[1] == 'O' ? month : minute;
        SetLong(out, part);
    } else if (strcmp(name, "WEEKDAY") == 0) {
        double serial;
        if (!DateArgument(context, &args[0], &serial)) return 0;
        double days = floor(serial);
        double m = std::isfinite(days) ? fmod(days, 7.0) : 0;
        // The remainder can be negative, from -6 to 6; adding 13 makes it positive before the
        // second remainder. Serial 1 gives 1, serial 0 gives 7 and serial -1 gives 6.
        SetLong(out, static_cast<int32_t>(fmod(m + 13, 7.0)) + 1);
    } else if (strcmp(name, "CHR") == 0) {
        // Keeps the low 16 bits, so the result is one UTF-16 unit: 65 gives "A".
        char16_t c = static_cast<char16_t>(static_cast<uint32_t>(SaturateToInt32(trunc(x))) & 0xFFFF);
        return MakeText(context, out, &c, 1);
    } else if (strcmp(name, "SPACE") == 0) {
        int32_t n = SaturateToInt32(trunc(x));
        if (n < 0 || n > MaxSpace) return ReportEngineError(context, "out of memory");
        char16_t* blanks = static_cast<char16_t*>(malloc((static_cast<size_t>(n) + 1) * sizeof(char16_t)));
        if (!blanks) return ReportEngineError(context, "out of memory");
        for (int32_t i = 0; i < n; ++i) blanks[i] = ' ';
        int ok = MakeText(context, out, blanks, static_cast<uint32_t>(n));
        free(blanks);
        return ok;
    } else {
        return 2;
    }
    return 1;
}

int EvaluateFunction(EvalContext* context, const ExprNode* node, TypedValue* out) {
    SetNull(out);
    char name[FunctionNameChars + 1];
    NormaliseName(node->name, name);
    // Handled before the arguments are evaluated so that just the chosen branch runs; an error in
    // the other branch does not matter. A NULL condition picks the third argument.
    if (strcmp(name, "IIF") == 0) {
        if (node->childCount != 3)
            return ReportEngineError(context, "Wrong number of arguments used with function in query expression (IIf)");
        int truth = EvaluateCondition(context, node->children[0]);
        if (context->failed) return 0;
        return EvaluateExpression(context, node->children[truth == 1 ? 1 : 2], out);
    }
    TypedValue args[4];
    // Arguments beyond the fourth are not evaluated, which keeps the array in bounds.
    int count = node->childCount < 4 ? node->childCount : 4;
    for (int i = 0; i < count; ++i) {
        if (!EvaluateExpression(context, node->children[i], &args[i])) {
            // The arguments evaluated so far own their contents and are released before leaving.
            for (int k = 0; k < i; ++k) FreeValue(&args[k]);
            return 0;
        }
    }
    int ok = 1;
    if (strcmp(name, "ISNULL") == 0) {
        SetBoolean(out, count == 0 || args[0].kind == ValueNull);
    } else if (strcmp(name, "NZ") == 0) {
        // The chosen argument is moved into out and its slot zeroed, so the loop that frees the
        // arguments does not release the result. If the first is NULL and there is no second, the
        // result is an empty text.
        if (count > 0 && args[0].kind != ValueNull) {
            *out = args[0];
            SetNull(&args[0]);
        } else if (count >= 2) {
            *out = args[1];
            SetNull(&args[1]);
        } else {
            ok = MakeText(context, out, u"", 0);
        }
    } else if (strcmp(name, "NOW") == 0 || strcmp(name, "DATE") == 0 || strcmp(name, "TIME") == 0) {
        double serial = LocalSerial();
        double day = floor(serial);
        SetNumber(out, ValueDate, name[0] == 'N' ? serial : name[0] == 'D' ? day : serial - day);
    } else if (count == 0) {
        ok = ReportEngineError(context, "Undefined function '%s' in expression.", name);
    } else if (args[0].kind == ValueNull) {
        // NULL whatever the name
    } else if (strcmp(name, "INSTR") == 0) {
        if (count < 2) ok = ReportEngineError(context, "Undefined function '%s' in expression.", name);
        else ok = Instr(context, args, count, out);
    } else {
        ok = TextFunction(context, name, args, count, out);
        // TextFunction returns 2 without touching out when the name is not its own, so the second
        // table can be tried.
        if (ok == 2) ok = NumericFunction(context, name, args, count, out);
        if (ok == 2) ok = ReportEngineError(context, "Undefined function '%s' in expression.", name);
    }
    for (int i = 0; i < count; ++i) FreeValue(&args[i]);
    if (!ok) FreeValue(out);
    return ok;
}

int AggregateValue(EvalContext* context, const ExprNode* node, TypedValue* out) {
    SetNull(out);
    // Slots are attached while a group's output is evaluated and detached while its rows are
    // collected. An aggregate in WHERE, or nested inside another aggregate, therefore ends here.
    if (!context->aggregateSlots || node->slot < 0)
        return ReportEngineError(context, "Cannot have aggregate function in WHERE clause.");
    const AggregateSlot* slot = &static_cast<const AggregateSlot*>(context->aggregateSlots)[node->slot];
    const TypedValue* copy = nullptr;
    switch (node->code) {
        case AggregateCount: SetLong(out, slot->count); return 1;
        // With no values counted, SUM and AVG leave out as NULL while COUNT gives 0. The same test
        // keeps AVG from dividing by zero.
        case AggregateSum: if (slot->count) SetNumber(out, ValueDouble, slot->sum); return 1;
        case AggregateAvg: if (slot->count) SetNumber(out, ValueDouble, slot->sum / slot->count); return 1;
        case AggregateMin: copy = &slot->smallest; break;
        case AggregateMax: copy = &slot->largest; break;
        case AggregateFirst: copy = &slot->first; break;
        case AggregateLast: copy = &slot->last; break;
        default: return ReportEngineError(context, "expression not supported");
    }
    // The slot still owns its value and FreeAggregateSlots will release it, so the output row
    // needs a copy. A slot that received nothing holds NULL.
    if (!CopyValue(out, copy)) return ReportEngineError(context, "out of memory");
    return 1;
}
