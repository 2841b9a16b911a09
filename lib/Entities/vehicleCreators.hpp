#pragma once
// The creators that turn an entity type into an object: the non-AI rows
// (typed proxies, the crew proxy, objects that always show or hide). The
// entity rows come with their entity classes; until then they give null.
#include "lib/Entities/entity.hpp"

// The object of the type by its simulation; null for a simulation without
// a class here (an unknown one writes a debug line).
Ref<Object> NewNonAIVehicle(EntityType *type);
// The same for the bank's type of that name; null when there is none.
Ref<Object> NewNonAIVehicle(const char *name, const char *shapeName = "");
// NewNonAIVehicle by name, the result made temporary (object kind 4).
Ref<Object> CreateTempNonAIVehicle(const char *name, const char *shapeName = "");
