// The engine's one value type, with its conversions, comparison, collation and dates.
//
// A value is a kind byte, three decimal bytes and a 16-byte payload:
//
// | Kind            | ValueType | Payload                                                     |
// |-----------------|-----------|-------------------------------------------------------------|
// | null            | 0         | nothing                                                     |
// | Yes/No          | 1         | int32, 0 false, other true (the engine makes 1)             |
// | byte, 16, 32 bit| 2, 3, 4   | int32 holding the value                                     |
// | currency        | 5         | int64 = amount x 10000                                      |
// | single, double  | 6, 7      | double (a single is held widened)                           |
// | date            | 8         | double: days since 1899-12-30, time of day as the fraction  |
// | binary          | 9         | owned bytes and their u32 length                            |
// | text            | 10        | owned UTF-16 characters, u32 length, a NUL after the last   |
// | GUID            | 11        | 16 bytes in storage order (u32 LE, two u16 LE, 8 bytes)     |
// | decimal         | 12        | 128-bit magnitude, least significant u32 first              |
//
// Binary and text values own their buffer (malloc); every other kind owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

enum ValueType : uint8_t {
    ValueNull = 0,
    ValueYesNo = 1,
    ValueByte = 2,
    ValueInteger = 3,
    ValueLong = 4,
    ValueCurrency = 5,
    ValueSingle = 6,
    ValueDouble = 7,
    ValueDate = 8,
    ValueBinary = 9,
    ValueText = 10,
    ValueGuid = 11,
    ValueDecimal = 12,
};

struct TypedValue {
    uint8_t kind;
    uint8_t decimalSign;       // 1 = negative
    uint8_t decimalScale;      // digits after the point
    uint8_t decimalPrecision;
    union {
        int32_t integer;         // Yes/No, byte, 16-bit and 32-bit integers
        int64_t currency;
        double number;           // single, double, date
        struct {
            uint8_t* bytes;
            uint32_t length;
        } binary;
        struct {
            char16_t* chars;
            uint32_t length;       // characters, the NUL not counted
        } text;
        uint8_t guid[16];
        uint32_t decimal[4];
    };
};

// Growable byte buffer: 512 bytes first, then doubling until the data fits.
struct Buffer {
    uint8_t* data;
    uint32_t length;
    uint32_t capacity;
};

// ValueType of a decoded column of the given JetColumnType (13, 14 and unknown types give null).
uint8_t ValueTypeForColumnType(uint8_t jetColumnType);

void FreeValue(TypedValue* value);
// Frees the payloads of count values, then the array itself.
void FreeRowValues(TypedValue* values, size_t count);
int CopyValue(TypedValue* destination, const TypedValue* source);
int MakeTextValue(TypedValue* value, const char16_t* chars, uint32_t length);
int TextValueFromAnsi(TypedValue* value, const char* text);
int MakeBinaryValue(TypedValue* value, const uint8_t* bytes, uint32_t length);
char16_t* DuplicateWide(const char16_t* chars, size_t count);

double NumberToDouble(const TypedValue* value);
double ValueToDouble(const TypedValue* value);
int ValueToText(const TypedValue* value, TypedValue* text);
// Converts in place to the target ValueType; 0 only when a text could not be made.
int ConvertValue(TypedValue* value, uint8_t target);
int CompareValues(const TypedValue* a, const TypedValue* b);



int BufferAppend(Buffer* buffer, const void* bytes, uint32_t length);
int BufferAppendText(Buffer* buffer, const char* text);
void BufferFree(Buffer* buffer);
