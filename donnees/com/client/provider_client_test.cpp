// An outside program's view of donnees.dll: loaded by path, objects made through its class
// factories, every call early-bound through the provider's interface declarations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "interfaces.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFunction)(const CLSID*, const IID*, void**);

struct Library {
    HMODULE module = nullptr;
    GetClassObjectFunction getClassObject = nullptr;
    Library() {
        module = LoadLibraryA(QUILOR_BIN_DIR "/donnees.dll");
        if (module)
            getClassObject = reinterpret_cast<GetClassObjectFunction>(
                reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    }
};

Library& Dll() {
    static Library library;
    return library;
}

const GUID classFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

template <class T>
HRESULT Create(const GUID& classId, unsigned long number, T** out) {
    IClassFactory* factory = nullptr;
    HRESULT hr = Dll().getClassObject(&classId, &classFactoryId, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    GUID id = AdoFamilyId(number);
    return factory->CreateInstance(nullptr, id, reinterpret_cast<void**>(out));
}

struct Text {
    BSTR value;
    explicit Text(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Text() { SysFreeString(value); }
};

std::wstring Taken(BSTR text) {
    std::wstring copy(text ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return copy;
}

std::wstring CopyOfFixture(const char* name, const char* as) {
    // The fixtures folder may be moved for a run (worktrees keep it elsewhere).
    const char* fixtures = getenv("QUILOR_FIXTURES_DIR");
    std::string from = std::string(fixtures ? fixtures : QUILOR_FIXTURES) + "/jet/" + name;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + as;
    DeleteFileA(to.c_str());
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return L"";
    return std::wstring(to.begin(), to.end());
}

TEST(ProviderExports, ClassFactoriesFollowTheirRules) {
    ASSERT_NE(nullptr, Dll().module);
    ASSERT_NE(nullptr, Dll().getClassObject);
    void* out = reinterpret_cast<void*>(1);
    GUID other = AdoFamilyId(0x516);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, Dll().getClassObject(&other, &classFactoryId, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, Dll().getClassObject(&ConnectionClassId, &classFactoryId, nullptr));
    const GUID classFactory2 = {0xB196B28F, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
    EXPECT_EQ(E_NOINTERFACE, Dll().getClassObject(&ConnectionClassId, &classFactory2, &out));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, Dll().getClassObject(&ConnectionClassId, &classFactoryId, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(reinterpret_cast<IUnknown*>(factory),
                                                             IID_IUnknown, &out));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, AdoFamilyId(0x1516), &out));
    EXPECT_EQ(nullptr, out);
    typedef HRESULT(STDAPICALLTYPE * CanUnloadFunction)();
    CanUnloadFunction canUnload = reinterpret_cast<CanUnloadFunction>(
        reinterpret_cast<void*>(GetProcAddress(Dll().module, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnload);
    EXPECT_EQ(S_FALSE, canUnload());
}

TEST(ProviderConnection, OpensTheDateTestDatabaseAndCloses) {
    std::wstring path = CopyOfFixture("DateTestDatabase.mdb", "client-open.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, connection->slots->get_Version(connection, &version));
    EXPECT_EQ(L"2.8", Taken(version));
    Text text((L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, connection->slots->Open(connection, text.value, nullptr, nullptr, -1));
    LONG state = 0;
    EXPECT_EQ(S_OK, connection->slots->get_State(connection, &state));
    EXPECT_EQ(1, state);
    BSTR provider = nullptr;
    connection->slots->get_Provider(connection, &provider);
    EXPECT_EQ(L"Microsoft.Jet.OLEDB.4.0", Taken(provider));
    EXPECT_EQ(S_OK, connection->slots->Close(connection));
    EXPECT_EQ(HRESULT(0x800A0E78), connection->slots->Close(connection));
    AdoErrors* errors = nullptr;
    ASSERT_EQ(S_OK, connection->slots->get_Errors(connection, &errors));
    LONG count = 0;
    errors->slots->get_Count(errors, &count);
    EXPECT_EQ(1, count);
    VARIANT index;
    VariantInit(&index);
    V_VT(&index) = VT_I4;
    V_I4(&index) = 0;
    AdoError* error = nullptr;
    ASSERT_EQ(S_OK, errors->slots->get_Item(errors, index, &error));
    BSTR description = nullptr;
    error->slots->get_Description(error, &description);
    EXPECT_EQ(L"Operation is not allowed when the object is closed.", Taken(description));
    error->slots->Release(error);
    errors->slots->Release(errors);
    EXPECT_EQ(0u, connection->slots->Release(connection));
}

TEST(ProviderConnection, MissingFileFailsWithItsPathAndStaysClosed) {
    AdoConnection* connection = nullptr;
    ASSERT_EQ(S_OK, Create(ConnectionClassId, ConnectionInterfaceNumber, &connection));
    Text text(L"Data Source=C:\\nowhere\\absent.mdb");
    EXPECT_EQ(E_FAIL, connection->slots->Open(connection, text.value, nullptr, nullptr, 0));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_EQ(L"Could not find file 'C:\\nowhere\\absent.mdb'.", Taken(description));
    info->Release();
    LONG state = 5;
    connection->slots->get_State(connection, &state);
    EXPECT_EQ(0, state);
    connection->slots->Release(connection);
}

}  // namespace
