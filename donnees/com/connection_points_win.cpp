// Event subscriptions: the embedded container, the connection point and the firing loop.
#include <cstdlib>
#include <cstring>

#include "connection_points.h"
#include "objects.h"

// Gives out COM connection points for Connections and Recordsets and calls the sinks subscribed to
// them. The container lives inside the object and forwards its identity and reference count to it,
// while the connection point is a separate heap block with its own count, made on the first
// accepted lookup. Advise puts a sink and its event interface in a slot, Unadvise empties the
// slot, and FireEvents walks the slots. The object owns one reference to the point; the point
// holds only an uncounted pointer back, which CutConnectionPoint clears, so a point still held by
// a client can outlive its object.
enum { SinkSlots = 4 };

// The two subscription failures, defined here (olectl.h is not part of the build).
const HRESULT ConnectNoConnection = HRESULT(0x80040200), ConnectAdviseLimit = HRESULT(0x80040201);

struct ConnectionPoint {
    const void* slots;
    volatile LONG references;
    ObjectHeader* object;  // cut to none when the object is destroyed
    GUID id;
    // A slot is free when its sink is null. The events entry beside it may be null even in a taken
    // slot, when the sink answered to neither event interface.
    IUnknown* sinks[SinkSlots];
    AdoConnectionEvents* events[SinkSlots];
};

namespace {

const GUID unknownId = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID pointId = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const GUID containerId = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The field is found by byte offset alone, so a member inserted before it in either object layout
// would make this read other memory.
ConnectionPoint** PointField(ObjectHeader* object) {
    // Both embedding kinds keep the point's reference right after the container.
    return reinterpret_cast<ConnectionPoint**>(reinterpret_cast<char*>(object) + sizeof(ObjectHeader) +
                                               sizeof(ConnectionPointContainer));
}

ObjectHeader* ContainerObject(void* self) { return static_cast<ConnectionPointContainer*>(self)->object; }

HRESULT STDMETHODCALLTYPE ContainerQueryInterface(void* self, const IID* id, void** out) {
    return CommonQueryInterface(ContainerObject(self), id, out);
}
ULONG STDMETHODCALLTYPE ContainerAddRef(void* self) { return ObjectAddRef(ContainerObject(self)); }
ULONG STDMETHODCALLTYPE ContainerRelease(void* self) { return ObjectRelease(ContainerObject(self)); }
HRESULT STDMETHODCALLTYPE ContainerEnumConnectionPoints(void*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

const void* const* PointSlots();

HRESULT STDMETHODCALLTYPE ContainerFindConnectionPoint(void* self, const IID* id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    uint32_t number = 0;
    if (!id || !FamilyNumber(reinterpret_cast<const uint8_t*>(id), &number) || int32_t(number) < 0)
        return ConnectNoConnection;
    ObjectHeader* object = ContainerObject(self);
    if (object->kind == KindConnection) {
        // Clearing bits 0x1000 and 0x2 lets 0x400, 0x402, 0x1400 and 0x1402 through.
        if ((number & ~0x1002u) != 0x400) return ConnectNoConnection;
    } else {
        // Here only bit 0x1000 is dropped, so 0x266, 0x403, 0x1266 and 0x1403 pass.
        uint32_t plain = number & ~0x1000u;
        if (plain != 0x266 && plain != 0x403) return ConnectNoConnection;
    }
    ConnectionPoint** field = PointField(object);
    if (!*field) {
        // Zeroed memory matters: null sinks are what mark the slots as free.
        ConnectionPoint* point = static_cast<ConnectionPoint*>(calloc(1, sizeof(ConnectionPoint)));
        if (!point) return E_OUTOFMEMORY;
        point->slots = PointSlots();
        // This first reference belongs to the object's field and is dropped by CutConnectionPoint.
        // The caller's own is added below, so the count is 2 after the first lookup.
        point->references = 1;
        point->object = object;
        point->id = *id;
        *field = point;
        CountObjectMade();
    }
    InterlockedIncrement(&(*field)->references);
    *out = *field;
    return S_OK;
}

// The order is the binary layout of IConnectionPointContainer; callers reach the functions by
// position.
const void* const containerSlots[] = {
    reinterpret_cast<const void*>(&ContainerQueryInterface),
    reinterpret_cast<const void*>(&ContainerAddRef),
    reinterpret_cast<const void*>(&ContainerRelease),
    reinterpret_cast<const void*>(&ContainerEnumConnectionPoints),
    reinterpret_cast<const void*>(&ContainerFindConnectionPoint)};

ConnectionPoint* PointFrom(void* self) { return static_cast<ConnectionPoint*>(self); }

HRESULT STDMETHODCALLTYPE PointQueryInterface(void* self, const IID* id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!SameId(id, unknownId) && !SameId(id, pointId)) return E_NOINTERFACE;
    InterlockedIncrement(&PointFrom(self)->references);
    *out = self;
    return S_OK;
}
ULONG STDMETHODCALLTYPE PointAddRef(void* self) {
    return ULONG(InterlockedIncrement(&PointFrom(self)->references));
}
ULONG STDMETHODCALLTYPE PointRelease(void* self) {
    ConnectionPoint* point = PointFrom(self);
    LONG left = InterlockedDecrement(&point->references);
    if (left == 0) {
        // Sinks that never unsubscribed are let go here: one reference from QueryInterface on the
        // event interface, one from AddRef on the sink. The count is returned from a local because
        // the point is already freed by then.
        for (int i = 0; i < SinkSlots; i++) {
            if (point->events[i]) point->events[i]->slots->Release(point->events[i]);
            if (point->sinks[i]) point->sinks[i]->Release();
        }
        free(point);
        CountObjectFreed();
    }
    return ULONG(left);
}
HRESULT STDMETHODCALLTYPE PointGetConnectionInterface(void* self, IID* out) {
    if (!out) return E_POINTER;
    *out = PointFrom(self)->id;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE PointGetConnectionPointContainer(void* self, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ObjectHeader* object = PointFrom(self)->object;
    // The point has outlived its object, so there is no container left to return.
    if (!object) return E_UNEXPECTED;
    return CommonQueryInterface(object, &containerId, out);
}
HRESULT STDMETHODCALLTYPE PointAdvise(void* self, IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    ConnectionPoint* point = PointFrom(self);
    int slot = 0;
    while (slot < SinkSlots && point->sinks[slot]) slot++;
    if (slot == SinkSlots) return ConnectAdviseLimit;
    // Connections ask the sink for 0x402, everything else for 0x403; the second attempt adds
    // 0x1000, giving 0x1402 or 0x1403.
    unsigned long number = point->object && point->object->kind == KindConnection ? 0x402 : 0x403;
    void* events = nullptr;
    GUID id = AdoFamilyId(number);
    if (FAILED(sink->QueryInterface(id, &events)) || !events) {
        events = nullptr;
        id = AdoFamilyId(number + 0x1000);
        if (FAILED(sink->QueryInterface(id, &events))) events = nullptr;
    }
    // The subscription still succeeds: the sink takes a slot and gets a cookie, and FireEvents
    // passes over it.
    if (!events) DebugLog("abonne aux evenements sans table de methodes : il ne sera pas appele");
    // The events pointer already carries the reference QueryInterface gave, so only the sink needs
    // one here. The cookie is the slot plus one, which keeps 0 free to mean no subscription.
    sink->AddRef();
    point->sinks[slot] = sink;
    point->events[slot] = static_cast<AdoConnectionEvents*>(events);
    *cookie = DWORD(slot + 1);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE PointUnadvise(void* self, DWORD cookie) {
    ConnectionPoint* point = PointFrom(self);
    if (cookie < 1 || cookie > SinkSlots || !point->sinks[cookie - 1]) return ConnectNoConnection;
    AdoConnectionEvents* events = point->events[cookie - 1];
    IUnknown* sink = point->sinks[cookie - 1];
    // The slot is emptied before the releases, because they can run the sink's code, and a call
    // back into this point must not find pointers about to be dropped. The cookie is then reused:
    // after cookie 2 is given up with slot 0 taken, the next Advise returns 2 again.
    point->events[cookie - 1] = nullptr;
    point->sinks[cookie - 1] = nullptr;
    if (events) events->slots->Release(events);
    sink->Release();
    return S_OK;
}
HRESULT STDMETHODCALLTYPE PointEnumConnections(void*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

const void* const pointSlots[] = {
    reinterpret_cast<const void*>(&PointQueryInterface),
    reinterpret_cast<const void*>(&PointAddRef),
    reinterpret_cast<const void*>(&PointRelease),
    reinterpret_cast<const void*>(&PointGetConnectionInterface),
    reinterpret_cast<const void*>(&PointGetConnectionPointContainer),
    reinterpret_cast<const void*>(&PointAdvise),
    reinterpret_cast<const void*>(&PointUnadvise),
    reinterpret_cast<const void*>(&PointEnumConnections)};

const void* const* PointSlots() { return pointSlots; }

}  // namespace

void InitContainer(ConnectionPointContainer* container, ObjectHeader* object) {
    container->slots = containerSlots;
    container->object = object;
}

void CutConnectionPoint(ConnectionPoint** point) {
    if (!*point) return;
    ConnectionPoint* cut = *point;
    *point = nullptr;
    // Cleared before the release, since clients may still hold the point and must not follow it to
    // a destroyed object.
    cut->object = nullptr;
    PointRelease(cut);
}

// The field behind point is read before each slot, so it must stay valid through all the
// callbacks. A sink that subscribes during a call is reached in the same round if it lands in a
// later slot.
void FireEvents(ConnectionPoint* const* point, FireFunction fire, void* context) {
    for (int slot = 0; slot < SinkSlots; slot++) {
        ConnectionPoint* current = *point;
        if (!current) return;
        AdoConnectionEvents* events = current->events[slot];
        if (!events) continue;
        // Held for the call: the sink may unsubscribe itself inside it.
        events->slots->AddRef(events);
        fire(events, context);
        events->slots->Release(events);
    }
}
