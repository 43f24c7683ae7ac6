// What every COM object of the provider shares: the header each object begins with, the
// slot wrappers (not done, logs its name, traced), the slot tables of a kind built from its
// member list, and the helpers the kinds call (texts, errors, counting).
#pragma once
#include "interfaces.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "error_catalogue.h"
#include "names.h"
#include "object_kinds.h"
#include "services.h"

struct ObjectHeader;

// A kind's two slot tables and how an object of the kind is destroyed; QLR_SLOT_TABLES names
// it kind##SlotTables.
struct KindSlotTables {
    int32_t kind;
    const void* plain;
    const void* traced;
    void (*destroy)(ObjectHeader* object);  // none for kinds counted by their owner
};

struct ObjectHeader {
    const void* slots;  // the kind's plain or traced slot table
    volatile LONG references;
    int32_t kind;
    char tag[4];  // "QLRO"
    ObjectHeader* owner;  // when set, counting goes to the owner
};

// Each slot table is laid out right after a pointer to its kind's tables, so an object's
// interface table alone leads to its destroy routine and the header keeps its five fields.
template <class Slots>
struct SlotTableOfKind {
    const KindSlotTables* tables;
    Slots slots;
};
inline const KindSlotTables* TablesOf(const ObjectHeader* object) {
    return reinterpret_cast<const KindSlotTables* const*>(object->slots)[-1];
}

template <class Self>
struct KindOf;
#define QLR_KIND_OF(number, kind, type, members) \
    template <>                                  \
    struct KindOf<type> {                        \
        enum { value = number };                 \
    };
QLR_KINDS(QLR_KIND_OF)
#undef QLR_KIND_OF

// Counting and the shared QueryInterface of kinds 1 to 22.
HRESULT CommonQueryInterface(ObjectHeader* object, const IID* id, void** out);
ULONG ObjectAddRef(ObjectHeader* object);
ULONG ObjectRelease(ObjectHeader* object);
// Runs the kind's destruction when an own count reaches zero.
void DestroyObject(ObjectHeader* object);

// Reads the trace setting at the first construction, then sets the header.
void InitHeader(ObjectHeader* object, const KindSlotTables* tables, ObjectHeader* owner);
int CallTraceOn();
int SameId(const IID* a, const GUID& b);
extern const GUID UnknownInterfaceId, ClassFactoryInterfaceId;
// The connection-point container that Connections and Recordsets embed right after their header.
void* EmbeddedContainer(ObjectHeader* object);
// Objects of kinds 1 to 22 and JetEngines alive in the process (tests watch it fall to 0).
void CountObjectMade();
void CountObjectFreed();
LONG LiveObjectCount();
// Allocation of a zeroed object; none when memory is missing.
void* AllocateObject(size_t size);

// A member that is not done, one that logs its name, and a traced slot.
void LogNotDone(int32_t kind, int32_t slot);
void LogMemberName(int32_t kind, int32_t slot);

template <class F>
struct SlotWrap;
template <class R, class... A>
struct SlotWrap<R(STDMETHODCALLTYPE*)(A...)> {
    template <int Kind, int Slot>
    static R STDMETHODCALLTYPE NotDone(A...) {
        LogNotDone(Kind, Slot);
        return E_NOTIMPL;
    }
    template <int Kind, int Slot>
    static R STDMETHODCALLTYPE LogsName(A...) {
        LogMemberName(Kind, Slot);
        return S_OK;
    }
    template <int Kind, int Slot, R(STDMETHODCALLTYPE* Plain)(A...)>
    static R STDMETHODCALLTYPE Traced(A... arguments) {
        TraceCall(Kind, Slot);
        return Plain(arguments...);
    }
};

template <class Self>
inline ObjectHeader* HeaderOf(Self* self) {
    return reinterpret_cast<ObjectHeader*>(self);
}

template <class Self>
HRESULT STDMETHODCALLTYPE SlotQueryInterface(Self* self, const IID* id, void** out) {
    return CommonQueryInterface(HeaderOf(self), id, out);
}
// An interface answered by any object, as this library's object of Self's kind, or none. A
// foreign object may be shorter than a header: its slot table's first entry, which every
// object has, is compared before the header is read.
template <class Self>
ObjectHeader* OwnObjectOf(void* answer) {
    if (!answer || static_cast<Self*>(answer)->slots->QueryInterface != &SlotQueryInterface<Self>) return nullptr;
    ObjectHeader* header = HeaderOf(static_cast<Self*>(answer));
    if (memcmp(header->tag, "QLRO", 4) || header->kind != KindOf<Self>::value) return nullptr;
    return header;
}
template <class Self>
ULONG STDMETHODCALLTYPE SlotAddRef(Self* self) {
    return ObjectAddRef(HeaderOf(self));
}
template <class Self>
ULONG STDMETHODCALLTYPE SlotRelease(Self* self) {
    return ObjectRelease(HeaderOf(self));
}
HRESULT CommonGetTypeInfoCount(UINT* count);
HRESULT CommonGetTypeInfo(ITypeInfo** out);
HRESULT CommonGetIDsOfNames(int32_t kind, LPOLESTR* names, UINT count, DISPID* numbers);
HRESULT CommonInvoke(int32_t kind, DISPID member, WORD flags);
template <class Self>
HRESULT STDMETHODCALLTYPE SlotGetTypeInfoCount(Self*, UINT* count) {
    return CommonGetTypeInfoCount(count);
}
template <class Self>
HRESULT STDMETHODCALLTYPE SlotGetTypeInfo(Self*, UINT, LCID, ITypeInfo** out) {
    return CommonGetTypeInfo(out);
}
template <class Self>
HRESULT STDMETHODCALLTYPE SlotGetIDsOfNames(Self*, const IID*, LPOLESTR* names, UINT count, LCID,
                                            DISPID* numbers) {
    return CommonGetIDsOfNames(KindOf<Self>::value, names, count, numbers);
}
template <class Self>
HRESULT STDMETHODCALLTYPE SlotInvoke(Self*, DISPID member, const IID*, LCID, WORD flags, DISPPARAMS*,
                                     VARIANT*, EXCEPINFO*, UINT*) {
    return CommonInvoke(KindOf<Self>::value, member, flags);
}

// Declarations of the served members of a kind: Member_<name>(Self* self, ...), told apart
// by the type of self. A definition that does not match its slot fails the link.
#define QLR_DECL_I(member, parameters) HRESULT STDMETHODCALLTYPE Member_##member parameters;
#define QLR_DECL_N(member, parameters)
#define QLR_DECL_P(member, parameters)
#define QLR_DECL_ENTRY(Self, member, mark, parameters) QLR_DECL_##mark(member, parameters)
#define QLR_DECLARE_MEMBERS(members) members(QLR_DECL_ENTRY)

#define QLR_SLOT_NUMBER(Self, member) int(offsetof(Self##Slots, member) / sizeof(void*))
#define QLR_WRAP(Self, member) SlotWrap<decltype(Self##Slots::member)>
#define QLR_PLAIN_I(Self, member) &Member_##member
#define QLR_PLAIN_N(Self, member) \
    &QLR_WRAP(Self, member)::template NotDone<KindOf<Self>::value, QLR_SLOT_NUMBER(Self, member)>
#define QLR_PLAIN_P(Self, member) \
    &QLR_WRAP(Self, member)::template LogsName<KindOf<Self>::value, QLR_SLOT_NUMBER(Self, member)>
#define QLR_PLAIN_ENTRY(Self, member, mark, parameters) QLR_PLAIN_##mark(Self, member),
#define QLR_TRACED_ENTRY(Self, member, mark, parameters)                                    \
    &QLR_WRAP(Self, member)::template Traced<KindOf<Self>::value, QLR_SLOT_NUMBER(Self, member), \
                                             QLR_PLAIN_##mark(Self, member)>,
#define QLR_TRACED_COMMON(Self, member, slot)                                                 \
    &QLR_WRAP(Self, member)::template Traced<KindOf<Self>::value, slot, &Slot##member<Self>>

// The plain and traced slot tables of one kind, kind##PlainSlots and kind##TracedSlots, and
// kind##SlotTables, which carries both with the kind's destroy routine.
#define QLR_SLOT_TABLES(kind, Self, members, destroy)                                                \
    extern const KindSlotTables kind##SlotTables;                                                    \
    static const SlotTableOfKind<Self##Slots> kind##PlainTable = {                                   \
        &kind##SlotTables,                                                                           \
        {&SlotQueryInterface<Self>, &SlotAddRef<Self>, &SlotRelease<Self>,                          \
         &SlotGetTypeInfoCount<Self>, &SlotGetTypeInfo<Self>, &SlotGetIDsOfNames<Self>,             \
         &SlotInvoke<Self>, members(QLR_PLAIN_ENTRY)}};                                              \
    static const SlotTableOfKind<Self##Slots> kind##TracedTable = {                                  \
        &kind##SlotTables,                                                                           \
        {&SlotQueryInterface<Self>, &SlotAddRef<Self>, &SlotRelease<Self>,                          \
         QLR_TRACED_COMMON(Self, GetTypeInfoCount, 3), QLR_TRACED_COMMON(Self, GetTypeInfo, 4),      \
         QLR_TRACED_COMMON(Self, GetIDsOfNames, 5), QLR_TRACED_COMMON(Self, Invoke, 6),             \
         members(QLR_TRACED_ENTRY)}};                                                                \
    static_assert(offsetof(SlotTableOfKind<Self##Slots>, slots) == sizeof(void*), "slots after the pointer"); \
    extern const Self##Slots& kind##PlainSlots = kind##PlainTable.slots;                             \
    extern const Self##Slots& kind##TracedSlots = kind##TracedTable.slots;                           \
    extern const KindSlotTables kind##SlotTables = {KindOf<Self>::value, &kind##PlainTable.slots,    \
                                                    &kind##TracedTable.slots, destroy};

// Texts.
BSTR NewBstr(const char16_t* text);             // none gives the empty text
BSTR NewBstrLength(const char16_t* text, UINT length);
BSTR NewBstr8(const char* text);
inline const char16_t* BstrText(BSTR text) { return text ? reinterpret_cast<const char16_t*>(text) : u""; }
// A stored name (none is the empty name) against a counted one.
inline int SameStoredName(BSTR stored, const char16_t* name, uint32_t length) {
    return SameName(BstrText(stored), SysStringLen(stored), name, length);
}
// A number getter's answer: E_POINTER or S_OK with the value.
inline HRESULT GetInt(LONG* out, int32_t value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}
// A text getter's answer: E_POINTER, E_OUTOFMEMORY or S_OK with a new copy.
HRESULT HandOutText(BSTR* out, const char16_t* text);
// Replaces a stored text with a copy (none stores the empty text).
HRESULT StoreText(BSTR* stored, BSTR text);

// Errors.
struct Errors;
HRESULT RaiseError(Errors* errors, HRESULT hr, const char16_t* text);
HRESULT RaiseCatalogued(Errors* errors, ProviderError error);
