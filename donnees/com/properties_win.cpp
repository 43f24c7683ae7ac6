// Properties and Property: named values stored for the client.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects.h"

// Keeps named values as reference-counted objects in a growing array and serves them to clients
// through COM slots. Code that owns a collection fills it through the SetProperty family, which
// adds a name or replaces its value in place. Clients reach an entry by position or name through
// Item, then read or change it on the Property itself. Values are copied on the way in and out, so
// neither side holds the other's memory. The collection holds one reference on each Property, and
// a client that took one holds another.
QLR_DECLARE_MEMBERS(QLR_PROPERTIES_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_PROPERTY_MEMBERS)

namespace {

Properties* PropertiesOf(AdoProperties* self) { return reinterpret_cast<Properties*>(self); }
Property* PropertyOf(AdoProperty* self) { return reinterpret_cast<Property*>(self); }


Property* FindProperty(Properties* properties, const char16_t* name, uint32_t length) {
    for (int32_t i = 0; i < properties->count; i++)
        if (SameStoredName(properties->items[i]->name, name, length)) return properties->items[i];
    return nullptr;
}

}  // namespace

QLR_SLOT_TABLES(Properties, AdoProperties, QLR_PROPERTIES_MEMBERS, DestroyProperties)
QLR_SLOT_TABLES(Property, AdoProperty, QLR_PROPERTY_MEMBERS, DestroyProperty)

Properties* NewProperties(const char* ownerKindName) {
    // The memory comes zeroed, so the count starts at 0 and items at null, which realloc and free
    // both accept.
    Properties* properties = static_cast<Properties*>(AllocateObject(sizeof(Properties)));
    if (!properties) return nullptr;
    InitHeader(&properties->header, &PropertiesSlotTables, nullptr);
    properties->ownerKindName = ownerKindName;
    CountObjectMade();
    return properties;
}

// An existing name keeps its Property object and attributes, so clients already holding it see the
// new value. The caller still owns the value it passed. When memory runs out while adding, the
// call returns silently and the list is unchanged.
void SetProperty(Properties* properties, const char16_t* name, uint32_t nameLength, const VARIANT* value) {
    if (!properties) return;
    Property* property = FindProperty(properties, name, nameLength);
    if (!property) {
        Property** grown = static_cast<Property**>(
            realloc(properties->items, sizeof(Property*) * (properties->count + 1)));
        if (!grown) return;
        // Stored at once because realloc may have moved the block. The count rises only when the
        // Property is complete, so an early return leaves just a spare slot.
        properties->items = grown;
        property = static_cast<Property*>(AllocateObject(sizeof(Property)));
        if (!property) return;
        property->name = NewBstrLength(name, nameLength);
        if (!property->name) {
            // Plain free, because the header is not set and the object is not counted yet.
            free(property);
            return;
        }
        InitHeader(&property->header, &PropertySlotTables, nullptr);
        CountObjectMade();
        property->attributes = 0x600;
        VariantInit(&property->value);
        properties->items[properties->count++] = property;
    }
    VariantClear(&property->value);
    VariantCopy(&property->value, const_cast<VARIANT*>(value));
    // The first three types repeat the VARIANT tag's own number (VT_I4 is 3, VT_BSTR 8, VT_BOOL
    // 11); other tags are reported as 12.
    switch (V_VT(&property->value)) {
    case VT_I4: property->type = 3; break;
    case VT_BSTR: property->type = 8; break;
    case VT_BOOL: property->type = 11; break;
    default: property->type = 12; break;
    }
}

static uint32_t WidenName(const char* name, char16_t* wide) {
    uint32_t n = 0;
    // Stops at 63 characters to leave room for the terminator in the callers' 64. The cast through
    // uint8_t prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; name[n] && n < 63; n++) wide[n] = char16_t(uint8_t(name[n]));
    wide[n] = 0;
    return n;
}

void SetIntProperty(Properties* properties, const char* name, int32_t value, int boolean) {
    char16_t wide[64];
    uint32_t length = WidenName(name, wide);
    VARIANT v;
    VariantInit(&v);
    if (boolean) {
        V_VT(&v) = VT_BOOL;
        V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        V_VT(&v) = VT_I4;
        V_I4(&v) = value;
    }
    SetProperty(properties, wide, length, &v);
}

void SetTextProperty(Properties* properties, const char* name, const char16_t* text) {
    char16_t wide[64];
    uint32_t length = WidenName(name, wide);
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = NewBstr(text);
    if (!V_BSTR(&v)) return;
    SetProperty(properties, wide, length, &v);
    // SetProperty stored its own copy, so this text is still ours to free.
    VariantClear(&v);
}

void DestroyProperties(ObjectHeader* object) {
    Properties* properties = reinterpret_cast<Properties*>(object);
    // Released rather than freed: a Property a client still holds outlives its collection.
    for (int32_t i = 0; i < properties->count; i++) ObjectRelease(&properties->items[i]->header);
    free(properties->items);
    free(properties);
    CountObjectFreed();
}

void DestroyProperty(ObjectHeader* object) {
    Property* property = reinterpret_cast<Property*>(object);
    SysFreeString(property->name);
    VariantClear(&property->value);
    free(property);
    CountObjectFreed();
}

HRESULT STDMETHODCALLTYPE Member_get_Count(AdoProperties* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = PropertiesOf(self)->count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Refresh(AdoProperties*) { return S_OK; }

HRESULT STDMETHODCALLTYPE Member_get_Item(AdoProperties* self, VARIANT index, AdoProperty** value) {
    const char16_t* name = nullptr;
    uint32_t nameLength = 0;
    int32_t position = VariantIndexOrName(&index, &name, &nameLength);
    if (!value) return E_POINTER;
    *value = nullptr;
    Properties* properties = PropertiesOf(self);
    Property* found = nullptr;
    // A name takes precedence over a position. Positions count from 0: with 3 properties, 0 to 2
    // are found, while -1 and 3 are answered as not found.
    if (name)
        found = FindProperty(properties, name, nameLength);
    else if (position >= 0 && position < properties->count)
        found = properties->items[position];
    if (!found) {
        char shown[96];
        if (name) {
            CopyForLog(shown, 79, name, long(nameLength));
        } else {
            snprintf(shown, sizeof shown, "numero %d", int(position));
        }
        DebugLog("%s : propriete « %s » absente", properties->ownerKindName, shown);
        return HRESULT(ProviderErrors[ErrorItemNotFound].hresult);
    }
    ObjectAddRef(&found->header);
    *value = reinterpret_cast<AdoProperty*>(found);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Value(AdoProperty* self, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantInit(value);
    return VariantCopy(value, &PropertyOf(self)->value);
}

HRESULT STDMETHODCALLTYPE Member_put_Value(AdoProperty* self, VARIANT value) {
    Property* property = PropertyOf(self);
    char shown[64];
    CopyForLog(shown, 63, BstrText(property->name), long(SysStringLen(property->name)));
    DebugLog("propriete « %s » changee (genre %d)", shown, int(V_VT(&value)));
    VariantClear(&property->value);
    // VariantCopyInd follows a by-reference VARIANT, so the Property keeps the value and not a
    // pointer into the client's memory.
    return VariantCopyInd(&property->value, &value);
}

HRESULT STDMETHODCALLTYPE Member_get_Name(AdoProperty* self, BSTR* value) {
    if (!value) return E_POINTER;
    BSTR name = PropertyOf(self)->name;
    *value = NewBstrLength(BstrText(name), SysStringLen(name));
    return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE Member_get_Type(AdoProperty* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = PropertyOf(self)->type;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Attributes(AdoProperty* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = PropertyOf(self)->attributes;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_put_Attributes(AdoProperty* self, LONG value) {
    PropertyOf(self)->attributes = value;
    return S_OK;
}
