// The provider's object records and the operations one kind calls on another.
#pragma once
#include "connection_points.h"
#include "provider.h"

struct OpenDatabaseEntry;

struct Error {
    ObjectHeader header;
    int32_t number;
    int32_t nativeError;
    BSTR source;
    BSTR description;
    BSTR sqlState;
};

struct Errors {
    ObjectHeader header;
    int32_t count;
    Error** items;
};

struct Property {
    ObjectHeader header;
    BSTR name;
    VARIANT value;
    int32_t type;
    int32_t attributes;
};

struct Properties {
    ObjectHeader header;
    int32_t count;
    Property** items;
    const char* ownerKindName;
};

enum { ConnectionDataSourceChars = 400 };

struct Connection {
    ObjectHeader header;
    ConnectionPointContainer container;
    ConnectionPoint* connectionPoint;
    BSTR connectionString;
    BSTR provider;
    BSTR defaultDatabase;
    int32_t commandTimeout;
    int32_t connectionTimeout;
    int32_t cursorLocation;
    int32_t mode;
    int32_t isolationLevel;
    int32_t attributes;
    int32_t state;
    int32_t transactionDepth;
    int32_t writtenInTransaction;
    Properties* properties;
    Errors* errors;
    // The Data Source value as given (a path over 259 characters is refused at Open).
    char16_t dataSource[ConnectionDataSourceChars];
    OpenDatabaseEntry* openDatabase;
};

// Errors and Error.
Errors* NewErrors();
void EmptyErrors(Errors* errors);
Error* LastError(Errors* errors);
void DestroyErrors(ObjectHeader* object);
void DestroyError(ObjectHeader* object);

// Properties and Property.
Properties* NewProperties(const char* ownerKindName);
void SetProperty(Properties* properties, const char16_t* name, uint32_t nameLength, const VARIANT* value);
void SetIntProperty(Properties* properties, const char* name, int32_t value, int boolean);
void SetTextProperty(Properties* properties, const char* name, const char16_t* text);
void DestroyProperties(ObjectHeader* object);
void DestroyProperty(ObjectHeader* object);

// Connection.
extern const AdoConnectionSlots &ConnectionPlainSlots, &ConnectionTracedSlots;
Connection* NewConnection();
HRESULT OpenConnection(Connection* connection, BSTR text, BSTR userId, BSTR password, LONG options);
void DestroyConnection(ObjectHeader* object);
// Marks a write made through the connection inside a transaction.
void NoteConnectionWrite(Connection* connection);

// Kinds built elsewhere.
ObjectHeader* NewCommand();
ObjectHeader* NewRecordset();
ObjectHeader* NewParameter();
ObjectHeader* NewCatalog();
JroJetEngine* NewJetEngine();
void DestroyCommand(ObjectHeader* object);
void DestroyParameters(ObjectHeader* object);
void DestroyParameter(ObjectHeader* object);
void DestroyRecordset(ObjectHeader* object);
void DestroyCatalog(ObjectHeader* object);

// VARIANT readers (variants_win.cpp).
const VARIANT* FollowVariant(const VARIANT* value);
int32_t VariantIndexOrName(const VARIANT* value, const char16_t** name, uint32_t* nameLength);
int VariantIsMissing(const VARIANT* value);
Connection* VariantToOwnConnection(const VARIANT* value);

struct TypedValue;
int VariantToValue(const VARIANT* variant, TypedValue* value);
HRESULT ValueToVariant(const TypedValue* value, VARIANT* variant);

struct Parameters;
struct ResultSet;
// Runs a command text on the Connection: 0x800A0E7D without one, 0x800A0E78 when closed,
// else the engine's answer, its failure raised into the Connection's Errors.
HRESULT ExecuteStatement(Connection* connection, const char16_t* text, int32_t options, Parameters* parameters,
                         ResultSet** result, int32_t* recordsAffected);
