// The members of every interface the provider serves, in slot order from slot 7 (after the
// IUnknown and IDispatch slots), as the ADO, ADOX and JRO reference documentation declares
// them. Each entry is X(member, mark, (parameters)); the mark says how the provider serves
// it: I implemented, N not done (logs "pas fait", E_NOTIMPL), P logs its name and succeeds.
// The parameter types are only read where interfaces.h expands the lists for Windows, so the
// portable name tables come from the same lists and cannot disagree with the slot layout.
#pragma once

#define QLR_CONNECTION_MEMBERS(X)                                                              \
    X(get_Properties, I, (AdoConnection * self, AdoProperties * *value))                       \
    X(get_ConnectionString, I, (AdoConnection * self, BSTR * value))                           \
    X(put_ConnectionString, I, (AdoConnection * self, BSTR value))                             \
    X(get_CommandTimeout, I, (AdoConnection * self, LONG * value))                             \
    X(put_CommandTimeout, I, (AdoConnection * self, LONG value))                               \
    X(get_ConnectionTimeout, I, (AdoConnection * self, LONG * value))                          \
    X(put_ConnectionTimeout, I, (AdoConnection * self, LONG value))                            \
    X(get_Version, I, (AdoConnection * self, BSTR * value))                                    \
    X(Close, I, (AdoConnection * self))                                                        \
    X(Execute, I, (AdoConnection * self, BSTR commandText, VARIANT * recordsAffected,          \
                   LONG options, AdoRecordset * *recordset))                                    \
    X(BeginTrans, I, (AdoConnection * self, LONG * transactionLevel))                          \
    X(CommitTrans, I, (AdoConnection * self))                                                  \
    X(RollbackTrans, I, (AdoConnection * self))                                                \
    X(Open, I, (AdoConnection * self, BSTR connectionString, BSTR userId, BSTR password,       \
                LONG options))                                                                  \
    X(get_Errors, I, (AdoConnection * self, AdoErrors * *value))                               \
    X(get_DefaultDatabase, I, (AdoConnection * self, BSTR * value))                            \
    X(put_DefaultDatabase, I, (AdoConnection * self, BSTR value))                              \
    X(get_IsolationLevel, I, (AdoConnection * self, LONG * value))                             \
    X(put_IsolationLevel, I, (AdoConnection * self, LONG value))                               \
    X(get_Attributes, I, (AdoConnection * self, LONG * value))                                 \
    X(put_Attributes, I, (AdoConnection * self, LONG value))                                   \
    X(get_CursorLocation, I, (AdoConnection * self, LONG * value))                             \
    X(put_CursorLocation, I, (AdoConnection * self, LONG value))                               \
    X(get_Mode, I, (AdoConnection * self, LONG * value))                                       \
    X(put_Mode, I, (AdoConnection * self, LONG value))                                         \
    X(get_Provider, I, (AdoConnection * self, BSTR * value))                                   \
    X(put_Provider, I, (AdoConnection * self, BSTR value))                                     \
    X(get_State, I, (AdoConnection * self, LONG * value))                                      \
    X(OpenSchema, I, (AdoConnection * self, LONG schema, VARIANT restrictions,                 \
                      VARIANT schemaId, AdoRecordset * *recordset))                             \
    X(Cancel, I, (AdoConnection * self))

#define QLR_COMMAND_MEMBERS(X)                                                                 \
    X(get_Properties, I, (AdoCommand * self, AdoProperties * *value))                          \
    X(get_ActiveConnection, I, (AdoCommand * self, AdoConnection * *value))                    \
    X(putref_ActiveADOConnection, I, (AdoCommand * self, AdoConnection * value))               \
    X(put_ActiveConnection, I, (AdoCommand * self, VARIANT value))                             \
    X(get_CommandText, I, (AdoCommand * self, BSTR * value))                                   \
    X(put_CommandText, I, (AdoCommand * self, BSTR value))                                     \
    X(get_CommandTimeout, I, (AdoCommand * self, LONG * value))                                \
    X(put_CommandTimeout, I, (AdoCommand * self, LONG value))                                  \
    X(get_Prepared, I, (AdoCommand * self, VARIANT_BOOL * value))                              \
    X(put_Prepared, I, (AdoCommand * self, VARIANT_BOOL value))                                \
    X(Execute, I, (AdoCommand * self, VARIANT * recordsAffected, VARIANT * parameters,         \
                   LONG options, AdoRecordset * *recordset))                                    \
    X(CreateParameter, I, (AdoCommand * self, BSTR name, LONG type, LONG direction,            \
                           ADO_LONGPTR size, VARIANT value, AdoParameter * *parameter))         \
    X(get_Parameters, I, (AdoCommand * self, AdoParameters * *value))                          \
    X(put_CommandType, I, (AdoCommand * self, LONG value))                                     \
    X(get_CommandType, I, (AdoCommand * self, LONG * value))                                   \
    X(get_Name, I, (AdoCommand * self, BSTR * value))                                          \
    X(put_Name, I, (AdoCommand * self, BSTR value))                                            \
    X(get_State, I, (AdoCommand * self, LONG * value))                                         \
    X(Cancel, I, (AdoCommand * self))

#define QLR_RECORDSET_MEMBERS(X)                                                               \
    X(get_Properties, I, (AdoRecordset * self, AdoProperties * *value))                        \
    X(get_AbsolutePosition, I, (AdoRecordset * self, ADO_LONGPTR * value))                     \
    X(put_AbsolutePosition, I, (AdoRecordset * self, ADO_LONGPTR value))                       \
    X(putref_ActiveADOConnection, I, (AdoRecordset * self, IDispatch * value))                 \
    X(put_ActiveConnection, I, (AdoRecordset * self, VARIANT value))                           \
    X(get_ActiveConnection, I, (AdoRecordset * self, VARIANT * value))                         \
    X(get_BOF, I, (AdoRecordset * self, VARIANT_BOOL * value))                                 \
    X(get_Bookmark, I, (AdoRecordset * self, VARIANT * value))                                 \
    X(put_Bookmark, I, (AdoRecordset * self, VARIANT value))                                   \
    X(get_CacheSize, I, (AdoRecordset * self, LONG * value))                                   \
    X(put_CacheSize, I, (AdoRecordset * self, LONG value))                                     \
    X(get_CursorType, I, (AdoRecordset * self, LONG * value))                                  \
    X(put_CursorType, I, (AdoRecordset * self, LONG value))                                    \
    X(get_EOF, I, (AdoRecordset * self, VARIANT_BOOL * value))                                 \
    X(get_Fields, I, (AdoRecordset * self, AdoFields * *value))                                \
    X(get_LockType, I, (AdoRecordset * self, LONG * value))                                    \
    X(put_LockType, I, (AdoRecordset * self, LONG value))                                      \
    X(get_MaxRecords, I, (AdoRecordset * self, ADO_LONGPTR * value))                           \
    X(put_MaxRecords, I, (AdoRecordset * self, ADO_LONGPTR value))                             \
    X(get_RecordCount, I, (AdoRecordset * self, ADO_LONGPTR * value))                          \
    X(putref_Source, I, (AdoRecordset * self, IDispatch * value))                              \
    X(put_Source, I, (AdoRecordset * self, BSTR value))                                        \
    X(get_Source, I, (AdoRecordset * self, VARIANT * value))                                   \
    X(AddNew, I, (AdoRecordset * self, VARIANT fieldList, VARIANT values))                     \
    X(CancelUpdate, I, (AdoRecordset * self))                                                  \
    X(Close, I, (AdoRecordset * self))                                                         \
    X(Delete, I, (AdoRecordset * self, LONG affectRecords))                                    \
    X(GetRows, I, (AdoRecordset * self, LONG rows, VARIANT start, VARIANT fields,              \
                   VARIANT * value))                                                            \
    X(Move, I, (AdoRecordset * self, ADO_LONGPTR numRecords, VARIANT start))                   \
    X(MoveNext, I, (AdoRecordset * self))                                                      \
    X(MovePrevious, I, (AdoRecordset * self))                                                  \
    X(MoveFirst, I, (AdoRecordset * self))                                                     \
    X(MoveLast, I, (AdoRecordset * self))                                                      \
    X(Open, I, (AdoRecordset * self, VARIANT source, VARIANT activeConnection,                 \
                LONG cursorType, LONG lockType, LONG options))                                  \
    X(Requery, I, (AdoRecordset * self, LONG options))                                         \
    X(_xResync, I, (AdoRecordset * self, LONG affectRecords))                                  \
    X(Update, I, (AdoRecordset * self, VARIANT fields, VARIANT values))                        \
    X(get_AbsolutePage, I, (AdoRecordset * self, ADO_LONGPTR * value))                         \
    X(put_AbsolutePage, I, (AdoRecordset * self, ADO_LONGPTR value))                           \
    X(get_EditMode, I, (AdoRecordset * self, LONG * value))                                    \
    X(get_Filter, I, (AdoRecordset * self, VARIANT * value))                                   \
    X(put_Filter, I, (AdoRecordset * self, VARIANT value))                                     \
    X(get_PageCount, I, (AdoRecordset * self, ADO_LONGPTR * value))                            \
    X(get_PageSize, I, (AdoRecordset * self, LONG * value))                                    \
    X(put_PageSize, I, (AdoRecordset * self, LONG value))                                      \
    X(get_Sort, I, (AdoRecordset * self, BSTR * value))                                        \
    X(put_Sort, I, (AdoRecordset * self, BSTR value))                                          \
    X(get_Status, I, (AdoRecordset * self, LONG * value))                                      \
    X(get_State, I, (AdoRecordset * self, LONG * value))                                       \
    X(_xClone, I, (AdoRecordset * self, AdoRecordset * *value))                                \
    X(UpdateBatch, I, (AdoRecordset * self, LONG affectRecords))                               \
    X(CancelBatch, I, (AdoRecordset * self, LONG affectRecords))                               \
    X(get_CursorLocation, I, (AdoRecordset * self, LONG * value))                              \
    X(put_CursorLocation, I, (AdoRecordset * self, LONG value))                                \
    X(NextADORecordset, I, (AdoRecordset * self, VARIANT * recordsAffected,                    \
                            AdoRecordset * *value))                                             \
    X(Supports, I, (AdoRecordset * self, LONG cursorOptions, VARIANT_BOOL * value))            \
    X(get_Collect, I, (AdoRecordset * self, VARIANT index, VARIANT * value))                   \
    X(put_Collect, I, (AdoRecordset * self, VARIANT index, VARIANT value))                     \
    X(get_MarshalOptions, I, (AdoRecordset * self, LONG * value))                              \
    X(put_MarshalOptions, I, (AdoRecordset * self, LONG value))                                \
    X(Find, I, (AdoRecordset * self, BSTR criteria, ADO_LONGPTR skipRecords,                   \
                LONG searchDirection, VARIANT start))                                           \
    X(Cancel, I, (AdoRecordset * self))                                                        \
    X(get_DataSource, I, (AdoRecordset * self, IUnknown * *value))                             \
    X(putref_DataSource, N, (AdoRecordset * self, IUnknown * value))                           \
    X(_xSave, N, (AdoRecordset * self, BSTR fileName, LONG persistFormat))                     \
    X(get_ActiveCommand, I, (AdoRecordset * self, IDispatch * *value))                         \
    X(put_StayInSync, I, (AdoRecordset * self, VARIANT_BOOL value))                            \
    X(get_StayInSync, I, (AdoRecordset * self, VARIANT_BOOL * value))                          \
    X(GetString, N, (AdoRecordset * self, LONG stringFormat, LONG numRows,                     \
                     BSTR columnDelimiter, BSTR rowDelimiter, BSTR nullExpression,              \
                     BSTR * value))                                                             \
    X(get_DataMember, I, (AdoRecordset * self, BSTR * value))                                  \
    X(put_DataMember, N, (AdoRecordset * self, BSTR value))                                    \
    X(CompareBookmarks, I, (AdoRecordset * self, VARIANT bookmark1, VARIANT bookmark2,         \
                            LONG * compare))                                                    \
    X(Clone, I, (AdoRecordset * self, LONG lockType, AdoRecordset * *value))                   \
    X(Resync, I, (AdoRecordset * self, LONG affectRecords, LONG resyncValues))                 \
    X(Seek, I, (AdoRecordset * self, VARIANT keyValues, LONG seekOption))                      \
    X(put_Index, I, (AdoRecordset * self, BSTR value))                                         \
    X(get_Index, I, (AdoRecordset * self, BSTR * value))                                       \
    X(Save, N, (AdoRecordset * self, VARIANT destination, LONG persistFormat))

#define QLR_FIELDS_MEMBERS(X)                                                                  \
    X(get_Count, I, (AdoFields * self, LONG * value))                                          \
    X(_NewEnum, N, (AdoFields * self, IUnknown * *value))                                      \
    X(Refresh, I, (AdoFields * self))                                                          \
    X(get_Item, I, (AdoFields * self, VARIANT index, AdoField * *value))                       \
    X(_Append, N, (AdoFields * self, BSTR name, LONG type, ADO_LONGPTR definedSize,            \
                   LONG attributes))                                                            \
    X(Delete, N, (AdoFields * self, VARIANT index))                                            \
    X(Append, N, (AdoFields * self, BSTR name, LONG type, ADO_LONGPTR definedSize,             \
                  LONG attributes, VARIANT fieldValue))                                         \
    X(Update, N, (AdoFields * self))                                                           \
    X(Resync, N, (AdoFields * self, LONG resyncValues))                                        \
    X(CancelUpdate, N, (AdoFields * self))

#define QLR_FIELD_MEMBERS(X)                                                                   \
    X(get_Properties, I, (AdoField * self, AdoProperties * *value))                            \
    X(get_ActualSize, I, (AdoField * self, ADO_LONGPTR * value))                               \
    X(get_Attributes, I, (AdoField * self, LONG * value))                                      \
    X(get_DefinedSize, I, (AdoField * self, ADO_LONGPTR * value))                              \
    X(get_Name, I, (AdoField * self, BSTR * value))                                            \
    X(get_Type, I, (AdoField * self, LONG * value))                                            \
    X(get_Value, I, (AdoField * self, VARIANT * value))                                        \
    X(put_Value, I, (AdoField * self, VARIANT value))                                          \
    X(get_Precision, I, (AdoField * self, BYTE * value))                                       \
    X(get_NumericScale, I, (AdoField * self, BYTE * value))                                    \
    X(AppendChunk, I, (AdoField * self, VARIANT data))                                         \
    X(GetChunk, I, (AdoField * self, LONG length, VARIANT * value))                            \
    X(get_OriginalValue, I, (AdoField * self, VARIANT * value))                                \
    X(get_UnderlyingValue, I, (AdoField * self, VARIANT * value))                              \
    X(get_DataFormat, I, (AdoField * self, IUnknown * *value))                                 \
    X(putref_DataFormat, N, (AdoField * self, IUnknown * value))                               \
    X(put_Precision, N, (AdoField * self, BYTE value))                                         \
    X(put_NumericScale, N, (AdoField * self, BYTE value))                                      \
    X(put_Type, N, (AdoField * self, LONG value))                                              \
    X(put_DefinedSize, N, (AdoField * self, ADO_LONGPTR value))                                \
    X(put_Attributes, N, (AdoField * self, LONG value))                                        \
    X(get_Status, I, (AdoField * self, LONG * value))

#define QLR_PARAMETERS_MEMBERS(X)                                                              \
    X(get_Count, I, (AdoParameters * self, LONG * value))                                      \
    X(_NewEnum, N, (AdoParameters * self, IUnknown * *value))                                  \
    X(Refresh, P, (AdoParameters * self))                                                      \
    X(Append, I, (AdoParameters * self, IDispatch * object))                                   \
    X(Delete, I, (AdoParameters * self, VARIANT index))                                        \
    X(get_Item, I, (AdoParameters * self, VARIANT index, AdoParameter * *value))

#define QLR_PARAMETER_MEMBERS(X)                                                               \
    X(get_Properties, I, (AdoParameter * self, AdoProperties * *value))                        \
    X(get_Name, I, (AdoParameter * self, BSTR * value))                                        \
    X(put_Name, I, (AdoParameter * self, BSTR value))                                          \
    X(get_Value, I, (AdoParameter * self, VARIANT * value))                                    \
    X(put_Value, I, (AdoParameter * self, VARIANT value))                                      \
    X(get_Type, I, (AdoParameter * self, LONG * value))                                        \
    X(put_Type, I, (AdoParameter * self, LONG value))                                          \
    X(put_Direction, I, (AdoParameter * self, LONG value))                                     \
    X(get_Direction, I, (AdoParameter * self, LONG * value))                                   \
    X(put_Precision, I, (AdoParameter * self, BYTE value))                                     \
    X(get_Precision, I, (AdoParameter * self, BYTE * value))                                   \
    X(put_NumericScale, I, (AdoParameter * self, BYTE value))                                  \
    X(get_NumericScale, I, (AdoParameter * self, BYTE * value))                                \
    X(put_Size, I, (AdoParameter * self, ADO_LONGPTR value))                                   \
    X(get_Size, I, (AdoParameter * self, ADO_LONGPTR * value))                                 \
    X(AppendChunk, I, (AdoParameter * self, VARIANT value))                                    \
    X(get_Attributes, I, (AdoParameter * self, LONG * value))                                  \
    X(put_Attributes, I, (AdoParameter * self, LONG value))

#define QLR_PROPERTIES_MEMBERS(X)                                                              \
    X(get_Count, I, (AdoProperties * self, LONG * value))                                      \
    X(_NewEnum, N, (AdoProperties * self, IUnknown * *value))                                  \
    X(Refresh, I, (AdoProperties * self))                                                      \
    X(get_Item, I, (AdoProperties * self, VARIANT index, AdoProperty * *value))

#define QLR_PROPERTY_MEMBERS(X)                                                                \
    X(get_Value, I, (AdoProperty * self, VARIANT * value))                                     \
    X(put_Value, I, (AdoProperty * self, VARIANT value))                                       \
    X(get_Name, I, (AdoProperty * self, BSTR * value))                                         \
    X(get_Type, I, (AdoProperty * self, LONG * value))                                         \
    X(get_Attributes, I, (AdoProperty * self, LONG * value))                                   \
    X(put_Attributes, I, (AdoProperty * self, LONG value))

#define QLR_ERRORS_MEMBERS(X)                                                                  \
    X(get_Count, I, (AdoErrors * self, LONG * value))                                          \
    X(_NewEnum, N, (AdoErrors * self, IUnknown * *value))                                      \
    X(Refresh, I, (AdoErrors * self))                                                          \
    X(get_Item, I, (AdoErrors * self, VARIANT index, AdoError * *value))                       \
    X(Clear, I, (AdoErrors * self))

#define QLR_ERROR_MEMBERS(X)                                                                   \
    X(get_Number, I, (AdoError * self, LONG * value))                                          \
    X(get_Source, I, (AdoError * self, BSTR * value))                                          \
    X(get_Description, I, (AdoError * self, BSTR * value))                                     \
    X(get_HelpFile, I, (AdoError * self, BSTR * value))                                        \
    X(get_HelpContext, I, (AdoError * self, LONG * value))                                     \
    X(get_SQLState, I, (AdoError * self, BSTR * value))                                        \
    X(get_NativeError, I, (AdoError * self, LONG * value))

#define QLR_CATALOG_MEMBERS(X)                                                                 \
    X(get_Tables, I, (AdoxCatalog * self, AdoxTables * *value))                                \
    X(get_ActiveConnection, I, (AdoxCatalog * self, VARIANT * value))                          \
    X(put_ActiveConnection, I, (AdoxCatalog * self, VARIANT value))                            \
    X(putref_ActiveConnection, I, (AdoxCatalog * self, IDispatch * value))                     \
    X(get_Procedures, N, (AdoxCatalog * self, IDispatch * *value))                             \
    X(get_Views, I, (AdoxCatalog * self, AdoxViews * *value))                                  \
    X(get_Groups, N, (AdoxCatalog * self, IDispatch * *value))                                 \
    X(get_Users, N, (AdoxCatalog * self, IDispatch * *value))                                  \
    X(Create, N, (AdoxCatalog * self, BSTR connectString, VARIANT * connection))               \
    X(GetObjectOwner, N, (AdoxCatalog * self, BSTR objectName, LONG objectType,                \
                          VARIANT objectTypeId, BSTR * owner))                                  \
    X(SetObjectOwner, N, (AdoxCatalog * self, BSTR objectName, LONG objectType,                \
                          BSTR userName, VARIANT objectTypeId))

// The four catalogue collections share their first four members; Append differs.
#define QLR_ADOX_COLLECTION_HEAD(X, Self, Item)                                                \
    X(get_Count, I, (Self * self, LONG * value))                                               \
    X(_NewEnum, N, (Self * self, IUnknown * *value))                                           \
    X(Refresh, I, (Self * self))                                                               \
    X(get_Item, I, (Self * self, VARIANT index, Item * *value))

#define QLR_TABLES_MEMBERS(X)                                                                  \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxTables, AdoxTable)                                         \
    X(Append, N, (AdoxTables * self, VARIANT item))                                            \
    X(Delete, N, (AdoxTables * self, VARIANT item))

#define QLR_TABLE_MEMBERS(X)                                                                   \
    X(get_Columns, I, (AdoxTable * self, AdoxColumns * *value))                                \
    X(get_Name, I, (AdoxTable * self, BSTR * value))                                           \
    X(put_Name, N, (AdoxTable * self, BSTR value))                                             \
    X(get_Type, I, (AdoxTable * self, BSTR * value))                                           \
    X(get_Indexes, I, (AdoxTable * self, AdoxIndexes * *value))                                \
    X(get_Keys, I, (AdoxTable * self, AdoxKeys * *value))                                      \
    X(get_Properties, I, (AdoxTable * self, AdoProperties * *value))                           \
    X(get_DateCreated, I, (AdoxTable * self, VARIANT * value))                                 \
    X(get_DateModified, I, (AdoxTable * self, VARIANT * value))                                \
    X(get_ParentCatalog, I, (AdoxTable * self, AdoxCatalog * *value))                          \
    X(put_ParentCatalog, N, (AdoxTable * self, AdoxCatalog * value))                           \
    X(putref_ParentADOCatalog, N, (AdoxTable * self, AdoxCatalog * value))

#define QLR_COLUMNS_MEMBERS(X)                                                                 \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxColumns, AdoxColumn)                                       \
    X(Append, N, (AdoxColumns * self, VARIANT item, LONG type, LONG definedSize))              \
    X(Delete, N, (AdoxColumns * self, VARIANT item))

#define QLR_COLUMN_MEMBERS(X)                                                                  \
    X(get_Name, I, (AdoxColumn * self, BSTR * value))                                          \
    X(put_Name, N, (AdoxColumn * self, BSTR value))                                            \
    X(get_Attributes, I, (AdoxColumn * self, LONG * value))                                    \
    X(put_Attributes, N, (AdoxColumn * self, LONG value))                                      \
    X(get_DefinedSize, I, (AdoxColumn * self, LONG * value))                                   \
    X(put_DefinedSize, N, (AdoxColumn * self, LONG value))                                     \
    X(get_NumericScale, I, (AdoxColumn * self, BYTE * value))                                  \
    X(put_NumericScale, N, (AdoxColumn * self, BYTE value))                                    \
    X(get_Precision, I, (AdoxColumn * self, LONG * value))                                     \
    X(put_Precision, N, (AdoxColumn * self, LONG value))                                       \
    X(get_RelatedColumn, I, (AdoxColumn * self, BSTR * value))                                 \
    X(put_RelatedColumn, N, (AdoxColumn * self, BSTR value))                                   \
    X(get_SortOrder, I, (AdoxColumn * self, LONG * value))                                     \
    X(put_SortOrder, N, (AdoxColumn * self, LONG value))                                       \
    X(get_Type, I, (AdoxColumn * self, LONG * value))                                          \
    X(put_Type, N, (AdoxColumn * self, LONG value))                                            \
    X(get_Properties, I, (AdoxColumn * self, AdoProperties * *value))                          \
    X(get_ParentCatalog, N, (AdoxColumn * self, AdoxCatalog * *value))                         \
    X(put_ParentCatalog, N, (AdoxColumn * self, AdoxCatalog * value))                          \
    X(putref_ParentADOCatalog, N, (AdoxColumn * self, AdoxCatalog * value))

#define QLR_INDEXES_MEMBERS(X)                                                                 \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxIndexes, AdoxIndex)                                        \
    X(Append, N, (AdoxIndexes * self, VARIANT item, VARIANT columns))                          \
    X(Delete, N, (AdoxIndexes * self, VARIANT item))

#define QLR_INDEX_MEMBERS(X)                                                                   \
    X(get_Name, I, (AdoxIndex * self, BSTR * value))                                           \
    X(put_Name, N, (AdoxIndex * self, BSTR value))                                             \
    X(get_Clustered, I, (AdoxIndex * self, VARIANT_BOOL * value))                              \
    X(put_Clustered, N, (AdoxIndex * self, VARIANT_BOOL value))                                \
    X(get_IndexNulls, I, (AdoxIndex * self, LONG * value))                                     \
    X(put_IndexNulls, N, (AdoxIndex * self, LONG value))                                       \
    X(get_PrimaryKey, I, (AdoxIndex * self, VARIANT_BOOL * value))                             \
    X(put_PrimaryKey, N, (AdoxIndex * self, VARIANT_BOOL value))                               \
    X(get_Unique, I, (AdoxIndex * self, VARIANT_BOOL * value))                                 \
    X(put_Unique, N, (AdoxIndex * self, VARIANT_BOOL value))                                   \
    X(get_Columns, I, (AdoxIndex * self, AdoxColumns * *value))                                \
    X(get_Properties, I, (AdoxIndex * self, AdoProperties * *value))

#define QLR_KEYS_MEMBERS(X)                                                                    \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxKeys, AdoxKey)                                             \
    X(Append, N, (AdoxKeys * self, VARIANT item, LONG type, VARIANT column,                    \
                  BSTR relatedTable, BSTR relatedColumn))                                       \
    X(Delete, N, (AdoxKeys * self, VARIANT item))

#define QLR_KEY_MEMBERS(X)                                                                     \
    X(get_Name, I, (AdoxKey * self, BSTR * value))                                             \
    X(put_Name, N, (AdoxKey * self, BSTR value))                                               \
    X(get_DeleteRule, I, (AdoxKey * self, LONG * value))                                       \
    X(put_DeleteRule, N, (AdoxKey * self, LONG value))                                         \
    X(get_Type, I, (AdoxKey * self, LONG * value))                                             \
    X(put_Type, N, (AdoxKey * self, LONG value))                                               \
    X(get_RelatedTable, I, (AdoxKey * self, BSTR * value))                                     \
    X(put_RelatedTable, N, (AdoxKey * self, BSTR value))                                       \
    X(get_UpdateRule, I, (AdoxKey * self, LONG * value))                                       \
    X(put_UpdateRule, N, (AdoxKey * self, LONG value))                                         \
    X(get_Columns, I, (AdoxKey * self, AdoxColumns * *value))

#define QLR_VIEWS_MEMBERS(X)                                                                   \
    QLR_ADOX_COLLECTION_HEAD(X, AdoxViews, AdoxView)                                           \
    X(Append, N, (AdoxViews * self, BSTR name, IDispatch * command))                           \
    X(Delete, N, (AdoxViews * self, VARIANT item))

#define QLR_VIEW_MEMBERS(X)                                                                    \
    X(get_Command, N, (AdoxView * self, VARIANT * value))                                      \
    X(put_Command, N, (AdoxView * self, VARIANT value))                                        \
    X(putref_Command, N, (AdoxView * self, IDispatch * value))                                 \
    X(get_Name, I, (AdoxView * self, BSTR * value))                                            \
    X(get_DateCreated, N, (AdoxView * self, VARIANT * value))                                  \
    X(get_DateModified, N, (AdoxView * self, VARIANT * value))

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
