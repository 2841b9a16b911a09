/*
 * Simulates and draws a flag whose fabric is a cloth grid. FlagType finds the fabric's vertices in
 * each model level and holds the cloth parameters, which its flags share. Flag::Move builds the
 * grid from level 0, SimulateCloth steps it with the wind, and Animate bends the fabric's vertices
 * to it and puts the flag's texture on. EnsureCloth builds the grid on demand, once level 0 is
 * loaded; without a grid the flag is still drawn, only undeformed.
 */
#include "lib/Buildings/flag.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/World/glob.hpp"

// IsKindOf compares tokens by address, so there must be just this one object.
const ObjectClassToken FlagClassToken{"Flag"};

namespace FlagSource {
// Source position of the flag's assertion.
constexpr const char *File = "Lib/detector";
constexpr int ClothLine = 88;
} // namespace FlagSource

namespace {

// The factory's rows of "flag", "detector" and "detectorflag" and the
// creator's row of "flag"; filled before the main function (the slots are
// constant-initialised, so the order of static initialisers does not
// matter).
[[maybe_unused]] const bool FlagRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Flag, [](const ParamEntryPtr &cls) -> EntityType * { return new FlagType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::Flag,
                        [](EntityType *type, bool) -> Ref<Object> { return Ref<Object>(new Flag(type)); });
  return true;
}();

const char *FlagFabricName(const ParamEntryPtr &cls) {
  if (!cls) return "";
  ParamEntryPtr entry = cls->FindEntry("selectionFabric");
  return entry ? entry->GetValue().Data() : "";
}

} // namespace

// ---- type ----

FlagType::FlagType(const ParamEntryPtr &cls) : EntityType(cls) {
  // The parameters come from one common entry, not from the type's own class; without that entry
  // they keep their defaults.
  ParamEntryPtr cloth = Pars() >> "CfgCloth" >> "flag";
  if (cloth) _clothParams.Load(*cloth);
}

FlagType::~FlagType() = default;

void FlagType::InitShape() {
  EntityType::InitShape();
  const RString name = HasParamEntry() ? RString(FlagFabricName(_par)) : RString();
  _fabric.SetSelection(name.Data() ? name.Data() : "", "");
}

void FlagType::DeinitShape() {
  EntityType::DeinitShape();
  _fabric.SetSelection("", "");
}

void FlagType::InitShapeLevel(int level) {
  EntityType::InitShapeLevel(level);
  if (LODShape *model = ModelInUse()) {
    const RStringB *names = _fabric.GetSelectionNames();
    _fabric.InitLevel(model, level, names[0].Data() ? names[0].Data() : "", names[1].Data() ? names[1].Data() : "");
  }
}

void FlagType::DeinitShapeLevel(int level) {
  // The init count guards against releasing a level whose selection was not set up. The fabric
  // goes before the base class's part, the reverse of InitShapeLevel.
  if (LODShape *model = ModelInUse(); model && _fabric.GetInitCount(level) > 0) _fabric.DeinitLevel(model, level);
  EntityType::DeinitShapeLevel(level);
}

// -1 means the level has no fabric set up; callers test for a negative value before they use the
// index.
int FlagType::FabricSelection(int level) const { return _fabric.GetInitCount(level) > 0 ? _fabric.GetSelection(level) : -1; }

// Measures the fabric in the model's X and Y at level 0 and stores the result as the cloth's
// rectangle. Vertices spanning X 0 to 2 and Y 3 to 4 give offset (0, 3) and size (2, 1). Animate
// uses the same rectangle to place vertices on the grid, so both must measure in model space.
void FlagType::InitClothRectangle() {
  LODShape *model = ModelInUse();
  if (!model || model->NLevels() < 1) return;
  ShapeUsedLock lock(model, 0);
  const int selection = FabricSelection(0);
  if (!lock || selection < 0 || selection >= lock->NNamedSel()) return;
  const WeightedSelection &vertices = lock->NamedSel(selection).Vertices();
  float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
  for (int i = 0; i < vertices.Size(); ++i) {
    const int v = vertices[i];
    // Indices outside the level's vertices are skipped, so they neither widen the rectangle nor
    // read past the array.
    if (v < 0 || v >= lock->NVertex()) continue;
    const Vector3P &p = lock->Pos(v);
    if (p.X() < minX) minX = p.X();
    if (p.X() > maxX) maxX = p.X();
    if (p.Y() < minY) minY = p.Y();
    if (p.Y() > maxY) maxY = p.Y();
  }
  _clothParams.SetRectangle(minX, minY, maxX - minX, maxY - minY);
}

// ---- flag ----

Flag::Flag(EntityType *type) : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}) {
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
}

Flag::~Flag() = default;

bool Flag::IsKindOf(const ObjectClassToken &token) const { return &token == &FlagClassToken || Entity::IsKindOf(token); }

Flag *CastToFlag(Object *object) {
  // The static cast is valid only because the token test comes first.
  return object && object->IsKindOf(FlagClassToken) ? static_cast<Flag *>(object) : nullptr;
}
const Flag *CastToFlag(const Object *object) {
  return object && object->IsKindOf(FlagClassToken) ? static_cast<const Flag *>(object) : nullptr;
}

// Null when the entity has no type or one of another class, so callers check the result.
const FlagType *Flag::GetFlagType() const { return dynamic_cast<const FlagType *>(GetType()); }

// False while there is no model or its level 0 is not loaded, in which case the call can be
// repeated later. An existing cloth is kept, and the transform is then ignored.
bool Flag::EnsureCloth(const Matrix4P &transform) {
  if (_cloth) return true;
  if (!_shape || !_shape->CheckLevelLoaded(0, true)) return false;
  Move(transform);
  if (!_cloth) FailedAssertion(FlagSource::File, FlagSource::ClothLine, "_cloth");
  return true;
}

void Flag::SetTexture(Texture *texture) { _texture = texture; }

void Flag::SimulateCloth(const Matrix4P &transform, float deltaT, SimulationImportance precision) {
  Entity::Simulate(deltaT, precision);
  const FlagType *type = GetFlagType();
  // The entity's own step has already run by now, so a flag without a cloth still gets that part.
  if (!_cloth || !type) return;
  const Vector3P wind = GLandscape ? GLandscape->GetWind() : VZero;
  _cloth->Simulate(type->GetClothParams(), transform, GetSpeed(), deltaT, wind, precision);
}

// Each move that gets past the checks discards the grid and starts a new one at the given
// transform, so the cloth's motion so far is lost.
void Flag::Move(const Matrix4P &transform) {
  Entity::Move(transform);
  // The const is cast away because the rectangle is written into the type, where all flags of that
  // type see it.
  auto *type = const_cast<FlagType *>(GetFlagType());
  if (!_shape || !type || _shape->NLevels() < 1) return;
  ShapeUsedLock lock(_shape, 0);
  if (!lock || type->FabricSelection(0) < 0) return;
  // The rectangle must be set before the grid is initialised from the parameters below.
  type->InitClothRectangle();
  // Dropped before the parameter check, so that a refused build does not leave the old grid in
  // place.
  _cloth.reset();
  // Parameters the cloth cannot be stepped with make no cloth: the flag is
  // drawn undeformed.
  if (!type->GetClothParams().CanMakeCloth()) return;
  _cloth = std::make_unique<ClothGrid>();
  _cloth->Init(type->GetClothParams(), transform);
}

void Flag::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  const FlagType *type = GetFlagType();
  if (!_shape || !type || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  const Shape &shape = *lock.GetShape();
  const int selection = type->FabricSelection(level);
  if (_cloth && !skinned && selection >= 0 && selection < shape.NNamedSel()) {
    if (!context.IsInitialized()) context.Init(shape);
    // The deformation works on the context's copy, since the shape itself is shared and must keep
    // its rest positions, which are read below.
    context.CopyVertices(shape);
    const ClothParams &params = type->GetClothParams();
    Matrix4P inverse;
    GetInvTransform(inverse);
    const WeightedSelection &vertices = shape.NamedSel(selection).Vertices();
    for (int i = 0; i < vertices.Size(); ++i) {
      const int v = vertices[i];
      if (v < 0 || v >= context.NPos()) continue;
      const Vector3P &model = shape.Pos(v);
      // Turns the rest position into a fraction of the rectangle: with offset 0.5 and size 2, a
      // vertex at X 1.5 gets u = 0.5, halfway across.
      const float u = (model.X() - params.offsetX) / params.sizeX;
      const float w = (model.Y() - params.offsetY) / params.sizeY;
      // The grid was initialised with the flag's transform, so its points are brought back into
      // model space by the inverse.
      context.SetPos(v) = inverse.FastTransform(_cloth->PositionAt(u, w));
      // A normal is a direction, so it is only rotated, not moved.
      if (v < context.NNorm()) context.SetNormal(v, inverse.Rotate(_cloth->NormalAt(u, w)));
    }
    // The box and planes were derived from the rest positions and no longer fit the moved
    // vertices.
    context.RecalculateBox(shape);
    context.InvalidatePlanes(shape);
  }
  // Stands outside the cloth branch, so an undeformed flag gets its texture too.
  if (type->GetFabric().GetInitCount(level) > 0 && type->GetFabric().GetSelection(level) >= 0)
    type->GetFabric().SetTexture(context, _shape, level, _texture);
  Entity::Animate(context, level, skinned, parent, distance2);
}
