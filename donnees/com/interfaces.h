// The provider's own declarations of the ADO, ADOX and JRO interfaces it serves, the
// JetEngine interface and the Connection event interface: slot tables of typed function
// pointers, each object beginning with a pointer to its table. The provider fills its tables
// with these types, so the compiler checks every slot; clients and tests call through them.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <cstddef>

#include "member_lists.h"

// Interface ids pass as pointers (a caller may hand none). The reference documentation makes these counts and positions pointer-sized on 64 bits.
#ifdef _WIN64
typedef LONGLONG ADO_LONGPTR;
#else
// The width has to match the client's own declaration, since results are written through pointers
// to this type: too wide a write would run over the variable next to the client's.
typedef LONG ADO_LONGPTR;
#endif

// Every interface type is declared before any slot table, because a member of one interface can
// take or return another. The list in QLR_KINDS is expanded here a first time for the names and
// again below for the tables.
#define QLR_FORWARD(number, kind, type, members) struct type;
QLR_KINDS(QLR_FORWARD)
#undef QLR_FORWARD

#define QLR_COMMON_SLOTS(Self)                                                                  \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self * self, const IID* id, void** out);             \
    ULONG(STDMETHODCALLTYPE* AddRef)(Self * self);                                              \
    ULONG(STDMETHODCALLTYPE* Release)(Self * self);                                             \
    HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(Self * self, UINT * count);                    \
    HRESULT(STDMETHODCALLTYPE* GetTypeInfo)(Self * self, UINT index, LCID locale,               \
                                            ITypeInfo * *out);                                  \
    HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)(Self * self, const IID* id, LPOLESTR * names,         \
                                              UINT count, LCID locale, DISPID * numbers);       \
    HRESULT(STDMETHODCALLTYPE* Invoke)(Self * self, DISPID member, const IID* id, LCID locale,      \
                                       WORD flags, DISPPARAMS * arguments, VARIANT * result,    \
                                       EXCEPINFO * exception, UINT * argumentError);

#define QLR_SLOT(Self, member, mark, parameters) HRESULT(STDMETHODCALLTYPE* member) parameters;
#define QLR_DECLARE(number, kind, type, members)    \
    struct type##Slots {                            \
        QLR_COMMON_SLOTS(type)                      \
        members(QLR_SLOT)                           \
    };                                              \
    struct type {                                   \
        const type##Slots* slots;                   \
    };                                              \
    enum { type##SlotCount = sizeof(type##Slots) / sizeof(void*) };
QLR_KINDS(QLR_DECLARE)
#undef QLR_DECLARE

// JRO engine: CompactDatabase copies a file, RefreshCache has nothing to do.
struct JroJetEngine;
// Written by hand with the same seven leading slots as the generated tables: three of IUnknown and
// four of IDispatch. CompactDatabase is therefore slot 7 and RefreshCache slot 8, counting from 0.
// Clients call by position, so a slot cannot be moved or inserted.
struct JroJetEngineSlots {
    QLR_COMMON_SLOTS(JroJetEngine)
    HRESULT(STDMETHODCALLTYPE* CompactDatabase)(JroJetEngine* self, BSTR sourceConnection,
                                                BSTR destinationConnection);
    HRESULT(STDMETHODCALLTYPE* RefreshCache)(JroJetEngine* self, AdoConnection* connection);
};
// This is all a client may know of the object: a pointer to its slot table at the start. Whatever
// the provider keeps for itself comes after it.
struct JroJetEngine {
    const JroJetEngineSlots* slots;
};

// The Connection event interface a client's sink answers for (it derives from IUnknown).
struct AdoConnectionEvents;
// Here the roles are reversed: the client fills this table and the provider calls through it. Only
// the three IUnknown slots come first, so InfoMessage is slot 3 and Disconnect slot 11. Using
// QLR_COMMON_SLOTS here would shift each event by four and call the wrong method of the sink.
struct AdoConnectionEventsSlots {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(AdoConnectionEvents* self, const IID* id, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(AdoConnectionEvents* self);
    ULONG(STDMETHODCALLTYPE* Release)(AdoConnectionEvents* self);
    // In each event status is a pointer, because the sink can write its answer there as well as
    // read the outcome.
    HRESULT(STDMETHODCALLTYPE* InfoMessage)(AdoConnectionEvents* self, AdoError* error,
                                            LONG* status, AdoConnection* connection);
    HRESULT(STDMETHODCALLTYPE* BeginTransComplete)(AdoConnectionEvents* self, LONG level,
                                                   AdoError* error, LONG* status,
                                                   AdoConnection* connection);
    HRESULT(STDMETHODCALLTYPE* CommitTransComplete)(AdoConnectionEvents* self, AdoError* error,
                                                    LONG* status, AdoConnection* connection);
    HRESULT(STDMETHODCALLTYPE* RollbackTransComplete)(AdoConnectionEvents* self, AdoError* error,
                                                      LONG* status, AdoConnection* connection);
    // This is raised before the statement runs. The source, cursor type, lock type and options
    // pass by address so that the sink can change them, and the caller has to read them again
    // afterwards.
    HRESULT(STDMETHODCALLTYPE* WillExecute)(AdoConnectionEvents* self, BSTR* source,
                                            LONG* cursorType, LONG* lockType, LONG* options,
                                            LONG* status, AdoCommand* command,
                                            AdoRecordset* recordset, AdoConnection* connection);
    // Raised after the statement, so the count of affected rows passes by value and there is
    // nothing left to alter but the status.
    HRESULT(STDMETHODCALLTYPE* ExecuteComplete)(AdoConnectionEvents* self, LONG recordsAffected,
                                                AdoError* error, LONG* status, AdoCommand* command,
                                                AdoRecordset* recordset, AdoConnection* connection);
    // The texts are in/out BSTRs: by the COM rules a sink that replaces one frees the old string,
    // and the new one then belongs to the caller. The provider must therefore pass real BSTRs, not
    // literals.
    HRESULT(STDMETHODCALLTYPE* WillConnect)(AdoConnectionEvents* self, BSTR* connectionString,
                                            BSTR* userId, BSTR* password, LONG* options,
                                            LONG* status, AdoConnection* connection);
    HRESULT(STDMETHODCALLTYPE* ConnectComplete)(AdoConnectionEvents* self, AdoError* error,
                                                LONG* status, AdoConnection* connection);
    HRESULT(STDMETHODCALLTYPE* Disconnect)(AdoConnectionEvents* self, LONG* status,
                                           AdoConnection* connection);
};
struct AdoConnectionEvents {
    const AdoConnectionEventsSlots* slots;
};

// Ids of the family {number-0000-0010-8000-00AA006D2EA4}.
inline GUID AdoFamilyId(unsigned long number) {
    GUID id = {number, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
    return id;
}

// Class ids served by DllGetClassObject.
const GUID ConnectionClassId = {0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// A const at namespace scope is private to each source file that includes this header, so there
// are several copies at different addresses. Ids have to be compared by content, not by address.
const GUID CommandClassId = {0x00000507, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const GUID RecordsetClassId = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const GUID ParameterClassId = {0x0000050B, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
const GUID CatalogClassId = {0x00000602, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// The JRO ids lie outside the family above, so both are written in full. The class id and the
// interface id differ from the first field on and are not interchangeable: one selects the
// factory, the other is asked of the object it makes.
const GUID JetEngineClassId = {0xDE88C160, 0xFF2C, 0x11D1, {0xBB, 0x6F, 0x00, 0xC0, 0x4F, 0xAE, 0x22, 0xDA}};
const GUID JetEngineInterfaceId = {0x9F63D980, 0xFF25, 0x11D1, {0xBB, 0x6F, 0x00, 0xC0, 0x4F, 0xAE, 0x22, 0xDA}};

// The interface each kind is normally asked for.
const unsigned long ConnectionInterfaceNumber = 0x550, CommandInterfaceNumber = 0x54E,
                    RecordsetInterfaceNumber = 0x54F, ParameterInterfaceNumber = 0x50C,
                    CatalogInterfaceNumber = 0x603, ConnectionEventsNumber = 0x402;
