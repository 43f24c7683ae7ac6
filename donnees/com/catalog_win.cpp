// Catalog: read-only descriptions of the tables, columns, indexes, keys and views of the
// database behind a Connection. Every object it makes has the Catalog as owner.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalog.h"
#include "collation.h"
#include "database.h"
#include "objects.h"
#include "typed_value.h"

// Presents the catalog of an open database as COM objects. A Catalog holds a Connection; asking it
// for Tables or Views turns the engine's catalog entries into named items, and a table reads its
// definition when its Columns, Indexes or Keys are first asked for. The lists are rebuilt when the
// database's change count moves or the connection is replaced. Collections and items are recorded
// in the Catalog's made list and freed only with it, so those handed out earlier outlive a
// rebuild. The members at the end mostly check the out pointer, load what is needed and hand out a
// counted reference.
QLR_DECLARE_MEMBERS(QLR_CATALOG_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_TABLES_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_TABLE_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_COLUMNS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_COLUMN_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_INDEXES_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_INDEX_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_KEYS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_KEY_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_VIEWS_MEMBERS)
QLR_DECLARE_MEMBERS(QLR_VIEW_MEMBERS)

namespace {

// One layout serves the five kinds of collection; header.kind tells them apart. It owns the items
// array but not the objects in it, which belong to the Catalog's made list.
struct Collection {
    ObjectHeader header;
    int32_t count;
    ObjectHeader** items;
};

// tables and views are null until a load succeeds, and null again after a change of connection;
// LoadCatalogTables fills both together. changeSeen is the database's change count at that load.
struct Catalog {
    ObjectHeader header;
    Connection* activeConnection;
    Collection* tables;
    Collection* views;
    int32_t changeSeen;
    ObjectHeader** made;  // every object this Catalog made, freed with it
    int32_t madeCount;
};

// Every item begins with its name, which the collections search.
struct NamedItem {
    ObjectHeader header;
    // Searching and sorting cast an item to this type, so each item type must keep its header and
    // name first, in this order.
    BSTR name;
};

struct TableItem {
    ObjectHeader header;
    BSTR name;
    Catalog* catalog;
    const char16_t* typeText;
    int32_t entry;
    // Null until LoadTableChildren has run, which is how it knows that the three collections are
    // still to be made.
    Collection* columns;
    Collection* indexes;
    Collection* keys;
    Properties* properties;
};

struct ColumnItem {
    ObjectHeader header;
    BSTR name;
    BSTR relatedColumn;
    // sortOrder stays 0 except in the copy of a column that AddIndex lists in an index.
    int32_t type, definedSize, attributes, precision, sortOrder;
    uint8_t numericScale;
    Properties* properties;
};

struct IndexItem {
    ObjectHeader header;
    BSTR name;
    VARIANT_BOOL primaryKey, unique;
    int32_t indexNulls;
    Collection* columns;
    Properties* properties;
};

struct KeyItem {
    ObjectHeader header;
    BSTR name;
    BSTR relatedTable;
    int32_t type;
    Collection* columns;
};

struct ViewItem {
    ObjectHeader header;
    BSTR name;
};

// An interface pointer handed out here is the object's own address, so the way back is a plain
// cast with no check: T must be the type behind that interface.
template <class T, class Self>
T* Of(Self* self) {
    return reinterpret_cast<T*>(self);
}

}  // namespace

// Declared ahead because ItemSlotTables needs their addresses before QLR_SLOT_TABLES defines them
// at the end; extern also gives these const objects external linkage.
extern const KindSlotTables TablesSlotTables, TableSlotTables, ColumnsSlotTables, ColumnSlotTables,
    IndexesSlotTables, IndexSlotTables, KeysSlotTables, KeySlotTables, ViewsSlotTables, ViewSlotTables,
    CatalogSlotTables;

namespace {

const KindSlotTables* ItemSlotTables(int32_t kind) {
    switch (kind) {
    case KindTables: return &TablesSlotTables;
    case KindTable: return &TableSlotTables;
    case KindColumns: return &ColumnsSlotTables;
    case KindColumn: return &ColumnSlotTables;
    case KindIndexes: return &IndexesSlotTables;
    case KindIndex: return &IndexSlotTables;
    case KindKeys: return &KeysSlotTables;
    case KindKey: return &KeySlotTables;
    case KindViews: return &ViewsSlotTables;
    default: return &ViewSlotTables;
    }
}

// A zeroed object owned by the Catalog and kept in its list; none when memory is missing.
void* NewCollectionItem(Catalog* catalog, size_t size, int32_t kind) {
    ObjectHeader* object = static_cast<ObjectHeader*>(AllocateObject(size));
    // The list is grown before the object is set up: a failed realloc leaves the old list intact,
    // and only the new object has to be freed. A null object skips the realloc and takes the same
    // exit.
    ObjectHeader** grown = object ? static_cast<ObjectHeader**>(
                                        realloc(catalog->made, sizeof(ObjectHeader*) * (catalog->madeCount + 1)))
                                  : nullptr;
    if (!grown) {
        free(object);
        return nullptr;
    }
    catalog->made = grown;
    InitHeader(object, ItemSlotTables(kind), &catalog->header);
    catalog->made[catalog->madeCount++] = object;
    return object;
}

// Returns 0 when memory runs out, with the collection unchanged. The item is not lost then, since
// the made list already holds it.
int Append(Collection* collection, void* item) {
    ObjectHeader** grown =
        static_cast<ObjectHeader**>(realloc(collection->items, sizeof(ObjectHeader*) * (collection->count + 1)));
    if (!grown) return 0;
    collection->items = grown;
    collection->items[collection->count++] = static_cast<ObjectHeader*>(item);
    return 1;
}

Collection* NewCollection(Catalog* catalog, int32_t kind) {
    return static_cast<Collection*>(NewCollectionItem(catalog, sizeof(Collection), kind));
}

// DestroyCatalog calls this for each entry of the made list. A collection gives up only its array,
// because its items have entries of their own and would otherwise be freed twice. Half-built
// objects can come here: free and SysFreeString accept null, and properties are tested. Properties
// are released, not freed, since a caller may still hold a reference.
void FreeItem(ObjectHeader* object) {
    switch (object->kind) {
    case KindTables: case KindColumns: case KindIndexes: case KindKeys: case KindViews:
        free(reinterpret_cast<Collection*>(object)->items);
        break;
    case KindTable: {
        TableItem* table = reinterpret_cast<TableItem*>(object);
        SysFreeString(table->name);
        if (table->properties) ObjectRelease(&table->properties->header);
        break;
    }
    case KindColumn: {
        ColumnItem* column = reinterpret_cast<ColumnItem*>(object);
        SysFreeString(column->name);
        SysFreeString(column->relatedColumn);
        if (column->properties) ObjectRelease(&column->properties->header);
        break;
    }
    case KindIndex: {
        IndexItem* index = reinterpret_cast<IndexItem*>(object);
        SysFreeString(index->name);
        if (index->properties) ObjectRelease(&index->properties->header);
        break;
    }
    case KindKey: {
        KeyItem* key = reinterpret_cast<KeyItem*>(object);
        SysFreeString(key->name);
        SysFreeString(key->relatedTable);
        break;
    }
    default: SysFreeString(reinterpret_cast<ViewItem*>(object)->name); break;
    }
    free(object);
}

Errors* ErrorsOf(Catalog* catalog) { return catalog->activeConnection ? catalog->activeConnection->errors : nullptr; }

int ConnectionOpen(Catalog* catalog) {
    Connection* connection = catalog->activeConnection;
    return connection && connection->state && connection->openDatabase;
}

// Null means the entry is not shown as a table. The sign is tested first, so negative flags give
// SYSTEM TABLE even with value 2 set; otherwise flags 2 gives ACCESS TABLE and 0 gives TABLE.
const char16_t* TableTypeText(const CatalogEntry& entry) {
    switch (entry.type) {
    case CatalogTable:
        if (entry.flags < 0) return u"SYSTEM TABLE";
        if (entry.flags & 2) return u"ACCESS TABLE";
        return u"TABLE";
    case CatalogLinkedTable: return u"LINK";
    case 4: return u"PASS-THROUGH";
    default: return nullptr;
    }
}

int CollateNames(BSTR a, BSTR b) {
    return CollateText(reinterpret_cast<const char16_t*>(a), SysStringLen(a), reinterpret_cast<const char16_t*>(b),
                       SysStringLen(b));
}

void SortByName(Collection* collection) {
    std::stable_sort(collection->items, collection->items + collection->count, [](ObjectHeader* a, ObjectHeader* b) {
        return CollateNames(reinterpret_cast<NamedItem*>(a)->name, reinterpret_cast<NamedItem*>(b)->name) < 0;
    });
}

HRESULT LoadCatalogTables(Catalog* catalog) {
    if (!ConnectionOpen(catalog)) return RaiseCatalogued(ErrorsOf(catalog), ErrorObjectClosed);
    OpenDatabaseEntry* entry = catalog->activeConnection->openDatabase;
    if (catalog->tables && catalog->changeSeen == entry->changeCount) return S_OK;
    catalog->tables = catalog->views = nullptr;  // earlier objects stay in the made list
    // Recorded before the entries are read; a load that fails leaves tables null, so the next call
    // tries again despite the equal count.
    catalog->changeSeen = entry->changeCount;
    Collection* tables = NewCollection(catalog, KindTables);
    Collection* views = tables ? NewCollection(catalog, KindViews) : nullptr;
    if (!views) return E_OUTOFMEMORY;
    DatabaseHandle* database = entry->database;
    for (int32_t i = 0; i < database->catalogCount; i++) {
        const CatalogEntry& e = database->catalog[i];
        if (!e.name) continue;
        size_t length = std::char_traits<char16_t>::length(e.name);
        const char16_t* type = TableTypeText(e);
        if (type) {
            TableItem* table = static_cast<TableItem*>(NewCollectionItem(catalog, sizeof(TableItem), KindTable));
            // On a failure here the items made so far stay in the made list, so nothing is freed
            // on this path.
            if (!table || !(table->name = NewBstrLength(e.name, UINT(length))) || !Append(tables, table))
                return E_OUTOFMEMORY;
            table->catalog = catalog;
            table->typeText = type;
            table->entry = i;
        } else if (e.type == CatalogStoredQuery && e.name[0] != '~') {
            // Reached by stored queries whose name does not begin with '~'; an entry that is
            // neither one of these nor a table type is passed over.
            ViewItem* view = static_cast<ViewItem*>(NewCollectionItem(catalog, sizeof(ViewItem), KindView));
            if (!view || !(view->name = NewBstrLength(e.name, UINT(length))) || !Append(views, view))
                return E_OUTOFMEMORY;
        }
    }
    // Tables are listed by name, views in catalog order. Both are attached only now that they are
    // complete.
    SortByName(tables);
    catalog->tables = tables;
    catalog->views = views;
    return S_OK;
}

// Makes a new object at each call, even for a column already described, because AddIndex sets
// sortOrder on the copy in an index while the table's own keeps 0. A null return leaves the
// incomplete column to the made list.
ColumnItem* NewColumn(Catalog* catalog, const ColumnDefinition& definition) {
    ColumnItem* column = static_cast<ColumnItem*>(NewCollectionItem(catalog, sizeof(ColumnItem), KindColumn));
    if (!column) return nullptr;
    column->name = NewBstr(definition.name);
    column->relatedColumn = NewBstr(u"");
    column->properties = NewProperties("Column");
    if (!column->name || !column->relatedColumn || !column->properties) return nullptr;
    // Both tables are indexed by the stored type, 0 to 16: type 4 gives 3 with precision 10. A
    // type above 16 would read past them, so it gives 0 instead.
    static const int32_t types[17] = {0, 11, 17, 2, 3, 6, 4, 5, 7, 204, 202, 205, 203, 0, 0, 72, 131};
    static const int32_t precisions[17] = {0, 0, 3, 5, 10, 19, 7, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t t = definition.type;
    column->type = t <= 16 ? types[t] : 0;
    // Numeric columns alone carry their own precision and scale; other types take the fixed
    // precision above and scale 0.
    column->precision = t == JetNumeric ? definition.precision : (t <= 16 ? precisions[t] : 0);
    column->numericScale = t == JetNumeric ? definition.scale : 0;
    // A text length is stored in bytes, two per character: 40 gives a size of 20. Binary keeps its
    // byte length, Boolean gives 2 and the rest 0.
    column->definedSize = t == JetBoolean ? 2 : t == JetBinary ? definition.length : t == JetText ? definition.length / 2 : 0;
    // Nullable needs flag 2 without flag 4, which marks an autoincrement column: flags 2 or 3 are
    // nullable, 6 or 7 are not.
    int nullable = (definition.flags & 2) && !(definition.flags & 4);
    // Value 2 marks a nullable column, value 1 a type that is not binary, text, OLE or memo. A
    // Long with flags 2 gets 3, with flags 6 gets 1; a text with flags 2 gets 2. A Boolean gets 1
    // whatever its flags.
    if (t == JetBinary || t == JetText || t == JetOle || t == JetMemo)
        column->attributes = nullable ? 2 : 0;
    else if (t == JetBoolean)
        column->attributes = 1;
    else
        column->attributes = 1 | (nullable ? 2 : 0);
    // Autoincrement, nullable and compressed text come from the definition; the other properties
    // have the same value for each column.
    Properties* p = column->properties;
    SetIntProperty(p, "Autoincrement", definition.flags & 4, 1);
    SetTextProperty(p, "Default", u"");
    SetTextProperty(p, "Description", u"");
    SetIntProperty(p, "Nullable", column->attributes & 2, 1);
    SetIntProperty(p, "Fixed Length", 0, 1);
    SetIntProperty(p, "Seed", 1, 0);
    SetIntProperty(p, "Increment", 1, 0);
    SetTextProperty(p, "Jet OLEDB:Column Validation Text", u"");
    SetTextProperty(p, "Jet OLEDB:Column Validation Rule", u"");
    SetIntProperty(p, "Jet OLEDB:IISAM Not Last Column", 0, 1);
    SetIntProperty(p, "Jet OLEDB:AutoGenerate", 0, 1);
    SetIntProperty(p, "Jet OLEDB:One BLOB per Page", 0, 1);
    SetIntProperty(p, "Jet OLEDB:Compressed UNICODE Strings", definition.compressedText, 1);
    SetIntProperty(p, "Jet OLEDB:Allow Zero Length", 1, 1);
    SetIntProperty(p, "Jet OLEDB:Hyperlink", 0, 1);
    return column;
}

// Describes one index and, for a primary key, the key that goes with it. Both are attached to the
// table only after their columns are complete, so a failure midway does not show a partial index.
HRESULT AddIndex(Catalog* catalog, TableItem* item, const TableDefinition* table, const IndexDefinition& definition) {
    IndexItem* index = static_cast<IndexItem*>(NewCollectionItem(catalog, sizeof(IndexItem), KindIndex));
    if (!index || !(index->name = NewBstr(definition.name ? definition.name : u"")) ||
        !(index->columns = NewCollection(catalog, KindColumns)) || !(index->properties = NewProperties("Index")))
        return E_OUTOFMEMORY;
    index->primaryKey = definition.primaryKey ? VARIANT_TRUE : VARIANT_FALSE;
    index->unique = definition.unique || definition.primaryKey ? VARIANT_TRUE : VARIANT_FALSE;
    // Reads as (primary or required) ? 1 : ignoreNulls ? 2 : 0, so a primary key that also ignores
    // nulls gives 1.
    index->indexNulls = definition.primaryKey || definition.required ? 1 : definition.ignoreNulls ? 2 : 0;
    KeyItem* key = nullptr;
    if (definition.primaryKey) {
        key = static_cast<KeyItem*>(NewCollectionItem(catalog, sizeof(KeyItem), KindKey));
        if (!key || !(key->name = NewBstr(definition.name ? definition.name : u"")) ||
            !(key->relatedTable = NewBstr(u"")) || !(key->columns = NewCollection(catalog, KindColumns)))
            return E_OUTOFMEMORY;
        key->type = 1;
    }
    // Columns are appended in key order and not sorted by name, since that order is part of what
    // the index means. The second bound stops k at MaxIndexKeyColumns whatever count the
    // definition gives.
    for (int k = 0; k < definition.keyColumnCount && k < MaxIndexKeyColumns; k++) {
        uint16_t position = definition.keyColumns[k];
        // A column number outside the table is skipped, so the index may list fewer columns than
        // its definition.
        if (position >= table->columnCount) continue;
        ColumnItem* column = NewColumn(catalog, table->columns[position]);
        if (!column || !Append(index->columns, column)) return E_OUTOFMEMORY;
        // Order 1 is kept as 1 and any other stored value becomes 2. The key's copy of the column
        // keeps 0.
        column->sortOrder = definition.orders[k] == 1 ? 1 : 2;
        if (key) {
            ColumnItem* keyColumn = NewColumn(catalog, table->columns[position]);
            if (!keyColumn || !Append(key->columns, keyColumn)) return E_OUTOFMEMORY;
        }
    }
    if (!Append(item->indexes, index)) return E_OUTOFMEMORY;
    if (key && !Append(item->keys, key)) return E_OUTOFMEMORY;
    return S_OK;
}

// Makes the three collections together at the first request for one of them; later calls return at
// once, even if the connection has since closed.
HRESULT LoadTableChildren(TableItem* item) {
    if (item->columns) return S_OK;
    Catalog* catalog = item->catalog;
    if (!ConnectionOpen(catalog)) return RaiseCatalogued(ErrorsOf(catalog), ErrorObjectClosed);
    Collection* columns = NewCollection(catalog, KindColumns);
    Collection* indexes = columns ? NewCollection(catalog, KindIndexes) : nullptr;
    Collection* keys = indexes ? NewCollection(catalog, KindKeys) : nullptr;
    if (!keys) return E_OUTOFMEMORY;
    item->columns = columns;
    item->indexes = indexes;
    item->keys = keys;
    // Six characters take in the terminating NUL, so only the exact text TABLE passes; ACCESS
    // TABLE, LINK, SYSTEM TABLE and PASS-THROUGH items keep three empty collections and still
    // succeed.
    if (std::char_traits<char16_t>::compare(item->typeText, u"TABLE", 6) != 0) return S_OK;
    TableDefinition* table =
        FindTable(catalog->activeConnection->openDatabase->database, reinterpret_cast<const char16_t*>(item->name));
    if (!table) return S_OK;
    for (int32_t c = 0; c < table->columnCount; c++) {
        ColumnItem* column = NewColumn(catalog, table->columns[c]);
        if (!column || !Append(columns, column)) return E_OUTOFMEMORY;
    }
    SortByName(columns);
    // The first pass takes primary keys, the second the other indexes, each in stored order: A,
    // PrimaryKey, B come out as PrimaryKey, A, B. Foreign keys are left out of both.
    for (int pass = 0; pass < 2; pass++) {
        for (int32_t i = 0; i < table->logicalIndexCount; i++) {
            const IndexDefinition& definition = table->indexes[i];
            if (definition.foreignKey || (definition.primaryKey != 0) != (pass == 0)) continue;
            HRESULT hr = AddIndex(catalog, item, table, definition);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}


// Finds an item by name, or by position counted from 0, and gives the caller a reference of its
// own. An unknown name or a position out of range leaves the out value null and raises
// ErrorItemNotFound; a null out is refused before it is written.
template <class Item>
HRESULT FindCatalogItem(Collection* collection, const VARIANT* index, Item** out) {
    const char16_t* name = nullptr;
    uint32_t nameLength = 0;
    int32_t position = VariantIndexOrName(index, &name, &nameLength);
    if (!out) return E_POINTER;
    *out = nullptr;
    ObjectHeader* found = nullptr;
    if (name) {
        for (int32_t i = 0; i < collection->count && !found; i++)
            if (SameStoredName(reinterpret_cast<NamedItem*>(collection->items[i])->name, name, nameLength))
                found = collection->items[i];
        if (!found) {
            char shown[80];
            CopyForLog(shown, 79, name, long(nameLength));
            DebugLog("%s : « %s » absent", KindName(collection->header.kind), shown);
        }
    } else if (position >= 0 && position < collection->count) {
        found = collection->items[position];
    }
    if (!found) return RaiseCatalogued(nullptr, ErrorItemNotFound);
    ObjectAddRef(found);
    *out = reinterpret_cast<Item*>(found);
    return S_OK;
}

// Writes through out without testing it, so the caller must have refused a null pointer;
// HandOutProperties does that test itself.
template <class Out>
HRESULT HandOutCollection(Collection* collection, Out** out) {
    ObjectAddRef(&collection->header);
    *out = reinterpret_cast<Out*>(collection);
    return S_OK;
}


HRESULT GetBool(VARIANT_BOOL* out, VARIANT_BOOL value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT GetText(BSTR* out, BSTR text) { return HandOutText(out, BstrText(text)); }

HRESULT NullVariant(VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    V_VT(out) = VT_NULL;
    return S_OK;
}

template <class Out>
HRESULT HandOutProperties(Properties* properties, Out** out) {
    if (!out) return E_POINTER;
    ObjectAddRef(&properties->header);
    *out = reinterpret_cast<Out*>(properties);
    return S_OK;
}

}  // namespace

// A new Catalog has no owner and no connection; its Tables and Views raise ErrorObjectClosed until
// ActiveConnection is set to an open one.
ObjectHeader* NewCatalog() {
    Catalog* catalog = static_cast<Catalog*>(AllocateObject(sizeof(Catalog)));
    if (!catalog) return nullptr;
    InitHeader(&catalog->header, &CatalogSlotTables, nullptr);
    CountObjectMade();
    return &catalog->header;
}

// Reached through the Catalog's slot tables. The objects go first, then the list that names them,
// then the reference to the connection.
void DestroyCatalog(ObjectHeader* object) {
    Catalog* catalog = reinterpret_cast<Catalog*>(object);
    for (int32_t i = 0; i < catalog->madeCount; i++) FreeItem(catalog->made[i]);
    free(catalog->made);
    if (catalog->activeConnection) ObjectRelease(&catalog->activeConnection->header);
    free(catalog);
    CountObjectFreed();
}

// Catalog members.

HRESULT STDMETHODCALLTYPE Member_get_Tables(AdoxCatalog* self, AdoxTables** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    Catalog* catalog = Of<Catalog>(self);
    // Called at each request, so a change in the database is noticed here. The out value is
    // already null if the load fails.
    HRESULT hr = LoadCatalogTables(catalog);
    if (FAILED(hr)) return hr;
    return HandOutCollection(catalog->tables, value);
}

HRESULT STDMETHODCALLTYPE Member_get_Views(AdoxCatalog* self, AdoxViews** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    Catalog* catalog = Of<Catalog>(self);
    HRESULT hr = LoadCatalogTables(catalog);
    if (FAILED(hr)) return hr;
    return HandOutCollection(catalog->views, value);
}

HRESULT STDMETHODCALLTYPE Member_get_ActiveConnection(AdoxCatalog* self, VARIANT* value) {
    if (!value) return E_POINTER;
    VariantInit(value);
    Connection* connection = Of<Catalog>(self)->activeConnection;
    if (!connection) {
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    ObjectAddRef(&connection->header);
    V_VT(value) = VT_DISPATCH;
    V_DISPATCH(value) = reinterpret_cast<IDispatch*>(connection);
    return S_OK;
}

// Takes a Connection object, a non-empty connection string, which is opened here, or a missing
// argument, which detaches the Catalog. The old connection is let go only after the new one is
// ready, so a string that fails to open changes nothing.
HRESULT STDMETHODCALLTYPE Member_put_ActiveConnection(AdoxCatalog* self, VARIANT value) {
    Catalog* catalog = Of<Catalog>(self);
    Connection* connection = VariantToOwnConnection(&value);
    if (!connection) {
        const VARIANT* plain = FollowVariant(&value);
        if (plain && V_VT(plain) == VT_BSTR && SysStringLen(V_BSTR(plain)) > 0) {
            connection = NewConnection();
            if (!connection) return E_OUTOFMEMORY;
            HRESULT hr = OpenConnection(connection, V_BSTR(plain), nullptr, nullptr, -1);
            if (FAILED(hr)) {
                ObjectRelease(&connection->header);
                return hr;
            }
        } else if (!plain || !VariantIsMissing(plain)) {
            return HRESULT(ProviderErrors[ErrorWrongArguments].hresult);
        }
    }
    // The lists must go even if the new database has the same change count, or LoadCatalogTables
    // would return those of the old one. Their objects stay in the made list.
    catalog->tables = catalog->views = nullptr;
    if (catalog->activeConnection) ObjectRelease(&catalog->activeConnection->header);
    // Stored without an ObjectAddRef here; the Catalog releases it at the next change or when
    // destroyed.
    catalog->activeConnection = connection;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Member_putref_ActiveConnection(AdoxCatalog* self, IDispatch* value) {
    VARIANT wrapped;
    VariantInit(&wrapped);
    V_VT(&wrapped) = VT_DISPATCH;
    V_DISPATCH(&wrapped) = value;
    return Member_put_ActiveConnection(self, wrapped);
}

// The five collections.
#define QLR_COLLECTION_MEMBERS(Self, Item)                                                  \
    HRESULT STDMETHODCALLTYPE Member_get_Count(Self* self, LONG* value) {                  \
        return GetInt(value, Of<Collection>(self)->count);                                  \
    }                                                                                       \
    HRESULT STDMETHODCALLTYPE Member_Refresh(Self*) { return S_OK; }                        \
    HRESULT STDMETHODCALLTYPE Member_get_Item(Self* self, VARIANT index, Item** value) {    \
        return FindCatalogItem(Of<Collection>(self), &index, value);                        \
    }
// Five interfaces share the one Collection layout. Refresh has nothing to do: a collection does
// not change once handed out, and the next request to the Catalog for its Tables or Views looks at
// the change count.
QLR_COLLECTION_MEMBERS(AdoxTables, AdoxTable)
QLR_COLLECTION_MEMBERS(AdoxColumns, AdoxColumn)
QLR_COLLECTION_MEMBERS(AdoxIndexes, AdoxIndex)
QLR_COLLECTION_MEMBERS(AdoxKeys, AdoxKey)
QLR_COLLECTION_MEMBERS(AdoxViews, AdoxView)
#undef QLR_COLLECTION_MEMBERS

// Table.
HRESULT STDMETHODCALLTYPE Member_get_Columns(AdoxTable* self, AdoxColumns** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    TableItem* table = Of<TableItem>(self);
    // Any of the three getters loads all three collections; the other two then find them ready.
    HRESULT hr = LoadTableChildren(table);
    return FAILED(hr) ? hr : HandOutCollection(table->columns, value);
}
HRESULT STDMETHODCALLTYPE Member_get_Indexes(AdoxTable* self, AdoxIndexes** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    TableItem* table = Of<TableItem>(self);
    HRESULT hr = LoadTableChildren(table);
    return FAILED(hr) ? hr : HandOutCollection(table->indexes, value);
}
HRESULT STDMETHODCALLTYPE Member_get_Keys(AdoxTable* self, AdoxKeys** value) {
    if (!value) return E_POINTER;
    *value = nullptr;
    TableItem* table = Of<TableItem>(self);
    HRESULT hr = LoadTableChildren(table);
    return FAILED(hr) ? hr : HandOutCollection(table->keys, value);
}
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoxTable* self, BSTR* value) { return GetText(value, Of<TableItem>(self)->name); }
HRESULT STDMETHODCALLTYPE Member_get_Type(AdoxTable* self, BSTR* value) {
    return HandOutText(value, Of<TableItem>(self)->typeText);
}
HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoxTable* self, AdoProperties** value) {
    if (!value) return E_POINTER;
    TableItem* table = Of<TableItem>(self);
    // Made at the first request and kept on the item, so later calls return the same object. All
    // the values are constants, for linked tables too.
    if (!table->properties) {
        Properties* p = NewProperties("Table");
        if (!p) return E_OUTOFMEMORY;
        SetIntProperty(p, "Temporary Table", 0, 1);
        SetTextProperty(p, "Jet OLEDB:Table Validation Text", u"");
        SetTextProperty(p, "Jet OLEDB:Table Validation Rule", u"");
        SetIntProperty(p, "Jet OLEDB:Cache Link Name/Password", 0, 1);
        SetTextProperty(p, "Jet OLEDB:Remote Table Name", u"");
        SetTextProperty(p, "Jet OLEDB:Link Provider String", u"");
        SetTextProperty(p, "Jet OLEDB:Link Datasource", u"");
        SetIntProperty(p, "Jet OLEDB:Exclusive Link", 0, 1);
        SetIntProperty(p, "Jet OLEDB:Create Link", 0, 1);
        SetIntProperty(p, "Jet OLEDB:Table Hidden In Access", 0, 1);
        table->properties = p;
    }
    return HandOutProperties(table->properties, value);
}
HRESULT STDMETHODCALLTYPE Member_get_DateCreated(AdoxTable*, VARIANT* value) { return NullVariant(value); }
HRESULT STDMETHODCALLTYPE Member_get_DateModified(AdoxTable*, VARIANT* value) { return NullVariant(value); }
HRESULT STDMETHODCALLTYPE Member_get_ParentCatalog(AdoxTable* self, AdoxCatalog** value) {
    if (!value) return E_POINTER;
    Catalog* catalog = Of<TableItem>(self)->catalog;
    ObjectAddRef(&catalog->header);
    *value = reinterpret_cast<AdoxCatalog*>(catalog);
    return S_OK;
}

// Column.
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoxColumn* self, BSTR* value) { return GetText(value, Of<ColumnItem>(self)->name); }
HRESULT STDMETHODCALLTYPE Member_get_RelatedColumn(AdoxColumn* self, BSTR* value) {
    return GetText(value, Of<ColumnItem>(self)->relatedColumn);
}
HRESULT STDMETHODCALLTYPE Member_get_Attributes(AdoxColumn* self, LONG* value) { return GetInt(value, Of<ColumnItem>(self)->attributes); }
HRESULT STDMETHODCALLTYPE Member_get_DefinedSize(AdoxColumn* self, LONG* value) { return GetInt(value, Of<ColumnItem>(self)->definedSize); }
HRESULT STDMETHODCALLTYPE Member_get_Precision(AdoxColumn* self, LONG* value) { return GetInt(value, Of<ColumnItem>(self)->precision); }
HRESULT STDMETHODCALLTYPE Member_get_Type(AdoxColumn* self, LONG* value) { return GetInt(value, Of<ColumnItem>(self)->type); }
HRESULT STDMETHODCALLTYPE Member_get_SortOrder(AdoxColumn* self, LONG* value) {
    // The 0 of a column outside an index is reported as 1, as for an index column of order 1.
    int32_t order = Of<ColumnItem>(self)->sortOrder;
    return GetInt(value, order ? order : 1);
}
HRESULT STDMETHODCALLTYPE Member_get_NumericScale(AdoxColumn* self, BYTE* value) {
    if (!value) return E_POINTER;
    *value = Of<ColumnItem>(self)->numericScale;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoxColumn* self, AdoProperties** value) {
    return HandOutProperties(Of<ColumnItem>(self)->properties, value);
}

// Index.
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoxIndex* self, BSTR* value) { return GetText(value, Of<IndexItem>(self)->name); }
HRESULT STDMETHODCALLTYPE Member_get_Clustered(AdoxIndex*, VARIANT_BOOL* value) { return GetBool(value, VARIANT_FALSE); }
HRESULT STDMETHODCALLTYPE Member_get_IndexNulls(AdoxIndex* self, LONG* value) { return GetInt(value, Of<IndexItem>(self)->indexNulls); }
HRESULT STDMETHODCALLTYPE Member_get_PrimaryKey(AdoxIndex* self, VARIANT_BOOL* value) {
    return GetBool(value, Of<IndexItem>(self)->primaryKey);
}
HRESULT STDMETHODCALLTYPE Member_get_Unique(AdoxIndex* self, VARIANT_BOOL* value) { return GetBool(value, Of<IndexItem>(self)->unique); }
HRESULT STDMETHODCALLTYPE Member_get_Columns(AdoxIndex* self, AdoxColumns** value) {
    if (!value) return E_POINTER;
    return HandOutCollection(Of<IndexItem>(self)->columns, value);
}
HRESULT STDMETHODCALLTYPE Member_get_Properties(AdoxIndex* self, AdoProperties** value) {
    return HandOutProperties(Of<IndexItem>(self)->properties, value);
}

// Key.
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoxKey* self, BSTR* value) { return GetText(value, Of<KeyItem>(self)->name); }
// Both rules are constant 0: a key here is a primary key, as LoadTableChildren leaves foreign keys
// out.
HRESULT STDMETHODCALLTYPE Member_get_DeleteRule(AdoxKey*, LONG* value) { return GetInt(value, 0); }
HRESULT STDMETHODCALLTYPE Member_get_UpdateRule(AdoxKey*, LONG* value) { return GetInt(value, 0); }
HRESULT STDMETHODCALLTYPE Member_get_Type(AdoxKey* self, LONG* value) { return GetInt(value, Of<KeyItem>(self)->type); }
HRESULT STDMETHODCALLTYPE Member_get_RelatedTable(AdoxKey* self, BSTR* value) {
    return GetText(value, Of<KeyItem>(self)->relatedTable);
}
HRESULT STDMETHODCALLTYPE Member_get_Columns(AdoxKey* self, AdoxColumns** value) {
    if (!value) return E_POINTER;
    return HandOutCollection(Of<KeyItem>(self)->columns, value);
}

// View.
HRESULT STDMETHODCALLTYPE Member_get_Name(AdoxView* self, BSTR* value) { return GetText(value, Of<ViewItem>(self)->name); }

// Only the Catalog has a destroy function; the others pass nullptr because DestroyCatalog frees
// them through the made list.
QLR_SLOT_TABLES(Catalog, AdoxCatalog, QLR_CATALOG_MEMBERS, DestroyCatalog)
QLR_SLOT_TABLES(Tables, AdoxTables, QLR_TABLES_MEMBERS, nullptr)
QLR_SLOT_TABLES(Table, AdoxTable, QLR_TABLE_MEMBERS, nullptr)
QLR_SLOT_TABLES(Columns, AdoxColumns, QLR_COLUMNS_MEMBERS, nullptr)
QLR_SLOT_TABLES(Column, AdoxColumn, QLR_COLUMN_MEMBERS, nullptr)
QLR_SLOT_TABLES(Indexes, AdoxIndexes, QLR_INDEXES_MEMBERS, nullptr)
QLR_SLOT_TABLES(Index, AdoxIndex, QLR_INDEX_MEMBERS, nullptr)
QLR_SLOT_TABLES(Keys, AdoxKeys, QLR_KEYS_MEMBERS, nullptr)
QLR_SLOT_TABLES(Key, AdoxKey, QLR_KEY_MEMBERS, nullptr)
QLR_SLOT_TABLES(Views, AdoxViews, QLR_VIEWS_MEMBERS, nullptr)
QLR_SLOT_TABLES(View, AdoxView, QLR_VIEW_MEMBERS, nullptr)
