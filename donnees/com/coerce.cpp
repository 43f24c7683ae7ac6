/*
 * Turns a value given by a client into the kind its result column stores, or refuses it.
 * CoerceForField is the way in: nulls and values already of the right kind leave early, and the
 * rest are built into a separate result that replaces the input only once it is complete. Numeric
 * targets share one path, in which NumberOf brings the input to a double, reading texts through
 * ParseNumberText, and the target's case then tests the range before it casts. GUID texts have a
 * parser of their own. No state is kept between calls.
 */
#include "coerce.h"
#include "dates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The -1 must be tested before the digit is shifted into a byte.
int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 16 pairs of hexadecimal digits after an optional opening brace, skipping hyphens in front
// of any pair. `bytes` is written only on success.
int ParseGuidText(const TypedValue* text, uint8_t bytes[16]) {
    const char16_t* c = text->text.chars;
    uint32_t n = text->text.length, i = 0;
    if (i < n && c[i] == '{') i++;
    uint8_t plain[16];
    for (int pair = 0; pair < 16; pair++) {
        while (i < n && c[i] == '-') i++;
        // A text of 31 digits stops here, with one character left for the last pair.
        if (i + 2 > n) return 0;
        int high = HexDigit(c[i]), low = HexDigit(c[i + 1]);
        if (high < 0 || low < 0) return 0;
        plain[pair] = uint8_t(high << 4 | low);
        i += 2;
    }
    // A GUID keeps its first three groups as little-endian numbers in memory: 00112233-4455-6677
    // becomes 33 22 11 00 55 44 77 66, while the last eight bytes stay in text order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int k = 0; k < 16; k++) bytes[k] = plain[order[k]];
    return 1;
}

// The number a value stands for; 0 when it has none.
int NumberOf(const TypedValue* value, double* number) {
    if (value->kind == ValueBinary || value->kind == ValueGuid) return 0;
    if (value->kind != ValueText) {
        *number = ValueToDouble(value);
        return 1;
    }
    // Also guards the read of the first character below.
    if (value->text.length == 0) return 0;
    char16_t first = value->text.chars[0];
    // The first letter alone decides. True is -1, so "true" gives -1 in a Long column, 1 in a
    // yes/no column, and is out of range for a Byte.
    if (first == 'T' || first == 't') return *number = -1, 1;
    if (first == 'F' || first == 'f') return *number = 0, 1;
    char16_t copy[64];
    uint32_t length = value->text.length < 63 ? value->text.length : 63;
    for (uint32_t i = 0; i < length; i++) {
        char16_t c = value->text.chars[i];
        // A decimal comma is read as a point. Characters beyond ASCII become spaces, which the
        // parser skips at either end but refuses between digits.
        copy[i] = c == ',' ? char16_t('.') : c > 127 ? char16_t(' ') : c;
    }
    return ParseNumberText(copy, length, number);
}

}  // namespace

// Copies only the characters the grammar allows into `plain`, then lets strtod convert them. That
// is what keeps out the "inf", "nan" and "0x" forms strtod would accept by itself.
int ParseNumberText(const char16_t* text, uint32_t length, double* number) {
    char plain[80];
    uint32_t i = 0, n = 0;
    while (i < length && text[i] == ' ') i++;
    if (i < length && (text[i] == '+' || text[i] == '-')) plain[n++] = char(text[i++]);
    // Counts digits on both sides of the point, so "-.5" and "5." pass and a lone "." fails. The
    // limits on n keep room in the 80 bytes for point, exponent and final zero; digits beyond them
    // stay unread and fail the length test.
    uint32_t digits = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9' && n < 70) plain[n++] = char(text[i++]), digits++;
    if (i < length && text[i] == '.') {
        plain[n++] = '.';
        i++;
        while (i < length && text[i] >= '0' && text[i] <= '9' && n < 70) plain[n++] = char(text[i++]), digits++;
    }
    if (digits == 0) return 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        plain[n++] = 'e';
        i++;
        if (i < length && (text[i] == '+' || text[i] == '-')) plain[n++] = char(text[i++]);
        uint32_t exponent = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9' && n < 78) plain[n++] = char(text[i++]), exponent++;
        // An exponent mark needs a digit: "1e" is no number.
        if (exponent == 0) return 0;
    }
    while (i < length && text[i] == ' ') i++;
    // Anything left over refuses the whole text, as in "12.5 kg".
    if (i != length) return 0;
    plain[n] = 0;
    *number = strtod(plain, nullptr);
    // "1e999" overflows to infinity and is refused here.
    return std::isfinite(*number) ? 1 : 0;
}

int CoerceForField(TypedValue* value, const ResultColumn* column) {
    uint8_t target = column->valueKind;
    if (value->kind == ValueNull) return 1;
    if (value->kind == target) {
        // Its digits and scale stay as given; only the precision is taken from the column.
        if (target == ValueDecimal) value->decimalPrecision = column->precision;
        return 1;
    }
    TypedValue result = {};
    double number = 0;
    int ok = 1;
    switch (target) {
    case ValueText:
        ok = ValueToText(value, &result);
        break;
    case ValueBinary:
        // Takes the UTF-16 code units as raw bytes, two for each, so "AB" becomes 4 bytes.
        ok = value->kind == ValueText &&
             MakeBinaryValue(&result, reinterpret_cast<const uint8_t*>(value->text.chars), value->text.length * 2);
        break;
    case ValueGuid:
        ok = value->kind == ValueText && ParseGuidText(value, result.guid);
        result.kind = ValueGuid;
        break;
    case ValueDate:
        if (value->kind == ValueText) {
            ok = ParseDateText(value->text.chars, value->text.length, &result.number);
        } else {
            ok = NumberOf(value, &result.number);
        }
        result.kind = ValueDate;
        break;
    case ValueYesNo:
        ok = NumberOf(value, &number);
        result.kind = ValueYesNo;
        result.integer = number != 0;
        break;
    // The range is tested before rounding: 254.6 is stored as 255, but 255.1 is refused.
    case ValueByte:
        // NaN fails every range test written this way round.
        ok = NumberOf(value, &number) && number >= 0 && number <= 255;
        result.kind = ValueByte;
        if (ok) result.integer = int32_t(number + 0.5);
        break;
    case ValueInteger:
        ok = NumberOf(value, &number) && number >= -32768 && number <= 32767;
        result.kind = ValueInteger;
        // floor rounds halves upward for both signs: 2.5 gives 3 and -2.5 gives -2. A plain cast
        // would cut toward zero.
        if (ok) result.integer = int32_t(std::floor(number + 0.5));
        break;
    case ValueLong:
        ok = NumberOf(value, &number) && number >= -2147483648.0 && number <= 2147483647.0;
        if (ok) ok = std::floor(number + 0.5) <= 2147483647.0;
        result.kind = ValueLong;
        if (ok) result.integer = int32_t(std::floor(number + 0.5));
        break;
    case ValueCurrency: {
        ok = NumberOf(value, &number);
        // Currency counts ten-thousandths, with halves rounded away from zero: -1.00005 becomes
        // -10000.5, then -10001. The limits come before the cast, which is undefined for a double
        // outside 64 bits.
        double scaled = number * 10000 + (number < 0 ? -0.5 : 0.5);
        ok = ok && scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0;
        result.kind = ValueCurrency;
        if (ok) result.currency = int64_t(scaled);
        break;
    }
    case ValueSingle:
    case ValueDouble:
        ok = NumberOf(value, &number) && !std::isnan(number);
        result.kind = target;
        result.number = number;
        break;
    case ValueDecimal: {
        ok = NumberOf(value, &number);
        // A scale of 255 counts as no decimals.
        uint8_t scale = column->scale == 255 ? 0 : column->scale;
        double magnitude = std::fabs(number);
        for (int k = 0; k < scale; k++) magnitude *= 10;
        magnitude += 0.5;
        // The digits must fit the 64 bits split over the two words below. With scale 4, -12.345
        // gives 123450 and a separate sign, while 1e20 would need 1e24 and is refused.
        ok = ok && magnitude < 18446744073709551616.0;
        result.kind = ValueDecimal;
        if (ok) {
            uint64_t mantissa = uint64_t(magnitude);
            result.decimal[0] = uint32_t(mantissa);
            result.decimal[1] = uint32_t(mantissa >> 32);
            result.decimalSign = number < 0;
            result.decimalScale = scale;
            result.decimalPrecision = column->precision;
        }
        break;
    }
    default:
        ok = 0;
        break;
    }
    // Only now, since the cases above still read the input's text.
    FreeValue(value);
    if (!ok) {
        FreeValue(&result);
        return 0;
    }
    *value = result;
    return 1;
}
