// Recordset: opening, the view over its result, moves and bookmarks, Sort, Filter, Index,
// Find and Seek, clones and GetRows. Its Fields are in fields_win.cpp, editing in
// recordset_editing_win.cpp.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "database.h"
#include "recordset.h"
#include "coerce.h"
#include "table_definition.h"
#include "table_result.h"
#include "typed_value.h"

// Implements a COM Recordset as a cursor over a result held in memory. Opening runs a statement
// and wraps its ResultSet in a counted SharedResult, which clones share; each Recordset adds a
// view of its own, mapping positions to result rows, along with Field objects and an edit buffer.
// Filter, Sort and Index do not touch the rows: they are stored, and Rebuild turns them into a new
// view. Moves, Find and Seek settle a pending edit through CommitEdit first, then change the
// view's position and rewind the Fields' chunk offsets. CloseData undoes an opening but leaves the
// settings, so Requery can open again with them.
HRESULT Raise(Recordset* recordset, ProviderError error) { return RaiseCatalogued(ErrorsOf(recordset), error); }

namespace {

// Larger than any index AttachResult hands out, since those stay below columnCount, so a retired
// Field cannot be mistaken for a live column.
const int32_t RetiredColumn = 2147483647;

// A Field's chunk offset belongs to the row being read, so it goes back to 0 whenever the current
// row may have changed.
void ResetChunks(Recordset* recordset) {
    for (int32_t i = 0; i < recordset->fieldCount; i++) recordset->fieldArray[i]->chunkOffset = 0;
}

}  // namespace

// Moves to a position already worked out by the caller, without a range check. CommitEdit must
// have run before, as nothing here looks at the edit state.
void SetPosition(Recordset* recordset, int32_t position) {
    SetViewPosition(&recordset->view, position);
    ResetChunks(recordset);
}

namespace {

// Returns 0 when the Filter holds something other than a constant, such as criteria text; constant
// is then left untouched. Empty and Null count as 0.
int FilterConstant(Recordset* recordset, int32_t* constant) {
    const VARIANT* filter = &recordset->filter;
    switch (V_VT(filter)) {
    case VT_I2: *constant = V_I2(filter); return 1;
    case VT_I4: *constant = V_I4(filter); return 1;
    case VT_EMPTY: case VT_NULL: *constant = 0; return 1;
    default: return 0;
    }
}

// Refuses every row, which gives an empty view for the Filter constants that Rebuild does not
// treat as showing everything.
int PassNone(void*, const ResultSet*, int32_t) { return 0; }
int PassCriteria(void* context, const ResultSet* result, int32_t row) {
    return RowMeetsCriteria(result, row, static_cast<const Criteria*>(context));
}

// The VARIANT must hold a BSTR. Callers pass chars as 199, one less than the buffer, which leaves
// room for the terminator.
void LogRefused(const char* what, const VARIANT* text, size_t chars) {
    char shown[200];
    CopyForLog(shown, chars, BstrText(V_BSTR(text)), long(SysStringLen(V_BSTR(text))));
    DebugLog("%s refuse : %s", what, shown);
}

// The base table's index named by Index (foreign keys excepted), or none.
const IndexDefinition* IndexByName(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    UINT length = SysStringLen(recordset->index);
    // A name can only be looked up over a table opened directly, because the indexes come from the
    // result's base table. An empty name means no index.
    if (!result || !recordset->tableDirect || !result->baseTable || length == 0) return nullptr;
    const TableDefinition* table = result->baseTable;
    for (int32_t i = 0; i < table->logicalIndexCount; i++) {
        const IndexDefinition& index = table->indexes[i];
        if (index.foreignKey || !index.name) continue;
        // The pointer goes into the table's own array: the caller does not own it and must not
        // keep it beyond the result.
        if (SameName(BstrText(recordset->index), length, index.name)) return &index;
    }
    return nullptr;
}

// Builds the view from the Filter constant and the Sort text.
int Rebuild(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    int32_t constant = 0;
    RowFilter filter = nullptr;
    void* filterContext = nullptr;
    // Parsed criteria win over a constant. Constants 0 and 3 leave filter null and keep all the
    // rows; another one, such as 1, selects PassNone.
    if (recordset->criteria.node) {
        filter = PassCriteria;
        filterContext = &recordset->criteria;
    } else if (FilterConstant(recordset, &constant) && constant != 0 && constant != 3) {
        filter = PassNone;
    }
    SortKey keys[MaxSortKeys];
    int keyCount = ParseSortText(reinterpret_cast<const char16_t*>(recordset->sort),
                                 SysStringLen(recordset->sort), result, keys);
    // The Index gives the order only when there is no Sort text; with one, the Sort keys stand and
    // the index is not looked up.
    if (SysStringLen(recordset->sort) == 0) {
        const IndexDefinition* index = IndexByName(recordset);
        if (index) keyCount = SeekColumns(result, index, keys);
    }
    // The only failure reported from here is that of RebuildView, which callers answer with
    // E_OUTOFMEMORY.
    if (!RebuildView(&recordset->view, result, filter, filterContext, keys, keyCount)) return 0;
    ResetChunks(recordset);
    return 1;
}

// Takes the Fields out of use without freeing them. A caller may still hold a Field after Close or
// Requery, so the memory stays valid until DestroyRecordset, while the column number marks it as
// detached from any result.
void RetireFields(Recordset* recordset) {
    if (!recordset->fieldArray) return;
    for (int32_t i = 0; i < recordset->fieldCount; i++) recordset->fieldArray[i]->column = RetiredColumn;
    // The answer goes to a separate pointer because a failed realloc leaves the old block in
    // place; writing it straight to retired would lose the earlier lists.
    RetiredFields* grown = static_cast<RetiredFields*>(
        realloc(recordset->retired, sizeof(RetiredFields) * (recordset->retiredCount + 1)));
    if (grown) {
        recordset->retired = grown;
        grown[recordset->retiredCount].fields = recordset->fieldArray;
        grown[recordset->retiredCount].count = recordset->fieldCount;
        recordset->retiredCount++;
    } else {
        // Without room to keep them the Fields stay in the array; it is retired at destruction.
        return;
    }
    recordset->fieldArray = nullptr;
    recordset->fieldCount = 0;
}

// Gives back one reference. Clones share the same structure, so the result is freed only by the
// holder that brings the count to 0. A null argument is accepted, which lets CloseData run on a
// Recordset that was never opened.
void ReleaseShared(SharedResult* shared) {
    if (!shared) return;
    if (InterlockedDecrement(&shared->count) == 0) {
        // The result goes before the database entry, since its baseTable points at a table
        // definition it does not own.
        FreeResultSet(shared->result);
        if (shared->entry) ReleaseOpenDatabase(shared->entry);
        free(shared);
    }
}

// Drops what AttachResult built and can be called again without harm, as the pointers are cleared
// on the way. It does not touch state: callers set that to 0 themselves. Source, Sort, Index and
// the filter VARIANT remain for the next opening; only the parsed criteria go, because they were
// parsed against this result.
void CloseData(Recordset* recordset) {
    ResultSet* result = ResultOf(recordset);
    // The buffer's values can only be released with the column count, which is why this comes
    // before the shared result is let go. The minimum of 1 matches the size allocated in
    // AttachResult.
    if (result && recordset->editBuffer)
        FreeRowValues(recordset->editBuffer, size_t(result->columnCount > 0 ? result->columnCount : 1));
    else
        free(recordset->editBuffer);
    recordset->editBuffer = nullptr;
    ReleaseShared(recordset->shared);
    recordset->shared = nullptr;
    FreeView(&recordset->view);
    free(recordset->changed);
    recordset->changed = nullptr;
    FreeCriteria(&recordset->criteria);
    RetireFields(recordset);
    recordset->editMode = 0;
    // Set after FreeView so that a closed Recordset stands before the first row, as a new one
    // does.
    recordset->view.position = -1;
}

}  // namespace

// Declared ahead because InitHeader needs their addresses below. The extern matters: a const
// object at namespace scope would otherwise have internal linkage.
extern const KindSlotTables RecordsetSlotTables, FieldsSlotTables, FieldSlotTables;

namespace {

// Shows the result through the recordset: Fields, edit buffer and view.
HRESULT AttachResult(Recordset* recordset, SharedResult* shared) {
    // Takes over the caller's reference on shared, on failure as well: once it is stored in the
    // Recordset, CloseData releases it. Callers must therefore not release it again after an
    // error. Anything shown before is closed first.
    CloseData(recordset);
    ResultSet* result = shared->result;
    // At least one element is asked for, since calloc of zero elements may return null and would
    // then pass for a lack of memory.
    size_t columns = result->columnCount > 0 ? size_t(result->columnCount) : 1;
    recordset->shared = shared;
    recordset->editBuffer = static_cast<TypedValue*>(calloc(columns, sizeof(TypedValue)));
    recordset->changed = static_cast<uint8_t*>(calloc(columns, 1));
    recordset->fieldArray = static_cast<Field**>(calloc(columns, sizeof(Field*)));
    int ok = recordset->editBuffer && recordset->changed && recordset->fieldArray;
    for (int32_t c = 0; ok && c < result->columnCount; c++) {
        Field* field = static_cast<Field*>(AllocateObject(sizeof(Field)));
        if (!field) {
            ok = 0;
            break;
        }
        // The Field's header is tied to the Recordset's header, the object that frees the Field in
        // the end.
        InitHeader(&field->header, &FieldSlotTables, &recordset->header);
        field->recordset = recordset;
        field->column = c;
        recordset->fieldArray[c] = field;
        // Counted one at a time, so that after a failed allocation CloseData retires just the
        // Fields that exist.
        recordset->fieldCount = c + 1;
    }
    // A criteria Filter is parsed again over every result it comes to show.
    if (ok && V_VT(&recordset->filter) == VT_BSTR && SysStringLen(V_BSTR(&recordset->filter)) > 0 &&
        !ParseRecordsetCriteria(result, BstrText(V_BSTR(&recordset->filter)), SysStringLen(V_BSTR(&recordset->filter)),
                                &recordset->criteria)) {
        // Text that does not fit the new result's columns does not make the opening fail: it is
        // logged and the Filter falls back to constant 0, so that the rows are shown unfiltered.
        LogRefused("Filter", &recordset->filter, 199);
        VariantClear(&recordset->filter);
        V_VT(&recordset->filter) = VT_I4;
        V_I4(&recordset->filter) = 0;
    }
    // Comes after the criteria are parsed, because Rebuild reads them to choose the row filter.
    if (ok) ok = Rebuild(recordset);
    if (!ok) {
        CloseData(recordset);
        recordset->state = 0;
        return E_OUTOFMEMORY;
    }
    // Set last, so a Recordset is marked open only with its buffers, Fields and view in place.
    recordset->state = 1;
    return S_OK;
}

// Wraps a result with a count of 1, which belongs to the caller. On null the result has not been
// taken over and the caller still has to free it. The entry is opened once more so that the result
// holds the database itself, apart from the Connection; ReleaseShared gives that back.
SharedResult* NewShared(ResultSet* result, OpenDatabaseEntry* entry) {
    SharedResult* shared = static_cast<SharedResult*>(calloc(1, sizeof(SharedResult)));
    if (!shared) return nullptr;
    shared->result = result;
    shared->count = 1;
    if (entry) {
        // One more reference on the same entry: the path is the entry's own.
        char ignored[FirstErrorBytes];
        shared->entry = OpenDatabaseFile(entry->fullPath, entry->database->readOnly, ignored);
    }
    return shared;
}

// Index and Seek depend on this. It reads the current cursorLocation, so setting that property to
// 3 on an open Recordset turns the answer to false.
int IsTableDirect(Recordset* recordset) {
    return recordset->tableDirect && recordset->cursorLocation == 2 && ResultOf(recordset) &&
           ResultOf(recordset)->baseTable;
}

// Brings the requested cursor type down to what is really given. Location 3 always yields type 3.
// Otherwise type 2 becomes 1, and type 3 is kept only with lock type 1: a request for type 3 with
// lock type 3 ends as 1. Type 0 passes through unless the location is 3.
void SettleCursorType(Recordset* recordset) {
    if (recordset->cursorLocation == 3)
        recordset->cursorType = 3;
    else if (recordset->cursorType == 2)
        recordset->cursorType = 1;
    else if (recordset->cursorType == 3 && recordset->lockType != 1)
        recordset->cursorType = 1;
}

HRESULT OpenSource(Recordset* recordset) {
    Connection* connection = recordset->activeConnection;
    // Options with none of the command type bits in 0x30F are replaced by 8, so an option value of
    // 0 runs as 8, ADO's unknown command type.
    int32_t options = (recordset->options & 0x30F) ? recordset->options : 8;
    Command* command = reinterpret_cast<Command*>(recordset->activeCommand);
    if (command) {
        // The Command's connection is the one the statement runs on, even when the Recordset has
        // another. The Recordset adopts it, with a reference of its own, only if it had none.
        if (command->activeConnection) {
            connection = command->activeConnection;
            if (!recordset->activeConnection) {
                ObjectAddRef(&connection->header);
                recordset->activeConnection = connection;
            }
        }
        // Command type bits given to Open win; the Command's own type serves only when there are
        // none.
        if (!(recordset->options & 0x30F)) options = command->commandType;
        // The Command's text is what runs.
        HRESULT hr = StoreText(&recordset->source, command->commandText);
        if (FAILED(hr)) return hr;
    }
    // Recorded before the statement runs, from the options as finally settled, because IndexByName
    // and IsTableDirect rely on it once the result is attached.
    recordset->tableDirect = (options & 0x200) != 0;
    ResultSet* result = nullptr;
    HRESULT run = ExecuteStatement(connection, BstrText(recordset->source), options,
                                   command ? command->parameters : nullptr, &result, nullptr);
    if (FAILED(run)) return run;
    // A statement without rows has run; the Recordset stays closed.
    if (!result) return S_OK;
    // A limit of 0 or less means no limit. With maxRecords 3 and 5 rows, rows 3 and 4 are freed
    // and rowCount becomes 3, so that the dropped rows are not freed a second time with the
    // result.
    if (recordset->maxRecords > 0 && uint64_t(recordset->maxRecords) < result->rowCount) {
        for (uint32_t r = uint32_t(recordset->maxRecords); r < result->rowCount; r++)
            FreeRowValues(result->rows[r].values, size_t(result->columnCount > 0 ? result->columnCount : 1));
        result->rowCount = uint32_t(recordset->maxRecords);
    }
    SettleCursorType(recordset);
    SharedResult* shared = NewShared(result, connection->openDatabase);
    if (!shared) {
        // NewShared did not take the result over, so it is still ours to free here.
        FreeResultSet(result);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = AttachResult(recordset, shared);
    // No cleanup is needed: AttachResult has already released the shared result and set state to
    // 0.
    if (FAILED(hr)) return hr;
    // An index name set while closed could not be checked then, as there was no table to look in.
    // It is checked now, and an unknown name undoes the whole opening.
    if (recordset->tableDirect && SysStringLen(recordset->index) > 0 && !IndexByName(recordset)) {
        CloseData(recordset);
        recordset->state = 0;
        return Raise(recordset, ErrorIndexNotFound);
    }
    return S_OK;
}

// Takes over the reference the caller holds on connection and adds none. Null simply detaches the
// present one.
void SetConnection(Recordset* recordset, Connection* connection) {
    if (recordset->activeConnection) ObjectRelease(&recordset->activeConnection->header);
    recordset->activeConnection = connection;
}

// 0 set, 1 missing, or a failure.
HRESULT SetActiveConnection(Recordset* recordset, const VARIANT* value) {
    // Accepts a Connection object or a connection string. The value 1 is a success code to FAILED,
    // so callers have to test for it apart: Open goes on with the connection it has, while
    // put_ActiveConnection may detach it.
    Connection* own = VariantToOwnConnection(value);
    if (own) {
        SetConnection(recordset, own);
        return 0;
    }
    const VARIANT* plain = FollowVariant(value);
    if (plain && V_VT(plain) == VT_BSTR && SysStringLen(V_BSTR(plain)) > 0) {
        // A string makes a Connection private to this Recordset. It is opened before being stored,
        // so a failed opening leaves the previous connection in place.
        Connection* made = NewConnection();
        if (!made) return E_OUTOFMEMORY;
        HRESULT hr = OpenConnection(made, V_BSTR(plain), nullptr, nullptr, -1);
        if (FAILED(hr)) {
            ObjectRelease(&made->header);
            return hr;
        }
        SetConnection(recordset, made);
        return 0;
    }
    if (!plain || VariantIsMissing(plain)) return 1;
    // Reached by an empty string and by values that are neither a connection, a string nor
    // missing.
    return Raise(recordset, ErrorWrongArguments);
}


}  // namespace

Recordset* NewRecordsetObject() {
    // Builds a closed Recordset with its default settings. The caller receives the first
    // reference.
    Recordset* recordset = static_cast<Recordset*>(AllocateObject(sizeof(Recordset)));
    if (!recordset) return nullptr;
    InitHeader(&recordset->header, &RecordsetSlotTables, nullptr);
    CountObjectMade();
    InitContainer(&recordset->container, &recordset->header);
    // The Fields collection is embedded in the Recordset, not allocated apart, so its header leads
    // back to the Recordset's.
    InitHeader(&recordset->fields.header, &FieldsSlotTables, &recordset->header);
    recordset->fields.recordset = recordset;
    recordset->source = NewBstr(u"");
    recordset->sort = NewBstr(u"");
    recordset->index = NewBstr(u"");
    VariantInit(&recordset->filter);
    V_VT(&recordset->filter) = VT_I4;
    V_I4(&recordset->filter) = 0;
    // These defaults are the ones ADO documents: server-side cursor, read-only lock, a cache of
    // one row and ten rows per page.
    recordset->cursorLocation = 2;
    recordset->lockType = 1;
    recordset->cacheSize = 1;
    recordset->pageSize = 10;
    recordset->view.position = -1;
    recordset->properties = NewProperties("Recordset");
    // The allocations are checked together, at the end. DestroyRecordset can take the half-built
    // object because it tests properties for null and the other members are in a state it can
    // release.
    if (!recordset->source || !recordset->sort || !recordset->index || !recordset->properties) {
        DestroyRecordset(&recordset->header);
        return nullptr;
    }
    Properties* p = recordset->properties;
    SetTextProperty(p, "Unique Table", u"");
    SetTextProperty(p, "Unique Schema", u"");
    SetTextProperty(p, "Unique Catalog", u"");
    SetTextProperty(p, "Resync Command", u"");
    SetIntProperty(p, "Update Resync", 1, 0);
    SetIntProperty(p, "Update Criteria", 2, 0);
    SetIntProperty(p, "Bookmarkable", 1, 1);
    SetIntProperty(p, "Preserve on Commit", 1, 1);
    SetIntProperty(p, "Preserve on Abort", 1, 1);
    SetIntProperty(p, "Initial Fetch Size", 50, 0);
    SetIntProperty(p, "Background Fetch Size", 15, 0);
    SetIntProperty(p, "Batch Size", 15, 0);
    SetIntProperty(p, "Auto Recalc", 1, 0);
    SetIntProperty(p, "Maximum Rows", 0, 0);
    return recordset;
}

ObjectHeader* NewRecordset() {
    Recordset* recordset = NewRecordsetObject();
    return recordset ? &recordset->header : nullptr;
}

// Shows a result that has already been produced, without running a statement. It owns result from
// the call on: when it returns null the rows have been freed, so the caller must not free them.
Recordset* NewRecordsetOver(Connection* connection, ResultSet* result, const char16_t* source) {
    Recordset* recordset = NewRecordsetObject();
    SharedResult* shared = recordset ? NewShared(result, connection ? connection->openDatabase : nullptr) : nullptr;
    // Covers both a missing Recordset and a missing SharedResult; only in this case does the
    // result still need freeing by hand.
    if (!shared) {
        FreeResultSet(result);
        if (recordset) ObjectRelease(&recordset->header);
        return nullptr;
    }
    if (connection) {
        ObjectAddRef(&connection->header);
        recordset->activeConnection = connection;
    }
    // Running out of memory for the source text is tolerated: the Recordset then keeps its empty
    // Source.
    BSTR text = NewBstr(source);
    if (text) {
        SysFreeString(recordset->source);
        recordset->source = text;
    }
    // AttachResult has taken care of the shared result, so releasing the Recordset is enough.
    if (FAILED(AttachResult(recordset, shared))) {
        ObjectRelease(&recordset->header);
        return nullptr;
    }
    return recordset;
}

// Final release. CloseData comes first because it moves the live Fields to the retired lists,
// which are then freed here together with those of earlier openings. The Recordset's memory goes
// last, since the Fields are reached through it.
void DestroyRecordset(ObjectHeader* object) {
    Recordset* recordset = reinterpret_cast<Recordset*>(object);
    CloseData(recordset);
    for (int32_t i = 0; i < recordset->retiredCount; i++) {
        for (int32_t f = 0; f < recordset->retired[i].count; f++) {
            Field* field = recordset->retired[i].fields[f];
            // A Field may have no properties object, hence the test.
            if (field->properties) ObjectRelease(&field->properties->header);
            free(field);
        }
        free(recordset->retired[i].fields);
    }
    free(recordset->retired);
    // Fields that could not be retired for want of memory.
    for (int32_t f = 0; f < recordset->fieldCount; f++) {
        if (recordset->fieldArray[f]->properties) ObjectRelease(&recordset->fieldArray[f]->properties->header);
        free(recordset->fieldArray[f]);
    }
    free(recordset->fieldArray);
    CutConnectionPoint(&recordset->connectionPoint);
    if (recordset->activeConnection) ObjectRelease(&recordset->activeConnection->header);
    if (recordset->activeCommand) ObjectRelease(recordset->activeCommand);
    SysFreeString(recordset->source);
    SysFreeString(recordset->sort);
    SysFreeString(recordset->index);
    VariantClear(&recordset->filter);
    if (recordset->properties) ObjectRelease(&recordset->properties->header);
    free(recordset);
    // Balances the CountObjectMade in NewRecordsetObject, also when construction failed halfway.
    CountObjectFreed();
}

// Recordset members.

HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoRecordset* self, AdoProperties** value) {
    if (!value) return E_POINTER;
    Properties* properties = RecordsetOf(self)->properties;
    // The caller gets a reference of its own and has to release it, as COM requires of returned
    // interfaces.
    ObjectAddRef(&properties->header);
    *value = reinterpret_cast<AdoProperties*>(properties);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Open(AdoRecordset* self, VARIANT source, VARIANT activeConnection,
                                      LONG cursorType, LONG lockType, LONG options) {
    Recordset* recordset = RecordsetOf(self);
    // Checked before any setting is touched, so a refused call leaves the open Recordset as it
    // was.
    if (recordset->state == 1) return Raise(recordset, ErrorObjectOpen);
    const VARIANT* plain = FollowVariant(&source);
    if (!plain) return Raise(recordset, ErrorWrongArguments);
    if (V_VT(plain) == VT_BSTR) {
        // A text source replaces a Command set earlier; if the Command stayed, OpenSource would
        // run its text instead.
        if (recordset->activeCommand) ObjectRelease(recordset->activeCommand);
        recordset->activeCommand = nullptr;
        HRESULT hr = StoreText(&recordset->source, V_BSTR(plain));
        if (FAILED(hr)) return hr;
    } else if (!VariantIsMissing(plain)) {
        IUnknown* object = V_VT(plain) == VT_DISPATCH ? V_DISPATCH(plain)
                           : V_VT(plain) == VT_UNKNOWN ? V_UNKNOWN(plain) : nullptr;
        // The reference that comes with the Command is stored as it is, after the old one has been
        // released. A missing source skips both branches and keeps what the Source property set
        // before.
        Command* command = DispatchToOwnCommand(object);
        if (!command) return Raise(recordset, ErrorWrongArguments);
        if (recordset->activeCommand) ObjectRelease(recordset->activeCommand);
        recordset->activeCommand = &command->header;
    }
    HRESULT hr = SetActiveConnection(recordset, &activeConnection);
    if (FAILED(hr)) return hr;
    // Unspecified arguments keep the properties as they stand: -1 for the cursor type, and 0 or
    // less for the lock type. Negative options become 0, which OpenSource reads as no command type
    // given.
    if (cursorType >= 0) recordset->cursorType = cursorType;
    if (lockType > 0) recordset->lockType = lockType;
    recordset->options = options < 0 ? 0 : options;
    return OpenSource(recordset);
}

HRESULT STDMETHODCALLTYPE Member_Close(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (recordset->state != 1) return Raise(recordset, ErrorObjectClosed);
    CloseData(recordset);
    recordset->state = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Requery(AdoRecordset* self, LONG) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // An edit under way would be lost with its buffer, so the query is refused until the edit is
    // settled.
    if (recordset->editMode) return Raise(recordset, ErrorNotAllowedInContext);
    // Filter, Sort, Index, source and options outlive CloseData, and OpenSource applies them to
    // the new rows. If it fails, the Recordset stays closed.
    CloseData(recordset);
    recordset->state = 0;
    return OpenSource(recordset);
}

HRESULT STDMETHODCALLTYPE Member_get_State(AdoRecordset* self, LONG* value) {
    return GetInt(value, RecordsetOf(self)->state);
}

HRESULT STDMETHODCALLTYPE Member_get_RecordCount(AdoRecordset* self, ADO_LONGPTR* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    // The count comes from the view, so rows hidden by the Filter are not in it.
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = recordset->view.count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Source(AdoRecordset* self, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantInit(value);
    Recordset* recordset = RecordsetOf(self);
    // With a Command attached, its current text is shown, not the one stored at the last opening.
    // The caller gets a copy to free.
    BSTR shown = recordset->activeCommand ? reinterpret_cast<Command*>(recordset->activeCommand)->commandText
                                          : recordset->source;
    BSTR text = NewBstrLength(BstrText(shown), SysStringLen(shown));
    if (!text) return E_OUTOFMEMORY;
    V_VT(value) = VT_BSTR;
    V_BSTR(value) = text;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_putref_Source(AdoRecordset* self, IDispatch* value) {
    Recordset* recordset = RecordsetOf(self);
    Command* command = DispatchToOwnCommand(value);
    if (recordset->state == 1) {
        // DispatchToOwnCommand may have given us a reference, which must go back when the call is
        // refused.
        if (command) ObjectRelease(&command->header);
        return Raise(recordset, ErrorObjectOpen);
    }
    if (recordset->activeCommand) ObjectRelease(recordset->activeCommand);
    // Something that is not one of our Commands, null included, detaches the present one.
    recordset->activeCommand = command ? &command->header : nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_put_Source(AdoRecordset* self, BSTR value) {
    Recordset* recordset = RecordsetOf(self);
    if (recordset->state == 1) return Raise(recordset, ErrorObjectOpen);
    return StoreText(&recordset->source, value);
}

HRESULT STDMETHODCALLTYPE Member_put_ActiveConnection(AdoRecordset* self, VARIANT value) {
    Recordset* recordset = RecordsetOf(self);
    HRESULT hr = SetActiveConnection(recordset, &value);
    if (FAILED(hr)) return hr;
    // A missing value detaches the connection only while the Recordset is not open; on an open one
    // it changes nothing and still succeeds.
    if (hr == 1 && recordset->state != 1) SetConnection(recordset, nullptr);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_putref_ActiveADOConnection(AdoRecordset* self, IDispatch* value) {
    // The wrapper borrows value without adding a reference, so it must not be cleared here:
    // VariantClear would release an object the caller owns.
    VARIANT wrapped;
    VariantInit(&wrapped);
    V_VT(&wrapped) = VT_DISPATCH;
    V_DISPATCH(&wrapped) = value;
    return Member_put_ActiveConnection(self, wrapped);
}

HRESULT STDMETHODCALLTYPE Member_get_ActiveConnection(AdoRecordset* self, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantInit(value);
    Connection* connection = RecordsetOf(self)->activeConnection;
    if (!connection) {
        // No connection is reported as Null with success, not as an error.
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    ObjectAddRef(&connection->header);
    V_VT(value) = VT_DISPATCH;
    V_DISPATCH(value) = reinterpret_cast<IDispatch*>(connection);
    return S_OK;
}

// Generates a getter and a setter that store the number unchecked, open or closed. Out-of-range
// values are dealt with where they are used, as PageSizeOf does, and SettleCursorType may
// overwrite the cursor type at the next opening.
#define QLR_INT_PROPERTY(member, field)                                               \
    HRESULT STDMETHODCALLTYPE Member_get_##member(AdoRecordset* self, LONG* value) {  \
        return GetInt(value, RecordsetOf(self)->field);                               \
    }                                                                                 \
    HRESULT STDMETHODCALLTYPE Member_put_##member(AdoRecordset* self, LONG value) {   \
        RecordsetOf(self)->field = value;                                             \
        return S_OK;                                                                  \
    }
QLR_INT_PROPERTY(CacheSize, cacheSize)
QLR_INT_PROPERTY(CursorType, cursorType)
QLR_INT_PROPERTY(LockType, lockType)
QLR_INT_PROPERTY(CursorLocation, cursorLocation)
QLR_INT_PROPERTY(PageSize, pageSize)
#undef QLR_INT_PROPERTY

HRESULT STDMETHODCALLTYPE Member_get_MaxRecords(AdoRecordset* self, ADO_LONGPTR* value) {
    if (!value) return E_POINTER;
    *value = RecordsetOf(self)->maxRecords;
    return S_OK;
}
// Read by OpenSource when the statement runs, so a new limit takes effect at the next Open or
// Requery and leaves the rows already shown alone.
HRESULT STDMETHODCALLTYPE Member_put_MaxRecords(AdoRecordset* self, ADO_LONGPTR value) {
    RecordsetOf(self)->maxRecords = value;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_BOF(AdoRecordset* self, VARIANT_BOOL* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    // The view is told whether a new row is being added (edit mode 2), because such a row is not
    // yet at any position in it.
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = ViewBof(&recordset->view, recordset->editMode == 2) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_EOF(AdoRecordset* self, VARIANT_BOOL* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = ViewEof(&recordset->view, recordset->editMode == 2) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_MoveNext(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // A pending edit is settled while its row is still current. If that fails, the position does
    // not move and the caller can correct the edit.
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    if (ViewMoveNext(&recordset->view)) return Raise(recordset, ErrorNoCurrentRecord);
    ResetChunks(recordset);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_MovePrevious(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    if (ViewMovePrevious(&recordset->view)) return Raise(recordset, ErrorNoCurrentRecord);
    ResetChunks(recordset);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_MoveFirst(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    // Unlike MoveNext and MovePrevious, this one and MoveLast raise no error of their own, even
    // when the view has no rows.
    ViewMoveFirst(&recordset->view);
    ResetChunks(recordset);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_MoveLast(AdoRecordset* self) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    ViewMoveLast(&recordset->view);
    ResetChunks(recordset);
    return S_OK;
}

namespace {

// -1 when the VARIANT is no bookmark of a row in the view.
int32_t BookmarkToPosition(Recordset* recordset, const VARIANT* bookmark) {
    TypedValue value;
    // Null, text and binary values are turned away before ValueToDouble, since a bookmark is a
    // number.
    if (!VariantToValue(bookmark, &value)) return -1;
    int32_t position = -1;
    if (value.kind != ValueNull && value.kind != ValueText && value.kind != ValueBinary)
        position = BookmarkPosition(&recordset->view, ValueToDouble(&value));
    FreeValue(&value);
    return position;
}

// Start of Move: -2 for a bad bookmark.
int64_t MoveStart(Recordset* recordset, const VARIANT* start) {
    // A missing start means the current position, which can be -1 before the first row. That is
    // why a bad bookmark needs another value, -2.
    const VARIANT* plain = FollowVariant(start);
    if (!plain || VariantIsMissing(plain)) return recordset->view.position;
    TypedValue value;
    // Integers 0, 1 and 2 are ADO's current, first and last constants. Member_get_Bookmark hands
    // out doubles, so a real bookmark worth 1.0 is not an integer and is looked up as a bookmark
    // below. In an empty view, last gives -1.
    if (VariantToValue(plain, &value) &&
        (value.kind == ValueByte || value.kind == ValueInteger || value.kind == ValueLong) &&
        value.integer >= 0 && value.integer <= 2) {
        if (value.integer == 0) return recordset->view.position;
        if (value.integer == 1) return 0;
        return recordset->view.count - 1;
    }
    FreeValue(&value);
    int32_t position = BookmarkToPosition(recordset, plain);
    return position < 0 ? -2 : position;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Member_Move(AdoRecordset* self, ADO_LONGPTR numRecords, VARIANT start) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    // Worked out after CommitEdit, because the start may be the view's current position and
    // settling the edit can change the view.
    int64_t from = MoveStart(recordset, &start);
    if (from == -2) return Raise(recordset, ErrorWrongArguments);
    if (ViewMove(&recordset->view, from, int64_t(numRecords))) return Raise(recordset, ErrorNoCurrentRecord);
    ResetChunks(recordset);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Bookmark(AdoRecordset* self, VARIANT* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    double bookmark = 0;
    if (!ViewBookmark(&recordset->view, &bookmark)) return Raise(recordset, ErrorNoCurrentRecord);
    VariantInit(value);
    // Returned as a double on purpose: Move and Find read small integers as the current, first and
    // last constants.
    V_VT(value) = VT_R8;
    V_R8(value) = bookmark;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_put_Bookmark(AdoRecordset* self, VARIANT value) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    int32_t position = BookmarkToPosition(recordset, &value);
    if (position < 0) return Raise(recordset, ErrorWrongArguments);
    // Going to the row already current does nothing, so a pending edit and the chunk offsets
    // survive. A deleted current row does not count as being there.
    if (position == recordset->view.position && !recordset->view.currentDeleted) return S_OK;
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    SetPosition(recordset, position);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_CompareBookmarks(AdoRecordset* self, VARIANT first, VARIANT second, LONG* compare) {
    Recordset* recordset = RecordsetOf(self);
    if (!compare) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // Bookmarks are compared by where their rows stand in this view, so Sort affects the outcome.
    // Positions 5 and 2 give 2 (greater), 2 and 5 give 0, equal ones 1; a bookmark outside the
    // view gives 4, not comparable.
    int32_t a = BookmarkToPosition(recordset, &first), b = BookmarkToPosition(recordset, &second);
    *compare = a < 0 || b < 0 ? 4 : (a < b ? 0 : (a == b ? 1 : 2));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_AbsolutePosition(AdoRecordset* self, ADO_LONGPTR* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = ADO_LONGPTR(ViewAbsolutePosition(&recordset->view, recordset->editMode == 2));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_put_AbsolutePosition(AdoRecordset* self, ADO_LONGPTR value) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    // Positions are counted from 1 for the caller and from 0 in the view: with 25 rows, 1 to 25
    // are accepted and 25 becomes 24. The test is made on 64 bits before the cast, so a huge value
    // is refused instead of being cut down to a valid one.
    if (int64_t(value) < 1 || int64_t(value) > recordset->view.count) return Raise(recordset, ErrorWrongArguments);
    SetPosition(recordset, int32_t(value - 1));
    return S_OK;
}

namespace {
// The page size is stored unchecked, so 0 or a negative one is read as 10 here. This also keeps
// the divisions below from dividing by zero.
int64_t PageSizeOf(Recordset* recordset) { return recordset->pageSize > 0 ? recordset->pageSize : 10; }
}  // namespace

HRESULT STDMETHODCALLTYPE Member_get_PageCount(AdoRecordset* self, ADO_LONGPTR* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    // The division rounds up: 25 rows at 10 per page give (25 + 9) / 10 = 3 pages, and no rows
    // give 0.
    int64_t size = PageSizeOf(recordset);
    *value = ADO_LONGPTR((recordset->view.count + size - 1) / size);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_AbsolutePage(AdoRecordset* self, ADO_LONGPTR* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    const RecordsetView& view = recordset->view;
    // An empty view answers -3 wherever the position is, and so does standing past the end; -2
    // means before the first row. These are ADO's EOF and BOF positions. Otherwise pages start at
    // 1: position 20 at 10 per page is on page 3.
    if (view.count == 0 || view.position >= view.count) *value = -3;
    else if (view.position < 0) *value = -2;
    else *value = ADO_LONGPTR(view.position / PageSizeOf(recordset) + 1);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_put_AbsolutePage(AdoRecordset* self, ADO_LONGPTR value) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    // Pages below 1 or beyond what 32 bits can reach are refused before any product can overflow.
    int64_t page = int64_t(value);
    int64_t size = PageSizeOf(recordset);
    // With a size of 10 the quotient is 214748364, so page 214748365 is the last to get through;
    // the product is then 2147483640 and still fits 32 bits.
    if (page < 1 || page - 1 > 2147483647 / size) return Raise(recordset, ErrorWrongArguments);
    int64_t first = size * (page - 1);
    // A page must start on an existing row. With 25 rows at 10 per page, page 3 starts at 20 and
    // is accepted, page 4 would start at 30 and is refused.
    if (first >= 2147483647 || first >= recordset->view.count) return Raise(recordset, ErrorWrongArguments);
    SetPosition(recordset, int32_t(first));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Filter(AdoRecordset* self, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantInit(value);
    return VariantCopy(value, &RecordsetOf(self)->filter);
}

HRESULT STDMETHODCALLTYPE Member_put_Filter(AdoRecordset* self, VARIANT value) {
    Recordset* recordset = RecordsetOf(self);
    if (HasResult(recordset)) {
        HRESULT settled = CommitEdit(recordset);
        if (FAILED(settled)) return settled;
    }
    const VARIANT* plain = FollowVariant(&value);
    int32_t constant = 0;
    // A reference that leads nowhere is given a type no case below handles, so it ends in the
    // refusal.
    VARTYPE type = plain ? V_VT(plain) : VARTYPE(VT_BYREF | VT_VARIANT);
    if (type == VT_BSTR && SysStringLen(V_BSTR(plain)) > 0) {
        // Without a result there are no columns to check the text against. It is kept unparsed,
        // and AttachResult parses it at the next opening.
        if (!HasResult(recordset)) {
            VARIANT copy;
            VariantInit(&copy);
            HRESULT hr = VariantCopy(&copy, const_cast<VARIANT*>(plain));
            if (FAILED(hr)) return hr;
            VariantClear(&recordset->filter);
            recordset->filter = copy;
            return S_OK;
        }
        // Parsing goes to a local and the copy of the text is made before anything is replaced, so
        // a refused text or a lack of memory leaves the former Filter working.
        Criteria parsed;
        if (!ParseRecordsetCriteria(ResultOf(recordset), BstrText(V_BSTR(plain)), SysStringLen(V_BSTR(plain)), &parsed)) {
            LogRefused("Filter", plain, 199);
            return Raise(recordset, ErrorWrongArguments);
        }
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, const_cast<VARIANT*>(plain));
        if (FAILED(hr)) {
            FreeCriteria(&parsed);
            return hr;
        }
        FreeCriteria(&recordset->criteria);
        // The structure is moved, not duplicated: from here the Recordset owns what parsed points
        // to, and it must not be freed through the local. The same goes for copy.
        recordset->criteria = parsed;
        VariantClear(&recordset->filter);
        recordset->filter = copy;
        return Rebuild(recordset) ? S_OK : E_OUTOFMEMORY;
    }
    switch (type) {
    // Empty text, Empty and Null all remove the Filter, as constant 0 does.
    case VT_BSTR: case VT_EMPTY: case VT_NULL: constant = 0; break;
    case VT_I2: constant = V_I2(plain); break;
    case VT_I4: constant = V_I4(plain); break;
    default:
        DebugLog("Filter : genre %d pas fait", int(type));
        return Raise(recordset, ErrorFilterNotDone);
    }
    FreeCriteria(&recordset->criteria);
    VariantClear(&recordset->filter);
    // Whatever type it came in, the constant is kept as VT_I4, and that is what get_Filter
    // returns.
    V_VT(&recordset->filter) = VT_I4;
    V_I4(&recordset->filter) = constant;
    if (HasResult(recordset) && !Rebuild(recordset)) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Find(AdoRecordset* self, BSTR criteriaText, ADO_LONGPTR skipRecords,
                                      LONG searchDirection, VARIANT start) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    Criteria criteria;
    if (!ParseRecordsetCriteria(ResultOf(recordset), BstrText(criteriaText), SysStringLen(criteriaText), &criteria)) {
        char shown[120];
        CopyForLog(shown, 119, BstrText(criteriaText), long(SysStringLen(criteriaText)));
        DebugLog("Find refuse : %s", shown);
        return Raise(recordset, ErrorWrongArguments);
    }
    // Only the sign of the direction counts; 0 searches forward.
    int backward = searchDirection < 0;
    const RecordsetView& view = recordset->view;
    const VARIANT* plain = FollowVariant(&start);
    int64_t from = view.position;
    HRESULT hr = S_OK;
    if (!plain || VariantIsMissing(plain)) {
        // Without a start the search needs a row to leave from. Forward from before the first row,
        // or backward from past the end, is an error, as is an empty view; forward from past the
        // end is allowed.
        if (view.count == 0 || (!backward && view.position < 0) || (backward && view.position >= view.count))
            hr = Raise(recordset, ErrorNoCurrentRecord);
    } else {
        TypedValue value;
        int converted = VariantToValue(plain, &value);
        // The integers 0, 1 and 2 mean current, first and last row, as in MoveStart; anything else
        // is tried as a bookmark.
        if (converted && (value.kind == ValueInteger || value.kind == ValueLong) && value.integer >= 0 &&
            value.integer <= 2) {
            from = value.integer == 0 ? view.position : value.integer == 1 ? 0 : view.count - 1;
        } else {
            int32_t position = BookmarkToPosition(recordset, plain);
            if (position < 0) hr = Raise(recordset, ErrorWrongArguments);
            from = position;
        }
        FreeValue(&value);
    }
    // Errors found above are gathered in hr so that the parsed criteria are freed at one place
    // before leaving.
    if (FAILED(hr)) {
        FreeCriteria(&criteria);
        return hr;
    }
    // A skip near the integer limits is held there instead of wrapping back into the view.
    int64_t first = SaturatingAdd(from, int64_t(skipRecords));
    // The position found is taken over as it is, so a search without a match also moves the
    // Recordset, to wherever FindInView says.
    int32_t found = FindInView(&view, ResultOf(recordset), &criteria, first, backward);
    FreeCriteria(&criteria);
    SetPosition(recordset, found);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Sort(AdoRecordset* self, BSTR* value) {
    Recordset* recordset = RecordsetOf(self);
    return HandOutText(value, BstrText(recordset->sort));
}

HRESULT STDMETHODCALLTYPE Member_put_Sort(AdoRecordset* self, BSTR value) {
    Recordset* recordset = RecordsetOf(self);
    if (HasResult(recordset)) {
        HRESULT settled = CommitEdit(recordset);
        if (FAILED(settled)) return settled;
    }
    // The text is stored even while closed; Rebuild reads it at the next opening. Emptying it
    // brings back the order of the Index, if there is one.
    HRESULT hr = StoreText(&recordset->sort, value);
    if (FAILED(hr)) return hr;
    if (HasResult(recordset) && !Rebuild(recordset)) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Index(AdoRecordset* self, BSTR* value) {
    Recordset* recordset = RecordsetOf(self);
    // While closed, the stored name is shown as set. On an open Recordset that is not on a table
    // directly, the name has no effect and an empty text is returned.
    if (recordset->state != 1 || IsTableDirect(recordset)) return HandOutText(value, BstrText(recordset->index));
    return HandOutText(value, u"");
}

HRESULT STDMETHODCALLTYPE Member_put_Index(AdoRecordset* self, BSTR value) {
    Recordset* recordset = RecordsetOf(self);
    // While closed the name is accepted unchecked; OpenSource refuses it later if the table has no
    // such index.
    if (recordset->state != 1) return StoreText(&recordset->index, value);
    if (!IsTableDirect(recordset)) return Raise(recordset, ErrorNoIndexInterface);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    BSTR previous = recordset->index;
    // Cleared first so that StoreText does not see the old name, which is kept aside in case the
    // new one has to be given up.
    recordset->index = nullptr;
    HRESULT hr = StoreText(&recordset->index, value);
    if (FAILED(hr)) {
        recordset->index = previous;
        return hr;
    }
    // IndexByName reads the name from the Recordset, which is why it is stored before being
    // checked. An empty name is valid and removes the index order.
    if (SysStringLen(recordset->index) > 0 && !IndexByName(recordset)) {
        char shown[80];
        CopyForLog(shown, 79, BstrText(recordset->index), long(SysStringLen(recordset->index)));
        DebugLog("Recordset.Index : « %s » n'est pas un index de la table", shown);
        char16_t message[200];
        // The message quotes the refused name, so it has to be built before that string is freed
        // and the previous one put back.
        FillMessage(message, 200, ErrorNotAnIndex, BstrText(recordset->index), nullptr);
        SysFreeString(recordset->index);
        recordset->index = previous;
        return RaiseError(ErrorsOf(recordset), HRESULT(ProviderErrors[ErrorNotAnIndex].hresult), message);
    }
    SysFreeString(previous);
    return Rebuild(recordset) ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE Member_Seek(AdoRecordset* self, VARIANT keyValues, LONG option) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    if (!IsTableDirect(recordset)) return Raise(recordset, ErrorNoIndexInterface);
    ResultSet* result = ResultOf(recordset);
    const IndexDefinition* index = IndexByName(recordset);
    SortKey keys[MaxSortKeys];
    // The index gives the key columns, in order. No index chosen, or one without usable columns,
    // makes keyCount 0 and ends the call.
    int keyCount = index ? SeekColumns(result, index, keys) : 0;
    if (!keyCount) return Raise(recordset, ErrorIndexDoesNotExist);
    // The six values are ADO's seek options, one bit each; combinations such as 3 are refused.
    if (option != 1 && option != 2 && option != 4 && option != 8 && option != 16 && option != 32)
        return Raise(recordset, ErrorWrongArguments);
    const VARIANT* plain = FollowVariant(&keyValues);
    if (!plain) return Raise(recordset, ErrorWrongArguments);
    // A plain value is treated as a list of one, so the loop below serves both forms.
    const VARIANT* given = plain;
    uint64_t count = 1;
    if (V_VT(plain) & VT_ARRAY) {
        SAFEARRAY* array = (V_VT(plain) & VT_BYREF) ? (V_ARRAYREF(plain) ? *V_ARRAYREF(plain) : nullptr) : V_ARRAY(plain);
        // An array must hold VARIANTs, have one dimension and not be empty; the mask strips the
        // array and reference bits to leave the element type.
        if ((V_VT(plain) & VT_TYPEMASK) != VT_VARIANT || !array || SafeArrayGetDim(array) != 1 ||
            array->rgsabound[0].cElements == 0)
            return Raise(recordset, ErrorWrongArguments);
        count = array->rgsabound[0].cElements;
        given = static_cast<const VARIANT*>(array->pvData);
    }
    // Fewer values than key columns are allowed and compare the leading columns only: one value on
    // a three-column index seeks on the first. More would overrun the keys.
    if (count > uint64_t(keyCount)) return Raise(recordset, ErrorWrongArguments);
    // Zeroed at the start, so that the cleanup never meets a value that was not set.
    TypedValue values[MaxSortKeys] = {};
    for (uint64_t k = 0; k < count; k++) {
        // Each value is converted to the type of its key column, as the stored values have, before
        // being compared.
        if (!VariantToValue(&given[k], &values[k]) ||
            !CoerceForField(&values[k], &result->columns[keys[k].column])) {
            // Runs up to k included, since the value may have been read and then have failed its
            // conversion.
            for (uint64_t f = 0; f <= k; f++) FreeValue(&values[f]);
            return Raise(recordset, ErrorWrongValueType);
        }
    }
    int32_t position = SeekView(&recordset->view, result, keys, values, int(count), int(option));
    for (uint64_t k = 0; k < count; k++) FreeValue(&values[k]);
    SetPosition(recordset, position);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_EditMode(AdoRecordset* self, LONG* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = recordset->editMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Status(AdoRecordset* self, LONG* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!value) return E_POINTER;
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    *value = recordset->editMode == 2 ? 1 : recordset->editMode == 1 ? 2 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_Fields(AdoRecordset* self, AdoFields** value) {
    if (!value) return E_POINTER;
    Recordset* recordset = RecordsetOf(self);
    // The collection lives inside the Recordset, so the reference is taken on the Recordset, which
    // keeps both alive.
    ObjectAddRef(&recordset->header);
    *value = reinterpret_cast<AdoFields*>(&recordset->fields);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_get_MarshalOptions(AdoRecordset*, LONG* value) { return GetInt(value, 0); }
// The value is accepted and dropped; the getter goes on returning 0.
HRESULT STDMETHODCALLTYPE Member_put_MarshalOptions(AdoRecordset*, LONG) { return S_OK; }
HRESULT STDMETHODCALLTYPE Member_get_StayInSync(AdoRecordset*, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_put_StayInSync(AdoRecordset*, VARIANT_BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE Member_get_DataSource(AdoRecordset*, IUnknown** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_DataMember(AdoRecordset*, BSTR* value) { return HandOutText(value, u""); }
HRESULT STDMETHODCALLTYPE Member_NextADORecordset(AdoRecordset*, VARIANT*, AdoRecordset** value) {
    // A null Recordset with success tells the caller that there is no further result.
    if (value) *value = nullptr;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_Resync(AdoRecordset*, LONG, LONG) { return S_OK; }
HRESULT STDMETHODCALLTYPE Member__xResync(AdoRecordset*, LONG) { return S_OK; }
HRESULT STDMETHODCALLTYPE Member_Cancel(AdoRecordset*) { return S_OK; }
HRESULT STDMETHODCALLTYPE Member_get_ActiveCommand(AdoRecordset* self, IDispatch** value) {
    if (!value) return E_POINTER;
    ObjectHeader* command = RecordsetOf(self)->activeCommand;
    if (command) ObjectAddRef(command);
    *value = reinterpret_cast<IDispatch*>(command);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_Supports(AdoRecordset* self, LONG options, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    Recordset* recordset = RecordsetOf(self);
    // Bits granted whatever the state of the Recordset. Those for Seek and Index are added only
    // when open directly on a table, and the editing ones only with a base table, a lock type
    // other than 1 and a database that is not read-only.
    uint32_t supported = 0xE6300;
    if (recordset->state == 1 && IsTableDirect(recordset)) supported |= 0xC00000;
    ResultSet* result = ResultOf(recordset);
    Connection* connection = recordset->activeConnection;
    // The answer below is true only if every bit asked for is granted: 0xC00200 on a closed
    // Recordset leaves 0xC00000 over and gives false, while 0 gives true.
    if (result && result->baseTable && recordset->lockType != 1 && connection && connection->openDatabase &&
        !connection->openDatabase->database->readOnly)
        supported |= 0x1018C00;
    *value = (uint32_t(options) & ~supported) == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

namespace {

HRESULT CloneRecordset(Recordset* recordset, LONG lockType, AdoRecordset** value) {
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    if (!value) return E_POINTER;
    *value = nullptr;
    // The clone shares the rows and has its own position, Fields and edit buffer. Source, index,
    // connection and cursor settings are carried over; Filter and Sort are not, so it starts with
    // an unfiltered view.
    Recordset* clone = NewRecordsetObject();
    if (!clone) return E_OUTOFMEMORY;
    if (recordset->activeConnection) {
        ObjectAddRef(&recordset->activeConnection->header);
        clone->activeConnection = recordset->activeConnection;
    }
    if (recordset->activeCommand) {
        ObjectAddRef(recordset->activeCommand);
        clone->activeCommand = recordset->activeCommand;
    }
    HRESULT hr = StoreText(&clone->source, recordset->source);
    if (SUCCEEDED(hr)) hr = StoreText(&clone->index, recordset->index);
    clone->cursorLocation = recordset->cursorLocation;
    clone->cursorType = recordset->cursorType;
    clone->options = recordset->options;
    clone->tableDirect = recordset->tableDirect;
    // A lock type of 0 or less, such as the -1 passed by _xClone, means the same as the original.
    clone->lockType = lockType > 0 ? lockType : recordset->lockType;
    if (SUCCEEDED(hr)) {
        // Counted before the call because AttachResult takes over one reference, and gives it back
        // itself if it fails.
        InterlockedIncrement(&recordset->shared->count);
        hr = AttachResult(clone, recordset->shared);
    }
    if (FAILED(hr)) {
        ObjectRelease(&clone->header);
        return hr;
    }
    *value = reinterpret_cast<AdoRecordset*>(clone);
    return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Member_Clone(AdoRecordset* self, LONG lockType, AdoRecordset** value) {
    return CloneRecordset(RecordsetOf(self), lockType, value);
}
HRESULT STDMETHODCALLTYPE Member__xClone(AdoRecordset* self, AdoRecordset** value) {
    return CloneRecordset(RecordsetOf(self), -1, value);
}

HRESULT STDMETHODCALLTYPE Member_GetRows(AdoRecordset* self, LONG rows, VARIANT, VARIANT fields, VARIANT* value) {
    Recordset* recordset = RecordsetOf(self);
    if (!HasResult(recordset)) return Raise(recordset, ErrorObjectClosed);
    if (!value) return E_POINTER;
    if (!VariantIsMissing(FollowVariant(&fields))) return Raise(recordset, ErrorGetRowsFieldsNotDone);
    HRESULT settled = CommitEdit(recordset);
    if (FAILED(settled)) return settled;
    RecordsetView& view = recordset->view;
    // Checked after CommitEdit, as settling an edit can change which row is current.
    if (view.currentDeleted || view.position < 0 || view.position >= view.count)
        return Raise(recordset, ErrorNoCurrentRecord);
    int64_t available = view.count - view.position;
    // At position 2 of 10 rows, 8 are available: asking for 3 gives 3, while asking for 20, 0 or
    // -1 gives 8.
    int64_t count = rows <= 0 || rows >= available ? available : rows;
    ResultSet* result = ResultOf(recordset);
    // First dimension the fields, second the rows; element indexes follow the same order.
    SAFEARRAYBOUND bounds[2] = {{ULONG(result->columnCount), 0}, {ULONG(count), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return E_OUTOFMEMORY;
    for (int64_t i = 0; i < count; i++) {
        // The view holds row numbers of the result, so rows come out in the Sort order and without
        // those filtered away.
        const TypedValue* row = result->rows[view.rows[view.position + i]].values;
        for (int32_t j = 0; j < result->columnCount; j++) {
            LONG indexes[2] = {LONG(j), LONG(i)};
            VARIANT cell;
            HRESULT hr = ValueToVariant(&row[j], &cell);
            if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, indexes, &cell);
            // SafeArrayPutElement stores a copy, so the local one is cleared on each turn, whether
            // it was stored or not.
            VariantClear(&cell);
            if (FAILED(hr)) {
                SafeArrayDestroy(array);
                return E_OUTOFMEMORY;
            }
        }
    }
    VariantInit(value);
    V_VT(value) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(value) = array;
    // The position moves past the rows handed out, from 2 to 5 after three rows, so that repeated
    // calls read on. Once the last row is taken it equals the count, which is the end.
    SetPosition(recordset, int32_t(view.position + count));
    return S_OK;
}

QLR_SLOT_TABLES(Recordset, AdoRecordset, QLR_RECORDSET_MEMBERS, DestroyRecordset)
