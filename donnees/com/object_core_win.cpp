// The provider's bottom layer, which calls none of the kinds: object headers, the shared
// QueryInterface, owner-aware counting and destruction through each kind's slot tables,
// IDispatch's refusing slots, the call trace setting and the text helpers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "provider.h"

namespace {

// TraceUnread lasts until the first CallTraceOn, which settles the setting; a later change of
// Journal no longer alters it.
enum TraceSetting { TraceUnread, TraceOff, TraceOn };
TraceSetting traceSetting = TraceUnread;
volatile LONG liveObjects = 0;

const GUID dispatchId = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID marshalId = {0x00000003, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID containerId = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};


void SetUpCallTrace() {
    // Off is stored first, so the early return below still leaves the setting decided and
    // CallTraceOn does not load the flag again.
    traceSetting = TraceOff;
    LoadJournalFlag();
    if (!Journal) return;
    // The traced tables are compiled with the plain ones; nothing is built at run time.
    traceSetting = TraceOn;
    DebugLog("suivi des appels actif");
}

}  // namespace

extern const GUID UnknownInterfaceId = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
extern const GUID ClassFactoryInterfaceId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

int SameId(const IID* a, const GUID& b) { return a && memcmp(a, &b, sizeof(GUID)) == 0; }

int CallTraceOn() {
    if (traceSetting == TraceUnread) SetUpCallTrace();
    return traceSetting == TraceOn;
}

// The slot table is chosen once, here, and stays with the object. An owned object also starts at
// 1, but that count never moves, since ObjectAddRef and ObjectRelease pass to its owner.
void InitHeader(ObjectHeader* object, const KindSlotTables* tables, ObjectHeader* owner) {
    object->slots = CallTraceOn() ? tables->traced : tables->plain;
    object->references = 1;
    object->kind = tables->kind;
    memcpy(object->tag, "QLRO", 4);
    object->owner = owner;
}

void CountObjectMade() { InterlockedIncrement(&liveObjects); }
void CountObjectFreed() { InterlockedDecrement(&liveObjects); }
LONG LiveObjectCount() { return liveObjects; }

// The memory comes zeroed from calloc, so it must go back through free; null when there is none
// left.
void* AllocateObject(size_t size) { return calloc(1, size); }

// Each S_OK path takes a reference before returning, and a refusal leaves *out null.
HRESULT CommonQueryInterface(ObjectHeader* object, const IID* id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!id) return E_INVALIDARG;
    // Both ids give the same pointer, which keeps the COM rule that one object has one IUnknown
    // address.
    if (SameId(id, UnknownInterfaceId) || SameId(id, dispatchId)) {
        ObjectAddRef(object);
        *out = object;
        return S_OK;
    }
    uint32_t number = 0;
    int family = FamilyNumber(reinterpret_cast<const uint8_t*>(id), &number);
    // number is meaningful only when family is 1. Accepted numbers share the header pointer,
    // because the kind has a single slot table.
    if (family && KindAcceptsNumber(object->kind, number)) {
        ObjectAddRef(object);
        *out = object;
        return S_OK;
    }
    // The container has its own address inside the object, yet the reference is counted on the
    // object itself.
    if (SameId(id, containerId) && (object->kind == KindConnection || object->kind == KindRecordset)) {
        ObjectAddRef(object);
        *out = EmbeddedContainer(object);
        return S_OK;
    }
    // This refusal and the next skip the log line that the remaining unknown ids get.
    if (SameId(id, marshalId)) return E_NOINTERFACE;
    if (family && (number == 0x516 || number == 0x517 || number == 0x283)) return E_NOINTERFACE;
    // The text takes 38 characters, 32 digits, 4 hyphens and 2 braces, plus the NUL, so 40 bytes
    // hold it.
    char shown[40];
    snprintf(shown, sizeof shown, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             (unsigned long)id->Data1, id->Data2, id->Data3, id->Data4[0], id->Data4[1], id->Data4[2],
             id->Data4[3], id->Data4[4], id->Data4[5], id->Data4[6], id->Data4[7]);
    DebugLog("%s : interface %s refusee", KindName(object->kind), shown);
    return E_NOINTERFACE;
}

// Climbs the owner chain and counts on the topmost object, so a reference to a child keeps its
// whole parent alive. The result is that object's count.
ULONG ObjectAddRef(ObjectHeader* object) {
    if (object->owner) return ObjectAddRef(object->owner);
    return ULONG(InterlockedIncrement(&object->references));
}

ULONG ObjectRelease(ObjectHeader* object) {
    if (object->owner) return ObjectRelease(object->owner);
    // The new count is kept in a local because the object may no longer exist after DestroyObject.
    LONG left = InterlockedDecrement(&object->references);
    if (left == 0) DestroyObject(object);
    return ULONG(left);
}

void DestroyObject(ObjectHeader* object) {
    // Owned kinds have no destroy routine: they never reach an own count of zero.
    if (TablesOf(object)->destroy) TablesOf(object)->destroy(object);
}

// The container's slot pointer must lie directly after the header in the kinds that offer it; a
// field put between them would break this address.
void* EmbeddedContainer(ObjectHeader* object) { return reinterpret_cast<char*>(object) + sizeof(ObjectHeader); }

void LogNotDone(int32_t kind, int32_t slot) {
    const char* member = MemberName(kind, slot);
    DebugLog("%s.%s : pas fait", KindName(kind), member ? member : "?");
}

void LogMemberName(int32_t kind, int32_t slot) {
    const char* member = MemberName(kind, slot);
    DebugLog("%s.%s", KindName(kind), member ? member : "?");
}

HRESULT CommonGetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CommonGetTypeInfo(ITypeInfo** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT CommonGetIDsOfNames(int32_t kind, LPOLESTR* names, UINT count, DISPID* numbers) {
    if (!names || !numbers) return E_POINTER;
    // The casts below reuse the caller's arrays in place, so the element sizes must match.
    static_assert(sizeof(DISPID) == sizeof(int32_t), "DISPID is 32 bits");
    int unknown = LookUpMemberName(kind, reinterpret_cast<const char16_t* const*>(names), count,
                                   reinterpret_cast<int32_t*>(numbers));
    return unknown ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CommonInvoke(int32_t kind, DISPID member, WORD flags) {
    // The range test sends negative numbers, such as the -1 given for unknown names, to "?"; an
    // unknown kind has 0 slots and ends there too.
    const char* name = member >= 0 && member < SlotCount(kind) ? MemberName(kind, member) : "?";
    DebugLog("%s : appel par IDispatch::Invoke de « %s » (drapeaux %X) : pas fait", KindName(kind),
             name, unsigned(flags));
    return DISP_E_MEMBERNOTFOUND;
}

BSTR NewBstrLength(const char16_t* text, UINT length) {
    // A null text gives an empty BSTR whatever the length says.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text ? text : u""), text ? length : 0);
}

BSTR NewBstr(const char16_t* text) {
    if (!text) text = u"";
    UINT length = 0;
    while (text[length]) length++;
    return NewBstrLength(text, length);
}

BSTR NewBstr8(const char* text) {
    size_t length = strlen(text);
    // With a null source the characters are left unset and only the closing NUL is written, so the
    // loop must fill every position.
    BSTR copy = SysAllocStringLen(nullptr, UINT(length));
    if (!copy) return nullptr;
    // Each byte becomes one character of the same value, 0xE9 giving U+00E9; UTF-8 sequences are
    // not decoded.
    for (size_t i = 0; i < length; i++) copy[i] = OLECHAR(uint8_t(text[i]));
    return copy;
}

HRESULT HandOutText(BSTR* out, const char16_t* text) {
    if (!out) return E_POINTER;
    *out = NewBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StoreText(BSTR* stored, BSTR text) {
    // Copying by SysStringLen keeps NULs inside the text. A null text is stored as an empty BSTR.
    BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : NewBstr(u"");
    if (!copy) return E_OUTOFMEMORY;
    // The old text is freed only once the copy exists, so a failed allocation leaves it in place,
    // and passing the stored BSTR itself as text works.
    SysFreeString(*stored);
    *stored = copy;
    return S_OK;
}
