// Command, Parameters and Parameter: a statement text, its type and its parameter values.
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "recordset.h"

// The slot tables further down name the Member_ functions before these are defined, so they are
// declared here.
QLR_DECLARE_MEMBERS(QLR_COMMAND_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_PARAMETERS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_PARAMETER_MEMBERS)

namespace {

// These casts hold because each record begins with its ObjectHeader, so the pointer a client holds
// is also the address of the record.
Command* CommandOf(AdoCommand* self) { return reinterpret_cast<Command*>(self); }
Parameters* ParametersOf(AdoParameters* self) { return reinterpret_cast<Parameters*>(self); }
Parameter* ParameterOf(AdoParameter* self) { return reinterpret_cast<Parameter*>(self); }


// Position of the Parameter an index names, or -1.
int32_t ParameterIndex(Parameters* parameters, const VARIANT* index) {
    const char16_t* name = nullptr;
    uint32_t length = 0;
    int32_t position = VariantIndexOrName(index, &name, &length);
    // No name means the index was a number, which has to lie within 0 and count - 1.
    if (!name) return position >= 0 && position < parameters->count ? position : -1;
    for (int32_t i = 0; i < parameters->count; i++) {
        // Append does not compare names, so two Parameters may share one; the first in the list is
        // found.
        if (SameStoredName(parameters->items[i]->name, name, length)) return i;
    }
    return -1;
}

// Takes over a reference the caller already holds and adds none; null detaches. Setting the
// connection that is already active works, because the caller's reference keeps it alive while the
// old one is released.
void SetActive(Command* command, Connection* connection) {
    if (command->activeConnection) ObjectRelease(&command->activeConnection->header);
    command->activeConnection = connection;
}

}  // namespace

// Each line ties a record to its interface, its member list and the function that destroys it.
QLR_SLOT_TABLES(Command, AdoCommand, QLR_COMMAND_MEMBERS, DestroyCommand)
QLR_SLOT_TABLES(Parameters, AdoParameters, QLR_PARAMETERS_MEMBERS, DestroyParameters)
QLR_SLOT_TABLES(Parameter, AdoParameter, QLR_PARAMETER_MEMBERS, DestroyParameter)

Command* DispatchToOwnCommand(IUnknown* object) {
    if (!object) return nullptr;
    void* answer = nullptr;
    // On success QueryInterface has added a reference, which goes on to the caller with the
    // Command.
    if (FAILED(object->QueryInterface(AdoFamilyId(0x508), &answer)) || !answer) return nullptr;
    // Another library's object may answer the same interface. It cannot be read as a Command
    // record, so its reference is given back and the answer is null.
    if (OwnObjectOf<AdoCommand>(answer)) return static_cast<Command*>(answer);
    static_cast<IUnknown*>(answer)->Release();
    return nullptr;
}

// Builds the Command with its empty texts, its Parameters and its Properties, or returns null with
// nothing left behind. Fields not set here, such as activeConnection, have to start as zero,
// because DestroyCommand reads them even after a partial build.
ObjectHeader* NewCommand() {
    Command* command = static_cast<Command*>(AllocateObject(sizeof(Command)));
    if (!command) return nullptr;
    InitHeader(&command->header, &CommandSlotTables, nullptr);
    // Counted as soon as the header exists, so that DestroyCommand's count of freed objects
    // balances on the failure path too.
    CountObjectMade();
    command->commandText = NewBstr(u"");
    command->name = NewBstr(u"");
    command->commandTimeout = 30;
    command->commandType = 8;
    command->parameters = static_cast<Parameters*>(AllocateObject(sizeof(Parameters)));
    if (command->parameters) {
        InitHeader(&command->parameters->header, &ParametersSlotTables, nullptr);
        CountObjectMade();
    }
    command->properties = NewProperties("Command");
    // One test after all the allocations: DestroyCommand accepts any of these still being null.
    if (!command->commandText || !command->name || !command->parameters || !command->properties) {
        DestroyCommand(&command->header);
        return nullptr;
    }
    return &command->header;
}

// Also runs on a Command that NewCommand could not finish, hence the null tests; SysFreeString
// accepts null. Parameters and Properties are released rather than freed, since a client may still
// hold them.
void DestroyCommand(ObjectHeader* object) {
    Command* command = reinterpret_cast<Command*>(object);
    SetActive(command, nullptr);
    SysFreeString(command->commandText);
    SysFreeString(command->name);
    if (command->parameters) ObjectRelease(&command->parameters->header);
    if (command->properties) ObjectRelease(&command->properties->header);
    free(command);
    CountObjectFreed();
}

// Gives up the collection's reference on each Parameter; one that a client still holds lives on.
void DestroyParameters(ObjectHeader* object) {
    Parameters* parameters = reinterpret_cast<Parameters*>(object);
    for (int32_t i = 0; i < parameters->count; i++) ObjectRelease(&parameters->items[i]->header);
    free(parameters->items);
    free(parameters);
    CountObjectFreed();
}

// Properties stay null here and are made when first asked for, which spares most Parameters that
// allocation.
ObjectHeader* NewParameter() {
    Parameter* parameter = static_cast<Parameter*>(AllocateObject(sizeof(Parameter)));
    if (!parameter) return nullptr;
    InitHeader(&parameter->header, &ParameterSlotTables, nullptr);
    CountObjectMade();
    parameter->name = NewBstr(u"");
    VariantInit(&parameter->value);
    parameter->direction = 1;
    if (!parameter->name) {
        DestroyParameter(&parameter->header);
        return nullptr;
    }
    return &parameter->header;
}

// Handles a Parameter whose name could not be allocated, or whose Properties were never asked for.
void DestroyParameter(ObjectHeader* object) {
    Parameter* parameter = reinterpret_cast<Parameter*>(object);
    SysFreeString(parameter->name);
    VariantClear(&parameter->value);
    if (parameter->properties) ObjectRelease(&parameter->properties->header);
    free(parameter);
    CountObjectFreed();
}

// Command members.

HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoCommand* self, AdoProperties** value) {
    if (!value) return E_POINTER;
    Properties* properties = CommandOf(self)->properties;
    // The caller receives a reference of its own and has to release it.
    ObjectAddRef(&properties->header);
    *value = reinterpret_cast<AdoProperties*>(properties);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Parameters(AdoCommand* self, AdoParameters** value) {
    if (!value) return E_POINTER;
    Parameters* parameters = CommandOf(self)->parameters;
    ObjectAddRef(&parameters->header);
    *value = reinterpret_cast<AdoParameters*>(parameters);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_ActiveConnection(AdoCommand* self, AdoConnection** value) {
    if (!value) return E_POINTER;
    Connection* connection = CommandOf(self)->activeConnection;
    // With no connection set, the answer is S_OK with a null pointer.
    if (connection) ObjectAddRef(&connection->header);
    *value = reinterpret_cast<AdoConnection*>(connection);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_putref_ActiveADOConnection(AdoCommand* self, AdoConnection* value) {
    Command* command = CommandOf(self);
    if (!value) {
        SetActive(command, nullptr);
        return S_OK;
    }
    VARIANT wrapped;
    VariantInit(&wrapped);
    // Wraps the pointer so that VariantToOwnConnection can do the check. The VARIANT only borrows
    // it: no reference was added, so it must not be cleared.
    V_VT(&wrapped) = VT_UNKNOWN;
    V_UNKNOWN(&wrapped) = reinterpret_cast<IUnknown*>(value);
    Connection* own = VariantToOwnConnection(&wrapped);
    // Returns before SetActive, so the connection set earlier stays in place.
    if (!own) return HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
    SetActive(command, own);
    return S_OK;
}
// Accepts one of the library's Connections, a connection text or a missing value, tried in that
// order. Anything else is refused and the earlier connection stays.
HRESULT STDMETHODCALLTYPE Member_put_ActiveConnection(AdoCommand* self, VARIANT value) {
    Command* command = CommandOf(self);
    Connection* own = VariantToOwnConnection(&value);
    if (own) {
        SetActive(command, own);
        return S_OK;
    }
    if (V_VT(&value) == VT_BSTR) {
        // A text makes a Connection that belongs to this Command alone until a client asks for it.
        // It replaces the old one only after it has opened, so a failing text changes nothing.
        Connection* made = NewConnection();
        if (!made) return E_OUTOFMEMORY;
        HRESULT hr = OpenConnection(made, V_BSTR(&value), nullptr, nullptr, -1);
        if (FAILED(hr)) {
            ObjectRelease(&made->header);
            return hr;
        }
        SetActive(command, made);
        return S_OK;
    }
    // A missing value detaches the Command from its connection.
    if (VariantIsMissing(FollowVariant(&value))) {
        SetActive(command, nullptr);
        return S_OK;
    }
    return HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
}
HRESULT STDMETHODCALLTYPE Member_get_CommandText(AdoCommand* self, BSTR* value) {
    if (!value) return E_POINTER;
    BSTR text = CommandOf(self)->commandText;
    *value = NewBstrLength(BstrText(text), SysStringLen(text));
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT STDMETHODCALLTYPE Member_put_CommandText(AdoCommand* self, BSTR value) {
    return StoreText(&CommandOf(self)->commandText, value);
}
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoCommand* self, BSTR* value) {
    return HandOutText(value, BstrText(CommandOf(self)->name));
}
HRESULT STDMETHODCALLTYPE Member_put_Name(AdoCommand* self, BSTR value) { return StoreText(&CommandOf(self)->name, value); }
HRESULT STDMETHODCALLTYPE Member_get_CommandTimeout(AdoCommand* self, LONG* value) {
    return GetInt(value, CommandOf(self)->commandTimeout);
}
HRESULT STDMETHODCALLTYPE Member_put_CommandTimeout(AdoCommand* self, LONG value) {
    CommandOf(self)->commandTimeout = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_CommandType(AdoCommand* self, LONG* value) {
    return GetInt(value, CommandOf(self)->commandType);
}
HRESULT STDMETHODCALLTYPE Member_put_CommandType(AdoCommand* self, LONG value) {
    CommandOf(self)->commandType = value;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Prepared(AdoCommand* self, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = CommandOf(self)->prepared;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_put_Prepared(AdoCommand* self, VARIANT_BOOL value) {
    CommandOf(self)->prepared = value;
    return S_OK;
}
// Execute returns only after ExecuteStatement has finished, and no running state is recorded, so
// State answers 0 and Cancel has nothing to stop.
HRESULT STDMETHODCALLTYPE Member_get_State(AdoCommand*, LONG* value) { return GetInt(value, 0); }
HRESULT STDMETHODCALLTYPE Member_Cancel(AdoCommand*) { return S_OK; }

// Makes a free-standing Parameter: it joins no collection until the client hands it to Append. The
// caller owns the reference returned.
HRESULT STDMETHODCALLTYPE Member_CreateParameter(AdoCommand*, BSTR name, LONG type, LONG direction,
                                                 ADO_LONGPTR size, VARIANT value, AdoParameter** parameter) {
    if (!parameter) return E_POINTER;
    *parameter = nullptr;
    Parameter* made = reinterpret_cast<Parameter*>(NewParameter());
    if (!made) return E_OUTOFMEMORY;
    HRESULT hr = StoreText(&made->name, name);
    made->type = type;
    made->size = size;
    // A direction of 0 becomes 1, the same default as in NewParameter.
    made->direction = direction ? direction : 1;
    // VT_ERROR is how automation marks an argument left out, and the value then stays empty.
    // VariantCopyInd follows a by-reference VARIANT, so no pointer to the caller's variable is
    // kept.
    if (SUCCEEDED(hr) && V_VT(&value) != VT_ERROR) hr = VariantCopyInd(&made->value, &value);
    if (FAILED(hr)) {
        ObjectRelease(&made->header);
        return hr;
    }
    *parameter = reinterpret_cast<AdoParameter*>(made);
    return S_OK;
}

// Runs the stored text on the active connection with the Command's own Parameters, then reports
// the row count and hands out a Recordset if one is wanted.
HRESULT STDMETHODCALLTYPE Member_Execute(AdoCommand* self, VARIANT* recordsAffected, VARIANT*, LONG options,
                                         AdoRecordset** recordset) {
    // Cleared first, so that each early return leaves the caller with null.
    if (recordset) *recordset = nullptr;
    Command* command = CommandOf(self);
    if (!command->activeConnection) return RaiseCatalogued(nullptr, ErrorConnectionUnusable);
    // Options count as a type only if they are not negative and have a bit of 0x30F set. So -1 and
    // 0x80 alone fall back to the stored commandType, while 1 replaces it for this call.
    int32_t type = options >= 0 && (options & 0x30F) ? options : command->commandType;
    ResultSet* rows = nullptr;
    int32_t affected = 0;
    HRESULT hr = ExecuteStatement(command->activeConnection, BstrText(command->commandText), type,
                                  command->parameters, &rows, &affected);
    if (FAILED(hr)) return hr;
    // VT_ERROR marks an argument left out and is not overwritten.
    if (recordsAffected && V_VT(recordsAffected) != VT_ERROR) {
        VariantClear(recordsAffected);
        V_VT(recordsAffected) = VT_I4;
        V_I4(recordsAffected) = affected;
    }
    // With nowhere to put a Recordset, or with bit 0x80 set, the statement has still run; only its
    // rows are dropped.
    if (!recordset || (options > 0 && (options & 0x80))) {
        FreeResultSet(rows);
        return S_OK;
    }
    if (!rows) {
        // A statement without rows gives a new Recordset that was never opened, not a null
        // pointer.
        ObjectHeader* closed = NewRecordset();
        if (!closed) return E_OUTOFMEMORY;
        *recordset = reinterpret_cast<AdoRecordset*>(closed);
        return S_OK;
    }
    Recordset* made = NewRecordsetOver(command->activeConnection, rows, BstrText(command->commandText));
    if (!made) return E_OUTOFMEMORY;
    // The Recordset keeps its Command in activeCommand, so it holds a reference on it.
    ObjectAddRef(&command->header);
    made->activeCommand = &command->header;
    *recordset = reinterpret_cast<AdoRecordset*>(made);
    return S_OK;
}

// Parameters members.

HRESULT STDMETHODCALLTYPE Member_get_Count(AdoParameters* self, LONG* value) {
    return GetInt(value, ParametersOf(self)->count);
}

HRESULT STDMETHODCALLTYPE Member_Append(AdoParameters* self, IDispatch* object) {
    if (!object) return HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
    void* answer = nullptr;
    GUID id = AdoFamilyId(ParameterInterfaceNumber);
    // Asks for the Parameter interface first, since any IDispatch may be passed in.
    if (FAILED(object->QueryInterface(id, &answer)) || !answer) return HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
    HRESULT hr = HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
    // Only the library's own objects have the Parameter record layout, so others keep the
    // wrong-arguments result.
    if (ObjectHeader* header = OwnObjectOf<AdoParameter>(answer)) {
        Parameters* parameters = ParametersOf(self);
        // The result goes to a separate pointer: if realloc fails, the old array is still valid
        // and still in place. On the first Append it acts as malloc, as items is null.
        Parameter** grown =
            static_cast<Parameter**>(realloc(parameters->items, sizeof(Parameter*) * (parameters->count + 1)));
        if (!grown) {
            hr = E_OUTOFMEMORY;
        } else {
            parameters->items = grown;
            // The collection's own reference. The one from QueryInterface is dropped below on
            // every path, so a successful Append adds exactly one.
            ObjectAddRef(header);
            parameters->items[parameters->count++] = reinterpret_cast<Parameter*>(header);
            hr = S_OK;
        }
    }
    static_cast<IUnknown*>(answer)->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE Member_get_Item(AdoParameters* self, VARIANT index, AdoParameter** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    Parameters* parameters = ParametersOf(self);
    // Takes a position or a name; -1 covers both a number out of range and a name not found.
    int32_t position = ParameterIndex(parameters, &index);
    if (position < 0) return HRESULT(ProviderErrors[ErrorItemNotFound].hresult);
    ObjectAddRef(&parameters->items[position]->header);
    *value = reinterpret_cast<AdoParameter*>(parameters->items[position]);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Delete(AdoParameters* self, VARIANT index) {
    Parameters* parameters = ParametersOf(self);
    int32_t position = ParameterIndex(parameters, &index);
    if (position < 0) return HRESULT(ProviderErrors[ErrorItemNotFound].hresult);
    // Kept aside because the move overwrites this entry. With 3 items and position 1, one pointer
    // moves down and count becomes 2.
    Parameter* removed = parameters->items[position];
    memmove(parameters->items + position, parameters->items + position + 1,
            sizeof(Parameter*) * (parameters->count - position - 1));
    parameters->count--;
    // Comes last, when the array no longer mentions the Parameter, as this may destroy it.
    ObjectRelease(&removed->header);
    return S_OK;
}

// Parameter members.

HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoParameter* self, AdoProperties** value) {
    if (!value) return E_POINTER;
    Parameter* parameter = ParameterOf(self);
    // Made on the first request and kept, so later calls return the same collection. A Command has
    // its Properties from the start.
    if (!parameter->properties && !(parameter->properties = NewProperties("Parameter"))) return E_OUTOFMEMORY;
    ObjectAddRef(&parameter->properties->header);
    *value = reinterpret_cast<AdoProperties*>(parameter->properties);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoParameter* self, BSTR* value) {
    if (!value) return E_POINTER;
    BSTR name = ParameterOf(self)->name;
    *value = NewBstrLength(BstrText(name), SysStringLen(name));
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT STDMETHODCALLTYPE Member_put_Name(AdoParameter* self, BSTR value) { return StoreText(&ParameterOf(self)->name, value); }
HRESULT STDMETHODCALLTYPE Member_get_Value(AdoParameter* self, VARIANT* value) {
    if (!value) return E_POINTER;
    // The caller's VARIANT may hold garbage, and VariantCopy would try to free it as a value.
    VariantInit(value);
    return VariantCopy(value, &ParameterOf(self)->value);
}
HRESULT STDMETHODCALLTYPE Member_put_Value(AdoParameter* self, VARIANT value) {
    Parameter* parameter = ParameterOf(self);
    // The old value goes first, so if the copy fails the Parameter is left empty. The copy follows
    // a by-reference VARIANT and stores what it points to.
    VariantClear(&parameter->value);
    return VariantCopyInd(&parameter->value, &value);
}
HRESULT STDMETHODCALLTYPE Member_AppendChunk(AdoParameter* self, VARIANT value) { return Member_put_Value(self, value); }
// Writes a getter and a setter for one plain field. The getter converts to the interface's type
// and refuses a null pointer; the setter stores what it is given without a range test.
#define QLR_PARAMETER_INT(member, field, Type)                                              \
    HRESULT STDMETHODCALLTYPE Member_get_##member(AdoParameter* self, Type* value) {        \
        if (!value) return E_POINTER;                                                       \
        *value = Type(ParameterOf(self)->field);                                            \
        return S_OK;                                                                        \
    }                                                                                       \
    HRESULT STDMETHODCALLTYPE Member_put_##member(AdoParameter* self, Type value) {         \
        ParameterOf(self)->field = value;                                                   \
        return S_OK;                                                                        \
    }
QLR_PARAMETER_INT(Type, type, LONG)
QLR_PARAMETER_INT(Direction, direction, LONG)
QLR_PARAMETER_INT(Precision, precision, BYTE)
QLR_PARAMETER_INT(NumericScale, numericScale, BYTE)
QLR_PARAMETER_INT(Size, size, ADO_LONGPTR)
QLR_PARAMETER_INT(Attributes, attributes, LONG)
#undef QLR_PARAMETER_INT
