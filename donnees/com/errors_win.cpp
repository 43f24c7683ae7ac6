// Errors, Error and RaiseError: every failure with a message passes here.
#include <cstdlib>
#include <cstring>

#include "objects.h"

QLR_DECLARE_MEMBERS(QLR_ERRORS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_ERROR_MEMBERS)

namespace {

const char16_t engineSource[] = u"QUILOR donnees";

// The interface pointer a client holds is the address of the object itself, so these casts cost
// nothing but need the header to stay the first member.
Errors* ErrorsOf(AdoErrors* self) { return reinterpret_cast<Errors*>(self); }
Error* ErrorOf(AdoError* self) { return reinterpret_cast<Error*>(self); }

}  // namespace

QLR_SLOT_TABLES(Errors, AdoErrors, QLR_ERRORS_MEMBERS, DestroyErrors)
QLR_SLOT_TABLES(Error, AdoError, QLR_ERROR_MEMBERS, DestroyError)

Errors* NewErrors() {
    Errors* errors = static_cast<Errors*>(AllocateObject(sizeof(Errors)));
    // Nothing has been counted yet at this point, so a failed allocation leaves the object count
    // balanced.
    if (!errors) return nullptr;
    InitHeader(&errors->header, &ErrorsSlotTables, nullptr);
    CountObjectMade();
    return errors;
}

// The list is detached from the object before the first release, so code that runs during a
// release finds an empty collection and not an array of freed pointers.
void EmptyErrors(Errors* errors) {
    if (!errors) return;
    Error** items = errors->items;
    int32_t count = errors->count;
    errors->items = nullptr;
    errors->count = 0;
    // This gives up the collection's own reference only. An Error that a client obtained through
    // Item lives on until the client releases it.
    for (int32_t i = 0; i < count; i++) ObjectRelease(&items[i]->header);
    free(items);
}

// The pointer is borrowed: no reference is added, so it holds only until the list is emptied
// unless the caller adds one. A null or empty list gives null.
Error* LastError(Errors* errors) {
    return errors && errors->count > 0 ? errors->items[errors->count - 1] : nullptr;
}

void DestroyErrors(ObjectHeader* object) {
    Errors* errors = reinterpret_cast<Errors*>(object);
    EmptyErrors(errors);
    free(errors);
    CountObjectFreed();
}

void DestroyError(ObjectHeader* object) {
    Error* error = reinterpret_cast<Error*>(object);
    // SysFreeString accepts null, so an Error whose texts could not be allocated is destroyed the
    // same way.
    SysFreeString(error->source);
    SysFreeString(error->description);
    SysFreeString(error->sqlState);
    free(error);
    CountObjectFreed();
}

// The failure goes to two places: the Errors collection, when there is one, and the COM error
// object of the current thread. Running out of memory on either path is swallowed and hr comes
// back unchanged, so callers can write return RaiseError(...) and the client still sees the first
// failure.
HRESULT RaiseError(Errors* errors, HRESULT hr, const char16_t* text) {
    if (!text) text = u"";
    char shown[300];
    CopyForLog(shown, 299, text, -1);
    DebugLog("erreur %08lX : %s", (unsigned long)hr, shown);
    if (errors) {
        // The Error is allocated before the array grows, so when it fails the array is not
        // touched.
        Error* error = static_cast<Error*>(AllocateObject(sizeof(Error)));
        Error** grown = error ? static_cast<Error**>(realloc(errors->items, sizeof(Error*) * (errors->count + 1)))
                              : nullptr;
        // realloc may have moved the block, so the new address is stored at once. When it fails,
        // the old array is still valid and stays in place.
        if (grown) errors->items = grown;
        if (error && grown) {
            InitHeader(&error->header, &ErrorSlotTables, nullptr);
            CountObjectMade();
            error->number = hr;
            error->source = NewBstr(engineSource);
            error->description = NewBstr(text);
            error->sqlState = NewBstr(u"");
            // With two errors in the list the array has grown to three places, and this fills
            // index 2. The count rises only after the Error is complete.
            errors->items[errors->count++] = error;
        } else {
            // A plain free is enough, as the header was not set up and the object was not counted.
            // A null pointer is accepted too.
            free(error);
        }
    }
    ICreateErrorInfo* info = nullptr;
    if (FAILED(CreateErrorInfo(&info)) || !info) return hr;
    info->SetDescription(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(text)));
    info->SetSource(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(engineSource)));
    IErrorInfo* errorInfo = nullptr;
    if (SUCCEEDED(info->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&errorInfo))) && errorInfo) {
        // SetErrorInfo takes its own reference and replaces whatever the thread held before, so
        // both local references are released afterwards.
        SetErrorInfo(0, errorInfo);
        errorInfo->Release();
    }
    info->Release();
    return hr;
}

HRESULT RaiseCatalogued(Errors* errors, ProviderError error) {
    return RaiseError(errors, HRESULT(ProviderErrors[error].hresult), ProviderErrors[error].text);
}

HRESULT STDMETHODCALLTYPE Member_get_Count(AdoErrors* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = ErrorsOf(self)->count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Refresh(AdoErrors*) { return S_OK; }

HRESULT STDMETHODCALLTYPE Member_get_Item(AdoErrors* self, VARIANT index, AdoError** value) {
    const char16_t* name = nullptr;
    uint32_t nameLength = 0;
    int32_t position = VariantIndexOrName(&index, &name, &nameLength);
    if (!value) return E_POINTER;
    *value = nullptr;
    Errors* errors = ErrorsOf(self);
    // Errors are found by position only, from 0 to count - 1: with two errors, 2 is refused, and
    // so is a name. The number is returned without RaiseError, so a failed lookup does not add an
    // entry to the list being read.
    if (name || position < 0 || position >= errors->count) return HRESULT(ProviderErrors[ErrorItemNotFound].hresult);
    // This reference belongs to the caller and keeps the Error alive after a Clear.
    ObjectAddRef(&errors->items[position]->header);
    *value = reinterpret_cast<AdoError*>(errors->items[position]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Clear(AdoErrors* self) {
    EmptyErrors(ErrorsOf(self));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Number(AdoError* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = ErrorOf(self)->number;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Source(AdoError* self, BSTR* value) {
    return HandOutText(value, BstrText(ErrorOf(self)->source));
}
HRESULT STDMETHODCALLTYPE Member_get_Description(AdoError* self, BSTR* value) {
    if (!value) return E_POINTER;
    BSTR text = ErrorOf(self)->description;
    *value = NewBstrLength(BstrText(text), SysStringLen(text));
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT STDMETHODCALLTYPE Member_get_HelpFile(AdoError*, BSTR* value) { return HandOutText(value, u""); }
HRESULT STDMETHODCALLTYPE Member_get_HelpContext(AdoError*, LONG* value) {
    if (!value) return E_POINTER;
    *value = 0;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_SQLState(AdoError* self, BSTR* value) {
    return HandOutText(value, BstrText(ErrorOf(self)->sqlState));
}
HRESULT STDMETHODCALLTYPE Member_get_NativeError(AdoError* self, LONG* value) {
    if (!value) return E_POINTER;
    *value = ErrorOf(self)->nativeError;
    return S_OK;
}
