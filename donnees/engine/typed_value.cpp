// Ownership, numeric and text conversions and comparison of TypedValue; growable buffers.
#include "collation.h"
#include "dates.h"
#include "typed_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Column types 1 to 10 carry the same number as their ValueType and pass straight through. Above
// that the two numberings part: 11 becomes 9, 12 becomes 10, 15 becomes 11 and 16 becomes 12, so a
// column type must not be stored as a kind without this call.
uint8_t ValueTypeForColumnType(uint8_t jetColumnType) {
    switch (jetColumnType) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            return jetColumnType;
        case 11: return ValueBinary;   // OLE
        case 12: return ValueText;     // Memo
        case 15: return ValueGuid;
        case 16: return ValueDecimal;
        default: return ValueNull;
    }
}

// The kind byte decides whether a pointer is freed, so the value must have been initialised.
// Clearing it afterwards leaves ValueNull, which makes a second call harmless.
void FreeValue(TypedValue* value) {
    if (!value) return;
    if (value->kind == ValueBinary) free(value->binary.bytes);
    if (value->kind == ValueText) free(value->text.chars);
    memset(value, 0, sizeof *value);
}

void FreeRowValues(TypedValue* values, size_t count) {
    if (!values) return;
    for (size_t i = 0; i < count; ++i) FreeValue(&values[i]);
    free(values);
}

// The destination is overwritten without being freed, so it may be uninitialised, and a payload it
// still owns must be freed by the caller first. When memory runs out it becomes null and the
// result is 0.
int CopyValue(TypedValue* destination, const TypedValue* source) {
    // The plain copy covers the kinds that own nothing; for binary and text the shared pointer is
    // replaced below before the copy is handed out.
    TypedValue copy = *source;
    if (source->kind == ValueBinary) {
        uint32_t n = source->binary.length;
        // malloc(0) may return a null pointer, which would look like a failed allocation, so an
        // empty binary still gets one byte.
        copy.binary.bytes = static_cast<uint8_t*>(malloc(n ? n : 1));
        if (!copy.binary.bytes) {
            memset(destination, 0, sizeof *destination);
            return 0;
        }
        if (n) memcpy(copy.binary.bytes, source->binary.bytes, n);
    } else if (source->kind == ValueText) {
        copy.text.chars = DuplicateWide(source->text.chars, source->text.length);
        if (!copy.text.chars) {
            memset(destination, 0, sizeof *destination);
            return 0;
        }
    }
    *destination = copy;
    return 1;
}

// The count alone sets the length, so the source needs no NUL and one inside it is copied like
// other characters. A count of 0 still gives an allocated, terminated string, to be released with
// free.
char16_t* DuplicateWide(const char16_t* chars, size_t count) {
    char16_t* copy = static_cast<char16_t*>(malloc((count + 1) * sizeof(char16_t)));
    if (!copy) return nullptr;
    if (count) memcpy(copy, chars, count * sizeof(char16_t));
    copy[count] = 0;
    return copy;
}

// The kind is set only once the copy exists, so a failure leaves a null value that can be passed
// to FreeValue.
int MakeTextValue(TypedValue* value, const char16_t* chars, uint32_t length) {
    memset(value, 0, sizeof *value);
    char16_t* copy = DuplicateWide(chars, length);
    if (!copy) return 0;
    value->kind = ValueText;
    value->text.chars = copy;
    value->text.length = length;
    return 1;
}

int TextValueFromAnsi(TypedValue* value, const char* text) {
    memset(value, 0, sizeof *value);
    size_t n = strlen(text);
    char16_t* chars = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!chars) return 0;
    // Each byte becomes one character of the same number. Without the unsigned cast a signed char
    // such as 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < n; ++i) chars[i] = static_cast<unsigned char>(text[i]);
    chars[n] = 0;
    value->kind = ValueText;
    value->text.chars = chars;
    value->text.length = static_cast<uint32_t>(n);
    return 1;
}

int MakeBinaryValue(TypedValue* value, const uint8_t* bytes, uint32_t length) {
    memset(value, 0, sizeof *value);
    uint8_t* copy = static_cast<uint8_t*>(malloc(length ? length : 1));
    if (!copy) return 0;
    if (length) memcpy(copy, bytes, length);
    value->kind = ValueBinary;
    value->binary.bytes = copy;
    value->binary.length = length;
    return 1;
}

static double DecimalToDouble(const TypedValue* value) {
    double magnitude = 0;
    // Builds the magnitude from the most significant word down, each step moving it up by 32 bits.
    // A low word of 12345 with scale 2 ends as 123.45; digits beyond a double's precision are
    // rounded.
    for (int i = 3; i >= 0; --i) magnitude = magnitude * 4294967296.0 + value->decimal[i];
    int scale = value->decimalScale;
    double result = magnitude / pow(10.0, scale);
    return value->decimalSign ? -result : result;
}

// Yes reads as -1 although it is stored as 1. Null, binary, text and GUID give 0.0; text is parsed
// by ValueToDouble before it gets here.
double NumberToDouble(const TypedValue* value) {
    switch (value->kind) {
        case ValueYesNo: return value->integer ? -1.0 : 0.0;
        case ValueByte: case ValueInteger: case ValueLong: return value->integer;
        case ValueCurrency: return static_cast<double>(value->currency) / 10000.0;
        case ValueSingle: case ValueDouble: case ValueDate: return value->number;
        case ValueDecimal: return DecimalToDouble(value);
        default: return 0.0;
    }
}

// Reads sign, digits, point, exponent after optional blanks; what follows is ignored.
static double TextToDouble(const char16_t* chars, uint32_t length) {
    char text[64];
    uint32_t n = length < 63 ? length : 63;
    // Characters above 127 turn into blanks, so a no-break space before a 5 is skipped, while an
    // accented letter after a 1 ends the number.
    for (uint32_t i = 0; i < n; ++i) text[i] = chars[i] > 127 ? ' ' : static_cast<char>(chars[i]);
    text[n] = 0;
    uint32_t i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    char number[64];
    uint32_t k = 0;
    // Only characters accepted here reach strtod, which would otherwise also read "inf" or
    // hexadecimal: "0x10" stops at the x and gives 0. At most 63 characters are copied, so number
    // has room for the NUL.
    if (i < n && (text[i] == '+' || text[i] == '-')) number[k++] = text[i++];
    uint32_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') { number[k++] = text[i++]; ++digits; }
    if (i < n && text[i] == '.') {
        number[k++] = text[i++];
        while (i < n && text[i] >= '0' && text[i] <= '9') { number[k++] = text[i++]; ++digits; }
    }
    if (digits == 0) return 0.0;
    // The exponent is taken only when a digit follows it, so "7e+" reads as 7 and "-3.5e2xyz" as
    // -350.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        uint32_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && text[j] >= '0' && text[j] <= '9') {
            while (i < j) number[k++] = text[i++];
            while (i < n && text[i] >= '0' && text[i] <= '9') number[k++] = text[i++];
        }
    }
    number[k] = 0;
    return strtod(number, nullptr);
}

double ValueToDouble(const TypedValue* value) {
    if (value->kind == ValueText) return TextToDouble(value->text.chars, value->text.length);
    return NumberToDouble(value);
}

static int TextFromNarrow(TypedValue* out, const char* text) { return TextValueFromAnsi(out, text); }

// Writes a new text that the caller must free and leaves the source as it was. Null and binary
// give an empty text; the result is 0 only when the allocation fails.
int ValueToText(const TypedValue* value, TypedValue* out) {
    char text[80];
    text[0] = 0;
    switch (value->kind) {
        case ValueText:
            return MakeTextValue(out, value->text.chars, value->text.length);
        case ValueYesNo:
            return TextFromNarrow(out, value->integer ? "-1" : "0");
        case ValueByte: case ValueInteger: case ValueLong:
            snprintf(text, sizeof text, "%d", static_cast<int>(value->integer));
            break;
        case ValueCurrency: {
            int64_t amount = value->currency;
            // The absolute value in unsigned arithmetic keeps INT64_MIN defined.
            uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
            // Four padded digits keep the zeros after the point: an amount of 1 prints as
            // "0.0001".
            snprintf(text, sizeof text, "%s%llu.%04llu", amount < 0 ? "-" : "",
                             static_cast<unsigned long long>(magnitude / 10000),
                             static_cast<unsigned long long>(magnitude % 10000));
            // Trailing zeros go first, then a bare point: 125000 gives "12.5000" and then "12.5",
            // 120000 gives "12." and then "12". The point stops the loop, so the zeros of 100
            // survive.
            size_t n = strlen(text);
            while (n > 0 && text[n - 1] == '0') text[--n] = 0;
            if (n > 0 && text[n - 1] == '.') text[--n] = 0;
            break;
        }
        case ValueSingle:
            // Seven digits hide the noise of a widened single: 0.1f prints as "0.1", not
            // 0.100000001490116.
            snprintf(text, sizeof text, "%.7g", value->number);
            break;
        case ValueDouble: case ValueDecimal:
            snprintf(text, sizeof text, "%.15g", ValueToDouble(value));
            break;
        case ValueDate: {
            int year, month, day, hour, minute, second;
            DateFromSerial(value->number, &year, &month, &day, &hour, &minute, &second);
            int n = snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
            // The time is appended only when it is not midnight, so 44196 gives "31.12.2020" and
            // 44196.5 gives "31.12.2020 12:00:00".
            if ((hour || minute || second) && n > 0 && n < static_cast<int>(sizeof text))
                snprintf(text + n, sizeof text - n, " %02d:%02d:%02d", hour, minute, second);
            break;
        }
        case ValueGuid: {
            const uint8_t* g = value->guid;
            // The first three groups are stored little-endian and are printed with their bytes
            // reversed: 33 22 11 00 becomes 00112233. The last eight bytes keep their order.
            snprintf(text, sizeof text,
                             "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2],
                             g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
            break;
        }
        default:
            break;
    }
    return TextFromNarrow(out, text);
}

// Truncates toward zero into the target's range; 0 when the number lies outside it or is
// not a number, so that the caller keeps the value it could not convert.
static int TruncateInRange(double x, uint8_t target, int32_t* out) {
    // Truncating before the range test lets 2147483647.9 become the largest 32-bit value, while
    // 2147483648.0 is refused.
    double t = std::trunc(x);
    double low = target == ValueByte ? 0.0 : (target == ValueInteger ? -32768.0 : -2147483648.0);
    double high = target == ValueByte ? 255.0 : (target == ValueInteger ? 32767.0 : 2147483647.0);
    // Written as a negation because NaN fails every comparison and must be refused too.
    if (!(t >= low && t <= high)) return 0;
    *out = static_cast<int32_t>(t);
    return 1;
}

static int RoundCurrency(double x, int64_t* out) {
    double scaled = x * 10000.0;
    // Halves round away from zero: a scaled -0.5 becomes -1 and 0.5 becomes 1.
    scaled = scaled < 0 ? -floor(-scaled + 0.5) : floor(scaled + 0.5);
    // The upper bound is 2^63, which a double holds exactly; INT64_MAX has no exact double, hence
    // the strict comparison.
    if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) return 0;
    *out = static_cast<int64_t>(scaled);
    return 1;
}

// A number that does not fit, or a pair of kinds without a conversion, leaves the value untouched
// and still returns 1, so callers must look at the kind afterwards. Null stays null for every
// target, text included.
int ConvertValue(TypedValue* value, uint8_t target) {
    if (value->kind == ValueNull || value->kind == target) return 1;
    if (target == ValueText) {
        TypedValue text;
        if (!ValueToText(value, &text)) return 0;
        // The old payload is freed only after the text exists, so a failure leaves the value
        // intact.
        FreeValue(value);
        *value = text;
        return 1;
    }
    if (value->kind == ValueBinary || value->kind == ValueText || value->kind == ValueGuid) return 1;
    double x = ValueToDouble(value);
    // The result is built aside, so a refused range leaves the original in place.
    TypedValue result;
    memset(&result, 0, sizeof result);
    result.kind = target;
    switch (target) {
        case ValueCurrency:
            if (!RoundCurrency(x, &result.currency)) return 1;
            break;
        case ValueSingle: case ValueDouble: case ValueDate: result.number = x; break;
        // Stored as 1, yet converting that Yes to a number gives -1, as NumberToDouble reads it.
        case ValueYesNo: result.integer = (x != 0 || std::isnan(x)) ? 1 : 0; break;
        case ValueByte: case ValueInteger: case ValueLong:
            if (!TruncateInRange(x, target, &result.integer)) return 1;
            break;
        default: return 1;
    }
    *value = result;
    return 1;
}

static int Sign(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Relies on byte, integer and long having consecutive numbers. Yes/No is left out because its
// stored 1 counts as -1 and has to go through the doubles.
static int IsInteger(uint8_t kind) { return kind >= ValueByte && kind <= ValueLong; }

// Gives -1, 0 or 1. Pairs of one kind with their own order come first, then a GUID against another
// kind as text, and the rest as numbers, where null and binary count as 0.
int CompareValues(const TypedValue* a, const TypedValue* b) {
    if (a->kind == ValueText && b->kind == ValueText)
        return CollateText(a->text.chars, a->text.length, b->text.chars, b->text.length);
    if (a->kind == ValueGuid && b->kind == ValueGuid) {
        // Compares the bytes in storage order, which differs from the order of the printed digits.
        int c = memcmp(a->guid, b->guid, 16);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a->kind == ValueBinary && b->kind == ValueBinary) {
        // The common prefix decides first and the length only on a tie: {1,2} sorts before
        // {1,2,3}, but {1,3} after it.
        uint32_t n = a->binary.length < b->binary.length ? a->binary.length : b->binary.length;
        int c = n ? memcmp(a->binary.bytes, b->binary.bytes, n) : 0;
        if (c) return c < 0 ? -1 : 1;
        return a->binary.length < b->binary.length ? -1 : (a->binary.length > b->binary.length ? 1 : 0);
    }
    if (IsInteger(a->kind) && IsInteger(b->kind))
        return a->integer < b->integer ? -1 : (a->integer > b->integer ? 1 : 0);
    if (a->kind == ValueGuid || b->kind == ValueGuid) {
        TypedValue ta, tb;
        if (!ValueToText(a, &ta)) return 0;
        if (!ValueToText(b, &tb)) {
            FreeValue(&ta);
            return 0;
        }
        int c = CollateText(ta.text.chars, ta.text.length, tb.text.chars, tb.text.length);
        FreeValue(&ta);
        FreeValue(&tb);
        return c;
    }
    return Sign(ValueToDouble(a), ValueToDouble(b));
}

// Returns 0 with the buffer unchanged when memory runs out or the length would pass 32 bits. The
// bytes must not lie inside the buffer itself, since growing may move it.
int BufferAppend(Buffer* buffer, const void* bytes, uint32_t length) {
    if (length == 0) return 1;
    uint64_t needed = static_cast<uint64_t>(buffer->length) + length;
    if (needed > 0xFFFFFFFFu) return 0;
    if (needed > buffer->capacity) {
        // With 1 byte held and 600 more to add, 601 are needed and 512 doubles to 1024. Where
        // doubling would pass 32 bits, exactly the needed size is taken.
        uint64_t capacity = buffer->capacity ? buffer->capacity : 512;
        while (capacity < needed) capacity *= 2;
        if (capacity > 0xFFFFFFFFu) capacity = needed;
        uint8_t* data = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(capacity)));
        if (!data) return 0;
        buffer->data = data;
        buffer->capacity = static_cast<uint32_t>(capacity);
    }
    memcpy(buffer->data + buffer->length, bytes, length);
    buffer->length += length;
    return 1;
}

// Each byte becomes a little-endian UTF-16 unit and no NUL is added. After a failure the units
// already appended remain.
int BufferAppendText(Buffer* buffer, const char* text) {
    for (; *text; ++text) {
        uint8_t unit[2] = {static_cast<uint8_t>(*text), 0};
        if (!BufferAppend(buffer, unit, 2)) return 0;
    }
    return 1;
}

void BufferFree(Buffer* buffer) {
    free(buffer->data);
    buffer->data = nullptr;
    buffer->length = buffer->capacity = 0;
}
