// Kinds whose objects the provider cannot make yet: their factories answer E_OUTOFMEMORY.
#include "objects.h"

ObjectHeader* NewCommand() { return nullptr; }
ObjectHeader* NewRecordset() { return nullptr; }
ObjectHeader* NewParameter() { return nullptr; }
ObjectHeader* NewCatalog() { return nullptr; }
void DestroyCommand(ObjectHeader*) {}
void DestroyParameters(ObjectHeader*) {}
void DestroyParameter(ObjectHeader*) {}
void DestroyRecordset(ObjectHeader*) {}
void DestroyCatalog(ObjectHeader*) {}
extern const AdoCommandSlots CommandPlainSlots = {}, CommandTracedSlots = {};
extern const AdoParameterSlots ParameterPlainSlots = {}, ParameterTracedSlots = {};
