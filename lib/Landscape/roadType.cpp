/*
 * Sorts road models into destructible objects and flagged surface roads, and shares one type per
 * model name. A lookup in the bank compares names and builds a type on a miss; the constructor
 * then loads the model and reads the config to choose its kind. The bank's references keep the
 * types alive, so clearing it can free types that callers hold only as raw pointers.
 */
#include "lib/Landscape/roadType.hpp"

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/neverDestroyed.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace {

// The model's file name without folder and extension.
RString RoadShortName(const char *modelName) {
  const std::string_view file = FileNamePart(std::string_view(modelName));
  const std::string_view title = file.substr(0, ExtensionStart(file));
  // The view ends at the dot, not at a null, so it is copied into a std::string to get a
  // terminated one.
  return RString(std::string(title).c_str());
}

// The "destruction" class of the model's non-AI vehicle class; null when
// there is none.
ParamEntryPtr RoadDestructionClass(const char *modelName) {
  ParamEntryPtr root = Pars().FindEntry("CfgNonAIVehicles");
  if (!root || !root->IsClass()) return ParamEntryPtr();
  ParamEntryPtr cls = root->FindEntry(RoadShortName(modelName).Data());
  if (!cls || !cls->IsClass()) return ParamEntryPtr();
  ParamEntryPtr destruction = cls->FindEntry("destruction");
  return destruction && destruction->IsClass() ? destruction : ParamEntryPtr();
}

} // namespace

RoadType::RoadType(const char *modelName, uint32_t loadFlags) : _shape(GShapes().New(modelName, loadFlags)) {
  LODShapeWithShadow *shape = _shape;
  if (!shape) return;
  const Shape *geometry = shape->GeometryLevel();
  if (geometry && geometry->NFaces() > 0) {
    if (ParamEntryPtr destruction = RoadDestructionClass(shape->GetName())) {
      _destroyAnim = new ObjectDestroyAnim(shape, *destruction);
      LogDebugLine("Road with destruction anim %s", shape->GetName());
      _destructible = true;
      // Leaves before the surface steps: a destructible road never gets RoadFaceFlag from here.
      return;
    }
  }
  if (!(shape->GetOrHints() & Object::ClipOnSurface)) LogDebugLine("Missing OnSurface %s", shape->GetName());
  shape->AddFlags(RoadFaceFlag);
  _destructible = false;
}

// Defined here because the header only forward-declares the classes its Ref members release.
RoadType::~RoadType() = default;

const char *RoadType::GetName() const { return _shape ? _shape->GetName() : ""; }

RoadType *RoadTypeBank::Get(const char *modelName, uint32_t loadFlags) {
  int empty = -1;
  for (int i = 0; i < _types.Size(); ++i) {
    RoadType *type = _types[i];
    if (!type) {
      if (empty < 0) empty = i;
      continue;
    }
    // A match returns the type as first loaded; loadFlags then has no effect.
    if (stricmp(type->GetName(), modelName) == 0) return type;
  }
  Ref<RoadType> type = new RoadType(modelName, loadFlags);
  if (empty >= 0) _types[empty] = type;
  else _types.Add(type);
  // The local Ref ends here; the bank's entry keeps the object alive.
  return type;
}

int RoadTypeBank::NTypes() const {
  int n = 0;
  for (int i = 0; i < _types.Size(); ++i) n += _types[i] ? 1 : 0;
  return n;
}

RoadTypeBank &RoadTypes() {
  static NeverDestroyed<RoadTypeBank> bank;
  return bank.object;
}

void ClearRoadTypeBank() { RoadTypes().Clear(); }
