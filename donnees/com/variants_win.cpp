// VARIANT readers and the conversions between VARIANTs and the engine's values.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "objects.h"
#include "typed_value.h"

int IsOwnObject(const void* object, const void* plain, const void* traced) {
    if (!object) return 0;
    const void* slots = *static_cast<const void* const*>(object);
    return slots == plain || slots == traced;
}

const VARIANT* FollowVariant(const VARIANT* value) {
    if (value && V_VT(value) == (VT_BYREF | VT_VARIANT)) return V_VARIANTREF(value);
    return value;
}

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
    double whole = std::trunc(number);
    return whole < 0 ? (whole <= -2 ? -2 : -1) : int32_t(whole);
}

int VariantIsMissing(const VARIANT* value) {
    if (!value) return 1;
    switch (V_VT(value)) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: return 1;
    case VT_DISPATCH: return V_DISPATCH(value) == nullptr;
    case VT_UNKNOWN: return V_UNKNOWN(value) == nullptr;
    default: return 0;
    }
}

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
    // A foreign object's answer may be shorter than a header: its table is compared first.
    if (IsOwnObject(answer, &ConnectionPlainSlots, &ConnectionTracedSlots)) {
        ObjectHeader* header = static_cast<ObjectHeader*>(answer);
        if (!memcmp(header->tag, "QLRO", 4) && header->kind == KindConnection)
            return static_cast<Connection*>(answer);
    }
    static_cast<IUnknown*>(answer)->Release();
    return nullptr;
}
