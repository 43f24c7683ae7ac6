// Kinds whose objects the provider cannot make yet: their factories answer E_OUTOFMEMORY.
#include "objects.h"

ObjectHeader* NewCommand() { return nullptr; }

ObjectHeader* NewParameter() { return nullptr; }

void DestroyCommand(ObjectHeader*) {}
void DestroyParameters(ObjectHeader*) {}
void DestroyParameter(ObjectHeader*) {}


extern const AdoCommandSlots CommandPlainSlots = {}, CommandTracedSlots = {};
extern const AdoParameterSlots ParameterPlainSlots = {}, ParameterTracedSlots = {};
