// The factory of the landscape's object classes and the road pieces.
#include "lib/Entities/objectClasses.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Landscape/roadType.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Entities/streetLamp.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Entities/vasiLights.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace ObjectClassesSource {
// Source position of the factory's checks.
constexpr const char *File = "Lib/objectClasses";
// A fixed number handed to FailedCheck rather than taken from the compiler, so edits to this file
// do not move the reported position.
constexpr int NonAiTypeLine = 165;
constexpr const char *NonAiTypeMessage = "Non-ai EntityAIType";
} // namespace ObjectClassesSource

// Identity is the object's address: Road::IsKindOf compares pointers, so a second token with the
// same text would not match.
const ObjectClassToken RoadClassToken{"Road"};

// The words are built on the first call and live until the program ends, so the reference may be
// kept.
const LandscapeClassWords &LandscapeClasses() {
  static const LandscapeClassWords words;
  return words;
}

namespace {

// stricmp needs two non-null strings; NewLandscapeObject turns a missing word into "" before it
// gets here. "House" matches "house".
bool IsClassWord(const char *word, const RStringB &name) { return stricmp(word, name.Data()) == 0; }

// The model's file name without folder and extension.
std::string LandscapeShortName(const char *modelName) {
  // The view points into modelName, so the result is copied out: "house.p3d" gives "house".
  const std::string_view file = FileNamePart(std::string_view(modelName));
  return std::string(file.substr(0, ExtensionStart(file)));
}

// The type of a model that names an entity class: by model name and
// simulation, else by the model's short name.
Ref<EntityType> LandscapeEntityType(const LODShapeWithShadow &shape, const char *word) {
  VehicleTypeBank &bank = VehicleTypes();
  // The exact match goes first. The fallback below ignores the word, so its type may have another
  // simulation or C++ class, and both callers check what they get.
  if (Ref<EntityType> type = bank.FindByShapeAndSimulation(shape.GetName(), word)) return type;
  return bank.FindByShape(LandscapeShortName(shape.GetName()).c_str());
}

Ref<Object> Plain(LODShapeWithShadow *shape, const CreateObjectId &id) { return Ref<Object>(new ObjectPlain(shape, id)); }

// A street lamp model: a street lamp of its street lamp type.
Ref<Object> StreetLampObject(LODShapeWithShadow *shape, const CreateObjectId &id, const char *word) {
  // This reference keeps the type alive while lampType, a bare pointer into it, is in use.
  Ref<EntityType> type = LandscapeEntityType(*shape, word);
  if (auto *lampType = dynamic_cast<StreetLampType *>(type.GetRef()))
    return Ref<Object>(new StreetLamp(shape, lampType, id));
  // Both failures, no type and a type of another class, are logged apart and end in the same plain
  // object.
  if (!type) LogDebugLine("%s: %s, config class missing", shape->GetName(), word);
  else LogDebugLine("%s: %s, config class %s not StreetLampType", shape->GetName(), word, type->GetName().Data());
  return Plain(shape, id);
}

// The house number of a created building: its index in the landscape's
// numbered objects, when listed.
int LandscapeHouseNumber(const CreateObjectId &id) {
  // Without a landscape the number is -1.
  return GLandscape ? GLandscape->FindNumberedObject(id.objId) : -1;
}

template <class T> Ref<Object> NumberedBuilding(LODShapeWithShadow *shape, EntityAIType *aiType, const CreateObjectId &id) {
  auto *buildingType = dynamic_cast<BuildingType *>(aiType);
  // A type that is no BuildingType gives a plain object without a log line.
  if (!buildingType) return Plain(shape, id);
  Ref<T> building = new T(shape, buildingType, id);
  building->SetHouseNumber(LandscapeHouseNumber(id));
  // The returned reference is taken before the local one is released, so the count never reaches 0
  // on the way out.
  return Ref<Object>(building.GetRef());
}

// A model of a building, vehicle, tower or church class: an entity of its
// type's simulation (buildings, churches, fountains and approach lights),
// a plain object for the other known simulations.
Ref<Object> EntityObject(LODShapeWithShadow *shape, const CreateObjectId &id, const char *word) {
  namespace S = ObjectClassesSource;
  Ref<EntityType> type = LandscapeEntityType(*shape, word);
  if (!type) {
    LogDebugLine("%s: %s, config class missing", shape->GetName(), word);
    return Plain(shape, id);
  }
  // Borrowed from type, which must stay in scope until the new object has been made.
  auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
  if (!aiType) {
    FailedCheck(S::File, S::NonAiTypeLine, S::NonAiTypeMessage);
    return Plain(shape, id);
  }
  const char *simulation = type->GetSimName().Data() ? type->GetSimName().Data() : "";
  if (!*simulation) {
    LogDebugLine("No simulation: %s", type->GetName().Data());
    return Plain(shape, id);
  }
  // Scope 0 or less is refused; 1 and above pass.
  if (type->GetScope() <= 0) {
    LogDebugLine("Cannot create object with abstract type %s (scope = private?)", type->GetName().Data());
    return Plain(shape, id);
  }
  // The class word only led here; the type's simulation picks the C++ class. A "tower" model whose
  // type has simulation "house" becomes a Building. Unlike the class words, these comparisons
  // respect letter case.
  if (std::strcmp(simulation, "house") == 0 || std::strcmp(simulation, "breakablehouseanimated") == 0)
    return NumberedBuilding<Building>(shape, aiType, id);
  if (std::strcmp(simulation, "church") == 0) return NumberedBuilding<Church>(shape, aiType, id);
  if (std::strcmp(simulation, "fountain") == 0) return NumberedBuilding<Fountain>(shape, aiType, id);
  if (std::strcmp(simulation, "vasi") == 0) {
    // Made outside NumberedBuilding because it takes the EntityAIType itself, with no BuildingType
    // needed.
    Ref<VASILights> lights = new VASILights(shape, aiType, id);
    lights->SetHouseNumber(LandscapeHouseNumber(id));
    return Ref<Object>(lights.GetRef());
  }
  // Known simulations that stay plain; without this test they would be logged as bad below.
  if (std::strcmp(simulation, "flagcarrier") == 0 || std::strcmp(simulation, "collection") == 0)
    return Plain(shape, id);
  LogDebugLine("Bad simulation %s, type %s (class=%s), %s", simulation, type->GetName().Data(), word,
               shape->GetName());
  return Plain(shape, id);
}

} // namespace

Ref<Object> NewLandscapeObject(LODShapeWithShadow *shape, const CreateObjectId &id) {
  const char *word = shape && shape->_className.Data() ? shape->_className.Data() : "";
  // Covers a null shape, a missing word and an empty one. Past this line shape is not null, which
  // StreetLampObject and EntityObject rely on when they dereference it.
  if (!*word) return Plain(shape, id);
  const LandscapeClassWords &w = LandscapeClasses();
  if (IsClassWord(word, w.forest)) return Ref<Object>(new ForestPlain(shape, id));
  if (IsClassWord(word, w.road)) return Ref<Object>(new Road(shape, id));
  if (IsClassWord(word, w.streetLamp)) return StreetLampObject(shape, id, word);
  if (IsClassWord(word, w.house) || IsClassWord(word, w.vehicle) || IsClassWord(word, w.tower) ||
      IsClassWord(word, w.church))
    return EntityObject(shape, id, word);
  if (IsClassWord(word, w.treeHard)) return Ref<Object>(new ObjectWindAnimPar<WindAnimParTreeHard>(shape, id));
  if (IsClassWord(word, w.treeSoft)) return Ref<Object>(new ObjectWindAnimPar<WindAnimParTreeSoft>(shape, id));
  if (IsClassWord(word, w.bushHard)) return Ref<Object>(new ObjectWindAnimPar<WindAnimParBushHard>(shape, id));
  if (IsClassWord(word, w.bushSoft)) return Ref<Object>(new ObjectWindAnimPar<WindAnimParBushSoft>(shape, id));
  // An unknown word is not logged; the caller still gets an object.
  return Plain(shape, id);
}

// ---- roads ----

Road::Road(LODShapeWithShadow *shape, const CreateObjectId &id) : Object(shape, id) {
  // Must precede the destruction type below, which asks the road type. With a null shape the road
  // type stays null and the piece counts as indestructible.
  if (shape) _roadType = RoadTypes().Get(shape->GetName(), shape->_loadFlags);
  _type = Network;
  _destrType = IsDestructible() ? DestructBuilding : DestructNo;
}

// Defined here, where RoadType is complete; the header only declares it, and releasing the
// reference needs the full class.
Road::~Road() = default;

bool Road::IsDestructible() const { return _roadType && _roadType->IsDestructible(); }

bool Road::IsKindOf(const ObjectClassToken &token) const {
  return &token == &RoadClassToken || Object::IsKindOf(token);
}

ObjectDestroyAnim *Road::GetDestroyAnimation() const {
  ObjectDestroyAnim *anim = _roadType ? _roadType->GetDestroyAnim() : nullptr;
  // An animation with no variants is reported as none, so callers need only test for null.
  return anim && anim->NVariants() > 0 ? anim : nullptr;
}

bool Road::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  // An indestructible road returns false before the base call, leaving matrices untouched.
  return IsDestructible() && Object::PrepareBoneMatrices(matrices, shape, level);
}

int Road::IsAnimated(int level) const { return IsDestructible() ? Object::IsAnimated(level) : 0; }

// An indestructible piece reports no shape even though the constructor gave Object one.
bool Road::HasNoShape() const { return !IsDestructible(); }

// Natural logarithm: ln 1200 is about 7.09.
float Road::GetLogArmor() const { return std::log(Armor); }
