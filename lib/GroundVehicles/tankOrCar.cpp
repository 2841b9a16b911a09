/*
 * Implements what tanks and wheeled vehicles share: the type reads effects, lights, exhausts and
 * sounds from the configuration and the model, and the vehicle uses them while it is simulated and
 * drawn. Load reads the plain configuration values, InitShape resolves what depends on the model,
 * and InitShapeLevel then prepares single detail levels with the names InitShape stored. The
 * vehicle's constructor makes one emitter per exhaust of its type, and SimulateCommon feeds the
 * two lists by the same index. The rest adjusts steering and path planning for the AI driver and
 * turns the player's input into thrust, turning and aim.
 */
#include "lib/GroundVehicles/tankOrCar.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/GroundVehicles/dampers.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// The damage from which a wheeled vehicle shows the half and the full wound
// set.
constexpr float TankOrCarWoundsHalf = 0.3f;
constexpr float TankOrCarWoundsFull = 0.6f;


// An RString may hold a null pointer, so this gives callers a string they can always pass on as
// text.
const char *TankOrCarText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The text value of a member read through the configuration's lookup (a
// missing member is reported there and reads empty).
RString TankOrCarMemberText(const ParamEntry &cls, const char *name) {
  // A class or an error entry has no text value, so both are treated like a missing member.
  const ParamEntryPtr member = cls >> name;
  if (!member || member->IsClass() || member->IsError()) return RString();
  return member->GetValue();
}

// The names of a memory point given as a text or as an array [name,
// alternative]. False for any other value (an empty array, an element that
// is no text): the point counts as missing.
bool MemoryPointNames(const ParamEntry &cls, const char *key, RString &name, RString &alt) {
  const ParamEntryPtr entry = cls >> key;
  if (!entry || entry->IsClass() || entry->IsError()) return false;
  // A plain value is one name, and alt is then left as the caller set it, which is empty in
  // MemoryPointOf.
  if (!entry->IsArray()) {
    name = entry->GetValue();
    return true;
  }
  const int size = entry->GetSize();
  if (size < 1) return false;
  // Only the first two elements are checked and used; further ones are ignored, whatever their
  // kind.
  for (int i = 0; i < size && i < 2; ++i)
    if (!(*entry)[i].IsTextValue()) return false;
  name = RString((*entry)[0].GetValueRaw().Data());
  if (size >= 2) alt = RString((*entry)[1].GetValueRaw().Data());
  return true;
}

// The memory point a key names; the zero vector for a missing point, a
// value that names none, or a model without a memory level.
Vector3P MemoryPointOf(const LODShape *model, const ParamEntry &cls, const char *key) {
  RString name, alt;
  if (!model || !MemoryPointNames(cls, key, name, alt)) return Vector3P(0, 0, 0);
  // A null alternative tells the model that there is no second name to try.
  return model->MemoryPoint(TankOrCarText(name), alt.IsEmpty() ? nullptr : alt.Data());
}

// A unit vector; the zero vector stays zero.
Vector3P NormalizedOrZero(const Vector3P &v) {
  const float size2 = v.SquareSize();
  // Written as a negated comparison so that a NaN length also ends in the zero vector instead of
  // being divided by.
  if (!(size2 > 0.0f)) return Vector3P(0, 0, 0);
  return v.Normalized();
}

} // namespace

// ---- the type ----

TankOrCarType::TankOrCarType(const ParamEntryPtr &cls) : TransportType(cls) {}

TankOrCarType::~TankOrCarType() = default;

void TankOrCarType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TransportType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  const ParamEntryPtr canFloat = cls >> "canFloat";
  _canFloat = canFloat && !canFloat->IsClass() && canFloat->GetBool();
  // The curve is optional: FindEntry is used instead of the lookup operator, and without an entry
  // the member keeps its current curve.
  if (ParamEntryPtr curve = cls.FindEntry("inputTurnCurve")) (void)_inputTurnCurve.Load(*curve);
  _leftDustEffect = TankOrCarMemberText(cls, "leftDustEffect");
  _rightDustEffect = TankOrCarMemberText(cls, "rightDustEffect");
  _leftWaterEffect = TankOrCarMemberText(cls, "leftWaterEffect");
  _rightWaterEffect = TankOrCarMemberText(cls, "rightWaterEffect");
}

bool TankOrCar::DriverInCombatMode() const {
  const AIBrain *driver = DriverBrain();
  if (!driver) return false;
  const int mode = driver->GetCombatMode();
  return mode == CMCombat || mode == CMStealth;
}

// The worst of the three hit zones and the total damage decides. A negative index means the model
// has no such zone and counts as 0. Body 0.2, left glass 0.65 and total 0.4 give 0.65, which
// reaches 0.6 and returns set 2.
int TankOrCar::WoundSetOfDamage(int hitBody, int hitLGlass, int hitRGlass) const {
  const auto hit = [this](int index) { return index >= 0 ? GetHitPartDamage(index) : 0.0f; };
  const float damage = std::max({hit(hitBody), hit(hitLGlass), hit(hitRGlass), std::min(GetTotalDamage(), 1.0f)});
  if (damage >= TankOrCarWoundsFull) return 2;
  if (damage >= TankOrCarWoundsHalf) return 1;
  return 0;
}

void TankOrCar::ApplyWoundSet(AnimationContext &context, int level, float distance2,
                              const WoundTextureSelections &half, const WoundTextureSelections &full, int set) {
  LODShape *model = GetShape();
  // Held until the function returns, so the level's shape stays in use while the textures are
  // swapped. Set 0 applies nothing.
  ShapeUsedLock lock(model, level);
  if (!model || level < 0 || level >= model->NLevels() || !lock) return;
  if (set == 2)
    full.Apply(context, model, level, 2, distance2);
  else if (set == 1)
    half.Apply(context, model, level, 1, distance2);
}

void TankOrCar::DrawPlateText(const RefArray<PlateBuffer> &plates, int level, const Matrix4P &transform,
                              const RString &text) {
  if (text.IsEmpty()) return;
  for (int i = 0; i < plates.Size(); ++i)
    if (const PlateBuffer *plate = plates[i].GetRef()) plate->Draw(level, transform, text.Data());
}

// Prepares one detail level for the wound textures and the plates, and binds the dampers when the
// level is the one that carries the wheel contacts.
void TankOrCarType::InitWheeledLevel(int level, WoundTextureSelections &half, WoundTextureSelections &full,
                                     const RefArray<PlateBuffer> &plates, Dampers &dampers) const {
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  half.InitLevel(model, level);
  full.InitLevel(model, level);
  for (const Ref<PlateBuffer> &plate : plates) plate->InitLevel(model, level);
  const AnimationHolder *modelHolder = model->GetAnimationHolder();
  // The model's own animations take precedence; the type's set serves only when the model has
  // none.
  const AnimationHolder &holder = modelHolder ? *modelHolder : GetAnimations();
  const int landContact = model->SpecialIndex(SLLandContact);
  const int geometry = model->SpecialIndex(SLGeometry);
  // The dampers are bound once, on the land contact level if the model has one. Otherwise the
  // geometry level stands in, and -1 tells Bind that there is no land contact level. With land
  // contact at 5 and geometry at 3, level 3 binds nothing.
  if (level == landContact) {
    dampers.Bind(model, level, holder, GetAnimationSources());
    dampers.BindVertices(model, geometry);
  } else if (landContact < 0 && level == geometry) {
    dampers.Bind(model, -1, holder, GetAnimationSources());
    dampers.BindVertices(model, geometry);
  }
}

// Undoes the wounds and plates of InitWheeledLevel for the same level; the damper binding is not
// touched here.
void TankOrCarType::DeinitWheeledLevel(int level, WoundTextureSelections &half, WoundTextureSelections &full,
                                       const RefArray<PlateBuffer> &plates) const {
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  half.DeinitLevel(model, level);
  full.DeinitLevel(model, level);
  for (const Ref<PlateBuffer> &plate : plates) plate->DeinitLevel(level);
}

void TankOrCarType::LoadPlateInfos(RefArray<PlateBuffer> &plates) const {
  // The list is rebuilt from nothing, so a repeated call does not double the plates.
  plates.Clear();
  LODShape *model = ModelInUse();
  const ParamEntryPtr fontPlate = Pars() >> "fontPlate";
  const RString fontName = fontPlate && !fontPlate->IsError() && !fontPlate->IsClass() ? fontPlate->GetValue() : RString();
  const FontID font = GetFontID(fontName.Data() ? fontName.Data() : "");
  if (!HasParamEntry()) return;
  if (ParamEntryPtr infos = vehcfg::Member(*_par, "PlateInfos"); infos && infos->IsClass()) {
    for (int i = 0; i < infos->GetEntryCount(); ++i) {
      const ParamEntryPtr plate = infos->GetEntry(i);
      // Entries that are not classes are passed over, so a plate's index may differ from its
      // entry's place in the configuration.
      if (!plate || !plate->IsClass()) continue;
      plates.Add(Ref<PlateBuffer>(new PlateBuffer(model, *plate, font)));
    }
  }
}

// Resolves everything that needs the loaded model. Without a model the memory points become zero
// vectors and no exhausts are listed.
void TankOrCarType::InitShape() {
  TransportType::InitShape();
  LODShape *model = ModelInUse();
  // An empty class stands in when the type has no configuration entry, so the lookups below need
  // no null test. It is static because cls keeps a reference to it.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  const RString brakeLights = TankOrCarMemberText(cls, "selectionBrakeLights");
  _brakeLights.SetSelection(TankOrCarText(brakeLights), "");

  const Vector3P a = MemoryPointOf(model, cls, "memoryPointMissile");
  const Vector3P b = MemoryPointOf(model, cls, "memoryPointMissileDir");
  // The missile starts midway between the two points and flies from the second towards the first.
  // With a = (0, 1, 4) and b = (0, 1, 2) the position is (0, 1, 3) and the direction (0, 0, 1).
  _missilePos = (a + b) * 0.5f;
  _missileDir = NormalizedOrZero(a - b);

  // Reset to defaults first, so a gear sound from an earlier call does not survive when the entry
  // is missing.
  _gearSound = SoundPars();
  if (ParamEntryPtr gear = cls >> "soundGear"; gear && !gear->IsError()) (void)LoadSoundPars(_gearSound, *gear);

  // The "direction" point is where the smoke starts: it leaves away from
  // the "position" point.
  _exhausts.Clear();
  const ParamEntryPtr exhausts = cls >> "Exhausts";
  if (exhausts && exhausts->IsClass() && !exhausts->IsError()) {
    const int count = exhausts->GetEntryCount();
    for (int i = 0; i < count; ++i) {
      const ParamEntryPtr entry = exhausts->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      const RString position = TankOrCarMemberText(*entry, "position");
      // An exhaust without a known position point is dropped, so the list can be shorter than the
      // configuration's and its indices can shift.
      if (!model || position.IsEmpty() || !model->HasMemoryPoint(position.Data())) continue;
      const Vector3P p = model->MemoryPoint(position.Data());
      const RString direction = TankOrCarMemberText(*entry, "direction");
      const Vector3P d = model->MemoryPoint(TankOrCarText(direction));
      // Accessing the element just past the end appends a new one, which is then filled in place.
      ExhaustInfo &info = _exhausts.Access(_exhausts.Size());
      info.position = d;
      // If both points coincide the direction is zero, and the smoke then moves with the vehicle's
      // own speed only.
      info.direction = NormalizedOrZero(d - p);
      info.effect = TankOrCarMemberText(*entry, "effect");
    }
  }
  _exhausts.Realloc(_exhausts.Size());

  _hitEngine = FindHitPoint("HitEngine");

  const RString left = TankOrCarMemberText(cls, "memoryPointsLeftWaterEffect");
  const RString right = TankOrCarMemberText(cls, "memoryPointsRightWaterEffect");
  _leftWaterEffectPos = model ? model->MemoryPoint(TankOrCarText(left)) : Vector3P(0, 0, 0);
  _rightWaterEffectPos = model ? model->MemoryPoint(TankOrCarText(right)) : Vector3P(0, 0, 0);
}

void TankOrCarType::InitShapeLevel(int level) {
  TransportType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  // These names were stored by InitShape, which therefore has to run before any level is prepared.
  const RStringB *names = _brakeLights.GetSelectionNames();
  _brakeLights.InitLevel(model, level, TankOrCarText(names[0]), TankOrCarText(names[1]));
  // The texture usage is set only for the pilot and cargo views; other levels are done at this
  // point.
  if (level != model->FindLevelByResolution(PilotLevelResolution) &&
      level != model->FindLevelByResolution(CargoLevelResolution))
    return;
  if (ShapeRef *ref = model->LevelRef(level)) {
    // The lock is released below even when the reference yields no shape, so lock and unlock stay
    // paired.
    ref->Lock();
    if (Shape *shape = ref->GetShape()) {
      shape->SetTexturesUsage();
      (void)shape->GetShapeRef();
    }
    ref->Unlock();
  }
}

void TankOrCarType::DeinitShapeLevel(int level) {
  // The own part is undone before the base's, the reverse of InitShapeLevel.
  if (LODShape *model = ModelInUse(); model && level >= 0 && level < model->NLevels())
    _brakeLights.DeinitLevel(model, level);
  TransportType::DeinitShapeLevel(level);
}

// Grows linearly from 1 at a mass of 2000 to 3 at 10000 and is constant outside, with no jump at
// either end. A mass of 6000 gives 1 + 4000 x 0.00025 = 2.
float TankOrCarType::MassRangeFactor(float mass) {
  if (mass < 2000.0f) return 1.0f;
  if (mass > 10000.0f) return 3.0f;
  return 1.0f + (mass - 2000.0f) * 0.00025f;
}

void TankOrCarType::GetFieldSizeRange(float speed, float &minimum, float &maximum) const {
  TransportType::GetFieldSizeRange(speed, minimum, maximum);
  const LODShape *model = ModelInUse();
  // Without a model the mass counts as 0, so the factor is 1 and the base range stays.
  const float k = MassRangeFactor(model ? model->_mass : 0.0f);
  minimum *= k;
  maximum *= k;
}

// ---- the vehicle ----

TankOrCar::TankOrCar(TankOrCarType *type, Person *driver)
    : Transport(type, driver, true), _tankOrCarType(type) {
  // Set back in time so that a new vehicle does not count as having just braked; Animate keeps the
  // brake lights on for BrakeLightHoldMs after this time. The subtraction is done in 64 bits so it
  // cannot wrap early in the clock.
  _lastBrakeTime = Time::Clamped(int64_t(Glob().time) - BrakeTimeBeforeMs).Ms();
  if (!type) return;
  const AutoArray<ExhaustInfo> &exhausts = type->GetExhausts();
  if (exhausts.Size() > 0) {
    // One emitter per exhaust of the type, in the same order, because SimulateCommon pairs them by
    // index.
    _exhausts.Resize(exhausts.Size());
    for (int i = 0; i < exhausts.Size(); ++i)
      _exhausts[i].Init(exhausts[i].effect, this, TankOrCarType::ExhaustEffectKind);
  }
  _leftDust.Init(type->GetLeftDustEffect(), this, TankOrCarType::DustEffectKind);
  _rightDust.Init(type->GetRightDustEffect(), this, TankOrCarType::DustEffectKind);
  _leftWater.Init(type->GetLeftWaterEffect(), this, TankOrCarType::WaterEffectKind);
  _rightWater.Init(type->GetRightWaterEffect(), this, TankOrCarType::WaterEffectKind);
}

TankOrCar::~TankOrCar() {
  // The emitters were initialized with this vehicle's pointer, so they are let go here, before the
  // base destructors run.
  _exhausts.Clear();
  _leftDust = EffectsSource();
  _rightDust = EffectsSource();
  _leftWater = EffectsSource();
  _rightWater = EffectsSource();
  _gearSound = nullptr;
  _gearBox = GearBox();
}

void TankOrCar::SetGearSoundWave(AbstractWave *wave) { _gearSound = wave; }

void TankOrCar::Simulate(float deltaT, SimulationImportance precision) {
  if (IsDead()) {
    Entity *effects = GetDestructionEntity();
    if (IExplosion *explosion = effects ? effects->GetExplosion() : nullptr) {
      // A random delay in seconds, turned into milliseconds on the world clock: a draw of 0.5
      // starts the explosion 500 ms from now.
      const float g = GRandGen.Gauss(0.2f, 0.5f, 1.5f);
      const int64_t at = int64_t(Glob().time) + int64_t(std::lround(1000.0f * g));
      explosion->StartAt(Time::Clamped(at).Ms());
    }
    // Set before the base step, which therefore already sees the vehicle as destroyed.
    SetIsDestroyed(true);
  }
  Transport::Simulate(deltaT, precision);
}

// Feeds the exhaust emitters with intensity, damage, position and velocity. The order of the
// values array is the layout the effects receive, so it must not be rearranged alone.
void TankOrCar::SimulateCommon(float deltaT, SimulationImportance precision) {
  if (!IsInRangeOfCamera(FLT_MAX) || !IsEngineOn()) return;
  const TankOrCarType *type = _tankOrCarType;
  if (!type) return;
  // A model reloaded since the vehicle was made may list more exhausts than
  // it has emitters: those emit nothing.
  const AutoArray<ExhaustInfo> &exhausts = type->GetExhausts();
  const int count = std::min(exhausts.Size(), _exhausts.Size());
  if (count <= 0) return;
  // The intensity and the speed factor are the vehicle's, the same for
  // every exhaust.
  const float d = std::min(GetTotalDamage(), 1.0f);
  const float thrust = GetThrust();
  // Thrust still being asked for, capped at 0.2, so that smoke thickens while the engine is
  // catching up and a falling demand adds nothing.
  const float a = std::clamp(GetThrustWanted() - thrust, 0.0f, 0.2f);
  // Without a gear sound wave, thrust 0.5 and wanted thrust 1.0 give 0.15 + 0.6 + 0.1 = 0.85.
  const float e = _gearSound ? 1.0f : thrust * 0.3f + a * 3.0f + 0.1f;
  // The outflow speed rises with mass up to 9, reached at about 53333. A mass of 40000 gives 9 x
  // 0.75 = 6.75.
  const float s = 9.0f * std::min(GetMass() * 0.0000625f * 0.3f, 1.0f);
  const Vector3P &speed = GetSpeed();
  float values[ExhaustValueCount];
  // Damage both adds to the intensity and scales it: 0.85 at damage 0.5 becomes (0.85 + 0.1) x 1.5
  // = 1.425.
  values[0] = (e + 0.2f * d) * (1.0f + d);
  values[1] = d;
  for (int i = 0; i < count; ++i) {
    const ExhaustInfo &exhaust = exhausts[i];
    // The direction is turned from model space to the world and the vehicle's speed is added,
    // while the position below stays in model space.
    const Vector3P v = Transform().Rotate(exhaust.direction) * s + speed;
    values[2] = exhaust.position.X();
    values[3] = exhaust.position.Y();
    values[4] = exhaust.position.Z();
    values[5] = v.X();
    values[6] = v.Y();
    values[7] = v.Z();
    _exhausts[i].Update(deltaT, precision, values, ExhaustValueCount);
  }
}

void TankOrCar::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  const int32_t now = Glob().time;
  // Refreshed on every animated level while the driver brakes with the engine on, so the hold time
  // counts from the last such call.
  if (_pilotBrake && IsEngineOn()) _lastBrakeTime = now;
  if (const TankOrCarType *type = _tankOrCarType) {
    const AnimationSection &lights = type->GetBrakeLights();
    // The light stays on for BrakeLightHoldMs after the last braking, which bridges short
    // releases. 64 bits keep the subtraction from wrapping.
    if (int64_t(now) - BrakeLightHoldMs < int64_t(_lastBrakeTime))
      lights.Unhide(context, _shape, level);
    else
      lights.Hide(context, _shape, level);
  }
  Transport::Animate(context, level, skinned, parent, distance2);
}

void TankOrCar::Deanimate(int level, bool skinned) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  Transport::Deanimate(level, skinned);
}

bool TankOrCar::CanFloat() const { return _tankOrCarType && _tankOrCarType->CanFloat(); }

// Needs both a type able to float and contact with water, so a vehicle that cannot float never
// gets the water adjustments below.
bool TankOrCar::InWaterFloating() const { return CanFloat() && GetWaterContact(); }

// Afloat and clear of the ground the look-ahead is eight times as long, 0.5 becoming 4. While the
// vehicle still touches land the base value holds.
float TankOrCar::GetSteerAheadSimul() const {
  const float value = Transport::GetSteerAheadSimul();
  return InWaterFloating() && !GetLandContact() ? value * 8.0f : value;
}

float TankOrCar::GetSteerAheadPlan() const {
  const float value = Transport::GetSteerAheadPlan();
  return InWaterFloating() && !GetLandContact() ? value * 8.0f : value;
}

// Unlike the two look-aheads, this ignores land contact: the value is tripled as soon as a
// floating type is in water.
float TankOrCar::GetPrecision() const {
  const float value = Transport::GetPrecision();
  return InWaterFloating() ? value * 3.0f : value;
}

// Asks for a new path once the current one has grown too old, and returns what Replan answers. It
// gives false for a missing or stopped driver, a path of fewer than two points, or a driver told
// to keep its path.
bool TankOrCar::IsPathStuck() {
  AIBrain *driver = DriverBrain();
  if (!driver || driver->GetState() == BrainStopped) return false;
  const Path &path = driver->GetPath();
  if (path.Size() < 2) return false;
  const int64_t age = int64_t(Glob().time) - int64_t(path.GetSearchTime().Ms());
  if (age < StuckPathAgeMs || driver->GetPlanningMode() == KeepPathMode) return false;
  // The subgroup leader replans with 0, any other driver with 1.
  return driver->Replan(driver->IsSubgroupLeader() ? 0 : 1);
}

void TankOrCar::GetAimAxes(float &heading, float &dive) const {
  const Input &input = GInput();
  heading = input.GetActionAxisValue(UACarAimRight, UACarAimLeft).value * AimAxisFactor;
  dive = input.GetActionAxisValue(UACarAimUp, UACarAimDown).value * AimAxisFactor;
}

float TankOrCar::ManualThrustInput() {
  const Input &input = GInput();
  const float forward = input.GetAction(UACarForward);
  float fast = input.GetAction(UACarFastForward);
  // With turbo held, forward also counts as fast forward, clamped to 1. Forward at 1 then yields 1
  // + 0.75 = 1.75, the same as pressing both keys.
  if (input.GetAction(UAVehicleTurbo) > 0.5f) fast = std::clamp(fast + forward, 0.0f, 1.0f);
  return fast + 0.33f * input.GetAction(UACarSlowForward) + 0.75f * (forward - input.GetAction(UACarBack));
}

namespace {

// The driving keys' aim axes: the heading while the camera rides as cargo,
// the dive while it does (cab) or does not (open), or in camera mode 2.
void KeysAimAxes(bool open, float &heading, float &dive) {
  constexpr int AimViewMode = 2;
  const Input &input = GInput();
  const bool inCargo = GWorld && GWorld->IsCameraInCargo();
  // The comparison flips with open: an open vehicle aims the dive outside the cargo view, a cab
  // inside it. The camera mode affects only the dive, not the heading.
  const bool viewAim = inCargo != open || (GWorld && GWorld->GetViewMode() == AimViewMode);
  heading = inCargo ? input.GetActionAxis(UACarAimRight, UACarAimLeft) * TankOrCar::AimAxisFactor : 0.0f;
  dive = viewAim ? input.GetActionAxis(UACarAimUp, UACarAimDown) * TankOrCar::AimAxisFactor : 0.0f;
}

} // namespace

void TankOrCar::RiderAimAxes(float &heading, float &dive) { KeysAimAxes(true, heading, dive); }

void TankOrCar::CabinAimAxes(float &heading, float &dive) { KeysAimAxes(false, heading, dive); }

float TankOrCar::InputTurnByCurve(float turn, float speed) const {
  // A zero turn returns before the curve is read, so a curve that is not zero at its start cannot
  // steer a vehicle whose keys are released.
  if (!_tankOrCarType || turn == 0.0f) return turn;
  const float sign = turn < 0.0f ? -1.0f : 1.0f;
  // The curve sees magnitudes only and the sign is put back afterwards, so left and right, forward
  // and reverse, respond alike. A turn of -0.5 at speed -10 gives minus the curve's value at (10,
  // 0.5).
  return sign * _tankOrCarType->GetInputTurnCurve().Evaluate(std::fabs(speed), std::fabs(turn));
}

// Passes the aim on with the present heading and the one predicted s ahead from the angular
// velocity, so the aim can allow for the vehicle's turning.
void TankOrCar::DriverKeyboardAim(float heading, float dive, float deltaT, float s) {
  static const ViewPars NoView;
  const Matrix3P &orientation = Orientation();
  const float current = HeadingOf(orientation.Direction());
  const float predicted = HeadingOf(PredictedOrientation(orientation, _angVelocity, s).Direction());
  const EntityAIType *aiType = GetAIType();
  // A prediction that is not finite is replaced by the present heading, which amounts to assuming
  // no turn. Without an AI type the default view limits are used.
  KeyboardAim(heading, dive, current, std::isfinite(predicted) ? predicted : current, deltaT,
              aiType ? aiType->GetViewPilot() : NoView);
}
