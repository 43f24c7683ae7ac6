// Connection-point containers embedded in Connections and Recordsets, and their one
// connection point with four sink slots.
#pragma once
#include "provider.h"

struct ConnectionPoint;

struct ConnectionPointContainer {
    const void* slots;
    ObjectHeader* object;
};

void InitContainer(ConnectionPointContainer* container, ObjectHeader* object);
// At the object's destruction: the link is cut and the object's reference dropped.
void CutConnectionPoint(ConnectionPoint** point);

// Calls fire once per subscribed event interface, the sink's interface held during the call;
// the connection point is looked up again after each call (a sink may unsubscribe or drop its
// references).
typedef void (*FireFunction)(AdoConnectionEvents* events, void* context);
void FireEvents(ConnectionPoint* const* point, FireFunction fire, void* context);
