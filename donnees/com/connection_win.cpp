// Connection: connection string, open and close on the engine's shared open databases,
// transactions counted (every write is already on disk), and its events.
#include <cstdlib>
#include <cstring>
#include <string>

#include "connection_string.h"
#include "database.h"
#include "objects.h"
#include "recordset.h"
#include "schema_rows.h"
#include "table_result.h"
#include "catalog.h"

// The slot tables further down name the Member_ functions before their bodies appear, so they have
// to be declared ahead of everything else.
QLR_DECLARE_MEMBERS(QLR_CONNECTION_MEMBERS)

namespace {

// Both casts hold only while the object header is the first field of Connection, so that a
// client's interface pointer and the Connection pointer are the same address. A field placed ahead
// of the header would break the Member_ functions, the events and DestroyConnection, which casts
// the header back in the same way.
Connection* ConnectionOf(AdoConnection* self) { return reinterpret_cast<Connection*>(self); }
AdoConnection* InterfaceOf(Connection* connection) { return reinterpret_cast<AdoConnection*>(connection); }

struct ParseTarget {
    Connection* connection;
};

// Receives one key and value at a time from ParseConnectionString. Provider goes to its own field
// and not into the properties; any other key is stored as a text property. The callback has no
// return value, so a pair whose text cannot be allocated is dropped and the earlier value stays.
void TakePair(void* context, const ConnectionPair* pair) {
    Connection* connection = static_cast<ParseTarget*>(context)->connection;
    if (ConnectionKeyIs(pair->key, pair->keyLength, "Provider")) {
        // The new text is made before the old one is freed, so a failed allocation leaves the
        // previous provider in place.
        BSTR copy = NewBstrLength(pair->value, pair->valueLength);
        if (copy) {
            SysFreeString(connection->provider);
            connection->provider = copy;
        }
        return;
    }
    // There is no return in this branch: OpenConnection needs the path in its own field, and the
    // pair must still go on to the property list.
    if (ConnectionKeyIs(pair->key, pair->keyLength, "Data Source")) {
        memcpy(connection->dataSource, pair->value, (pair->valueLength + 1) * sizeof(char16_t));
    }
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = NewBstrLength(pair->value, pair->valueLength);
    if (!V_BSTR(&value)) return;
    SetProperty(connection->properties, pair->key, pair->keyLength, &value);
    VariantClear(&value);
}

// Merges the text into the connection rather than resetting it: a key missing from the text keeps
// its value from an earlier parse. The target sits on the stack, so it is valid only during this
// call.
void ParseInto(Connection* connection, BSTR text) {
    ParseTarget target = {connection};
    ParseConnectionString(reinterpret_cast<const char16_t*>(text), SysStringLen(text), TakePair, &target);
}

// A copy handed to sinks may hold a password: wiped before it is freed.
void WipeAndFree(BSTR text) {
    if (!text) return;
    // The byte length covers the whole string, even past an inner zero: 8 characters wipe 16
    // bytes. A plain memset just before a free may be removed by the optimizer, while
    // SecureZeroMemory may not.
    SecureZeroMemory(text, SysStringByteLen(text));
    SysFreeString(text);
}

// A null text becomes an empty string, so a null result can only mean that memory ran out.
// OpenConnection relies on this when it tests its three copies.
BSTR CopyOf(BSTR text) { return text ? SysAllocStringLen(text, SysStringLen(text)) : NewBstr(u""); }

// Holds addresses of OpenConnection's own variables, not their values. A sink that replaces a
// string or sets the status therefore changes what the sinks after it receive, and what
// OpenConnection reads once the firing ends.
struct WillConnectCall {
    BSTR* connectionString;
    BSTR* userId;
    BSTR* password;
    LONG* options;
    LONG* status;
    AdoConnection* connection;
};
void FireWillConnect(AdoConnectionEvents* events, void* context) {
    WillConnectCall* c = static_cast<WillConnectCall*>(context);
    events->slots->WillConnect(events, c->connectionString, c->userId, c->password, c->options, c->status,
                               c->connection);
}

// Shared by the five events that report something done. The error is null except after a failed
// Open, and the level is read only when BeginTransComplete is fired.
struct CompleteCall {
    AdoError* error;
    LONG* status;
    AdoConnection* connection;
    LONG level;
    int which;  // 0 ConnectComplete, 1 Begin, 2 Commit, 3 Rollback, 4 Disconnect
};
// The context arrives untyped, so this function must be fired with a CompleteCall, just as
// FireWillConnect needs a WillConnectCall. A value of which outside 0 to 4 calls no sink.
void FireComplete(AdoConnectionEvents* events, void* context) {
    CompleteCall* c = static_cast<CompleteCall*>(context);
    switch (c->which) {
    case 0: events->slots->ConnectComplete(events, c->error, c->status, c->connection); break;
    case 1: events->slots->BeginTransComplete(events, c->level, nullptr, c->status, c->connection); break;
    case 2: events->slots->CommitTransComplete(events, nullptr, c->status, c->connection); break;
    case 3: events->slots->RollbackTransComplete(events, nullptr, c->status, c->connection); break;
    case 4: events->slots->Disconnect(events, c->status, c->connection); break;
    }
}

// Every firing holds the Connection: a sink may drop the client's last reference.
void FireSimple(Connection* connection, int which, LONG level) {
    // The status lives only for this firing: whatever a sink writes there is dropped, so these
    // events cannot cancel the operation they report.
    LONG status = 1;
    CompleteCall call = {nullptr, &status, InterfaceOf(connection), level, which};
    ObjectAddRef(&connection->header);
    FireEvents(&connection->connectionPoint, FireComplete, &call);
    ObjectRelease(&connection->header);
}

HRESULT Closed(Connection* connection) { return RaiseCatalogued(connection->errors, ErrorObjectClosed); }


}  // namespace

QLR_SLOT_TABLES(Connection, AdoConnection, QLR_CONNECTION_MEMBERS, DestroyConnection)

Connection* NewConnection() {
    // Fields not set below, openDatabase among them, are read by DestroyConnection even after a
    // partial build, so this relies on AllocateObject returning zeroed memory.
    Connection* connection = static_cast<Connection*>(AllocateObject(sizeof(Connection)));
    if (!connection) return nullptr;
    InitHeader(&connection->header, &ConnectionSlotTables, nullptr);
    // Counted before anything can fail, because the failure path goes through DestroyConnection,
    // which counts the object as freed. Moving this below the checks would unbalance the count.
    CountObjectMade();
    InitContainer(&connection->container, &connection->header);
    connection->connectionString = NewBstr(u"");
    connection->provider = NewBstr(u"MSDASQL");
    connection->defaultDatabase = NewBstr(u"");
    connection->commandTimeout = 30;
    connection->connectionTimeout = 15;
    connection->cursorLocation = 2;
    connection->isolationLevel = 4096;
    connection->properties = NewProperties("Connection");
    connection->errors = NewErrors();
    // The allocations are tested together, once the header is ready; DestroyConnection copes with
    // any of them being null.
    if (!connection->connectionString || !connection->provider || !connection->defaultDatabase ||
        !connection->properties || !connection->errors) {
        DestroyConnection(&connection->header);
        return nullptr;
    }
    return connection;
}

// Tears down a full or a half-built Connection. The strings need no test, since SysFreeString
// accepts null, but the two collections do. They are released rather than freed: a client that
// still holds Properties or Errors keeps that collection alive after the Connection is gone.
void DestroyConnection(ObjectHeader* object) {
    Connection* connection = reinterpret_cast<Connection*>(object);
    if (connection->openDatabase) ReleaseOpenDatabase(connection->openDatabase);
    // The connection already reads as closed when its connection point is cut, so nothing reached
    // from there finds a released database.
    connection->openDatabase = nullptr;
    connection->state = 0;
    CutConnectionPoint(&connection->connectionPoint);
    SysFreeString(connection->connectionString);
    SysFreeString(connection->provider);
    SysFreeString(connection->defaultDatabase);
    if (connection->properties) ObjectRelease(&connection->properties->header);
    if (connection->errors) ObjectRelease(&connection->errors->header);
    free(connection);
    CountObjectFreed();
}

// Accepts a null connection. A write made at depth 0 leaves no mark, so it cannot make a later
// RollbackTrans fail.
void NoteConnectionWrite(Connection* connection) {
    if (connection && connection->transactionDepth > 0) connection->writtenInTransaction = 1;
}

// The caller must have checked that the connection is closed, as Member_Open does: a success
// overwrites openDatabase without releasing an earlier entry. The steps run in a fixed order: take
// the text, let the sinks change or cancel it, open the file, then fire ConnectComplete with the
// outcome, whether it succeeded or not.
HRESULT OpenConnection(Connection* connection, BSTR text, BSTR userId, BSTR password, LONG options) {
    // Errors left by earlier calls go first, so the one read back for ConnectComplete can only
    // come from this attempt.
    EmptyErrors(connection->errors);
    // A null or empty argument keeps the string set earlier through put_ConnectionString, which
    // has already been parsed.
    if (text && SysStringLen(text) > 0) {
        BSTR copy = CopyOf(text);
        if (!copy) return E_OUTOFMEMORY;
        SysFreeString(connection->connectionString);
        connection->connectionString = copy;
        ParseInto(connection, copy);
    }
    char logged[400], provider[64];
    // The string may hold a password, so the log gets the masked form only. This is the string as
    // it stood before the sinks saw it.
    MaskConnectionString(reinterpret_cast<const char16_t*>(connection->connectionString),
                         SysStringLen(connection->connectionString), logged, 399);
    CopyForLog(provider, 63, BstrText(connection->provider), long(SysStringLen(connection->provider)));
    DebugLog("Connection.Open « %s » fournisseur « %s » options %ld", logged, provider, (long)options);

    // Sinks work on copies, so one that frees or replaces a string never touches the connection's
    // own.
    BSTR stringCopy = CopyOf(connection->connectionString);
    BSTR userCopy = CopyOf(userId);
    BSTR passwordCopy = CopyOf(password);
    if (!stringCopy || !userCopy || !passwordCopy) {
        WipeAndFree(stringCopy);
        WipeAndFree(userCopy);
        WipeAndFree(passwordCopy);
        return E_OUTOFMEMORY;
    }
    LONG status = 1;
    // This reference lasts until the end of the function, because connection is still used after
    // each of the two firings.
    ObjectAddRef(&connection->header);
    WillConnectCall will = {&stringCopy, &userCopy, &passwordCopy, &options, &status, InterfaceOf(connection)};
    FireEvents(&connection->connectionPoint, FireWillConnect, &will);
    // Only a string that a sink really changed is stored and parsed again. Lengths are compared
    // first, so memcmp never reads beyond the shorter text. If the copy fails, the connection goes
    // on with the string it had.
    UINT length = SysStringLen(stringCopy);
    if (length != SysStringLen(connection->connectionString) ||
        memcmp(BstrText(stringCopy), BstrText(connection->connectionString), length * sizeof(OLECHAR))) {
        BSTR copy = CopyOf(stringCopy);
        if (copy) {
            SysFreeString(connection->connectionString);
            connection->connectionString = copy;
            ParseInto(connection, copy);
        }
    }
    WipeAndFree(stringCopy);
    WipeAndFree(userCopy);
    WipeAndFree(passwordCopy);

    HRESULT result = S_OK;
    size_t pathLength = std::char_traits<char16_t>::length(connection->dataSource);
    // A sink cancels by setting the status to 4. This is tested before the path, so a cancelled
    // Open reports the cancellation even when no data source was given. Both refusals set the
    // status to 2, which ConnectComplete then hands to its sinks.
    if (status == 4) {
        result = RaiseCatalogued(connection->errors, ErrorCancelledByUser);
        status = 2;
    } else if (pathLength == 0) {
        result = RaiseCatalogued(connection->errors, ErrorNoDataSourceName);
        status = 2;
    } else {
        char engineText[FirstErrorBytes] = "";
        OpenDatabaseEntry* entry = nullptr;
        // A longer path is never cut and opened: it names no file.
        if (pathLength <= DataSourceChars)
            entry = OpenDatabaseFile(connection->dataSource, connection->mode == 1, engineText);
        if (entry) {
            connection->openDatabase = entry;
            connection->state = 1;
            // Set again because a sink may have left some other value than 4 in the status during
            // WillConnect.
            status = 1;
        } else {
            char16_t message[720];
            // A reason given by the engine is quoted in the message; without one, the message says
            // only that the file was not found.
            if (engineText[0]) {
                char16_t wide[200];
                size_t n = 0;
                // The cast through uint8_t stops sign extension where char is signed: byte 0xE9
                // becomes 0x00E9, not 0xFFE9. At most 199 characters are taken, leaving room for
                // the zero.
                for (; engineText[n] && n < 199; n++) wide[n] = char16_t(uint8_t(engineText[n]));
                wide[n] = 0;
                FillMessage(message, 720, ErrorCannotOpen, connection->dataSource, wide);
            } else {
                FillMessage(message, 720, ErrorFileNotFound, connection->dataSource, nullptr);
            }
            result = RaiseError(connection->errors, E_FAIL, message);
            status = 2;
        }
    }
    // The Error handed to the sinks stays alive through the whole firing.
    Error* last = result == S_OK ? nullptr : LastError(connection->errors);
    if (last) ObjectAddRef(&last->header);
    CompleteCall complete = {reinterpret_cast<AdoError*>(last), &status, InterfaceOf(connection), 0, 0};
    FireEvents(&connection->connectionPoint, FireComplete, &complete);
    if (last) ObjectRelease(&last->header);
    ObjectRelease(&connection->header);
    return result;
}

// Hands out the connection's own collection, not a copy, with a reference added that the caller
// must release. Errors are handed out in the same way.
HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoConnection* self, AdoProperties** value) {
    if (!value) return E_POINTER;
    Properties* properties = ConnectionOf(self)->properties;
    ObjectAddRef(&properties->header);
    *value = reinterpret_cast<AdoProperties*>(properties);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Errors(AdoConnection* self, AdoErrors** value) {
    if (!value) return E_POINTER;
    Errors* errors = ConnectionOf(self)->errors;
    ObjectAddRef(&errors->header);
    *value = reinterpret_cast<AdoErrors*>(errors);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_ConnectionString(AdoConnection* self, BSTR* value) {
    if (!value) return E_POINTER;
    BSTR text = ConnectionOf(self)->connectionString;
    *value = NewBstrLength(BstrText(text), SysStringLen(text));
    return *value ? S_OK : E_OUTOFMEMORY;
}
// Refused while open, since dataSource and the properties would no longer describe the database in
// use. The stored copy is parsed, not the caller's string, and only if storing it succeeded.
HRESULT STDMETHODCALLTYPE Member_put_ConnectionString(AdoConnection* self, BSTR value) {
    Connection* connection = ConnectionOf(self);
    if (connection->state) return RaiseCatalogued(connection->errors, ErrorObjectOpen);
    HRESULT hr = StoreText(&connection->connectionString, value);
    if (SUCCEEDED(hr)) ParseInto(connection, connection->connectionString);
    return hr;
}
HRESULT STDMETHODCALLTYPE Member_get_CommandTimeout(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->commandTimeout);
}
// The value is stored as given, with no range check; the other numeric setters do the same.
HRESULT STDMETHODCALLTYPE Member_put_CommandTimeout(AdoConnection* self, LONG value) {
    ConnectionOf(self)->commandTimeout = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_ConnectionTimeout(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->connectionTimeout);
}
HRESULT STDMETHODCALLTYPE Member_put_ConnectionTimeout(AdoConnection* self, LONG value) {
    ConnectionOf(self)->connectionTimeout = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Version(AdoConnection*, BSTR* value) { return HandOutText(value, u"2.8"); }

// The connection is marked closed before Disconnect is fired, so a sink that reads State gets 0
// and may call Open again. Nothing here touches the connection after the firing, so FireSimple's
// own reference is enough.
HRESULT STDMETHODCALLTYPE Member_Close(AdoConnection* self) {
    Connection* connection = ConnectionOf(self);
    if (!connection->state) return Closed(connection);
    ReleaseOpenDatabase(connection->openDatabase);
    connection->openDatabase = nullptr;
    connection->state = 0;
    FireSimple(connection, 4, 0);
    return S_OK;
}

// Transactions nest by count alone: two calls in a row give levels 1 and 2, and one CommitTrans
// brings the depth back to 1. The level is handed out before the event, so a sink that begins or
// ends a transaction cannot alter what the caller gets.
HRESULT STDMETHODCALLTYPE Member_BeginTrans(AdoConnection* self, LONG* level) {
    Connection* connection = ConnectionOf(self);
    if (!connection->state) return Closed(connection);
    connection->transactionDepth++;
    if (level) *level = connection->transactionDepth;
    FireSimple(connection, 1, connection->transactionDepth);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_CommitTrans(AdoConnection* self) {
    Connection* connection = ConnectionOf(self);
    if (!connection->state) return Closed(connection);
    // Tested before the decrement, so the depth never falls below zero.
    if (connection->transactionDepth == 0)
        return RaiseCatalogued(connection->errors, ErrorCommitWithoutTransaction);
    connection->transactionDepth--;
    FireSimple(connection, 2, 0);
    return S_OK;
}
// Lowers the depth and fires the event like a commit, but fails if a write was noted: the
// transaction is then ended even though the caller receives an error.
HRESULT STDMETHODCALLTYPE Member_RollbackTrans(AdoConnection* self) {
    Connection* connection = ConnectionOf(self);
    if (!connection->state) return Closed(connection);
    if (connection->transactionDepth == 0) return RaiseCatalogued(connection->errors, ErrorNoTransaction);
    connection->transactionDepth--;
    // Read and cleared before the firing, so a write made by a sink is not blamed on this
    // rollback.
    int written = connection->writtenInTransaction;
    if (written) DebugLog("RollbackTrans : les ecritures deja faites ne sont pas defaites");
    connection->writtenInTransaction = 0;
    // FireSimple's reference ends with the firing, but the error is raised on the connection after
    // it, so a second one is needed here.
    ObjectAddRef(&connection->header);
    FireSimple(connection, 3, 0);
    // Writes already on disk cannot be undone: the caller must not be told they were.
    HRESULT hr = written ? RaiseCatalogued(connection->errors, ErrorWrittenInTransaction) : S_OK;
    ObjectRelease(&connection->header);
    return hr;
}

HRESULT STDMETHODCALLTYPE Member_Open(AdoConnection* self, BSTR connectionString, BSTR userId,
                                      BSTR password, LONG options) {
    Connection* connection = ConnectionOf(self);
    if (connection->state) return RaiseCatalogued(connection->errors, ErrorObjectOpen);
    return OpenConnection(connection, connectionString, userId, password, options);
}

HRESULT STDMETHODCALLTYPE Member_get_DefaultDatabase(AdoConnection* self, BSTR* value) {
    return HandOutText(value, BstrText(ConnectionOf(self)->defaultDatabase));
}
HRESULT STDMETHODCALLTYPE Member_put_DefaultDatabase(AdoConnection* self, BSTR value) {
    return StoreText(&ConnectionOf(self)->defaultDatabase, value);
}
HRESULT STDMETHODCALLTYPE Member_get_IsolationLevel(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->isolationLevel);
}
HRESULT STDMETHODCALLTYPE Member_put_IsolationLevel(AdoConnection* self, LONG value) {
    ConnectionOf(self)->isolationLevel = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Attributes(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->attributes);
}
HRESULT STDMETHODCALLTYPE Member_put_Attributes(AdoConnection* self, LONG value) {
    ConnectionOf(self)->attributes = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_CursorLocation(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->cursorLocation);
}
HRESULT STDMETHODCALLTYPE Member_put_CursorLocation(AdoConnection* self, LONG value) {
    ConnectionOf(self)->cursorLocation = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Mode(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->mode);
}
// Read by OpenConnection only, which tests for the value 1; changing it while open has no effect
// until the next Open.
HRESULT STDMETHODCALLTYPE Member_put_Mode(AdoConnection* self, LONG value) {
    ConnectionOf(self)->mode = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Provider(AdoConnection* self, BSTR* value) {
    return HandOutText(value, BstrText(ConnectionOf(self)->provider));
}
HRESULT STDMETHODCALLTYPE Member_put_Provider(AdoConnection* self, BSTR value) {
    return StoreText(&ConnectionOf(self)->provider, value);
}
HRESULT STDMETHODCALLTYPE Member_get_State(AdoConnection* self, LONG* value) {
    return GetInt(value, ConnectionOf(self)->state);
}
HRESULT STDMETHODCALLTYPE Member_Cancel(AdoConnection*) { return S_OK; }

// Runs the text, then hands out the affected count and the rows, each only if the caller asked for
// it. The recordset pointer is nulled first, so every failure leaves it null.
HRESULT STDMETHODCALLTYPE Member_Execute(AdoConnection* self, BSTR commandText, VARIANT* recordsAffected,
                                         LONG options, AdoRecordset** recordset) {
    if (recordset) *recordset = nullptr;
    Connection* connection = ConnectionOf(self);
    ResultSet* rows = nullptr;
    int32_t affected = 0;
    // A negative option means that none was given, and is replaced by 8.
    HRESULT hr = ExecuteStatement(connection, BstrText(commandText), options < 0 ? 8 : options, nullptr, &rows,
                                  &affected);
    if (FAILED(hr)) return hr;
    // VT_ERROR is how Automation passes an omitted optional argument, so nothing is written there.
    // Otherwise the old content is cleared first, or a string held in it would leak.
    if (recordsAffected && V_VT(recordsAffected) != VT_ERROR) {
        VariantClear(recordsAffected);
        V_VT(recordsAffected) = VT_I4;
        V_I4(recordsAffected) = affected;
    }
    // The sign is tested before the bit because -1 has every bit set: without that test, default
    // options would look like a request for no recordset. Rows nobody will receive are freed here.
    if (!recordset || (options >= 0 && (options & 0x80))) {
        FreeResultSet(rows);
        return S_OK;
    }
    // A statement without rows still gives the caller a Recordset object, just one with no result
    // behind it.
    void* made = rows ? static_cast<void*>(NewRecordsetOver(connection, rows, BstrText(commandText)))
                      : static_cast<void*>(NewRecordset());
    if (!made) return E_OUTOFMEMORY;
    *recordset = static_cast<AdoRecordset*>(made);
    return S_OK;
}

namespace {

// The output columns of a table or query, from a statement that reads no row; a name that
// cannot be quoted as one table name is a table that cannot be read.
ResultSet* SchemaColumnsOf(void* context, const CatalogEntry* entry) {
    Connection* connection = static_cast<Connection*>(context);
    char16_t name[130], quoted[134], statement[180];
    size_t length = 0;
    for (; entry->name[length] && length < 129; length++) name[length] = entry->name[length];
    name[length] = 0;
    if (!QuoteTableName(name, quoted, 134)) return nullptr;
    std::u16string text = u"SELECT * FROM " + std::u16string(quoted) + u" WHERE 1 = 0";
    // The buffer is large enough: 14 characters before the name, at most 133 of quoted name, 12
    // after it and the zero make 160 of 180.
    memcpy(statement, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    ResultSet* columns = nullptr;
    if (FAILED(ExecuteStatement(connection, statement, 1, nullptr, &columns, nullptr)) || !columns) {
        // One unreadable table must not leave an error on the connection while OpenSchema itself
        // succeeds.
        EmptyErrors(connection->errors);
        FreeResultSet(columns);
        return nullptr;
    }
    return columns;
}

// Anything but a one-dimensional array of VARIANTs counts as no restriction, and so does an item
// that is not a string. Texts are borrowed, not copied, so the caller's array must outlive the
// restrictions.
void ReadRestrictions(const VARIANT* value, SchemaRestrictions* restrictions) {
    memset(restrictions, 0, sizeof *restrictions);
    value = FollowVariant(value);
    if (!value || V_VT(value) != (VT_ARRAY | VT_VARIANT)) return;
    SAFEARRAY* array = V_ARRAY(value);
    if (!array || SafeArrayGetDim(array) != 1 || array->rgsabound[0].cElements < 1) return;
    const VARIANT* items = static_cast<const VARIANT*>(array->pvData);
    // Extra items are ignored: the count is capped at the size of the restriction arrays. A
    // shorter array leaves the remaining places at zero.
    ULONG count = array->rgsabound[0].cElements < SchemaRestrictionCount ? array->rgsabound[0].cElements
                                                                          : ULONG(SchemaRestrictionCount);
    for (ULONG i = 0; i < count; i++) {
        if (V_VT(&items[i]) != VT_BSTR || !V_BSTR(&items[i])) continue;
        restrictions->text[i] = reinterpret_cast<const char16_t*>(V_BSTR(&items[i]));
        restrictions->length[i] = SysStringLen(V_BSTR(&items[i]));
    }
}

}  // namespace

// Three schemas are built; any other is refused before the error list is emptied. The restrictions
// point into the caller's VARIANT, which stays valid during the call.
HRESULT STDMETHODCALLTYPE Member_OpenSchema(AdoConnection* self, LONG schema, VARIANT restrictions, VARIANT,
                                            AdoRecordset** recordset) {
    if (!recordset) return E_POINTER;
    *recordset = nullptr;
    Connection* connection = ConnectionOf(self);
    if (!connection->state || !connection->openDatabase) return Closed(connection);
    if (schema != SchemaColumns && schema != SchemaIndexes && schema != SchemaTables) {
        DebugLog("Connection.OpenSchema %ld : pas fait", (long)schema);
        return RaiseCatalogued(connection->errors, ErrorSchemaNotDone);
    }
    EmptyErrors(connection->errors);
    SchemaRestrictions read;
    ReadRestrictions(&restrictions, &read);
    ResultSet* rows = nullptr;
    if (BuildSchemaRows(connection->openDatabase->database, schema, &read, SchemaColumnsOf, connection, &rows))
        return E_OUTOFMEMORY;
    Recordset* made = NewRecordsetOver(connection, rows, u"");
    if (!made) return E_OUTOFMEMORY;
    *recordset = reinterpret_cast<AdoRecordset*>(made);
    return S_OK;
}
