// The members of every interface the provider serves, in slot order from slot 7 (after the
// IUnknown and IDispatch slots), as the ADO, ADOX and JRO reference documentation declares
// them. Each entry is X(Self, member, mark, (parameters)), Self the interface type; the mark says how the provider serves
// it: I implemented, N not done (logs "pas fait", E_NOTIMPL), P logs its name and succeeds.
// The parameter types are only read where interfaces.h expands the lists for Windows, so the
// portable name tables come from the same lists and cannot disagree with the slot layout.
#pragma once

// The argument X names a macro that the list applies to each entry, so the same list can yield a
// function table or a table of names, depending on what is passed in. Order is the contract: entry
// n, counted from 0, sits in slot 7 + n. get_Properties is therefore slot 7, Execute, the tenth
// entry, is slot 16, and Cancel, the thirtieth, is slot 36. Inserting or dropping an entry shifts
// the ones after it, and a client compiled against the old order would call the wrong function
// with no error from the compiler.
#define QLR_CONNECTION_MEMBERS(X)                                                              \
    X(AdoConnection, get_Properties, I, (AdoConnection * self, AdoProperties * *value))                       \
    X(AdoConnection, get_ConnectionString, I, (AdoConnection * self, BSTR * value))                           \
    X(AdoConnection, put_ConnectionString, I, (AdoConnection * self, BSTR value))                             \
    X(AdoConnection, get_CommandTimeout, I, (AdoConnection * self, LONG * value))                             \
    X(AdoConnection, put_CommandTimeout, I, (AdoConnection * self, LONG value))                               \
    X(AdoConnection, get_ConnectionTimeout, I, (AdoConnection * self, LONG * value))                          \
    X(AdoConnection, put_ConnectionTimeout, I, (AdoConnection * self, LONG value))                            \
    X(AdoConnection, get_Version, I, (AdoConnection * self, BSTR * value))                                    \
    X(AdoConnection, Close, I, (AdoConnection * self))                                                        \
    X(AdoConnection, Execute, I, (AdoConnection * self, BSTR commandText, VARIANT * recordsAffected,          \
                   LONG options, AdoRecordset * *recordset))                                    \
    X(AdoConnection, BeginTrans, I, (AdoConnection * self, LONG * transactionLevel))                          \
    X(AdoConnection, CommitTrans, I, (AdoConnection * self))                                                  \
    X(AdoConnection, RollbackTrans, I, (AdoConnection * self))                                                \
    X(AdoConnection, Open, I, (AdoConnection * self, BSTR connectionString, BSTR userId, BSTR password,       \
                LONG options))                                                                  \
    X(AdoConnection, get_Errors, I, (AdoConnection * self, AdoErrors * *value))                               \
    X(AdoConnection, get_DefaultDatabase, I, (AdoConnection * self, BSTR * value))                            \
    X(AdoConnection, put_DefaultDatabase, I, (AdoConnection * self, BSTR value))                              \
    X(AdoConnection, get_IsolationLevel, I, (AdoConnection * self, LONG * value))                             \
    X(AdoConnection, put_IsolationLevel, I, (AdoConnection * self, LONG value))                               \
    X(AdoConnection, get_Attributes, I, (AdoConnection * self, LONG * value))                                 \
    X(AdoConnection, put_Attributes, I, (AdoConnection * self, LONG value))                                   \
    X(AdoConnection, get_CursorLocation, I, (AdoConnection * self, LONG * value))                             \
    X(AdoConnection, put_CursorLocation, I, (AdoConnection * self, LONG value))                               \
    X(AdoConnection, get_Mode, I, (AdoConnection * self, LONG * value))                                       \
    X(AdoConnection, put_Mode, I, (AdoConnection * self, LONG value))                                         \
    X(AdoConnection, get_Provider, I, (AdoConnection * self, BSTR * value))                                   \
    X(AdoConnection, put_Provider, I, (AdoConnection * self, BSTR value))                                     \
    X(AdoConnection, get_State, I, (AdoConnection * self, LONG * value))                                      \
    X(AdoConnection, OpenSchema, I, (AdoConnection * self, LONG schema, VARIANT restrictions,                 \
                      VARIANT schemaId, AdoRecordset * *recordset))                             \
    X(AdoConnection, Cancel, I, (AdoConnection * self))

// The active connection travels in three forms: the getter hands out an AdoConnection pointer,
// putref takes one, and put takes a VARIANT, which can hold a string or an object. putref sits in
// slot 9 and put in slot 10. CommandType has put in slot 20 and get in slot 21, the reverse of the
// other pairs here. Swapping them to look regular would do harm quietly: on 32-bit x86 both take
// one 4-byte argument after self, so a client's get would reach put, which would take the address
// of the result for the new value.
#define QLR_COMMAND_MEMBERS(X)                                                                 \
    X(AdoCommand, get_Properties, I, (AdoCommand * self, AdoProperties * *value))                          \
    X(AdoCommand, get_ActiveConnection, I, (AdoCommand * self, AdoConnection * *value))                    \
    X(AdoCommand, putref_ActiveADOConnection, I, (AdoCommand * self, AdoConnection * value))               \
    X(AdoCommand, put_ActiveConnection, I, (AdoCommand * self, VARIANT value))                             \
    X(AdoCommand, get_CommandText, I, (AdoCommand * self, BSTR * value))                                   \
    X(AdoCommand, put_CommandText, I, (AdoCommand * self, BSTR value))                                     \
    X(AdoCommand, get_CommandTimeout, I, (AdoCommand * self, LONG * value))                                \
    X(AdoCommand, put_CommandTimeout, I, (AdoCommand * self, LONG value))                                  \
    X(AdoCommand, get_Prepared, I, (AdoCommand * self, VARIANT_BOOL * value))                              \
    X(AdoCommand, put_Prepared, I, (AdoCommand * self, VARIANT_BOOL value))                                \
    X(AdoCommand, Execute, I, (AdoCommand * self, VARIANT * recordsAffected, VARIANT * parameters,         \
                   LONG options, AdoRecordset * *recordset))                                    \
    X(AdoCommand, CreateParameter, I, (AdoCommand * self, BSTR name, LONG type, LONG direction,            \
                           ADO_LONGPTR size, VARIANT value, AdoParameter * *parameter))         \
    X(AdoCommand, get_Parameters, I, (AdoCommand * self, AdoParameters * *value))                          \
    X(AdoCommand, put_CommandType, I, (AdoCommand * self, LONG value))                                     \
    X(AdoCommand, get_CommandType, I, (AdoCommand * self, LONG * value))                                   \
    X(AdoCommand, get_Name, I, (AdoCommand * self, BSTR * value))                                          \
    X(AdoCommand, put_Name, I, (AdoCommand * self, BSTR value))                                            \
    X(AdoCommand, get_State, I, (AdoCommand * self, LONG * value))                                         \
    X(AdoCommand, Cancel, I, (AdoCommand * self))

// The 78 entries fill slots 7 to 84. _xResync (42), _xClone (56) and _xSave (71) are older forms
// kept beside Resync (80), Clone (79) and Save (84): the first two lack a last or first argument
// that the newer form has, and _xSave takes a BSTR where Save takes a VARIANT. They cannot be
// merged or dropped, as each has its own slot. Row positions and counts use ADO_LONGPTR while
// CacheSize and PageSize use LONG, and an out pointer of the wrong width would write too much or
// too little into the caller's variable.
#define QLR_RECORDSET_MEMBERS(X)                                                               \
    X(AdoRecordset, get_Properties, I, (AdoRecordset * self, AdoProperties * *value))                        \
    X(AdoRecordset, get_AbsolutePosition, I, (AdoRecordset * self, ADO_LONGPTR * value))                     \
    X(AdoRecordset, put_AbsolutePosition, I, (AdoRecordset * self, ADO_LONGPTR value))                       \
    X(AdoRecordset, putref_ActiveADOConnection, I, (AdoRecordset * self, IDispatch * value))                 \
    X(AdoRecordset, put_ActiveConnection, I, (AdoRecordset * self, VARIANT value))                           \
    X(AdoRecordset, get_ActiveConnection, I, (AdoRecordset * self, VARIANT * value))                         \
    X(AdoRecordset, get_BOF, I, (AdoRecordset * self, VARIANT_BOOL * value))                                 \
    X(AdoRecordset, get_Bookmark, I, (AdoRecordset * self, VARIANT * value))                                 \
    X(AdoRecordset, put_Bookmark, I, (AdoRecordset * self, VARIANT value))                                   \
    X(AdoRecordset, get_CacheSize, I, (AdoRecordset * self, LONG * value))                                   \
    X(AdoRecordset, put_CacheSize, I, (AdoRecordset * self, LONG value))                                     \
    X(AdoRecordset, get_CursorType, I, (AdoRecordset * self, LONG * value))                                  \
    X(AdoRecordset, put_CursorType, I, (AdoRecordset * self, LONG value))                                    \
    X(AdoRecordset, get_EOF, I, (AdoRecordset * self, VARIANT_BOOL * value))                                 \
    X(AdoRecordset, get_Fields, I, (AdoRecordset * self, AdoFields * *value))                                \
    X(AdoRecordset, get_LockType, I, (AdoRecordset * self, LONG * value))                                    \
    X(AdoRecordset, put_LockType, I, (AdoRecordset * self, LONG value))                                      \
    X(AdoRecordset, get_MaxRecords, I, (AdoRecordset * self, ADO_LONGPTR * value))                           \
    X(AdoRecordset, put_MaxRecords, I, (AdoRecordset * self, ADO_LONGPTR value))                             \
    X(AdoRecordset, get_RecordCount, I, (AdoRecordset * self, ADO_LONGPTR * value))                          \
    X(AdoRecordset, putref_Source, I, (AdoRecordset * self, IDispatch * value))                              \
    X(AdoRecordset, put_Source, I, (AdoRecordset * self, BSTR value))                                        \
    X(AdoRecordset, get_Source, I, (AdoRecordset * self, VARIANT * value))                                   \
    X(AdoRecordset, AddNew, I, (AdoRecordset * self, VARIANT fieldList, VARIANT values))                     \
    X(AdoRecordset, CancelUpdate, I, (AdoRecordset * self))                                                  \
    X(AdoRecordset, Close, I, (AdoRecordset * self))                                                         \
    X(AdoRecordset, Delete, I, (AdoRecordset * self, LONG affectRecords))                                    \
    X(AdoRecordset, GetRows, I, (AdoRecordset * self, LONG rows, VARIANT start, VARIANT fields,              \
                   VARIANT * value))                                                            \
    X(AdoRecordset, Move, I, (AdoRecordset * self, ADO_LONGPTR numRecords, VARIANT start))                   \
    X(AdoRecordset, MoveNext, I, (AdoRecordset * self))                                                      \
    X(AdoRecordset, MovePrevious, I, (AdoRecordset * self))                                                  \
    X(AdoRecordset, MoveFirst, I, (AdoRecordset * self))                                                     \
    X(AdoRecordset, MoveLast, I, (AdoRecordset * self))                                                      \
    X(AdoRecordset, Open, I, (AdoRecordset * self, VARIANT source, VARIANT activeConnection,                 \
                LONG cursorType, LONG lockType, LONG options))                                  \
    X(AdoRecordset, Requery, I, (AdoRecordset * self, LONG options))                                         \
    X(AdoRecordset, _xResync, I, (AdoRecordset * self, LONG affectRecords))                                  \
    X(AdoRecordset, Update, I, (AdoRecordset * self, VARIANT fields, VARIANT values))                        \
    X(AdoRecordset, get_AbsolutePage, I, (AdoRecordset * self, ADO_LONGPTR * value))                         \
    X(AdoRecordset, put_AbsolutePage, I, (AdoRecordset * self, ADO_LONGPTR value))                           \
    X(AdoRecordset, get_EditMode, I, (AdoRecordset * self, LONG * value))                                    \
    X(AdoRecordset, get_Filter, I, (AdoRecordset * self, VARIANT * value))                                   \
    X(AdoRecordset, put_Filter, I, (AdoRecordset * self, VARIANT value))                                     \
    X(AdoRecordset, get_PageCount, I, (AdoRecordset * self, ADO_LONGPTR * value))                            \
    X(AdoRecordset, get_PageSize, I, (AdoRecordset * self, LONG * value))                                    \
    X(AdoRecordset, put_PageSize, I, (AdoRecordset * self, LONG value))                                      \
    X(AdoRecordset, get_Sort, I, (AdoRecordset * self, BSTR * value))                                        \
    X(AdoRecordset, put_Sort, I, (AdoRecordset * self, BSTR value))                                          \
    X(AdoRecordset, get_Status, I, (AdoRecordset * self, LONG * value))                                      \
    X(AdoRecordset, get_State, I, (AdoRecordset * self, LONG * value))                                       \
    X(AdoRecordset, _xClone, I, (AdoRecordset * self, AdoRecordset * *value))                                \
    X(AdoRecordset, UpdateBatch, I, (AdoRecordset * self, LONG affectRecords))                               \
    X(AdoRecordset, CancelBatch, I, (AdoRecordset * self, LONG affectRecords))                               \
    X(AdoRecordset, get_CursorLocation, I, (AdoRecordset * self, LONG * value))                              \
    X(AdoRecordset, put_CursorLocation, I, (AdoRecordset * self, LONG value))                                \
    X(AdoRecordset, NextADORecordset, I, (AdoRecordset * self, VARIANT * recordsAffected,                    \
                            AdoRecordset * *value))                                             \
    X(AdoRecordset, Supports, I, (AdoRecordset * self, LONG cursorOptions, VARIANT_BOOL * value))            \
    X(AdoRecordset, get_Collect, I, (AdoRecordset * self, VARIANT index, VARIANT * value))                   \
    X(AdoRecordset, put_Collect, I, (AdoRecordset * self, VARIANT index, VARIANT value))                     \
    X(AdoRecordset, get_MarshalOptions, I, (AdoRecordset * self, LONG * value))                              \
    X(AdoRecordset, put_MarshalOptions, I, (AdoRecordset * self, LONG value))                                \
    X(AdoRecordset, Find, I, (AdoRecordset * self, BSTR criteria, ADO_LONGPTR skipRecords,                   \
                LONG searchDirection, VARIANT start))                                           \
    X(AdoRecordset, Cancel, I, (AdoRecordset * self))                                                        \
    X(AdoRecordset, get_DataSource, I, (AdoRecordset * self, IUnknown * *value))                             \
    X(AdoRecordset, putref_DataSource, N, (AdoRecordset * self, IUnknown * value))                           \
    X(AdoRecordset, _xSave, N, (AdoRecordset * self, BSTR fileName, LONG persistFormat))                     \
    X(AdoRecordset, get_ActiveCommand, I, (AdoRecordset * self, IDispatch * *value))                         \
    X(AdoRecordset, put_StayInSync, I, (AdoRecordset * self, VARIANT_BOOL value))                            \
    X(AdoRecordset, get_StayInSync, I, (AdoRecordset * self, VARIANT_BOOL * value))                          \
    X(AdoRecordset, GetString, N, (AdoRecordset * self, LONG stringFormat, LONG numRows,                     \
                     BSTR columnDelimiter, BSTR rowDelimiter, BSTR nullExpression,              \
                     BSTR * value))                                                             \
    X(AdoRecordset, get_DataMember, I, (AdoRecordset * self, BSTR * value))                                  \
    X(AdoRecordset, put_DataMember, N, (AdoRecordset * self, BSTR value))                                    \
    X(AdoRecordset, CompareBookmarks, I, (AdoRecordset * self, VARIANT bookmark1, VARIANT bookmark2,         \
                            LONG * compare))                                                    \
    X(AdoRecordset, Clone, I, (AdoRecordset * self, LONG lockType, AdoRecordset * *value))                   \
    X(AdoRecordset, Resync, I, (AdoRecordset * self, LONG affectRecords, LONG resyncValues))                 \
    X(AdoRecordset, Seek, I, (AdoRecordset * self, VARIANT keyValues, LONG seekOption))                      \
    X(AdoRecordset, put_Index, I, (AdoRecordset * self, BSTR value))                                         \
    X(AdoRecordset, get_Index, I, (AdoRecordset * self, BSTR * value))                                       \
    X(AdoRecordset, Save, N, (AdoRecordset * self, VARIANT destination, LONG persistFormat))

// Three of the ten entries are served: get_Count, Refresh and get_Item. _NewEnum is N, so a
// client's For Each fails and it has to combine get_Count with get_Item. _Append (slot 11) and
// Append (slot 13) are distinct functions. On 32-bit x86, where COM methods use stdcall and the
// called function removes its own arguments, the first removes 20 bytes and the second 36, because
// fieldValue is a 16-byte VARIANT passed by value. An entry that does nothing but return E_NOTIMPL
// thus still needs its exact parameters, or it would unbalance the caller's stack.
#define QLR_FIELDS_MEMBERS(X)                                                                  \
    X(AdoFields, get_Count, I, (AdoFields * self, LONG * value))                                          \
    X(AdoFields, _NewEnum, N, (AdoFields * self, IUnknown * *value))                                      \
    X(AdoFields, Refresh, I, (AdoFields * self))                                                          \
    X(AdoFields, get_Item, I, (AdoFields * self, VARIANT index, AdoField * *value))                       \
    X(AdoFields, _Append, N, (AdoFields * self, BSTR name, LONG type, ADO_LONGPTR definedSize,            \
                   LONG attributes))                                                            \
    X(AdoFields, Delete, N, (AdoFields * self, VARIANT index))                                            \
    X(AdoFields, Append, N, (AdoFields * self, BSTR name, LONG type, ADO_LONGPTR definedSize,             \
                  LONG attributes, VARIANT fieldValue))                                         \
    X(AdoFields, Update, N, (AdoFields * self))                                                           \
    X(AdoFields, Resync, N, (AdoFields * self, LONG resyncValues))                                        \
    X(AdoFields, CancelUpdate, N, (AdoFields * self))

// Getters and setters are not neighbours here. get_Precision is slot 15 but put_Precision is slot
// 23, and put_Value in slot 14 is the one setter that is implemented. Slots 22 to 27 hold the
// setters marked N, so a client can change a field's value but not its type, size, precision,
// scale or attributes; get_Status follows them in slot 28 and is served. Precision and scale are
// single bytes: writing a LONG through those out pointers would overwrite three bytes beyond the
// caller's variable.
#define QLR_FIELD_MEMBERS(X)                                                                   \
    X(AdoField, get_Properties, I, (AdoField * self, AdoProperties * *value))                            \
    X(AdoField, get_ActualSize, I, (AdoField * self, ADO_LONGPTR * value))                               \
    X(AdoField, get_Attributes, I, (AdoField * self, LONG * value))                                      \
    X(AdoField, get_DefinedSize, I, (AdoField * self, ADO_LONGPTR * value))                              \
    X(AdoField, get_Name, I, (AdoField * self, BSTR * value))                                            \
    X(AdoField, get_Type, I, (AdoField * self, LONG * value))                                            \
    X(AdoField, get_Value, I, (AdoField * self, VARIANT * value))                                        \
    X(AdoField, put_Value, I, (AdoField * self, VARIANT value))                                          \
    X(AdoField, get_Precision, I, (AdoField * self, BYTE * value))                                       \
    X(AdoField, get_NumericScale, I, (AdoField * self, BYTE * value))                                    \
    X(AdoField, AppendChunk, I, (AdoField * self, VARIANT data))                                         \
    X(AdoField, GetChunk, I, (AdoField * self, LONG length, VARIANT * value))                            \
    X(AdoField, get_OriginalValue, I, (AdoField * self, VARIANT * value))                                \
    X(AdoField, get_UnderlyingValue, I, (AdoField * self, VARIANT * value))                              \
    X(AdoField, get_DataFormat, I, (AdoField * self, IUnknown * *value))                                 \
    X(AdoField, putref_DataFormat, N, (AdoField * self, IUnknown * value))                               \
    X(AdoField, put_Precision, N, (AdoField * self, BYTE value))                                         \
    X(AdoField, put_NumericScale, N, (AdoField * self, BYTE value))                                      \
    X(AdoField, put_Type, N, (AdoField * self, LONG value))                                              \
    X(AdoField, put_DefinedSize, N, (AdoField * self, ADO_LONGPTR value))                                \
    X(AdoField, put_Attributes, N, (AdoField * self, LONG value))                                        \
    X(AdoField, get_Status, I, (AdoField * self, LONG * value))

// Refresh is the one entry in these lists marked P. A client that calls it before filling the
// collection carries on instead of stopping on an error, but the call adds no parameters, so the
// client still has to supply them through Append. get_Item comes last, in slot 12, after Append
// and Delete, whereas Fields, Properties and Errors have it in slot 10; a slot number copied from
// one of those would reach Append here. Append takes an IDispatch, so its signature alone does not
// say that the object is an AdoParameter.
#define QLR_PARAMETERS_MEMBERS(X)                                                              \
    X(AdoParameters, get_Count, I, (AdoParameters * self, LONG * value))                                      \
    X(AdoParameters, _NewEnum, N, (AdoParameters * self, IUnknown * *value))                                  \
    X(AdoParameters, Refresh, P, (AdoParameters * self))                                                      \
    X(AdoParameters, Append, I, (AdoParameters * self, IDispatch * object))                                   \
    X(AdoParameters, Delete, I, (AdoParameters * self, VARIANT index))                                        \
    X(AdoParameters, get_Item, I, (AdoParameters * self, VARIANT index, AdoParameter * *value))

// All 18 entries are implemented, but the order within the pairs changes midway. Name, Value and
// Type have the getter first, in slots 8 to 13. Direction, Precision, NumericScale and Size have
// the setter first, in slots 14 to 21, so put_Size is slot 20 and get_Size is slot 21. AppendChunk
// stands alone in slot 22, and Attributes returns to getter first in 23 and 24. Tidying these
// pairs into one order would make a client's reads arrive at the setters, with the address of its
// variable taken as the new value.
#define QLR_PARAMETER_MEMBERS(X)                                                               \
    X(AdoParameter, get_Properties, I, (AdoParameter * self, AdoProperties * *value))                        \
    X(AdoParameter, get_Name, I, (AdoParameter * self, BSTR * value))                                        \
    X(AdoParameter, put_Name, I, (AdoParameter * self, BSTR value))                                          \
    X(AdoParameter, get_Value, I, (AdoParameter * self, VARIANT * value))                                    \
    X(AdoParameter, put_Value, I, (AdoParameter * self, VARIANT value))                                      \
    X(AdoParameter, get_Type, I, (AdoParameter * self, LONG * value))                                        \
    X(AdoParameter, put_Type, I, (AdoParameter * self, LONG value))                                          \
    X(AdoParameter, put_Direction, I, (AdoParameter * self, LONG value))                                     \
    X(AdoParameter, get_Direction, I, (AdoParameter * self, LONG * value))                                   \
    X(AdoParameter, put_Precision, I, (AdoParameter * self, BYTE value))                                     \
    X(AdoParameter, get_Precision, I, (AdoParameter * self, BYTE * value))                                   \
    X(AdoParameter, put_NumericScale, I, (AdoParameter * self, BYTE value))                                  \
    X(AdoParameter, get_NumericScale, I, (AdoParameter * self, BYTE * value))                                \
    X(AdoParameter, put_Size, I, (AdoParameter * self, ADO_LONGPTR value))                                   \
    X(AdoParameter, get_Size, I, (AdoParameter * self, ADO_LONGPTR * value))                                 \
    X(AdoParameter, AppendChunk, I, (AdoParameter * self, VARIANT value))                                    \
    X(AdoParameter, get_Attributes, I, (AdoParameter * self, LONG * value))                                  \
    X(AdoParameter, put_Attributes, I, (AdoParameter * self, LONG value))

// One collection type serves eight owners: get_Properties hands it out in the Connection, Command,
// Recordset, Field, Parameter, Table, Column and Index lists, so a change to this layout touches
// both the ADO and the ADOX objects. There is no entry to add or delete a property, which leaves a
// client with counting, refreshing and looking up. The index of get_Item is a VARIANT, so it can
// carry a number or a name. The four entries have the same shape as QLR_ADOX_COLLECTION_HEAD but
// are spelled out here.
#define QLR_PROPERTIES_MEMBERS(X)                                                              \
    X(AdoProperties, get_Count, I, (AdoProperties * self, LONG * value))                                      \
    X(AdoProperties, _NewEnum, N, (AdoProperties * self, IUnknown * *value))                                  \
    X(AdoProperties, Refresh, I, (AdoProperties * self))                                                      \
    X(AdoProperties, get_Item, I, (AdoProperties * self, VARIANT index, AdoProperty * *value))

// Value comes before Name in this interface, in slots 7 and 8, so the getter for Name is slot 9
// and not the first one as in AdoxColumn or AdoxKey. Name and Type have no setter; Value and
// Attributes have both. put_Value receives its VARIANT by value, and under the COM rules the
// caller still owns any string or object inside it: an implementation that keeps the value has to
// take its own copy, and must not clear the one it was given.
#define QLR_PROPERTY_MEMBERS(X)                                                                \
    X(AdoProperty, get_Value, I, (AdoProperty * self, VARIANT * value))                                     \
    X(AdoProperty, put_Value, I, (AdoProperty * self, VARIANT value))                                       \
    X(AdoProperty, get_Name, I, (AdoProperty * self, BSTR * value))                                         \
    X(AdoProperty, get_Type, I, (AdoProperty * self, LONG * value))                                         \
    X(AdoProperty, get_Attributes, I, (AdoProperty * self, LONG * value))                                   \
    X(AdoProperty, put_Attributes, I, (AdoProperty * self, LONG value))

// A client gets this collection from get_Errors of AdoConnection, slot 21 there. The first four
// entries follow the usual collection order and Clear takes slot 11, where Fields has _Append and
// the ADOX collections have Append. Nothing in the list lets a client add an error; emptying the
// collection is the one change it can ask for. _NewEnum keeps slot 8 although it is N, because
// without it Refresh, get_Item and Clear would each move down by one, and a call to get_Item would
// run Clear.
#define QLR_ERRORS_MEMBERS(X)                                                                  \
    X(AdoErrors, get_Count, I, (AdoErrors * self, LONG * value))                                          \
    X(AdoErrors, _NewEnum, N, (AdoErrors * self, IUnknown * *value))                                      \
    X(AdoErrors, Refresh, I, (AdoErrors * self))                                                          \
    X(AdoErrors, get_Item, I, (AdoErrors * self, VARIANT index, AdoError * *value))                       \
    X(AdoErrors, Clear, I, (AdoErrors * self))

// Seven getters and no setter, so a client can read an error but not alter it. Number is a signed
// LONG, which means an HRESULT such as 0x80004005 reads as -2147467259, and a test for a positive
// code would miss it. NativeError is a separate number in slot 13, while SQLState in slot 12 is a
// string. By the COM rules the caller frees each BSTR it receives, and a null BSTR counts as an
// empty string, so a missing help file can be reported without allocating.
#define QLR_ERROR_MEMBERS(X)                                                                   \
    X(AdoError, get_Number, I, (AdoError * self, LONG * value))                                          \
    X(AdoError, get_Source, I, (AdoError * self, BSTR * value))                                          \
    X(AdoError, get_Description, I, (AdoError * self, BSTR * value))                                     \
    X(AdoError, get_HelpFile, I, (AdoError * self, BSTR * value))                                        \
    X(AdoError, get_HelpContext, I, (AdoError * self, LONG * value))                                     \
    X(AdoError, get_SQLState, I, (AdoError * self, BSTR * value))                                        \
    X(AdoError, get_NativeError, I, (AdoError * self, LONG * value))

// Tables and Views are the two collections served. Procedures, Groups and Users have no kind of
// their own in QLR_KINDS, so their getters are typed as plain IDispatch and marked N. They must
// still hold their places: without get_Procedures in slot 11, get_Views would slide from slot 12
// to 11. A client attaches the catalogue to a connection through put (slot 9), which takes a
// VARIANT, or putref (slot 10), which takes an object. Create in slot 15 is N, so a new database
// cannot be made through this interface.
#define QLR_CATALOG_MEMBERS(X)                                                                 \
    X(AdoxCatalog, get_Tables, I, (AdoxCatalog * self, AdoxTables * *value))                                \
    X(AdoxCatalog, get_ActiveConnection, I, (AdoxCatalog * self, VARIANT * value))                          \
    X(AdoxCatalog, put_ActiveConnection, I, (AdoxCatalog * self, VARIANT value))                            \
    X(AdoxCatalog, putref_ActiveConnection, I, (AdoxCatalog * self, IDispatch * value))                     \
    X(AdoxCatalog, get_Procedures, N, (AdoxCatalog * self, IDispatch * *value))                             \
    X(AdoxCatalog, get_Views, I, (AdoxCatalog * self, AdoxViews * *value))                                  \
    X(AdoxCatalog, get_Groups, N, (AdoxCatalog * self, IDispatch * *value))                                 \
    X(AdoxCatalog, get_Users, N, (AdoxCatalog * self, IDispatch * *value))                                  \
    X(AdoxCatalog, Create, N, (AdoxCatalog * self, BSTR connectString, VARIANT * connection))               \
    X(AdoxCatalog, GetObjectOwner, N, (AdoxCatalog * self, BSTR objectName, LONG objectType,                \
                          VARIANT objectTypeId, BSTR * owner))                                  \
    X(AdoxCatalog, SetObjectOwner, N, (AdoxCatalog * self, BSTR objectName, LONG objectType,                \
                          BSTR userName, VARIANT objectTypeId))

// The four catalogue collections share their first four members; Append differs.
#define QLR_ADOX_COLLECTION_HEAD(X, Self, Item)                                                \
    X(Self, get_Count, I, (Self * self, LONG * value))                                               \
    X(Self, _NewEnum, N, (Self * self, IUnknown * *value))                                           \
    X(Self, Refresh, I, (Self * self))                                                               \
    X(Self, get_Item, I, (Self * self, VARIANT index, Item * *value))

// The nested macro supplies the entries for slots 7 to 10, so Append lands in slot 11 and Delete
// in slot 12. X is handed on by name and is applied once the inner list has been expanded: with
// AdoxTables and AdoxTable, the fourth entry becomes X(AdoxTables, get_Item, I, (AdoxTables *
// self, VARIANT index, AdoxTable * *value)). An entry added to the shared head would therefore
// shift Append and Delete in every collection that uses it. The parentheses round the parameters
// keep their commas from splitting the macro argument.
#define QLR_TABLES_MEMBERS(X)                                                                  \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxTables, AdoxTable)                                         \
    X(AdoxTables, Append, N, (AdoxTables * self, VARIANT item))                                            \
    X(AdoxTables, Delete, N, (AdoxTables * self, VARIANT item))

// get_Type returns a BSTR here, whereas the Type of a column or a key is a LONG. It also has no
// setter, so get_Indexes follows it directly in slot 11. A client can go down from a table to its
// columns, indexes and keys, and back up through get_ParentCatalog in slot 16, but both ways of
// setting the parent, slots 17 and 18, are N, and so is renaming. The two dates are VARIANTs and
// not plain DATE values, which leaves room for a result that holds no date.
#define QLR_TABLE_MEMBERS(X)                                                                   \
    X(AdoxTable, get_Columns, I, (AdoxTable * self, AdoxColumns * *value))                                \
    X(AdoxTable, get_Name, I, (AdoxTable * self, BSTR * value))                                           \
    X(AdoxTable, put_Name, N, (AdoxTable * self, BSTR value))                                             \
    X(AdoxTable, get_Type, I, (AdoxTable * self, BSTR * value))                                           \
    X(AdoxTable, get_Indexes, I, (AdoxTable * self, AdoxIndexes * *value))                                \
    X(AdoxTable, get_Keys, I, (AdoxTable * self, AdoxKeys * *value))                                      \
    X(AdoxTable, get_Properties, I, (AdoxTable * self, AdoProperties * *value))                           \
    X(AdoxTable, get_DateCreated, I, (AdoxTable * self, VARIANT * value))                                 \
    X(AdoxTable, get_DateModified, I, (AdoxTable * self, VARIANT * value))                                \
    X(AdoxTable, get_ParentCatalog, I, (AdoxTable * self, AdoxCatalog * *value))                          \
    X(AdoxTable, put_ParentCatalog, N, (AdoxTable * self, AdoxCatalog * value))                           \
    X(AdoxTable, putref_ParentADOCatalog, N, (AdoxTable * self, AdoxCatalog * value))

// The same collection type is returned by get_Columns of AdoxTable, AdoxIndex and AdoxKey, so what
// get_Count counts depends on the owner: a table's columns, or just those of one index or key.
// Append is N but keeps its own signature. On 32-bit x86 it takes 28 bytes, 4 for self, 16 for the
// VARIANT and 4 for each LONG, against 20 for the Append of AdoxTables, so one stub cannot fill
// both slots. definedSize is a LONG here, where the Append of AdoFields uses ADO_LONGPTR.
#define QLR_COLUMNS_MEMBERS(X)                                                                 \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxColumns, AdoxColumn)                                       \
    X(AdoxColumns, Append, N, (AdoxColumns * self, VARIANT item, LONG type, LONG definedSize))              \
    X(AdoxColumns, Delete, N, (AdoxColumns * self, VARIANT item))

// Slots 7 to 22 are eight regular pairs, getter first: pair k, counted from 0, has its getter in
// slot 7 + 2k and its setter in the next one. SortOrder is pair 6, so it reads through slot 19 and
// writes through slot 20. The eight getters and get_Properties are served; the setters and the
// three parent entries are N, including get_ParentCatalog, which AdoxTable does implement.
// Precision is a LONG here but a BYTE in AdoField, while NumericScale is a BYTE in both, so code
// moved between the two needs its widths checked.
#define QLR_COLUMN_MEMBERS(X)                                                                  \
    X(AdoxColumn, get_Name, I, (AdoxColumn * self, BSTR * value))                                          \
    X(AdoxColumn, put_Name, N, (AdoxColumn * self, BSTR value))                                            \
    X(AdoxColumn, get_Attributes, I, (AdoxColumn * self, LONG * value))                                    \
    X(AdoxColumn, put_Attributes, N, (AdoxColumn * self, LONG value))                                      \
    X(AdoxColumn, get_DefinedSize, I, (AdoxColumn * self, LONG * value))                                   \
    X(AdoxColumn, put_DefinedSize, N, (AdoxColumn * self, LONG value))                                     \
    X(AdoxColumn, get_NumericScale, I, (AdoxColumn * self, BYTE * value))                                  \
    X(AdoxColumn, put_NumericScale, N, (AdoxColumn * self, BYTE value))                                    \
    X(AdoxColumn, get_Precision, I, (AdoxColumn * self, LONG * value))                                     \
    X(AdoxColumn, put_Precision, N, (AdoxColumn * self, LONG value))                                       \
    X(AdoxColumn, get_RelatedColumn, I, (AdoxColumn * self, BSTR * value))                                 \
    X(AdoxColumn, put_RelatedColumn, N, (AdoxColumn * self, BSTR value))                                   \
    X(AdoxColumn, get_SortOrder, I, (AdoxColumn * self, LONG * value))                                     \
    X(AdoxColumn, put_SortOrder, N, (AdoxColumn * self, LONG value))                                       \
    X(AdoxColumn, get_Type, I, (AdoxColumn * self, LONG * value))                                          \
    X(AdoxColumn, put_Type, N, (AdoxColumn * self, LONG value))                                            \
    X(AdoxColumn, get_Properties, I, (AdoxColumn * self, AdoProperties * *value))                          \
    X(AdoxColumn, get_ParentCatalog, N, (AdoxColumn * self, AdoxCatalog * *value))                         \
    X(AdoxColumn, put_ParentCatalog, N, (AdoxColumn * self, AdoxCatalog * value))                          \
    X(AdoxColumn, putref_ParentADOCatalog, N, (AdoxColumn * self, AdoxCatalog * value))

// Append takes two VARIANTs by value, the index and its columns. A VARIANT occupies 16 bytes on
// 32-bit Windows, so the call passes 36 bytes with self; on 64-bit Windows it occupies 24 bytes
// and the caller passes the address of a copy instead. Leaving the parameters typed as VARIANT
// lets the compiler choose the right form for each target, which a hand-written pointer or integer
// would not. Append and Delete are both N, so indexes can be listed and looked up but not changed.
#define QLR_INDEXES_MEMBERS(X)                                                                 \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxIndexes, AdoxIndex)                                        \
    X(AdoxIndexes, Append, N, (AdoxIndexes * self, VARIANT item, VARIANT columns))                          \
    X(AdoxIndexes, Delete, N, (AdoxIndexes * self, VARIANT item))

// Clustered, PrimaryKey and Unique are VARIANT_BOOL, a 16-bit type whose true value is -1 and not
// 1. A getter must convert a C++ bool, because a plain 1 fails a comparison with VARIANT_TRUE, and
// in Visual Basic Not 1 gives -2, which still counts as true. IndexNulls is not a flag but a LONG.
// The five pairs fill slots 7 to 16 with the getter first, and the five setters are N. get_Columns
// in slot 17 gives the columns that make up the index.
#define QLR_INDEX_MEMBERS(X)                                                                   \
    X(AdoxIndex, get_Name, I, (AdoxIndex * self, BSTR * value))                                           \
    X(AdoxIndex, put_Name, N, (AdoxIndex * self, BSTR value))                                             \
    X(AdoxIndex, get_Clustered, I, (AdoxIndex * self, VARIANT_BOOL * value))                              \
    X(AdoxIndex, put_Clustered, N, (AdoxIndex * self, VARIANT_BOOL value))                                \
    X(AdoxIndex, get_IndexNulls, I, (AdoxIndex * self, LONG * value))                                     \
    X(AdoxIndex, put_IndexNulls, N, (AdoxIndex * self, LONG value))                                       \
    X(AdoxIndex, get_PrimaryKey, I, (AdoxIndex * self, VARIANT_BOOL * value))                             \
    X(AdoxIndex, put_PrimaryKey, N, (AdoxIndex * self, VARIANT_BOOL value))                               \
    X(AdoxIndex, get_Unique, I, (AdoxIndex * self, VARIANT_BOOL * value))                                 \
    X(AdoxIndex, put_Unique, N, (AdoxIndex * self, VARIANT_BOOL value))                                   \
    X(AdoxIndex, get_Columns, I, (AdoxIndex * self, AdoxColumns * *value))                                \
    X(AdoxIndex, get_Properties, I, (AdoxIndex * self, AdoProperties * *value))

// This Append has the longest signature of the ADOX collections: on 32-bit x86 it takes 4 bytes
// for self, 16 for item, 4 for type, 16 for column and 4 for each BSTR, 48 in all. The related
// table and column matter for a foreign key, which points at another table; a primary key has none
// to name. The call is N, yet its parameters have to stay exact so that the stub removes those 48
// bytes. Reading works through the shared head, with get_Item returning an AdoxKey.
#define QLR_KEYS_MEMBERS(X)                                                                    \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxKeys, AdoxKey)                                             \
    X(AdoxKeys, Append, N, (AdoxKeys * self, VARIANT item, LONG type, VARIANT column,                    \
                  BSTR relatedTable, BSTR relatedColumn))                                       \
    X(AdoxKeys, Delete, N, (AdoxKeys * self, VARIANT item))

// Five pairs fill slots 7 to 16, getter served and setter N, so a key can be inspected but not
// altered. get_Columns in slot 17 is the last entry: unlike AdoxTable, AdoxColumn and AdoxIndex, a
// key has no get_Properties, and a call to slot 18 would read past the end of its table.
// DeleteRule and UpdateRule are not adjacent; they sit at slots 9 and 15, with Type and
// RelatedTable between them. RelatedTable is a name in a BSTR, not a pointer to an AdoxTable.
#define QLR_KEY_MEMBERS(X)                                                                     \
    X(AdoxKey, get_Name, I, (AdoxKey * self, BSTR * value))                                             \
    X(AdoxKey, put_Name, N, (AdoxKey * self, BSTR value))                                               \
    X(AdoxKey, get_DeleteRule, I, (AdoxKey * self, LONG * value))                                       \
    X(AdoxKey, put_DeleteRule, N, (AdoxKey * self, LONG value))                                         \
    X(AdoxKey, get_Type, I, (AdoxKey * self, LONG * value))                                             \
    X(AdoxKey, put_Type, N, (AdoxKey * self, LONG value))                                               \
    X(AdoxKey, get_RelatedTable, I, (AdoxKey * self, BSTR * value))                                     \
    X(AdoxKey, put_RelatedTable, N, (AdoxKey * self, BSTR value))                                       \
    X(AdoxKey, get_UpdateRule, I, (AdoxKey * self, LONG * value))                                       \
    X(AdoxKey, put_UpdateRule, N, (AdoxKey * self, LONG value))                                         \
    X(AdoxKey, get_Columns, I, (AdoxKey * self, AdoxColumns * *value))

// A view is appended as a name and a command object, so this Append has no VARIANT item and takes
// 12 bytes on 32-bit x86, against 20 for the one in AdoxTables. Delete has the same form as in the
// other ADOX collections. Both are N, which leaves counting, refreshing and looking up a view by
// index. The collection comes from get_Views of AdoxCatalog, slot 12 there, and its get_Item
// returns an AdoxView, on which the name is the one thing that can be read.
#define QLR_VIEWS_MEMBERS(X)                                                                   \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxViews, AdoxView)                                           \
    X(AdoxViews, Append, N, (AdoxViews * self, BSTR name, IDispatch * command))                           \
    X(AdoxViews, Delete, N, (AdoxViews * self, VARIANT item))

// get_Name in slot 10 is the one entry served; the command and both dates are N, although the
// dates of an AdoxTable are implemented. To support one of these members, its mark is the part to
// change, together with a function to back it, while its position and parameters stay as they are.
// AdoxView is kind 22, the last in QLR_KINDS. That list passes this macro by name, so the member
// lists need to be defined before QLR_KINDS is used, not before it is written.
#define QLR_VIEW_MEMBERS(X)                                                                    \
    X(AdoxView, get_Command, N, (AdoxView * self, VARIANT * value))                                      \
    X(AdoxView, put_Command, N, (AdoxView * self, VARIANT value))                                        \
    X(AdoxView, putref_Command, N, (AdoxView * self, IDispatch * value))                                 \
    X(AdoxView, get_Name, I, (AdoxView * self, BSTR * value))                                            \
    X(AdoxView, get_DateCreated, N, (AdoxView * self, VARIANT * value))                                  \
    X(AdoxView, get_DateModified, N, (AdoxView * self, VARIANT * value))

// Every kind with its number, its interface type and its member list, in kind order.
#define QLR_KINDS(K)                                           \
    K(1, Connection, AdoConnection, QLR_CONNECTION_MEMBERS)    \
    K(2, Command, AdoCommand, QLR_COMMAND_MEMBERS)             \
    K(3, Recordset, AdoRecordset, QLR_RECORDSET_MEMBERS)       \
    K(4, Fields, AdoFields, QLR_FIELDS_MEMBERS)                \
    K(5, Field, AdoField, QLR_FIELD_MEMBERS)                   \
    K(6, Parameters, AdoParameters, QLR_PARAMETERS_MEMBERS)    \
    K(7, Parameter, AdoParameter, QLR_PARAMETER_MEMBERS)       \
    K(8, Properties, AdoProperties, QLR_PROPERTIES_MEMBERS)    \
    K(9, Property, AdoProperty, QLR_PROPERTY_MEMBERS)          \
    K(10, Errors, AdoErrors, QLR_ERRORS_MEMBERS)               \
    K(11, Error, AdoError, QLR_ERROR_MEMBERS)                  \
    K(12, Catalog, AdoxCatalog, QLR_CATALOG_MEMBERS)           \
    K(13, Tables, AdoxTables, QLR_TABLES_MEMBERS)              \
    K(14, Table, AdoxTable, QLR_TABLE_MEMBERS)                 \
    K(15, Columns, AdoxColumns, QLR_COLUMNS_MEMBERS)           \
    K(16, Column, AdoxColumn, QLR_COLUMN_MEMBERS)              \
    K(17, Indexes, AdoxIndexes, QLR_INDEXES_MEMBERS)           \
    K(18, Index, AdoxIndex, QLR_INDEX_MEMBERS)                 \
    K(19, Keys, AdoxKeys, QLR_KEYS_MEMBERS)                    \
    K(20, Key, AdoxKey, QLR_KEY_MEMBERS)                       \
    K(21, Views, AdoxViews, QLR_VIEWS_MEMBERS)                 \
    K(22, View, AdoxView, QLR_VIEW_MEMBERS)
