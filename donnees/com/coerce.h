// Values a client gives, converted to the kind of the result column they go to.
#pragma once
#include "result_set.h"
#include "typed_value.h"

// Converts in place; 0 when the value cannot be converted (it is then freed and null).
int CoerceForField(TypedValue* value, const ResultColumn* column);
// A number text of the plain form: spaces, sign, digits, point, exponent, spaces. 1 with the
// number; "inf", "nan" and hexadecimal forms are no numbers.
int ParseNumberText(const char16_t* text, uint32_t length, double* number);
