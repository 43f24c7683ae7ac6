// Fuzz target: expression trees built from the input by a small stack machine (constants of
// every value type and their extremes, column references over a row of every type, every
// operator, predicate and function), evaluated with and without aggregate slots.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "evaluator.h"
#include "syntax_tree.h"

// Builds expression trees from the input, two bytes per node: the first picks the node type, the
// second its details. Finished subtrees wait on a stack, and a later operator, predicate or
// function takes its children from the top. Each tree left at the end is evaluated without and
// then with an aggregate slot, both as a value and as a condition. Results are compared with
// nothing, so a run fails only by a crash, a hang or a sanitizer report. Nodes share one arena per
// input; the row of column values is built once and serves each run.
static const char16_t* const FunctionNames[] = {
    u"IIF", u"ISNULL", u"NZ", u"LEN", u"UCASE", u"LCASE", u"TRIM", u"LTRIM", u"RTRIM", u"CSTR", u"STR",
    u"LEFT", u"RIGHT", u"MID", u"INSTR", u"VAL", u"CDBL", u"CSNG", u"CCUR", u"CINT", u"CLNG", u"CBYTE",
    u"INT", u"FIX", u"ABS", u"SGN", u"SQR", u"ROUND", u"CDATE", u"CVDATE", u"DATEVALUE", u"YEAR", u"MONTH",
    u"DAY", u"HOUR", u"MINUTE", u"SECOND", u"WEEKDAY", u"CHR", u"ASC", u"SPACE", u"NOW", u"DATE", u"TIME", u"FOO"};
// FunctionCount follows the table, whose last name, FOO, is one the evaluator reports as
// undefined. RowColumns must exceed the highest index that Row() fills, since it sizes the vector
// and bounds the column slots.
enum { FunctionCount = sizeof FunctionNames / sizeof FunctionNames[0], RowColumns = 13 };

// Longer than a 16-bit length can count (65535), and as a LIKE pattern a very long run of
// wildcards.
static std::u16string LongText() { return std::u16string(70000, u'%') + u"a"; }

static void Constant(ExprNode* node, uint8_t which) {
    // Static because nodes keep a bare pointer to the characters, which must outlive this call.
    static const std::u16string longText = LongText();
    static const char16_t* const texts[] = {u"", u"abc", u"%a_[!b-d]", u"12.5", u"12/31/2024", u"[", u"-2147483648"};
    TypedValue* v = &node->constant;
    switch (which % 16) {
        case 0: v->kind = ValueNull; break;
        case 1: v->kind = ValueLong; v->integer = INT32_MIN; break;
        case 2: v->kind = ValueLong; v->integer = INT32_MAX; break;
        case 3: v->kind = ValueLong; v->integer = -1; break;
        case 4: v->kind = ValueDouble; v->number = NAN; break;
        case 5: v->kind = ValueDouble; v->number = INFINITY; break;
        case 6: v->kind = ValueDouble; v->number = -1e300; break;
        case 7: v->kind = ValueDate; v->number = 1e15; break;
        case 8: v->kind = ValueYesNo; v->integer = 1; break;
        case 9: v->kind = ValueCurrency; v->currency = INT64_MIN; break;
        case 10: v->kind = ValueText; v->text.chars = const_cast<char16_t*>(longText.c_str()); v->text.length = (uint32_t)longText.size(); break;
        case 11: v->kind = ValueByte; v->integer = 255; break;
        case 12: v->kind = ValueDouble; v->number = 0.5; break;
        default: {
            // Reached for remainders 13 to 15, but the index uses the whole byte, so all seven
            // texts occur: 13 gives index 6, 14 gives 0, 29 gives 1.
            const char16_t* t = texts[which % 7];
            v->kind = ValueText;
            v->text.chars = const_cast<char16_t*>(t);
            v->text.length = (uint32_t)std::char_traits<char16_t>::length(t);
        }
    }
}

static std::vector<TypedValue> Row() {
    std::vector<TypedValue> row(RowColumns);
    for (int i = 0; i < RowColumns; ++i) memset(&row[i], 0, sizeof row[i]);
    row[1].kind = ValueYesNo; row[1].integer = 1;
    row[2].kind = ValueByte; row[2].integer = 7;
    row[3].kind = ValueInteger; row[3].integer = -32768;
    row[4].kind = ValueLong; row[4].integer = INT32_MIN;
    row[5].kind = ValueCurrency; row[5].currency = 123456;
    row[6].kind = ValueSingle; row[6].number = 1.5;
    row[7].kind = ValueDouble; row[7].number = -0.0;
    row[8].kind = ValueDate; row[8].number = 45658.25;
    MakeBinaryValue(&row[9], (const uint8_t*)"\x01\x02", 2);
    MakeTextValue(&row[10], u"Zurich", 6);
    row[11].kind = ValueGuid; memset(row[11].guid, 0x5A, 16);
    row[12].kind = ValueDecimal; row[12].decimal[0] = 12345; row[12].decimalScale = 2;
    return row;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<TypedValue>& row = *new std::vector<TypedValue>(Row());  // lives as long as the process
    StatementArena arena{nullptr, 0, 0};
    std::vector<ExprNode*> stack;
    // An odd last byte is ignored. The limit of 64 applies to the trees waiting on the stack, not
    // to the nodes created.
    for (size_t i = 0; i + 1 < size && stack.size() < 64; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        ExprNode* node = nullptr;
        size_t pops = 0;
        switch (op % 12) {
            case 0: node = NewNode(&arena, NodeConstant); if (node) Constant(node, arg); break;
            case 1: node = NewNode(&arena, NodeColumn); if (node) { node->source = 0; node->slot = arg % RowColumns; } break;
            // Slots 0 and 1 have values below; slot 2 lies past parameterCount and reaches the
            // error for a parameter without a value.
            case 2: node = NewNode(&arena, NodeParameter); if (node) node->slot = arg % 3; break;
            case 3: node = NewNode(&arena, arg & 1 ? NodeNegate : NodeNot); pops = 1; break;
            case 4: node = NewNode(&arena, NodeBinary); if (node) node->code = 1 + arg % 15; pops = 2; break;
            // The top two bits give 0 to 3 arguments whatever the function expects, so wrong
            // counts are tried too: 130 is SPACE (130 % 45 = 40) with two.
            case 5: node = NewNode(&arena, NodeFunction); if (node) node->name = const_cast<char16_t*>(FunctionNames[arg % FunctionCount]); pops = (arg >> 6) % 4; break;
            case 6: node = NewNode(&arena, NodeLike); if (node) node->negated = arg & 1; pops = 2; break;
            case 7: node = NewNode(&arena, NodeIn); if (node) node->negated = arg & 1; pops = 1 + arg % 4; break;
            case 8: node = NewNode(&arena, NodeBetween); if (node) node->negated = arg & 1; pops = 3; break;
            case 9: node = NewNode(&arena, NodeIsNull); if (node) node->negated = arg & 1; pops = 1; break;
            // Slot 0 is the only valid index, because the context is given a single AggregateSlot.
            case 10: node = NewNode(&arena, NodeAggregate); if (node) { node->code = 1 + arg % 7; node->slot = 0; } break;
            default: node = NewNode(&arena, NodeStar); break;
        }
        if (!node) break;
        // Must come before the loops below: their unsigned start, size minus pops, would wrap
        // around if the stack held too few operands.
        if (pops > stack.size()) continue;
        bool tooDeep = false;
        // Checked before linking, so that no tree grows deeper than MaxTreeDepth. A rejected node
        // stays unused in the arena and its operands remain on the stack.
        for (size_t k = stack.size() - pops; k < stack.size(); ++k) tooDeep |= stack[k]->depth + 1 > MaxTreeDepth;
        if (tooDeep) continue;
        // Children are appended in the order they were pushed, so the older subtree becomes the
        // left operand.
        for (size_t k = stack.size() - pops; k < stack.size(); ++k) AppendChild(&arena, node, stack[k]);
        stack.resize(stack.size() - pops);
        stack.push_back(node);
    }
    TypedValue parameters[2] = {};
    parameters[0].kind = ValueLong;
    parameters[0].integer = INT32_MIN;
    AggregateSlot slot{};
    slot.count = 2;
    slot.sum = 1e308;
    MakeTextValue(&slot.smallest, u"a", 1);
    TypedValue* current[1] = {row.data()};
    for (ExprNode* root : stack) {
        for (int withSlots = 0; withSlots < 2; ++withSlots) {
            char error[320] = {0};
            EvalContext context{};
            context.parameters = parameters;
            context.parameterCount = 2;
            context.currentRows = current;
            context.aggregateSlots = withSlots ? &slot : nullptr;
            context.error = error;
            context.errorSize = sizeof error;
            TypedValue out;
            if (EvaluateExpression(&context, root, &out)) FreeValue(&out);
            // Clears a failure of the first call so that the condition is really evaluated.
            context.failed = 0;
            EvaluateCondition(&context, root);
        }
    }
    FreeValue(&slot.smallest);
    ReleaseArena(&arena);
    return 0;
}
