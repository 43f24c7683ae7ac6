// VARIANT readers and the conversions between VARIANTs and the engine's values.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "objects.h"
#include "typed_value.h"

// Turns VARIANT arguments into index numbers, names, Connection objects or engine values, and
// engine values back into VARIANTs. Each conversion switches on the type tag and handles a fixed
// set of types, with a defined answer for the rest. The index, connection and value readers first
// unwrap one level of VARIANT by reference. Texts are measured by the BSTR's own length, so
// embedded zero characters count. Strings and arrays written into a VARIANT are new allocations
// that its receiver must clear.
const VARIANT* FollowVariant(const VARIANT* value) {
    if (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) return V_VARIANTREF(value);
    return value;
}

// Reads a collection key. A non-negative number is returned as the index, a string gives -1 with
// name and length filled, and negative integers or unsupported types give -2. A null string still
// counts as a name, of length 0.
int32_t VariantIndexOrName(const VARIANT* value, const char16_t** name, uint32_t* nameLength) {
    *name = nullptr;
    *nameLength = 0;
    value = FollowVariant(value);
    if (!value) return -2;
    double number;
    switch (V_VT(value)) {
    case VT_I2: return V_I2(value) < 0 ? -2 : V_I2(value);
    case VT_I4: case VT_INT: return V_I4(value) < 0 ? -2 : V_I4(value);
    case VT_UI1: return V_UI1(value);
    case VT_UI2: return V_UI2(value);
    // Values above 2147483647 do not fit the signed result and would turn negative in the cast.
    case VT_UI4: case VT_UINT: return V_UI4(value) > 0x7FFFFFFFu ? -2 : int32_t(V_UI4(value));
    case VT_R4: number = V_R4(value); break;
    case VT_R8: number = V_R8(value); break;
    case VT_BYREF | VT_I2:
        if (!V_I2REF(value)) return -2;
        return *V_I2REF(value) < 0 ? -2 : *V_I2REF(value);
    case VT_BYREF | VT_I4:
        if (!V_I4REF(value)) return -2;
        return *V_I4REF(value) < 0 ? -2 : *V_I4REF(value);
    case VT_BSTR:
        *name = BstrText(V_BSTR(value));
        *nameLength = SysStringLen(V_BSTR(value));
        return -1;
    case VT_BYREF | VT_BSTR: {
        BSTR text = V_BSTRREF(value) ? *V_BSTRREF(value) : nullptr;
        *name = BstrText(text);
        *nameLength = SysStringLen(text);
        return -1;
    }
    default: return -2;
    }
    // NaN and values outside 32 bits are no index.
    if (!(number > -2147483649.0 && number < 2147483648.0)) return -2;
    // The fraction is cut and not rounded: 2.9 gives index 2, and -0.5 gives 0.
    double whole = std::trunc(number);
    return whole < 0 ? (whole <= -2 ? -2 : -1) : int32_t(whole);
}

// COM passes an omitted optional argument as VT_ERROR, so that counts as missing, just like empty,
// null and a null object pointer. References are not followed here: a by-reference VARIANT counts
// as present.
int VariantIsMissing(const VARIANT* value) {
    if (!value) return 1;
    switch (V_VT(value)) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: return 1;
    case VT_DISPATCH: return V_DISPATCH(value) == nullptr;
    case VT_UNKNOWN: return V_UNKNOWN(value) == nullptr;
    default: return 0;
    }
}

// Returns the Connection with the reference that QueryInterface added, so the caller has to
// release it. Anything that is not an object of this library gives null and leaves no reference
// behind.
Connection* VariantToOwnConnection(const VARIANT* value) {
    value = FollowVariant(value);
    if (!value) return nullptr;
    IUnknown* object = nullptr;
    switch (V_VT(value)) {
    case VT_DISPATCH: object = V_DISPATCH(value); break;
    case VT_UNKNOWN: object = V_UNKNOWN(value); break;
    case VT_BYREF | VT_DISPATCH: object = V_DISPATCHREF(value) ? *V_DISPATCHREF(value) : nullptr; break;
    case VT_BYREF | VT_UNKNOWN: object = V_UNKNOWNREF(value) ? *V_UNKNOWNREF(value) : nullptr; break;
    default: return nullptr;
    }
    if (!object) return nullptr;
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(AdoFamilyId(ConnectionInterfaceNumber), &answer)) || !answer)
        return nullptr;
    // A foreign object can answer the same interface id, so the answer is checked for being our
    // own class before it is cast. If it is not, its reference is given back below.
    if (OwnObjectOf<AdoConnection>(answer)) return static_cast<Connection*>(answer);
    static_cast<IUnknown*>(answer)->Release();
    return nullptr;
}

int VariantToValue(const VARIANT* variant, TypedValue* value) {
    // Zeroed first, so the early returns leave a value without content. ExecuteStatement relies on
    // this: it calls FreeValue on a slot whose conversion failed and still passes that slot to the
    // engine.
    memset(value, 0, sizeof *value);
    if (variant && V_VT(variant) == (VT_BYREF | VT_VARIANT)) {
        variant = V_VARIANTREF(variant);
        if (!variant) return 0;
    }
    if (!variant) return 0;
    switch (V_VT(variant)) {
    // These succeed with the zeroed value, as do the numeric references below when their pointer
    // is null.
    case VT_EMPTY: case VT_NULL: case VT_ERROR: return 1;
    case VT_I2: value->kind = ValueInteger; value->integer = V_I2(variant); return 1;
    case VT_I1: value->kind = ValueInteger; value->integer = V_I1(variant); return 1;
    case VT_UI1: value->kind = ValueByte; value->integer = V_UI1(variant); return 1;
    case VT_I4: case VT_INT: value->kind = ValueLong; value->integer = V_I4(variant); return 1;
    case VT_UI2: value->kind = ValueLong; value->integer = V_UI2(variant); return 1;
    case VT_UI4: case VT_UINT:
        // 2147483647 stays a Long; 3000000000 would overflow it and becomes a Double, which holds
        // each 32-bit integer exactly.
        if (V_UI4(variant) <= 0x7FFFFFFFu) {
            value->kind = ValueLong;
            value->integer = int32_t(V_UI4(variant));
        } else {
            value->kind = ValueDouble;
            value->number = double(V_UI4(variant));
        }
        return 1;
    // A double has 53 bits of precision, so larger integers are rounded: 9007199254740993 becomes
    // 9007199254740992.
    case VT_I8: value->kind = ValueDouble; value->number = double(V_I8(variant)); return 1;
    case VT_UI8: value->kind = ValueDouble; value->number = double(V_UI8(variant)); return 1;
    case VT_R4: value->kind = ValueSingle; value->number = V_R4(variant); return 1;
    case VT_R8: value->kind = ValueDouble; value->number = V_R8(variant); return 1;
    // Currency stays a 64-bit integer scaled by 10000, so 1.5 is carried as 15000 without
    // rounding.
    case VT_CY: value->kind = ValueCurrency; value->currency = V_CY(variant).int64; return 1;
    case VT_DATE: value->kind = ValueDate; value->number = V_DATE(variant); return 1;
    // VARIANT_TRUE is -1; the engine value gets 1 for any non-zero input.
    case VT_BOOL: value->kind = ValueYesNo; value->integer = V_BOOL(variant) ? 1 : 0; return 1;
    case VT_BSTR: {
        BSTR text = V_BSTR(variant);
        return MakeTextValue(value, BstrText(text), SysStringLen(text)) ? 1 : 0;
    }
    case VT_DECIMAL: {
        const DECIMAL& d = V_DECIMAL(variant);
        value->kind = ValueDecimal;
        value->decimalSign = d.sign ? 1 : 0;
        value->decimalScale = d.scale;
        value->decimalPrecision = 28;
        // The 96-bit integer is split into three words, lowest first: 12.34 arrives as 1234 in the
        // first word with scale 2.
        value->decimal[0] = d.Lo32;
        value->decimal[1] = d.Mid32;
        value->decimal[2] = d.Hi32;
        return 1;
    }
    case VT_ARRAY | VT_UI1: {
        SAFEARRAY* array = V_ARRAY(variant);
        // An array that is null, has several dimensions or has elements wider than a byte becomes
        // an empty binary value, not a failure.
        if (!array || SafeArrayGetDim(array) != 1 || array->cbElements != 1)
            return MakeBinaryValue(value, nullptr, 0) ? 1 : 0;
        uint64_t count = array->rgsabound[0].cElements;
        if (count > 0x7FFFFFFFu) return 0;
        return MakeBinaryValue(value, static_cast<const uint8_t*>(array->pvData), uint32_t(count)) ? 1 : 0;
    }
    case VT_BYREF | VT_I2:
        if (V_I2REF(variant)) value->kind = ValueInteger, value->integer = *V_I2REF(variant);
        return 1;
    case VT_BYREF | VT_I4:
        if (V_I4REF(variant)) value->kind = ValueLong, value->integer = *V_I4REF(variant);
        return 1;
    case VT_BYREF | VT_R8:
        if (V_R8REF(variant)) value->kind = ValueDouble, value->number = *V_R8REF(variant);
        return 1;
    case VT_BYREF | VT_DATE:
        if (V_DATEREF(variant)) value->kind = ValueDate, value->number = *V_DATEREF(variant);
        return 1;
    case VT_BYREF | VT_BOOL:
        if (V_BOOLREF(variant)) value->kind = ValueYesNo, value->integer = *V_BOOLREF(variant) ? 1 : 0;
        return 1;
    case VT_BYREF | VT_BSTR: {
        BSTR text = V_BSTRREF(variant) ? *V_BSTRREF(variant) : nullptr;
        return MakeTextValue(value, BstrText(text), SysStringLen(text)) ? 1 : 0;
    }
    default: return 0;
    }
}

// Overwrites variant without releasing what it held, so it must not own anything on entry. The tag
// of an allocated type is set after the allocation succeeds; on E_OUTOFMEMORY the variant is
// therefore still VT_EMPTY and can be cleared.
HRESULT ValueToVariant(const TypedValue* value, VARIANT* variant) {
    VariantInit(variant);
    switch (value->kind) {
    case ValueYesNo: V_VT(variant) = VT_BOOL; V_BOOL(variant) = value->integer ? VARIANT_TRUE : VARIANT_FALSE; break;
    case ValueByte: V_VT(variant) = VT_UI1; V_UI1(variant) = BYTE(value->integer); break;
    case ValueInteger: V_VT(variant) = VT_I2; V_I2(variant) = SHORT(value->integer); break;
    case ValueLong: V_VT(variant) = VT_I4; V_I4(variant) = value->integer; break;
    case ValueCurrency: V_VT(variant) = VT_CY; V_CY(variant).int64 = value->currency; break;
    case ValueSingle: V_VT(variant) = VT_R4; V_R4(variant) = float(value->number); break;
    case ValueDouble: V_VT(variant) = VT_R8; V_R8(variant) = value->number; break;
    case ValueDate: V_VT(variant) = VT_DATE; V_DATE(variant) = value->number; break;
    case ValueBinary: {
        SAFEARRAYBOUND bound = {value->binary.length, 0};
        SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
        if (!array) return E_OUTOFMEMORY;
        if (value->binary.length) memcpy(array->pvData, value->binary.bytes, value->binary.length);
        V_VT(variant) = VT_ARRAY | VT_UI1;
        V_ARRAY(variant) = array;
        break;
    }
    case ValueText: {
        BSTR text = NewBstrLength(value->text.chars ? value->text.chars : u"", value->text.length);
        if (!text) return E_OUTOFMEMORY;
        V_VT(variant) = VT_BSTR;
        V_BSTR(variant) = text;
        break;
    }
    case ValueGuid: {
        // VARIANT has no GUID type, so the value goes out as its text. The temporary is freed as
        // soon as the BSTR has its own copy.
        TypedValue shown = {};
        if (!ValueToText(value, &shown)) return E_OUTOFMEMORY;
        BSTR text = NewBstrLength(shown.text.chars, shown.text.length);
        FreeValue(&shown);
        if (!text) return E_OUTOFMEMORY;
        V_VT(variant) = VT_BSTR;
        V_BSTR(variant) = text;
        break;
    }
    case ValueDecimal: {
        DECIMAL d = {};
        d.scale = value->decimalScale;
        d.sign = value->decimalSign ? 0x80 : 0;
        d.Lo32 = value->decimal[0];
        d.Mid32 = value->decimal[1];
        d.Hi32 = value->decimal[2];
        V_DECIMAL(variant) = d;
        // DECIMAL covers the whole VARIANT, and its reserved first word is the type tag. The
        // assignment above clears the tag, so it has to be set afterwards.
        V_VT(variant) = VT_DECIMAL;
        break;
    }
    default: V_VT(variant) = VT_NULL; break;
    }
    return S_OK;
}
