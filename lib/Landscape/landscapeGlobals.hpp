#pragma once
// Globals of the landscape and the world file that no single type owns: the
// road material type, the identity transform in its compact form and the
// controller mode names. Each is made on first use; ShutdownLandscapeGlobals
// releases them in their order at exit, before the static destructors run.
#include "El/Enum/enumNames.hpp"
#include "lib/Animation/rtAnimation.hpp"

class TexMaterialType;

// The road material type on the default type, shared by every road
// material (made on first use).
TexMaterialType *GetTexMaterialTypeRoad();

// The identity transform in compact form.
const BoneTransformCompressed &IdentityTransformCompressed();

// The modes of the game controller settings: {0 "Custom", 1 "Scheme",
// 2 "Disable"}, ended by the row -1.
const EnumNameEntry *GetControllerModeNames();

// Run once when the program ends, before the static destructors: empties
// the material bank of the materials no one uses, then releases the road
// material type, so no material outlives the type it was made with.
void ShutdownLandscapeGlobals();
