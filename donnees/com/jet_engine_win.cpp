// JetEngine: CompactDatabase copies a database file whole under a new name.
#include <cstdlib>

#include "connection_string.h"
#include "objects.h"
#include "settings.h"

namespace {

// Clients hold this block as a JroJetEngine pointer, and the casts between the two types need
// slots to stay the first field, since COM reads the function table pointer at offset 0.
struct JetEngine {
    const JroJetEngineSlots* slots;
    volatile LONG references;
};

const GUID unknownId = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID dispatchId = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Three ids are answered with the same pointer, because the IUnknown and IDispatch slots open the
// one table. The result is cleared before the id is tested, so a refused id leaves null, and a
// success adds a reference that the caller must release.
HRESULT STDMETHODCALLTYPE EngineQueryInterface(JroJetEngine* self, const IID* id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!SameId(id, unknownId) && !SameId(id, dispatchId) && !SameId(id, JetEngineInterfaceId))
        return E_NOINTERFACE;
    InterlockedIncrement(&reinterpret_cast<JetEngine*>(self)->references);
    *out = self;
    return S_OK;
}
ULONG STDMETHODCALLTYPE EngineAddRef(JroJetEngine* self) {
    return ULONG(InterlockedIncrement(&reinterpret_cast<JetEngine*>(self)->references));
}
ULONG STDMETHODCALLTYPE EngineRelease(JroJetEngine* self) {
    LONG left = InterlockedDecrement(&reinterpret_cast<JetEngine*>(self)->references);
    // InterlockedDecrement returns the new value, so a single thread sees 0 and frees the block.
    // left is a local copy, still valid for the return after that.
    if (left == 0) {
        free(self);
        CountObjectFreed();
    }
    return ULONG(left);
}
HRESULT STDMETHODCALLTYPE EngineGetTypeInfoCount(JroJetEngine*, UINT* count) {
    if (count) *count = 0;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE EngineGetTypeInfo(JroJetEngine*, UINT, LCID, ITypeInfo** out) {
    if (out) *out = nullptr;
    DebugLog("JetEngine.GetTypeInfo : pas fait");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE EngineGetIDsOfNames(JroJetEngine*, const IID*, LPOLESTR*, UINT, LCID, DISPID*) {
    DebugLog("JetEngine.GetIDsOfNames : pas fait");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE EngineInvoke(JroJetEngine*, DISPID, const IID*, LCID, WORD, DISPPARAMS*, VARIANT*,
                                       EXCEPINFO*, UINT*) {
    DebugLog("JetEngine.Invoke : pas fait");
    return E_NOTIMPL;
}

// The order is both paths first, then the Ecriture setting, then the copy, so a refusal at either
// check leaves the disk untouched. The copy keeps the source's size.
HRESULT STDMETHODCALLTYPE EngineCompactDatabase(JroJetEngine*, BSTR source, BSTR destination) {
    char16_t from[DataSourceChars + 1], to[DataSourceChars + 1];
    if (!ExtractDataSource(reinterpret_cast<const char16_t*>(source), from) ||
        !ExtractDataSource(reinterpret_cast<const char16_t*>(destination), to)) {
        DebugLog("JetEngine.CompactDatabase : chaine sans Data Source");
        return E_INVALIDARG;
    }
    // The log texts are built before the copy so that no other call comes between CopyFileW and
    // GetLastError.
    char shownFrom[160], shownTo[160];
    CopyForLog(shownFrom, 159, from, -1);
    CopyForLog(shownTo, 159, to, -1);
    char setting[16];
    ReadDonneesSetting("Ecriture", "oui", setting, sizeof setting);
    if (SettingSaysNo(setting)) {
        DebugLog("JetEngine.CompactDatabase : %s -> %s refuse (reglage Ecriture=non)", shownFrom, shownTo);
        return E_FAIL;
    }
    // TRUE makes CopyFileW fail if the destination already exists, so a database already there is
    // not overwritten.
    if (!CopyFileW(reinterpret_cast<LPCWSTR>(from), reinterpret_cast<LPCWSTR>(to), TRUE)) {
        DebugLog("JetEngine.CompactDatabase : %s -> %s refuse (%lu)", shownFrom, shownTo,
                 (unsigned long)GetLastError());
        return E_FAIL;
    }
    DebugLog("JetEngine.CompactDatabase : %s -> %s (copie entiere)", shownFrom, shownTo);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineRefreshCache(JroJetEngine*, AdoConnection*) {
    DebugLog("JetEngine.RefreshCache");
    return S_OK;
}

// The initialisers are positional: three IUnknown slots, four IDispatch slots, then
// CompactDatabase in slot 7 and RefreshCache in slot 8.
const JroJetEngineSlots engineSlots = {EngineQueryInterface, EngineAddRef,       EngineRelease,
                                       EngineGetTypeInfoCount, EngineGetTypeInfo, EngineGetIDsOfNames,
                                       EngineInvoke,           EngineCompactDatabase, EngineRefreshCache};

}  // namespace

// Returns null when memory runs out. Otherwise the caller owns the single reference set here, and
// EngineRelease undoes both the calloc and the object count.
JroJetEngine* NewJetEngine() {
    JetEngine* engine = static_cast<JetEngine*>(calloc(1, sizeof(JetEngine)));
    if (!engine) return nullptr;
    engine->slots = &engineSlots;
    engine->references = 1;
    CountObjectMade();
    return reinterpret_cast<JroJetEngine*>(engine);
}
