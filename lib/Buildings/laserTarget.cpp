/*
 * Keeps a laser target alive, attached and visible only while something goes on moving it. Both
 * Move overrides stamp _lastRefresh with the game time and search for the attached object again;
 * Simulate and Draw compare that stamp with the present time to remove or hide a stale target. The
 * attachment found by the search is what IgnoresObject answers from. The type half registers its
 * constructor and creator, and prepares the model level that Draw falls back to for very small
 * targets.
 */
#include "lib/Buildings/laserTarget.hpp"

#include "El/Math/color.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"

const ObjectClassToken LaserTargetClassToken{"LaserTarget"};

namespace {

// The level drawn as points.
constexpr int PointLevel = 1;

// The factory's and the creator's rows of "lasertarget"; filled before the
// main function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool LaserTargetRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::LaserTarget,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new LaserTargetType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::LaserTarget, [](EntityType *type, bool) -> Ref<Object> {
    return Ref<Object>(new LaserTarget(dynamic_cast<EntityAIType *>(type), true));
  });
  return true;
}();

// Opaque red, packed once and shared by every laser target.
const PackedColor &LaserTargetPackedColor() {
  static const PackedColor red(Color(1, 0, 0, 1));
  return red;
}

} // namespace

void LaserTargetType::InitShape() {
  EntityAIType::InitShape();
  LODShape *model = ModelInUse();
  if (!model) return;
  model->AddFlags(SpecialFlags);
  if (model->NLevels() < 2) return;
  if (Shape *level = model->LevelShape(PointLevel)) {
    // The first argument is the mask of bits to keep, hence the complement: flags 0x50001 lose
    // 0x70000 and gain 0x80000, which gives 0x80001. The face flags are recalculated after the
    // change.
    level->ChangeClipFlags(~PointLevelClearedFlags, PointLevelSetFlag);
    level->RecalculateFaceFlags();
  }
  model->CalculateLevelHints();
}

LaserTarget::LaserTarget(EntityAIType *type, bool fullCreate)
    : EntityAI(type, fullCreate), _lastRefresh(Glob().time) {
  SetConstantColor(UnpackColor(LaserTargetPackedColor()));
}

bool LaserTarget::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so only this one object stands for the class; an equal copy of
  // it would not match.
  return &token == &LaserTargetClassToken || EntityAI::IsKindOf(token);
}

void LaserTarget::Move(const Vector3P &position) {
  Object::Move(position);
  _lastRefresh = Glob().time;
  FindAttachment(position);
}

void LaserTarget::Move(const Matrix4P &transform) {
  Object::Move(transform);
  _lastRefresh = Glob().time;
  FindAttachment(transform.Position());
}

void LaserTarget::FindAttachment(const Vector3P &point) {
  // Cleared before anything else, so a target moved while there is no landscape ends up attached
  // to nothing. The landscape test below also covers AttachToNearest, which uses GLandscape
  // unchecked.
  _attachedObject = SoftLink<Object>();
  Landscape *land = GLandscape;
  if (!land) return;
  AutoArray<SoftLink<Object>> hits;
  land->ObjectsAtPoint(hits, this, point, 0);
  for (int i = 0; i < hits.Size() && i < MaxPointObjects; ++i) {
    Object *object = hits[i].GetLink();
    if (object && object->GetShape()) {
      _attachedObject = SoftLink<Object>(object);
      break;
    }
  }
  // The second mask is searched only when the first did not settle the attachment.
  if (AttachToNearest(point, PrimaryMask)) return;
  AttachToNearest(point, SecondaryMask);
}

bool LaserTarget::AttachToNearest(const Vector3P &point, int mask) {
  SoftLink<Object> nearest = GLandscape->NearestObjectOfType(point, AttachmentReach, mask, this);
  Object *object = nearest.GetLink();
  if (!object) return false;
  const LODShape *model = object->GetShape();
  // An object without a model leaves the attachment as it is.
  if (!model) return true;
  const Vector3P center = object->GetTransform().FastTransform(model->BoundingCenter());
  const float radius = model->_boundingSphere;
  // Squared values spare a root: with radius 5, a point 3 m from the centre gives 9 < 25 and
  // attaches. A point exactly on the sphere does not.
  if (center.Distance2(point) < radius * radius) {
    _attachedObject = SoftLink<Object>(object);
    return true;
  }
  _attachedObject = SoftLink<Object>();
  return false;
}

LaserTarget::Drawing LaserTarget::ChooseDrawing(const Matrix4P &transform) const {
  if (!Glob().config.IsEnabled(DTTracers)) return Drawing::None;
  const int32_t recent = IsLocal() ? LocalDrawMs : RemoteDrawMs;
  // The limit itself still draws: a local target moved 200 ms ago is visible, one moved 201 ms ago
  // is not.
  if (Glob().time - _lastRefresh > recent) return Drawing::None;
  const AbstractScene *scene = GScene;
  const Camera *camera = scene ? scene->GetCamera() : nullptr;
  if (!camera) return Drawing::None;
  const float depth = camera->ScaledInvTransform().FastTransform(transform.Position()).Z();
  // Written as a negated comparison so that a depth that is not a number is rejected too. A near
  // limit above zero also keeps the division below finite.
  if (!(depth >= scene->GetCameraNear())) return Drawing::None;
  // With a projection factor of 1 and a width of 1000, depth 10 gives 3 pixels and the model,
  // depth 100 gives 0.3 and points.
  const float pixels = (1.0f / depth) * scene->GetProjectionFactorX() * scene->GetScreenWidth() * DrawScale;
  return pixels < 1.0f ? Drawing::Points : Drawing::Model;
}

void LaserTarget::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                       float distance2, const Matrix4P &transform, SortObject *entry) {
  switch (ChooseDrawing(transform)) {
  case Drawing::None: return;
  case Drawing::Points: DrawPoints(cb, PointLevel, clipFlags, transform); return;
  case Drawing::Model: break;
  }
  // The frame keeps its directions while it is scaled: only the size
  // changes for the draw, and the frame is given back afterwards.
  const Matrix4P saved = GetTransform();
  const float scale = Scale();
  // Divides out the scale the frame already has: at scale 2 the factor is 0.015, and 2 * 0.015 is
  // the wanted 0.03.
  const float factor = scale != 0 ? DrawScale / scale : DrawScale;
  Matrix3P resize;
  resize.SetScale(factor, factor, factor);
  SetTransform(Matrix4P(saved.Orientation() * resize, saved.Position()));
  const Matrix4P drawn(transform.Orientation() * resize, transform.Position());
  Object::Draw(cb, level, clipFlags, dp, info, distance2, drawn, entry);
  SetTransform(saved);
}

void LaserTarget::AimingPosition(Vector3P &out, const WeaponType *weapon) const {
  const Matrix4P frame = GetTransform();
  out = frame.Position() - frame.Direction() * 0.5f;
}

bool LaserTarget::IgnoresObject(const Object *other, int kind) const {
  // The null test matters: without it a null object would equal the empty link of an unattached
  // target.
  return other && other == _attachedObject.GetLink() && (kind == 0 || kind == 1);
}

void LaserTarget::Simulate(float deltaT, SimulationImportance precision) {
  // A target refreshed at 5000 stays at 15000 and is removed at 15001. The rest of the step still
  // runs after Remove.
  if (IsLocal() && Glob().time - LifetimeMs > _lastRefresh) Remove();
  EntityAI::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
}
