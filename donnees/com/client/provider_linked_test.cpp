// The provider linked into the test: its log lines through the DebugLog sink, its count of
// live objects, and the cases that need the library's own hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog.h"
#include "command.h"
#include "database.h"
#include "objects.h"
#include "recordset.h"
#include "rows.h"
#include "settings.h"
#include "typed_value.h"

// Drives the provider through its class factory and its internal functions inside one process, so
// tests can see return codes, log lines and reference counts together. Linked's SetUp routes the
// log into a shared list and notes the number of live objects; TearDown fails the test if that
// number has changed. Make creates objects as an outside client would, and many tests then cast
// them to their internal structs to read counts and state. TempCopy supplies the writable database
// files, Sink plays the client side of connection events, and ClaimedArray forges array headers.
// The last test compares field values read through a Recordset with what the storage layer's own
// table scan returns.
extern "C" HRESULT STDAPICALLTYPE ProviderGetClassObject(const CLSID*, const IID*, void**);

namespace {

// Shared by the whole namespace because Keep is passed as a plain function and can carry no state.
// SetUp has to empty it, or a count in one test would include lines from the test before.
std::vector<std::string> lines;
void Keep(const char* line) { lines.push_back(line); }

// The fixture behind these tests. Because the leak check runs in TearDown, a test must give back
// what it holds, including on the paths where the provider refuses a call.
class Linked : public ::testing::Test {
protected:
    void SetUp() override {
        lines.clear();
        SetDebugLogSink(Keep);
        // Taken as a baseline and not assumed to be zero, so objects already alive before the test
        // do not count against it.
        live = LiveObjectCount();
    }
    void TearDown() override {
        // The sink is removed before the comparison, so Keep receives nothing once the test is
        // over.
        SetDebugLogSink(nullptr);
        EXPECT_EQ(live, LiveObjectCount()) << "objects left alive";
    }
    // Counts exact matches, prefix and closing bracket included. A line with one extra character
    // counts as 0, so expecting 1 checks both the wording and that it was logged once.
    int Logged(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines) n += l == "[donnees : " + line + "]";
        return n;
    }
    LONG live = 0;
};

// The standard IClassFactory interface id, written out by hand.
const GUID classFactoryId = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Asks the class factory for an object under the family interface id built from number. The result
// stays null when the class is unknown or the object refuses that id, and otherwise carries one
// reference that the caller must release.
template <class T>
T* Make(const GUID& classId, unsigned long number) {
    IClassFactory* factory = nullptr;
    if (FAILED(ProviderGetClassObject(&classId, &classFactoryId, reinterpret_cast<void**>(&factory)))) return nullptr;
    T* made = nullptr;
    GUID id = AdoFamilyId(number);
    factory->CreateInstance(nullptr, id, reinterpret_cast<void**>(&made));
    return made;
}

// The QUILOR_FIXTURES_DIR environment variable takes precedence over the path compiled in, so the
// tests can run against fixtures that have been moved.
std::string Fixtures() {
    const char* moved = getenv("QUILOR_FIXTURES_DIR");
    return std::string(moved ? moved : QUILOR_FIXTURES) + "/jet/";
}

// Copies the date fixture into the temp folder under the given name and returns the wide path, or
// an empty string when the copy fails, which callers must test first. Giving each test its own
// name keeps it from meeting a file another test has changed.
std::wstring TempCopy(const char* as) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + as;
    // The fixtures are read-only on disk and CopyFile keeps that: the copies must be writable.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A copy left by an earlier run may hold that run's changes, so it goes first. DeleteFile
    // refuses a read-only file, which is why the attributes are reset before it.
    DeleteFileA(to.c_str());
    if (!CopyFileA((Fixtures() + "DateTestDatabase.mdb").c_str(), to.c_str(), FALSE)) return L"";
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return std::wstring(to.begin(), to.end());
}

// A VT_I4 owns no memory, so the result can be passed straight as an argument and never needs
// VariantClear.
VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

// Fixes the QueryInterface contract: an accepted number adds a reference, a refusal clears the out
// pointer, and only some refusals reach the log.
TEST_F(Linked, QueryInterfaceAcceptsFamilyNumbersAndLogsRefusals) {
    AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
    ASSERT_NE(nullptr, connection);
    void* out = nullptr;
    GUID accepted = AdoFamilyId(0x1550);
    ASSERT_EQ(S_OK, connection->slots->QueryInterface(connection, &accepted, &out));
    // Release returning 1 shows that the successful QueryInterface added exactly one reference to
    // the one Make returned.
    EXPECT_EQ(1u, connection->slots->Release(connection));
    // The two ids differ only in their number. 0x516 is refused in silence, while 0x1516 is
    // refused with a log line that shows the number as the first group of the id, 00001516.
    GUID quiet = AdoFamilyId(0x516), loud = AdoFamilyId(0x1516);
    EXPECT_EQ(E_NOINTERFACE, connection->slots->QueryInterface(connection, &quiet, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(E_NOINTERFACE, connection->slots->QueryInterface(connection, &loud, &out));
    EXPECT_EQ(1, Logged("Connection : interface {00001516-0000-0010-8000-00AA006D2EA4} refusee"));
    EXPECT_EQ(E_INVALIDARG, connection->slots->QueryInterface(connection, nullptr, &out));
    EXPECT_EQ(E_POINTER, connection->slots->QueryInterface(connection, &accepted, nullptr));
    EXPECT_EQ(0u, connection->slots->Release(connection));
}

// Checks late binding: a name can be turned into a number, yet calling through that number is
// refused and logged.
TEST_F(Linked, NamesResolveButInvokeRefusesEveryCall) {
    AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
    ASSERT_NE(nullptr, connection);
    LPOLESTR names[3] = {const_cast<LPOLESTR>(L"connectionstring"), const_cast<LPOLESTR>(L"x"), nullptr};
    DISPID numbers[3] = {0, 0, 0};
    // Returns S_OK even though two of the three names fail. The caller has to look at the numbers:
    // 8 for the known name, found in spite of its lower case, and -1 for both the unknown and the
    // null name.
    EXPECT_EQ(S_OK, connection->slots->GetIDsOfNames(connection, &IID_NULL, names, 3, 0, numbers));
    EXPECT_EQ(8, numbers[0]);
    EXPECT_EQ(-1, numbers[1]);
    EXPECT_EQ(-1, numbers[2]);
    EXPECT_EQ(E_POINTER, connection->slots->GetIDsOfNames(connection, &IID_NULL, nullptr, 1, 0, numbers));
    // Flag 2 is a property read and flag 1 a method call. The log turns number 8 back into
    // get_ConnectionString and shows a question mark for a number it cannot name.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, connection->slots->Invoke(connection, 8, &IID_NULL, 0, 2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, connection->slots->Invoke(connection, -1, &IID_NULL, 0, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, Logged("Connection : appel par IDispatch::Invoke de « get_ConnectionString » (drapeaux 2) : pas fait"));
    EXPECT_EQ(1, Logged("Connection : appel par IDispatch::Invoke de « ? » (drapeaux 1) : pas fait"));
    UINT count = 5;
    EXPECT_EQ(S_OK, connection->slots->GetTypeInfoCount(connection, &count));
    EXPECT_EQ(0u, count);
    // Starts as a non-null dummy so the later check proves GetTypeInfo cleared the pointer even
    // though it failed.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(E_NOTIMPL, connection->slots->GetTypeInfo(connection, 0, 0, &info));
    EXPECT_EQ(nullptr, info);
    connection->slots->Release(connection);
}

// Checks that the log gets a shortened, ASCII-only text while the Error object keeps all of it,
// and that an Error stays usable after its collection is gone.
TEST_F(Linked, RaiseErrorLogsACutPrintableCopyAndKeepsTheWholeText) {
    Errors* errors = NewErrors();
    // 400 characters in total, the first one outside ASCII. The log shows a question mark and 298
    // letters, 299 characters in all, while the stored description keeps all 400.
    std::u16string text = u"\u00e9" + std::u16string(399, u'a');
    EXPECT_EQ(HRESULT(0x80040E14), RaiseError(errors, HRESULT(0x80040E14), text.c_str()));
    EXPECT_EQ(1, Logged("erreur 80040E14 : ?" + std::string(298, 'a')));
    ASSERT_EQ(1, errors->count);
    EXPECT_EQ(400u, SysStringLen(errors->items[0]->description));
    EXPECT_EQ(text, std::u16string(reinterpret_cast<char16_t*>(errors->items[0]->description)));
    // Without a collection the error still reaches the thread's COM error object. GetErrorInfo
    // then hands that object over, so the test owns it and must release it.
    EXPECT_EQ(HRESULT(0x800A0CC1), RaiseError(nullptr, HRESULT(0x800A0CC1), u"sans collection"));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    BSTR description = nullptr;
    info->GetDescription(&description);
    EXPECT_STREQ(L"sans collection", description);
    SysFreeString(description);
    info->Release();
    AdoErrors* collection = reinterpret_cast<AdoErrors*>(errors);
    AdoError* error = nullptr;
    VARIANT name;
    VariantInit(&name);
    V_VT(&name) = VT_BSTR;
    V_BSTR(&name) = SysAllocString(L"0");
    // The text "0" is not taken as position 0: Errors finds its items by number only, and the next
    // call with the integer 0 succeeds.
    EXPECT_EQ(HRESULT(0x800A0CC1), collection->slots->get_Item(collection, name, &error));
    VariantClear(&name);
    ASSERT_EQ(S_OK, collection->slots->get_Item(collection, Int(0), &error));
    // A client's Error outlives its collection.
    ObjectRelease(&errors->header);
    LONG number = 0;
    EXPECT_EQ(S_OK, error->slots->get_Number(error, &number));
    EXPECT_EQ(LONG(0x80040E14), number);
    // HelpFile is never set here. SysStringLen gives 0 for a null BSTR as well as for an empty
    // one, so the check accepts either.
    BSTR help = nullptr;
    error->slots->get_HelpFile(error, &help);
    EXPECT_EQ(0u, SysStringLen(help));
    SysFreeString(help);
    error->slots->Release(error);
}

// Covers how properties are named, typed and indexed, then shows that one property can be used
// after its collection has been released.
TEST_F(Linked, PropertiesMatchNamesWithoutCaseForAsciiLettersOnly) {
    Properties* properties = NewProperties("Connection");
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"a");
    SetProperty(properties, u"Data Source", 11, &text);
    // Same letters in another case, so this updates the first property and the count stays 1. The
    // pair below differs in an accented letter, which is not folded, so it makes two entries and
    // the count becomes 3.
    SetProperty(properties, u"data source", 11, &text);
    EXPECT_EQ(1, properties->count);
    SetProperty(properties, u"D\u00c9BUT", 5, &text);
    SetProperty(properties, u"d\u00e9but", 5, &text);
    EXPECT_EQ(3, properties->count);
    VariantClear(&text);
    VARIANT real;
    VariantInit(&real);
    V_VT(&real) = VT_R8;
    V_R8(&real) = 1.5;
    SetProperty(properties, u"R", 1, &real);
    SetIntProperty(properties, "B", 1, 1);
    // Items 3 and 4 are the two just added. A double is given type 12, the general variant type,
    // and the integer property type 11, Boolean; 0x600 is the readable flag 0x200 plus the
    // writable flag 0x400.
    EXPECT_EQ(12, properties->items[3]->type);
    EXPECT_EQ(11, properties->items[4]->type);
    EXPECT_EQ(0x600, properties->items[4]->attributes);
    AdoProperties* collection = reinterpret_cast<AdoProperties*>(properties);
    AdoProperty* property = nullptr;
    // Five properties occupy positions 0 to 4, so 5 is the first position past the end.
    EXPECT_EQ(HRESULT(0x800A0CC1), collection->slots->get_Item(collection, Int(5), &property));
    EXPECT_EQ(1, Logged("Connection : propriete « numero 5 » absente"));
    VARIANT position;
    VariantInit(&position);
    V_VT(&position) = VT_R8;
    // A fractional position is cut and not rounded: 2.9 selects item 2, where rounding would have
    // selected item 3.
    V_R8(&position) = 2.9;
    ASSERT_EQ(S_OK, collection->slots->get_Item(collection, position, &property));
    EXPECT_EQ(properties->items[2], reinterpret_cast<Property*>(property));
    // put_Value stores the value a reference points to and keeps the Type.
    LONG target = 42;
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_I4;
    V_I4REF(&reference) = &target;
    ASSERT_EQ(S_OK, property->slots->put_Value(property, reference));
    VARIANT stored;
    property->slots->get_Value(property, &stored);
    EXPECT_EQ(VT_I4, V_VT(&stored));
    EXPECT_EQ(42, V_I4(&stored));
    LONG type = 0;
    property->slots->get_Type(property, &type);
    // The property was created from text, so its type stays 8, the string type, although the value
    // it now holds is a VT_I4.
    EXPECT_EQ(8, type);
    // The collection goes first on purpose: the property holds its own reference and must still
    // accept its final Release.
    ObjectRelease(&properties->header);
    property->slots->Release(property);
}

// Checks what an Open writes to the log and that the connection's mode reaches the database
// handle.
TEST_F(Linked, OpenLogLineMasksPasswordsAndOpensReadOnlyInMode1) {
    std::wstring path = TempCopy("linked-mode.mdb");
    ASSERT_FALSE(path.empty());
    Connection* connection = NewConnection();
    // Must be set before the open, since that is when the file is opened read-only. Mode 1 means
    // read access only.
    connection->mode = 1;
    // The password is quoted and contains a semicolon. A masker that simply split at semicolons
    // would leave its tail in the log; here the whole quoted value becomes three stars and User=x
    // still follows.
    std::wstring text = L"Provider=X;Data Source=" + path +
                        L";Jet OLEDB:Database Password='a;b';User=x";
    BSTR string = SysAllocString(text.c_str());
    ASSERT_EQ(S_OK, OpenConnection(connection, string, nullptr, nullptr, -1));
    SysFreeString(string);
    std::string shown(path.begin(), path.end());
    EXPECT_EQ(1, Logged("Connection.Open « Provider=X;Data Source=" + shown +
                        ";Jet OLEDB:Database Password=***;User=x » fournisseur « X » options -1"));
    EXPECT_EQ(1, connection->openDatabase->database->readOnly);
    ObjectRelease(&connection->header);
}

// Transactions nest by counting, but file writes are not undone. The test fixes how a rollback
// reports that and what state it leaves behind.
TEST_F(Linked, RollbackAfterAWriteSaysTheWritesStay) {
    std::wstring path = TempCopy("linked-rollback.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
    BSTR string = SysAllocString((L"Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, connection->slots->Open(connection, string, nullptr, nullptr, 0));
    SysFreeString(string);
    LONG level = 0;
    ASSERT_EQ(S_OK, connection->slots->BeginTrans(connection, &level));
    EXPECT_EQ(1, level);
    ASSERT_EQ(S_OK, connection->slots->BeginTrans(connection, &level));
    EXPECT_EQ(2, level);
    // Takes the level from 2 back to 1, so one transaction is still open for the rollback below.
    EXPECT_EQ(S_OK, connection->slots->CommitTrans(connection));
    // Marks the connection as having written, without an actual write to the file. That mark alone
    // turns the next rollback into a failure.
    NoteConnectionWrite(reinterpret_cast<Connection*>(connection));
    EXPECT_EQ(E_FAIL, connection->slots->RollbackTrans(connection));
    EXPECT_EQ(1, Logged("RollbackTrans : les ecritures deja faites ne sont pas defaites"));
    // The failed rollback still ended the transaction, so a second one finds none open and gets a
    // different error.
    EXPECT_EQ(HRESULT(0x800A0CAE), connection->slots->RollbackTrans(connection));
    // A null level pointer is accepted. The rollback that follows succeeds, so the write mark does
    // not carry over into a new transaction.
    ASSERT_EQ(S_OK, connection->slots->BeginTrans(connection, nullptr));
    EXPECT_EQ(S_OK, connection->slots->RollbackTrans(connection));
    connection->slots->Release(connection);
}

// A sink that counts its calls and may drop references or unsubscribe inside an event.
struct Sink {
    const AdoConnectionEventsSlots* slots;
    LONG references = 1;
    int calls = 0;
    AdoConnection* dropOnEvent = nullptr;  // released inside the first event
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    int unadviseInside = 0;
    LONG lastStatus = 0;
    LONG setStatus = 0;           // WillConnect leaves this status when non-zero
    const wchar_t* replacement = nullptr;  // WillConnect's new connection string
};

// Valid only because a Sink begins with the same slot pointer as the interface it stands for.
Sink* SinkOf(AdoConnectionEvents* self) { return reinterpret_cast<Sink*>(self); }
// Answers to IUnknown and to family number 0x402 only. As COM requires, success adds a reference
// and a refusal clears the out pointer.
HRESULT STDMETHODCALLTYPE SinkQueryInterface(AdoConnectionEvents* self, const IID* id, void** out) {
    GUID events = AdoFamilyId(0x402);
    if (IsEqualGUID(*id, IID_IUnknown) || IsEqualGUID(*id, events)) {
        SinkOf(self)->references++;
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE SinkAddRef(AdoConnectionEvents* self) { return ULONG(++SinkOf(self)->references); }
// Only counts. Reaching zero frees nothing, because the Sink is a local variable of the test.
ULONG STDMETHODCALLTYPE SinkRelease(AdoConnectionEvents* self) { return ULONG(--SinkOf(self)->references); }
// The shared body of the events that the tests count. It notes the incoming status, then carries
// out at most one release and one unsubscription, both while the provider is still inside its own
// call.
void Event(AdoConnectionEvents* self, LONG* status) {
    Sink* sink = SinkOf(self);
    sink->calls++;
    if (status) sink->lastStatus = *status;
    if (sink->dropOnEvent) {
        AdoConnection* connection = sink->dropOnEvent;
        // Cleared before the Release, because dropping the last reference may raise another event
        // and come back here; a second Release would then hit an object already gone.
        sink->dropOnEvent = nullptr;
        connection->slots->Release(connection);
    }
    if (sink->unadviseInside && sink->point) {
        // Cleared first for the same reason, so that the cookie is given up only once.
        sink->unadviseInside = 0;
        sink->point->Unadvise(sink->cookie);
    }
}
// Does not go through Event, and neither do the two execute handlers, so these notifications leave
// calls unchanged.
HRESULT STDMETHODCALLTYPE SinkInfo(AdoConnectionEvents*, AdoError*, LONG*, AdoConnection*) { return S_OK; }
HRESULT STDMETHODCALLTYPE SinkBegin(AdoConnectionEvents* self, LONG, AdoError*, LONG* status, AdoConnection*) {
    Event(self, status);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SinkComplete(AdoConnectionEvents* self, AdoError*, LONG* status, AdoConnection*) {
    Event(self, status);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SinkWillExecute(AdoConnectionEvents*, BSTR*, LONG*, LONG*, LONG*, LONG*, AdoCommand*,
                                          AdoRecordset*, AdoConnection*) {
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SinkExecuteComplete(AdoConnectionEvents*, LONG, AdoError*, LONG*, AdoCommand*,
                                              AdoRecordset*, AdoConnection*) {
    return S_OK;
}
// Event runs first, so lastStatus holds the status the provider passed in and not the one written
// here. The connection string arrives as an in/out BSTR: the sink frees the old one and leaves a
// new one behind.
HRESULT STDMETHODCALLTYPE SinkWillConnect(AdoConnectionEvents* self, BSTR* connectionString, BSTR*, BSTR*, LONG*,
                                          LONG* status, AdoConnection*) {
    Event(self, status);
    Sink* sink = SinkOf(self);
    if (sink->setStatus) *status = sink->setStatus;
    if (sink->replacement) {
        SysFreeString(*connectionString);
        *connectionString = SysAllocString(sink->replacement);
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE SinkDisconnect(AdoConnectionEvents* self, LONG* status, AdoConnection*) {
    Event(self, status);
    return S_OK;
}
// The order is the interface's calling contract, since the provider calls by position.
// SinkComplete fills three places, for commit, rollback and connect, because those events share
// one signature.
const AdoConnectionEventsSlots sinkSlots = {SinkQueryInterface, SinkAddRef,   SinkRelease,  SinkInfo,
                                            SinkBegin,          SinkComplete, SinkComplete,
                                            SinkWillExecute,    SinkExecuteComplete, SinkWillConnect,
                                            SinkComplete,       SinkDisconnect};

// Returns the connection's event point with a reference the caller must release, or null. The
// container's reference is given back at once, so only the point is still held. The lookup uses
// number 0x400, whereas the sink itself answers to 0x402.
IConnectionPoint* PointOf(AdoConnection* connection) {
    IConnectionPointContainer* container = nullptr;
    if (FAILED(connection->slots->QueryInterface(connection, &IID_IConnectionPointContainer,
                                                 reinterpret_cast<void**>(&container))))
        return nullptr;
    IConnectionPoint* point = nullptr;
    GUID id = AdoFamilyId(0x400);
    container->FindConnectionPoint(id, &point);
    container->Release();
    return point;
}

// Gives away the client's only reference during a different event in each round: the connect
// announcement, begin, close, commit and rollback. The method that raised the event must still
// finish on a living object and return S_OK.
TEST_F(Linked, SinksMayDropTheLastReferenceInsideEveryEvent) {
    std::wstring path = TempCopy("linked-events.mdb");
    ASSERT_FALSE(path.empty());
    BSTR string = SysAllocString((L"Data Source=" + path).c_str());
    for (int event = 0; event < 5; event++) {
        AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
        IConnectionPoint* point = PointOf(connection);
        ASSERT_NE(nullptr, point);
        Sink sink;
        sink.slots = &sinkSlots;
        ASSERT_EQ(S_OK, point->Advise(reinterpret_cast<IUnknown*>(&sink), &sink.cookie));
        EXPECT_EQ(1u, sink.cookie);
        // Released early so that the connection's lifetime hangs on the single reference the sink
        // will drop.
        point->Release();
        if (event == 0) {
            // WillConnect drops the client's reference: the open still ends well.
            sink.dropOnEvent = connection;
            EXPECT_EQ(S_OK, connection->slots->Open(connection, string, nullptr, nullptr, 0));
        } else {
            ASSERT_EQ(S_OK, connection->slots->Open(connection, string, nullptr, nullptr, 0));
            // The two calls are the announcement before connecting and the completion after it.
            // Arming the drop only after this point aims it at the later event.
            EXPECT_EQ(2, sink.calls);
            sink.dropOnEvent = connection;
            LONG level;
            if (event == 1) {
                EXPECT_EQ(S_OK, connection->slots->BeginTrans(connection, &level));
            }
            if (event == 2) {
                EXPECT_EQ(S_OK, connection->slots->Close(connection));
            }
            if (event == 3) {
                // Beginning the transaction raises an event too. The drop is switched off around
                // it, or the connection would be gone before the commit this round is meant to
                // test.
                sink.dropOnEvent = nullptr;
                connection->slots->BeginTrans(connection, &level);
                sink.dropOnEvent = connection;
                EXPECT_EQ(S_OK, connection->slots->CommitTrans(connection));
            }
            if (event == 4) {
                sink.dropOnEvent = nullptr;
                connection->slots->BeginTrans(connection, &level);
                sink.dropOnEvent = connection;
                EXPECT_EQ(S_OK, connection->slots->RollbackTrans(connection));
            }
        }
        // A null here proves that the event really fired, so a round cannot pass because nothing
        // happened. The count of 1 on the next line shows the dying connection let go of its sink.
        EXPECT_EQ(nullptr, sink.dropOnEvent) << event;
        EXPECT_EQ(1, sink.references) << event;
    }
    SysFreeString(string);
}

// Removing a sink from the list while that list is being walked must not make the provider skip
// the next sink.
TEST_F(Linked, ASinkMayUnsubscribeItselfDuringItsCall) {
    AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
    IConnectionPoint* point = PointOf(connection);
    Sink first, second;
    first.slots = second.slots = &sinkSlots;
    ASSERT_EQ(S_OK, point->Advise(reinterpret_cast<IUnknown*>(&first), &first.cookie));
    ASSERT_EQ(S_OK, point->Advise(reinterpret_cast<IUnknown*>(&second), &second.cookie));
    // The first sink needs the point and its cookie to unsubscribe, so both are set before the
    // open raises any event.
    first.point = point;
    first.unadviseInside = 1;
    BSTR string = SysAllocString(L"Data Source=C:\\absent\\none.mdb");
    // The file does not exist, so the open fails. The first sink saw one event and left; the
    // second saw both the announcement and the completion.
    EXPECT_EQ(E_FAIL, connection->slots->Open(connection, string, nullptr, nullptr, 0));
    SysFreeString(string);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(2, second.calls);
    EXPECT_EQ(2, second.lastStatus);  // ConnectComplete after a failed open
    EXPECT_EQ(1, first.references);
    // A cookie already given up, the value 0 and a number never handed out all get the same code,
    // COM's "no such connection".
    EXPECT_EQ(HRESULT(0x80040200), point->Unadvise(first.cookie));
    EXPECT_EQ(HRESULT(0x80040200), point->Unadvise(0));
    EXPECT_EQ(HRESULT(0x80040200), point->Unadvise(5));
    connection->slots->Release(connection);
    // The point outlives its Connection but no longer reaches it.
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(E_UNEXPECTED, point->GetConnectionPointContainer(&container));
    point->Release();
    EXPECT_EQ(1, second.references);
}

// Exercises the engine's file copy: an identical result, a refusal to replace a file, a refusal
// when writing is switched off, and a refusal when the destination is blank.
TEST_F(Linked, CompactDatabaseCopiesByteForByteAndNeverOverwrites) {
    std::wstring source = TempCopy("linked-compact-source.mdb");
    ASSERT_FALSE(source.empty());
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string destination = std::string(folder) + "linked-compact-copy.mdb";
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The destination must not exist, because an existing file makes the copy fail.
    DeleteFileA(destination.c_str());
    JroJetEngine* engine = Make<JroJetEngine>(JetEngineClassId, 0);
    ASSERT_EQ(nullptr, engine);  // the engine answers only its own interface id
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, ProviderGetClassObject(&JetEngineClassId, &classFactoryId, reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, JetEngineInterfaceId, reinterpret_cast<void**>(&engine)));
    // The upper-case key, the spaces around the equals sign and the quotes around the path must
    // all be handled to find the source file.
    BSTR from = SysAllocString((L"Provider=X;DATA SOURCE = \"" + source + L"\"").c_str());
    std::wstring wideDestination(destination.begin(), destination.end());
    BSTR to = SysAllocString((L"Data Source=" + wideDestination).c_str());
    ASSERT_EQ(S_OK, engine->slots->CompactDatabase(engine, from, to)) << (lines.empty() ? "" : lines.back());
    std::string sourcePath(source.begin(), source.end());
    {
        // The enclosing block closes both streams before the destination is deleted further down;
        // Windows would refuse to delete a file that is still open this way.
        std::ifstream a(sourcePath, std::ios::binary), b(destination, std::ios::binary);
        std::string bytesA((std::istreambuf_iterator<char>(a)), {}), bytesB((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(bytesA.empty());
        EXPECT_EQ(bytesA, bytesB);
    }
    // The same call again, now with the destination in place: it fails where it succeeded before.
    EXPECT_EQ(E_FAIL, engine->slots->CompactDatabase(engine, from, to));
    SetDonneesSettingOverride("Ecriture", "Non");
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    // With the file gone, an existing destination can no longer explain the next failure, so that
    // failure comes from the setting. The attribute check then confirms nothing was created.
    DeleteFileA(destination.c_str());
    EXPECT_EQ(E_FAIL, engine->slots->CompactDatabase(engine, from, to));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(destination.c_str()));
    // The override outlives the call, so it is withdrawn here before the last case and before
    // later tests run.
    SetDonneesSettingOverride("Ecriture", nullptr);
    // A value made only of spaces counts as missing, and this gives E_INVALIDARG and its own log
    // line where the other refusals give E_FAIL.
    BSTR blank = SysAllocString(L"Data Source=   ");
    EXPECT_EQ(E_INVALIDARG, engine->slots->CompactDatabase(engine, from, blank));
    EXPECT_EQ(1, Logged("JetEngine.CompactDatabase : chaine sans Data Source"));
    SysFreeString(blank);
    SysFreeString(from);
    SysFreeString(to);
    EXPECT_EQ(0u, engine->slots->Release(engine));
}

// Follows ownership from a Field up to its Recordset and Connection, both for a closed recordset
// and for one whose client has let go.
TEST_F(Linked, AFieldCountsItsRecordsetAndAnswersClosedAfterClose) {
    std::wstring path = TempCopy("linked-field.mdb");
    ASSERT_FALSE(path.empty());
    Connection* connection = NewConnection();
    BSTR string = SysAllocString((L"Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, OpenConnection(connection, string, nullptr, nullptr, 0));
    SysFreeString(string);
    AdoRecordset* recordset = Make<AdoRecordset>(RecordsetClassId, RecordsetInterfaceNumber);
    VARIANT source;
    VariantInit(&source);
    V_VT(&source) = VT_BSTR;
    V_BSTR(&source) = SysAllocString(L"DateTest");
    VARIANT active;
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    // Option 0x200 opens the table directly by name, so the source text is a table name and not a
    // query.
    ASSERT_EQ(S_OK, recordset->slots->Open(recordset, source, active, 0, 1, 0x200));
    VariantClear(&source);
    AdoFields* fields = nullptr;
    recordset->slots->get_Fields(recordset, &fields);
    AdoField* field = nullptr;
    ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(0), &field));
    Recordset* own = reinterpret_cast<Recordset*>(recordset);
    // One reference belongs to the client; the other two came with the Fields collection and the
    // Field, which both keep the recordset alive.
    EXPECT_EQ(3, own->header.references);
    fields->slots->Release(fields);
    EXPECT_EQ(S_OK, recordset->slots->Close(recordset));
    LONG type = 0;
    // After Close the Field is still a valid object, but it answers with the closed-object error
    // and does not read data that is gone.
    EXPECT_EQ(HRESULT(0x800A0E78), field->slots->get_Type(field, &type));
    // The Field held past its maker keeps the whole tree alive.
    recordset->slots->Release(recordset);
    ObjectRelease(&connection->header);
    // The last reference of the whole chain. TearDown's live count then confirms that the
    // recordset and connection went with it.
    EXPECT_EQ(0u, field->slots->Release(field));
}

// Walks through a Command's parameters: defaults, duplicates, lookup, deletion, and refusal of
// things that are not parameters.
TEST_F(Linked, CommandParametersFollowTheirRules) {
    AdoCommand* command = Make<AdoCommand>(CommandClassId, CommandInterfaceNumber);
    ASSERT_NE(nullptr, command);
    LONG type = 0;
    command->slots->get_CommandType(command, &type);
    EXPECT_EQ(8, type);
    AdoParameter* parameter = nullptr;
    BSTR name = SysAllocString(L"Id");
    VARIANT missing;
    VariantInit(&missing);
    V_VT(&missing) = VT_ERROR;
    // Direction is passed as 0 and reads back as 1, the input direction. The VT_ERROR variant
    // stands for an omitted argument, so the value reads back as empty.
    ASSERT_EQ(S_OK, command->slots->CreateParameter(command, name, 3, 0, 4, missing, &parameter));
    SysFreeString(name);
    LONG direction = 0;
    parameter->slots->get_Direction(parameter, &direction);
    EXPECT_EQ(1, direction);
    VARIANT value;
    parameter->slots->get_Value(parameter, &value);
    EXPECT_EQ(VT_EMPTY, V_VT(&value));
    parameter->slots->AppendChunk(parameter, Int(1));
    // A second chunk replaces the first: the value becomes 2, not a joined or summed value.
    parameter->slots->AppendChunk(parameter, Int(2));
    parameter->slots->get_Value(parameter, &value);
    EXPECT_EQ(2, V_I4(&value));
    AdoParameters* parameters = nullptr;
    ASSERT_EQ(S_OK, command->slots->get_Parameters(command, &parameters));
    ASSERT_EQ(S_OK, parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(parameter)));
    // Appending the same parameter again is allowed. The collection counts one reference per
    // place, so the total is 3: the client's and two from the list.
    ASSERT_EQ(S_OK, parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(parameter)));
    LONG count = 0;
    parameters->slots->get_Count(parameters, &count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(3, reinterpret_cast<Parameter*>(parameter)->header.references);
    // A foreign object is refused without reading past what it is.
    EXPECT_EQ(HRESULT(0x800A0BB9), parameters->slots->Append(parameters, reinterpret_cast<IDispatch*>(command)));
    EXPECT_EQ(HRESULT(0x800A0BB9), parameters->slots->Append(parameters, nullptr));
    VARIANT lower;
    VariantInit(&lower);
    V_VT(&lower) = VT_BSTR;
    V_BSTR(&lower) = SysAllocString(L"id");
    AdoParameter* found = nullptr;
    ASSERT_EQ(S_OK, parameters->slots->get_Item(parameters, lower, &found));
    EXPECT_EQ(parameter, found);
    found->slots->Release(found);
    VariantClear(&lower);
    EXPECT_EQ(HRESULT(0x800A0CC1), parameters->slots->get_Item(parameters, Int(2), &found));
    // Removes just one of the two places, which brings the count from 3 down to 2.
    EXPECT_EQ(S_OK, parameters->slots->Delete(parameters, Int(0)));
    EXPECT_EQ(2, reinterpret_cast<Parameter*>(parameter)->header.references);
    EXPECT_EQ(S_OK, parameters->slots->Refresh(parameters));
    EXPECT_EQ(1, Logged("Parameters.Refresh"));
    AdoRecordset* none = nullptr;
    // No connection was ever assigned, so Execute is refused. The next line shows that a plain
    // integer is not accepted as one either.
    EXPECT_EQ(HRESULT(0x800A0E7D), command->slots->Execute(command, nullptr, nullptr, -1, &none));
    EXPECT_EQ(HRESULT(0x800A0BB9), command->slots->put_ActiveConnection(command, Int(3)));
    parameters->slots->Release(parameters);
    parameter->slots->Release(parameter);
    command->slots->Release(command);
}

// A Recordset opened on a Command must draw its connection, text and type from that Command.
TEST_F(Linked, ARecordsetTakesItsSourceFromACommandOfThisProvider) {
    std::wstring path = TempCopy("linked-command.mdb");
    ASSERT_FALSE(path.empty());
    AdoCommand* command = Make<AdoCommand>(CommandClassId, CommandInterfaceNumber);
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString((L"Data Source=" + path).c_str());
    // Given text and not an object, the command makes its connection from the string itself.
    ASSERT_EQ(S_OK, command->slots->put_ActiveConnection(command, text));
    VariantClear(&text);
    BSTR table = SysAllocString(L"DateTest");
    command->slots->put_CommandText(command, table);
    SysFreeString(table);
    command->slots->put_CommandType(command, 0x200);
    AdoRecordset* recordset = Make<AdoRecordset>(RecordsetClassId, RecordsetInterfaceNumber);
    VARIANT source, missing;
    VariantInit(&source);
    VariantInit(&missing);
    V_VT(&source) = VT_DISPATCH;
    V_DISPATCH(&source) = reinterpret_cast<IDispatch*>(command);
    // The connection argument is empty and the three numbers are -1, meaning unspecified, so what
    // is needed has to come from the command.
    ASSERT_EQ(S_OK, recordset->slots->Open(recordset, source, missing, -1, -1, -1));
    ADO_LONGPTR count = 0;
    recordset->slots->get_RecordCount(recordset, &count);
    EXPECT_EQ(6, count);
    VARIANT shown;
    recordset->slots->get_Source(recordset, &shown);
    EXPECT_STREQ(L"DateTest", V_BSTR(&shown));
    VariantClear(&shown);
    // The source variant borrowed this pointer without a reference, so it must be given another
    // object before it is used again, and VariantClear must not be called on it.
    command->slots->Release(command);
    // A foreign object as Source is refused.
    recordset->slots->Close(recordset);
    Errors* errors = NewErrors();
    V_DISPATCH(&source) = reinterpret_cast<IDispatch*>(errors);
    EXPECT_EQ(HRESULT(0x800A0BB9), recordset->slots->Open(recordset, source, missing, -1, -1, -1));
    ObjectRelease(&errors->header);
    recordset->slots->Release(recordset);
}

// Feeds the variant conversions with odd but possible shapes. VariantToValue returns 1 when it
// produced a value and 0 when it refuses; the kind then tells which value.
TEST_F(Linked, HostileVariantsConvertSafely) {
    TypedValue value;
    VARIANT v;
    VariantInit(&v);
    // A reference to a reference is followed once only.
    VARIANT inner;
    VariantInit(&inner);
    V_VT(&inner) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&inner) = &v;
    VARIANT outer;
    VariantInit(&outer);
    V_VT(&outer) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&outer) = &inner;
    // One step from outer reaches inner, which is itself a reference to a variant, so the
    // conversion gives up. Following references without a limit could loop forever on a variant
    // that refers to itself.
    EXPECT_EQ(0, VariantToValue(&outer, &value));
    V_VARIANTREF(&outer) = nullptr;
    EXPECT_EQ(0, VariantToValue(&outer, &value));
    // By-reference types with null pointers are null; a null BSTR is the empty text.
    V_VT(&v) = VT_BYREF | VT_I4;
    V_I4REF(&v) = nullptr;
    EXPECT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(ValueNull, value.kind);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = nullptr;
    ASSERT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(ValueText, value.kind);
    EXPECT_EQ(0u, value.text.length);
    FreeValue(&value);
    // Byte arrays: a null descriptor or two dimensions give an empty binary.
    V_VT(&v) = VT_ARRAY | VT_UI1;
    V_ARRAY(&v) = nullptr;
    ASSERT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(ValueBinary, value.kind);
    EXPECT_EQ(0u, value.binary.length);
    FreeValue(&value);
    // Two by two bytes hold four elements, yet the result is an empty binary and not the four
    // bytes in a row.
    SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* square = SafeArrayCreate(VT_UI1, 2, two);
    V_ARRAY(&v) = square;
    ASSERT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(0u, value.binary.length);
    FreeValue(&value);
    SafeArrayDestroy(square);
    // Three bytes numbered 5 to 7. The length must come from the element count, not from the upper
    // bound.
    SAFEARRAYBOUND shifted = {3, 5};
    SAFEARRAY* bytes = SafeArrayCreate(VT_UI1, 1, &shifted);
    V_ARRAY(&v) = bytes;
    ASSERT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(3u, value.binary.length);
    FreeValue(&value);
    SafeArrayDestroy(bytes);
    // Unsigned 32-bit values above 2^31 become doubles; unserved types give 0.
    V_VT(&v) = VT_UI4;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so it would turn negative
    // as a Long; a double holds it exactly.
    V_UI4(&v) = 4000000000u;
    ASSERT_EQ(1, VariantToValue(&v, &value));
    EXPECT_EQ(ValueDouble, value.kind);
    // No pointer is set for this type, so the refusal has to come from the type alone, before
    // anything is read through the reference.
    V_VT(&v) = VT_BYREF | VT_R4;
    EXPECT_EQ(0, VariantToValue(&v, &value));
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = nullptr;
    EXPECT_EQ(0, VariantToValue(&v, &value));
    // Round trips: a text with an inner zero keeps its length; a GUID comes back as its text.
    TypedValue text = {};
    // The length is passed explicitly because a scan for the terminator would stop after two
    // characters, while all 5 must survive.
    MakeTextValue(&text, u"ab\0cd", 5);
    VARIANT out;
    ASSERT_EQ(S_OK, ValueToVariant(&text, &out));
    EXPECT_EQ(5u, SysStringLen(V_BSTR(&out)));
    EXPECT_EQ(S_OK, VariantClear(&out));
    FreeValue(&text);
    TypedValue guid = {};
    guid.kind = ValueGuid;
    for (int i = 0; i < 16; i++) guid.guid[i] = uint8_t(i * 17);
    ASSERT_EQ(S_OK, ValueToVariant(&guid, &out));
    // 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces.
    EXPECT_EQ(38u, SysStringLen(V_BSTR(&out)));
    EXPECT_EQ(S_OK, VariantClear(&out));
    TypedValue binary = {};
    const uint8_t payload[4] = {1, 2, 3, 4};
    MakeBinaryValue(&binary, payload, 4);
    ASSERT_EQ(S_OK, ValueToVariant(&binary, &out));
    EXPECT_EQ(1u, SafeArrayGetDim(V_ARRAY(&out)));
    // Preset to values the array cannot have, so both bounds must really be written: 0 and 3 for
    // four bytes.
    LONG lower = 9, upper = 0;
    SafeArrayGetLBound(V_ARRAY(&out), 1, &lower);
    SafeArrayGetUBound(V_ARRAY(&out), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(3, upper);
    EXPECT_EQ(S_OK, VariantClear(&out));
    FreeValue(&binary);
    // Index readers: NaN, huge and negative numbers are no index.
    const char16_t* name = nullptr;
    uint32_t length = 0;
    // Converting a NaN or 1e300 to an integer is undefined in C++, so the range has to be tested
    // on the double. All four inputs give -2.
    for (double bad : {std::nan(""), 1e300, -1e300, -2.5}) {
        V_VT(&v) = VT_R8;
        V_R8(&v) = bad;
        EXPECT_EQ(-2, VariantIndexOrName(&v, &name, &length)) << bad;
    }
    // Cut toward zero, -1.5 becomes -1 and not -2. The name stays null, so the result cannot be
    // taken for a lookup by text.
    V_R8(&v) = -1.5;
    EXPECT_EQ(-1, VariantIndexOrName(&v, &name, &length));
    EXPECT_EQ(nullptr, name);
}

// A descriptor made by hand: the counts a hostile caller may claim over a few real elements.
struct ClaimedArray {
    SAFEARRAY descriptor;
    VARIANT items[8];
    uint8_t bytes[16];
    ClaimedArray(USHORT elementSize, ULONG count, LONG lower) {
        memset(&descriptor, 0, sizeof descriptor);
        for (VARIANT& v : items) VariantInit(&v);
        memset(bytes, 7, sizeof bytes);
        descriptor.cDims = 1;
        // Marks the data as memory that the array routines did not allocate, which is true here
        // since it sits inside this struct.
        descriptor.fFeatures = FADF_STATIC | FADF_FIXEDSIZE;
        descriptor.cbElements = elementSize;
        // Element size 1 selects the byte buffer; another size selects the variants.
        descriptor.pvData = elementSize == 1 ? static_cast<void*>(bytes) : static_cast<void*>(items);
        descriptor.rgsabound[0].cElements = count;
        descriptor.rgsabound[0].lLbound = lower;
    }
};

// Crosses three huge counts with three lower bounds, nine cases in all, and sends each through
// direct conversion, a field assignment and a schema request.
TEST_F(Linked, SafeArrayCountsNearTwoToThe31AreRefusedWithoutReadingPastTheData) {
    const ULONG counts[] = {0x80000000u, 0x80000001u, 0xFFFFFFFFu};
    // These bounds make the last index overflow in some cases and not in others. With -5 and a
    // count of 2^31 it is 2147483642, which still fits a LONG, so a test on the last index alone
    // would let that case through.
    const LONG lowers[] = {0, -5, 0x7FFFFFFF};
    std::wstring path = TempCopy("linked-arrays.mdb");
    ASSERT_FALSE(path.empty());
    Connection* connection = NewConnection();
    BSTR string = SysAllocString((L"Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, OpenConnection(connection, string, nullptr, nullptr, 0));
    SysFreeString(string);
    AdoRecordset* recordset = Make<AdoRecordset>(RecordsetClassId, RecordsetInterfaceNumber);
    VARIANT source, active;
    VariantInit(&source);
    V_VT(&source) = VT_BSTR;
    V_BSTR(&source) = SysAllocString(L"SELECT * FROM DateTest");
    VariantInit(&active);
    V_VT(&active) = VT_DISPATCH;
    V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
    ASSERT_EQ(S_OK, recordset->slots->Open(recordset, source, active, 1, 3, 1));
    VariantClear(&source);
    VARIANT column;
    VariantInit(&column);
    V_VT(&column) = VT_BSTR;
    V_BSTR(&column) = SysAllocString(L"ShortTextCol");
    VARIANT before;
    VariantInit(&before);
    // The reference value for the loop: after each refused assignment the column must still
    // compare equal to it.
    ASSERT_EQ(S_OK, recordset->slots->get_Collect(recordset, column, &before));
    for (ULONG count : counts) {
        for (LONG lower : lowers) {
            ClaimedArray bytes(1, count, lower);
            VARIANT v;
            VariantInit(&v);
            V_VT(&v) = VT_ARRAY | VT_UI1;
            V_ARRAY(&v) = &bytes.descriptor;
            TypedValue value = {};
            EXPECT_EQ(0, VariantToValue(&v, &value)) << count;
            EXPECT_EQ(ValueNull, value.kind);
            // As a field value: the wrong-type refusal, the value shown unchanged.
            EXPECT_EQ(HRESULT(0x800A0D5D), recordset->slots->put_Collect(recordset, column, v)) << count;
            VARIANT shown;
            VariantInit(&shown);
            ASSERT_EQ(S_OK, recordset->slots->get_Collect(recordset, column, &shown));
            EXPECT_EQ(VARCMP_EQ, VarCmp(&shown, &before, 0, 0));
            VariantClear(&shown);
            // As schema restrictions only the first few elements are read.
            ClaimedArray restrictions(sizeof(VARIANT), count, lower);
            VARIANT list;
            VariantInit(&list);
            V_VT(&list) = VT_ARRAY | VT_VARIANT;
            V_ARRAY(&list) = &restrictions.descriptor;
            VARIANT missing;
            VariantInit(&missing);
            AdoRecordset* rows = nullptr;
            // The same object seen through its public slot table, which the internal struct can be
            // cast to.
            AdoConnection* outside = reinterpret_cast<AdoConnection*>(connection);
            EXPECT_EQ(S_OK, outside->slots->OpenSchema(outside, 20, list, missing, &rows));
            if (rows) rows->slots->Release(rows);
        }
    }
    // Must succeed even though each assignment before it was refused.
    EXPECT_EQ(S_OK, recordset->slots->CancelUpdate(recordset));
    VariantClear(&before);
    VariantClear(&column);
    recordset->slots->Release(recordset);
    ObjectRelease(&connection->header);
}

// The announcement event can stop an open or redirect it, and the completion event must report the
// outcome in both cases.
TEST_F(Linked, WillConnectMayCancelOrReplaceTheConnectionString) {
    std::wstring path = TempCopy("linked-willconnect.mdb");
    ASSERT_FALSE(path.empty());
    AdoConnection* connection = Make<AdoConnection>(ConnectionClassId, ConnectionInterfaceNumber);
    IConnectionPoint* point = PointOf(connection);
    Sink sink;
    sink.slots = &sinkSlots;
    ASSERT_EQ(S_OK, point->Advise(reinterpret_cast<IUnknown*>(&sink), &sink.cookie));
    point->Release();
    sink.setStatus = 4;
    BSTR absent = SysAllocString(L"Data Source=C:\\absent\\none.mdb");
    EXPECT_EQ(HRESULT(0x800A0E8A), connection->slots->Open(connection, absent, nullptr, nullptr, 0));
    // Status 4 asked for a cancel. The completion event still came, carrying 2 for failure, and it
    // overwrote what the first event had recorded.
    EXPECT_EQ(2, sink.lastStatus);
    sink.setStatus = 0;
    std::wstring replaced = L"Data Source=" + path;
    // The sink keeps only this pointer, so the string it points into must outlive the open.
    sink.replacement = replaced.c_str();
    ASSERT_EQ(S_OK, connection->slots->Open(connection, absent, nullptr, nullptr, 0));
    BSTR now = nullptr;
    connection->slots->get_ConnectionString(connection, &now);
    // The caller passed the path of a file that does not exist. The open worked and the property
    // reads back the sink's string, so the replacement is used for both.
    EXPECT_EQ(replaced, std::wstring(now));
    SysFreeString(now);
    SysFreeString(absent);
    EXPECT_EQ(1, sink.lastStatus);
    connection->slots->Release(connection);
    EXPECT_EQ(1, sink.references);
}

}  // namespace

namespace {

// What the Parts give for a column value read through a Field, checked against the value the
// storage layer decoded: the VARIANT type by value kind and the payload as the conversion table
// says (a single narrowed, Yes/No as -1, a GUID as its text, a decimal with its scale).
std::string VariantDiffers(const TypedValue& e, const VARIANT& v) {
    char guid[40];
    switch (e.kind) {
    case ValueNull: return V_VT(&v) == VT_NULL ? "" : "not null";
    // VARIANT_TRUE is -1, so a stored 1 must not come through as 1.
    case ValueYesNo: return V_VT(&v) == VT_BOOL && V_BOOL(&v) == (e.integer ? VARIANT_TRUE : VARIANT_FALSE) ? "" : "bool";
    case ValueByte: return V_VT(&v) == VT_UI1 && V_UI1(&v) == e.integer ? "" : "byte";
    case ValueInteger: return V_VT(&v) == VT_I2 && V_I2(&v) == e.integer ? "" : "i2";
    case ValueLong: return V_VT(&v) == VT_I4 && V_I4(&v) == e.integer ? "" : "i4";
    case ValueCurrency: return V_VT(&v) == VT_CY && V_CY(&v).int64 == e.currency ? "" : "cy";
    case ValueSingle: return V_VT(&v) == VT_R4 && V_R4(&v) == float(e.number) ? "" : "r4";
    // NaN is unequal to itself, so two NaNs are accepted as a match by testing each side against
    // itself.
    case ValueDouble: return V_VT(&v) == VT_R8 && (V_R8(&v) == e.number || (e.number != e.number && V_R8(&v) != V_R8(&v))) ? "" : "r8";
    case ValueDate: return V_VT(&v) == VT_DATE && V_DATE(&v) == e.number ? "" : "date";
    case ValueText:
        // The length is compared first and the characters as raw 16-bit units, so inner zeros
        // count. Empty text skips memcmp, since its pointer may be null.
        return V_VT(&v) == VT_BSTR && SysStringLen(V_BSTR(&v)) == e.text.length &&
                       (e.text.length == 0 || memcmp(V_BSTR(&v), e.text.chars, e.text.length * 2) == 0)
                   ? ""
                   : "text";
    case ValueBinary: {
        if (V_VT(&v) != (VT_ARRAY | VT_UI1) || SafeArrayGetDim(V_ARRAY(&v)) != 1) return "binary type";
        SAFEARRAY* a = V_ARRAY(&v);
        return a->rgsabound[0].cElements == e.binary.length &&
                       (e.binary.length == 0 || memcmp(a->pvData, e.binary.bytes, e.binary.length) == 0)
                   ? ""
                   : "binary";
    }
    case ValueGuid: {
        const uint8_t* g = e.guid;
        // The first three groups are stored low byte first, so their bytes are printed in reverse.
        // Bytes 00 11 22 33 give 33221100, while the last eight bytes keep their order.
        snprintf(guid, sizeof guid, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2],
                 g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        std::wstring wanted(guid, guid + 38);
        return V_VT(&v) == VT_BSTR && std::wstring(V_BSTR(&v), SysStringLen(V_BSTR(&v))) == wanted ? "" : "guid";
    }
    case ValueDecimal: {
        const DECIMAL& d = V_DECIMAL(&v);
        // The sign is compared only as zero or non-zero, because the two sides may mark a negative
        // number with different values. The three 32-bit words together form the 96-bit magnitude.
        return V_VT(&v) == VT_DECIMAL && d.scale == e.decimalScale && (d.sign != 0) == (e.decimalSign != 0) &&
                       d.Lo32 == e.decimal[0] && d.Mid32 == e.decimal[1] && d.Hi32 == e.decimal[2]
                   ? ""
                   : "decimal";
    }
    }
    // Reached for a kind the switch does not list, so a new kind shows up as a mismatch and is not
    // passed over.
    return "kind";
}

}  // namespace

// Reads each non-system table twice, first with the storage layer's scan and then through
// Recordset and Field, and compares cell by cell. Both readings use the same open database handle
// and rely on giving rows in the same order.
TEST_F(Linked, EveryFieldOfTestDataMatchesTheStorageLayersReading) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string to = std::string(folder) + "linked-testdata.mdb";
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(CopyFileA((Fixtures() + "TestData.mdb").c_str(), to.c_str(), FALSE));
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    Connection* connection = NewConnection();
    std::wstring path(to.begin(), to.end());
    BSTR string = SysAllocString((L"Data Source=" + path).c_str());
    ASSERT_EQ(S_OK, OpenConnection(connection, string, nullptr, nullptr, 0));
    SysFreeString(string);
    DatabaseHandle* database = connection->openDatabase->database;
    int compared = 0, kinds[13] = {};
    for (int32_t i = 0; i < database->catalogCount; ++i) {
        const CatalogEntry& entry = database->catalog[i];
        // Skips catalog entries that are not tables, and system tables.
        if (entry.type != CatalogTable || (uint32_t(entry.flags) & CatalogSystemFlags)) continue;
        TableDefinition* table = FindTable(database, entry.name);
        ASSERT_NE(nullptr, table);
        std::vector<std::vector<TypedValue>> stored;
        std::vector<TypedValue> values(size_t(table->columnCount));
        TableScan* scan = new TableScan;
        StartTableScan(scan, table, nullptr);
        while (NextRow(database, scan, values.data()) > 0) {
            stored.push_back(values);
            // The row just stored keeps its values, and the scan gets blank slots for the next
            // one. Only the stored rows are passed to FreeValue later.
            values.assign(size_t(table->columnCount), TypedValue{});
        }
        delete scan;
        AdoRecordset* recordset = Make<AdoRecordset>(RecordsetClassId, RecordsetInterfaceNumber);
        VARIANT source, active;
        VariantInit(&source);
        V_VT(&source) = VT_BSTR;
        V_BSTR(&source) = SysAllocString(reinterpret_cast<const wchar_t*>(entry.name));
        VariantInit(&active);
        V_VT(&active) = VT_DISPATCH;
        V_DISPATCH(&active) = reinterpret_cast<IDispatch*>(connection);
        ASSERT_EQ(S_OK, recordset->slots->Open(recordset, source, active, 0, 1, 0x200));
        VariantClear(&source);
        Recordset* own = reinterpret_cast<Recordset*>(recordset);
        const ResultSet* result = own->shared->result;
        ADO_LONGPTR count = 0;
        recordset->slots->get_RecordCount(recordset, &count);
        // A mismatch is reported without ending the test, which is why the loop below stops at the
        // shorter of the two counts.
        EXPECT_EQ(size_t(count), stored.size());
        AdoFields* fields = nullptr;
        recordset->slots->get_Fields(recordset, &fields);
        for (size_t r = 0; r < stored.size() && r < size_t(count); r++) {
            for (int32_t f = 0; f < result->columnCount; f++) {
                // Result columns are matched to table columns through this index and not by
                // position; the check below keeps it within the stored row.
                int32_t base = result->columns[f].baseColumn;
                ASSERT_TRUE(base >= 0 && base < table->columnCount);
                AdoField* field = nullptr;
                ASSERT_EQ(S_OK, fields->slots->get_Item(fields, Int(f), &field));
                VARIANT value;
                ASSERT_EQ(S_OK, field->slots->get_Value(field, &value));
                const TypedValue& e = stored[r][size_t(base)];
                EXPECT_EQ("", VariantDiffers(e, value)) << "row " << r << " column " << base << " kind " << int(e.kind);
                // A kind outside the array is counted under 0, so the write stays within bounds.
                kinds[e.kind < 13 ? e.kind : 0]++;
                compared++;
                EXPECT_EQ(S_OK, VariantClear(&value));
                field->slots->Release(field);
            }
            // The Fields collection is fetched once per table and follows the current row, so the
            // recordset must advance in step with r.
            recordset->slots->MoveNext(recordset);
        }
        // Done after the comparison, which still reads the stored text and binary data.
        for (auto& row : stored)
            for (TypedValue& v : row) FreeValue(&v);
        fields->slots->Release(fields);
        recordset->slots->Release(recordset);
    }
    printf("TestData.mdb: %d field values compared with the storage layer\n", compared);
    // Guards against passing on an empty database: more than 100 values must have been compared,
    // and the loop below wants at least one of each listed kind.
    EXPECT_GT(compared, 100);
    for (int kind : {ValueCurrency, ValueGuid, ValueDecimal, ValueText, ValueDate, ValueLong, ValueBinary})
        EXPECT_GT(kinds[kind], 0) << kind;
    // The database file is held open by the connection, so it is released before the copy is
    // deleted.
    ObjectRelease(&connection->header);
    DeleteFileA(to.c_str());
}
