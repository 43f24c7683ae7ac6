// The COM server's entry: the six class factories and the two exports that hand them out.
#include "objects.h"

namespace {

// Class factories: static, never counted.
struct ClassFactory;
// This is the binary layout of IClassFactory: three IUnknown slots, then CreateInstance and
// LockServer. Clients call by position, so the order and the calling convention cannot change. The
// ids are declared as pointers, which is how a reference is passed, and so they can be tested for
// null.
struct ClassFactorySlots {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ClassFactory* self, const IID* id, void** out);
    ULONG(STDMETHODCALLTYPE* AddRef)(ClassFactory* self);
    ULONG(STDMETHODCALLTYPE* Release)(ClassFactory* self);
    HRESULT(STDMETHODCALLTYPE* CreateInstance)(ClassFactory* self, IUnknown* outer, const IID* id,
                                               void** out);
    HRESULT(STDMETHODCALLTYPE* LockServer)(ClassFactory* self, BOOL lock);
};
struct ClassFactory {
    // This must stay the first member, because a COM client reads the slot table's address at the
    // start of the object.
    const ClassFactorySlots* slots;
    int32_t kind;
};

// The pointer is handed out without AddRef, since the factories are static and their count means
// nothing. On refusal the caller's pointer is already null, as COM requires.
HRESULT STDMETHODCALLTYPE FactoryQueryInterface(ClassFactory* self, const IID* id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!SameId(id, UnknownInterfaceId) && !SameId(id, ClassFactoryInterfaceId)) return E_NOINTERFACE;
    *out = self;
    return S_OK;
}
// These fixed counts satisfy clients that look at the result: Release does not report zero, and
// nothing is ever freed.
ULONG STDMETHODCALLTYPE FactoryAddRef(ClassFactory*) { return 2; }
ULONG STDMETHODCALLTYPE FactoryRelease(ClassFactory*) { return 1; }
// There is nothing to lock, because ProviderCanUnloadNow refuses unloading in any case.
HRESULT STDMETHODCALLTYPE FactoryLockServer(ClassFactory*, BOOL) { return S_OK; }

HRESULT STDMETHODCALLTYPE FactoryCreateInstance(ClassFactory* self, IUnknown* outer, const IID* id,
                                                void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused for every class, so an outer object gets an error before anything is
    // made.
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!id) return E_INVALIDARG;
    IUnknown* made = nullptr;
    // A constructor that fails and a kind with no case here both leave made null and end as
    // E_OUTOFMEMORY. A new class therefore needs a case here as well as its rows in the two tables
    // below.
    switch (self->kind) {
    case KindConnection: made = reinterpret_cast<IUnknown*>(NewConnection()); break;
    case KindCommand: made = reinterpret_cast<IUnknown*>(NewCommand()); break;
    case KindRecordset: made = reinterpret_cast<IUnknown*>(NewRecordset()); break;
    case KindParameter: made = reinterpret_cast<IUnknown*>(NewParameter()); break;
    case KindCatalog: made = reinterpret_cast<IUnknown*>(NewCatalog()); break;
    case KindJetEngine: made = reinterpret_cast<IUnknown*>(NewJetEngine()); break;
    }
    if (!made) return E_OUTOFMEMORY;
    // The new object starts with one reference and QueryInterface adds the client's. Releasing the
    // first leaves the client as sole owner, or destroys the object when it does not support the
    // id.
    HRESULT hr = made->QueryInterface(*id, out);
    made->Release();
    return hr;
}

const ClassFactorySlots factorySlots = {FactoryQueryInterface, FactoryAddRef, FactoryRelease,
                                        FactoryCreateInstance, FactoryLockServer};
ClassFactory factories[] = {{&factorySlots, KindConnection}, {&factorySlots, KindCommand},
                            {&factorySlots, KindRecordset},  {&factorySlots, KindParameter},
                            {&factorySlots, KindCatalog},    {&factorySlots, KindJetEngine}};
// This array runs parallel to factories: entry i is the class id that factory i serves, so both
// must be kept in the same order and at the same length.
const GUID* const factoryClassIds[] = {&ConnectionClassId, &CommandClassId, &RecordsetClassId,
                                       &ParameterClassId,  &CatalogClassId, &JetEngineClassId};

}  // namespace

// Exported as DllGetClassObject and DllCanUnloadNow (donnees.def): the ids pass as pointers
// so that a missing one can be told.
extern "C" HRESULT STDAPICALLTYPE ProviderGetClassObject(const CLSID* classId, const IID* id,
                                                         void** out) {
    if (!classId) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    if (!out) return E_POINTER;
    *out = nullptr;
    for (size_t i = 0; i < sizeof factories / sizeof factories[0]; i++) {
        if (!SameId(classId, *factoryClassIds[i])) continue;
        // The class is matched first, so a known class asked for a wrong interface gives
        // E_NOINTERFACE, while an unknown class gives CLASS_E_CLASSNOTAVAILABLE whatever the
        // interface.
        if (!SameId(id, UnknownInterfaceId) && !SameId(id, ClassFactoryInterfaceId)) return E_NOINTERFACE;
        *out = &factories[i];
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The library stays loaded until the process ends, so the static factories and the code behind
// live objects remain valid.
extern "C" HRESULT STDAPICALLTYPE ProviderCanUnloadNow(void) { return S_FALSE; }
