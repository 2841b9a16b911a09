/*
 * Runs buildings in the world: drawing them with house numbers and stored weapons, offering their
 * ladders, and swapping them for a damaged type, with bell strokes and fountain sound in the
 * derived classes. A swap spans several steps: AfterDamage adds a preloader to the world, its
 * Simulate waits for the damaged type and its model, and ReplaceByDamaged then places the new
 * entity, hands over the old one's state and destroys the old one. The links to the preloader and
 * to the replacement keep a second swap from starting until ResetStatus clears them. Creators for
 * the three classes are registered before main.
 */
#include "lib/Buildings/building.hpp"

#include <cmath>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

// IsKindOf compares these by address, so each must exist exactly once; the text plays no part in
// that test.
const ObjectClassToken BuildingClassToken{"Building"};
const ObjectClassToken ChurchClassToken{"Church"};
const ObjectClassToken FountainClassToken{"Fountain"};

namespace {

// The creator of the network id of static map objects.
constexpr int32_t BuildingStaticCreator = 1;
// The list code with which a new entity is announced.
constexpr int32_t BuildingAnnounceList = 6;
// The destruction type that buildings take as 1.
constexpr int BuildingDestrTypeReplaced = 6;
// A timed effect started with this time runs at once.
constexpr int32_t BuildingEarliestEffectTime = -2147483647;
// The model priority with which the damaged type is preloaded.
constexpr int DamagedPreloadPriority = 1000;
// A replacement stepping less often than this joins the very slow list.
constexpr float VerySlowStep = 10.0f;

// Spells out the call made in Serialize and is passed beside it, so a change to one belongs in the
// other.
constexpr const char *DamagedBuildingStatement = "ar.SerializeRef(\"DamagedBuilding\", _damagedBuilding, 1)";

// A null type or one that is not a BuildingType gives an empty reference instead of an object.
template <class T> Ref<Object> MakeBuildingEntity(EntityType *type) {
  auto *buildingType = dynamic_cast<BuildingType *>(type);
  if (!buildingType) return Ref<Object>();
  return Ref<Object>(new T(buildingType->GetShape(), buildingType, CreateObjectId{}));
}

// The creators' rows of the building classes; filled before the main
// function.
[[maybe_unused]] const bool BuildingsRegistered = [] {
  // This runs during static initialization, when globals of other source files may not be
  // constructed yet, so the lambdas must do no work until they are called.
  RegisterEntityCreator(EntityCreatorSlot::Building,
                        [](EntityType *type, bool) { return MakeBuildingEntity<Building>(type); });
  RegisterEntityCreator(EntityCreatorSlot::Church,
                        [](EntityType *type, bool) { return MakeBuildingEntity<Church>(type); });
  RegisterEntityCreator(EntityCreatorSlot::Fountain,
                        [](EntityType *type, bool) { return MakeBuildingEntity<Fountain>(type); });
  return true;
}();

bool IsStaticMapObject(const Object &object) { return object.GetNetworkId().creator == BuildingStaticCreator; }

// The result goes straight into "%s" reports, hence an empty text and not null for an object
// without a model.
const char *ModelName(const Object &object) { return object.GetShape() ? object.GetShape()->GetName() : ""; }

bool IsLadderAction(int32_t type) {
  return type == ATLadderUp || type == ATLadderDown || type == ATLadderOnDown || type == ATLadderOnUp ||
         type == ATLadderOff;
}

// Whether a proxy's object stands for a carried weapon.
bool IsBuildingWeaponProxy(const Object &proxy) {
  // A proxy without a type or simulation name is compared as empty text and so matches neither
  // name. Case is ignored.
  const EntityType *type = proxy.GetType();
  const char *simulation = type && type->GetSimName().Data() ? type->GetSimName().Data() : "";
  return stricmp(simulation, "proxyweapon") == 0 || stricmp(simulation, "proxysecweapon") == 0;
}

// Walks a store's cargo: the weapons, then the magazines, skipping items
// whose type has no model.
class BuildingCargoWalk {
public:
  // Keeps a reference only, so the store must outlive the walk.
  explicit BuildingCargoWalk(const Supply &supply) : _supply(supply) {}
  // The next item's model and sections (null for a magazine); false once
  // the items run out.
  bool Next(LODShapeWithShadow *&model, const AnimationSectionBase *&sections) {
    while (_weapon < _supply.GetWeaponCargoSize()) {
      // The index moves on before the item is tested, so an item without a model is passed over
      // for good and the next call continues after it.
      const WeaponType *weapon = _supply.GetWeaponCargo(_weapon++);
      if (weapon && weapon->GetModel()) {
        model = weapon->GetModel();
        // Points into the weapon type. DroppedWeaponObject later uses it to unhide sections, and
        // skips that for a magazine's null.
        sections = &weapon->GetFireAnimation();
        return true;
      }
    }
    while (_magazine < _supply.GetMagazineCargoSize()) {
      const Magazine *magazine = _supply.GetMagazineCargo(_magazine++);
      const MagazineType *type = magazine ? magazine->GetType() : nullptr;
      if (type && type->GetModel()) {
        model = type->GetModel();
        sections = nullptr;
        return true;
      }
    }
    return false;
  }

private:
  const Supply &_supply;
  int _weapon = 0;
  int _magazine = 0;
};

// The bell hour of a time of day b (in days): 1..12, with the minute.
void BellTime(float b, int &hour, int &minute) {
  // A time of 0.5625 gives hour 13 and 810 - 780 = 30 minutes, and the hour then becomes 1, so the
  // result is 1:30.
  int h = int(std::floor(24.0f * b));
  int m = int(std::floor(1440.0f * b - 60.0f * float(h)));
  // The two products are rounded separately, so the minute can come out as 60 just before a full
  // hour; it is then carried over.
  if (m >= 60) {
    h += 1;
    m -= 60;
  }
  // Hour 24 gives (24 - 13) % 12 + 1 = 12 and hour 25 gives 1. Below 1, hour 0 becomes 12 and -1
  // becomes 11.
  if (h > 12) h = (h - 13) % 12 + 1;
  else if (h < 1) h = 12 - ((-h) % 12);
  hour = h;
  minute = m;
}

} // namespace

// ---- Building ----

Building::Building(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id)
    : EntityAI(shape, type, id), IPaths(type ? type->GetPositions().Size() : 0) {
  // A type with reflectors gets a step of 0 instead of the usual one. Church sets its own step
  // afterwards and randomizes the time again.
  SetSimulationPrecision(type && type->GetReflectorCount() > 0 ? 0.0f : SimulationStep);
  RandomizeSimulationTime();
  const int destrType = type ? type->GetDestructType() : 0;
  _destrType = uint8_t(destrType == BuildingDestrTypeReplaced ? 1 : destrType);
  _flags |= FlagStatic;
  _type = Primary;
}

Building::~Building() = default;

// Each class tests its own token and then asks its base, so a Church also answers to the Building
// token.
bool Building::IsKindOf(const ObjectClassToken &token) const {
  return &token == &BuildingClassToken || EntityAI::IsKindOf(token);
}

// Numbers start at one: index 3 gives "4". A negative index leaves the earlier number in place.
void Building::SetHouseNumber(int index) {
  if (index < 0) return;
  _houseNumber = RString(std::to_string(index + 1).c_str());
}

void Building::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                    float distance2, const Matrix4P &transform, SortObject *entry) {
  EntityAI::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  DrawHouseNumbers(level, transform);
}

void Building::DrawHouseNumbers(int level, const Matrix4P &transform) const {
  const BuildingType *type = GetType();
  PlateBuffer *plates = type ? type->GetHouseNumbers() : nullptr;
  // The plates may cover fewer levels than the model, so the level is checked against their own
  // count.
  if (plates && level >= 0 && level < plates->NLevels()) plates->Draw(level, transform, _houseNumber.Data());
}

void Building::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                           const DrawParameters &dp, SortObject *entry) {
  EntityAI::DrawProxies(context, level, parentTransform, dp, entry);
  const BuildingType *type = GetType();
  if (type && type->ShowWeaponCargo()) DrawWeaponCargo(level, parentTransform, entry);
}

// Hands out the stored items to the weapon proxies in order. With three such proxies and two
// items, the third proxy stays empty.
void Building::DrawWeaponCargo(int level, const Matrix4P &parentTransform, SortObject *entry) {
  const BuildingType *type = GetType();
  const Supply *supply = GetSupply();
  if (!GScene || !type || !supply) return;
  // Without a sort entry the squared distance to the camera is worked out here, because the choice
  // of the item's level needs it.
  const float distance2 = entry ? entry->distance2 : parentTransform.Position().Distance2(GScene->GetCameraPosition());
  const int clipFlags = entry ? entry->_clipFlags : 63;
  Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
  BuildingCargoWalk cargo(*supply);
  const int count = GetProxyCount(level);
  for (int i = 0; i < count; ++i) {
    Object *proxy = type->GetProxy(level, i);
    if (!proxy || !IsBuildingWeaponProxy(*proxy)) continue;
    LODShapeWithShadow *model = nullptr;
    const AnimationSectionBase *sections = nullptr;
    // Once the items have run out no later proxy can get one, so the whole loop ends.
    if (!cargo.Next(model, sections)) return;
    const int itemLevel = GScene->ObjectLevel(model, distance2);
    // An item with no level to draw still uses up its proxy. The other items therefore stay on the
    // same proxies at any distance.
    if (itemLevel < 0 || itemLevel == NoLevel) continue;
    const Matrix4P transform = parentTransform * GetProxyTransform(level, i, *proxy);
    Ref<Object> item = new DroppedWeaponObject(model, sections);
    item->SetTransform(transform);
    GScene->AddProxyForDrawing(item, this, itemLevel, level, clipFlags, distance2, transform, root);
  }
}

// Displayed cargo depends on the store of the single building, so such buildings cannot be drawn
// as copies of each other.
bool Building::CanBeInstanced(int level, float distance2, const DrawParameters &pars) const {
  const BuildingType *type = GetType();
  if (type && type->ShowWeaponCargo()) return false;
  return EntityAI::CanBeInstanced(level, distance2, pars);
}

bool Building::CanBeInstancedShadow(int level) const {
  const BuildingType *type = GetType();
  if (type && type->ShowWeaponCargo()) return false;
  return EntityAI::CanBeInstancedShadow(level);
}

void Building::DestroyEffects(EntityAI *killer, float damage, float figureA, float figureB) {
  EntityAI::DestroyEffects(killer, damage, figureA, figureB);
  // A missing destruction entity or explosion skips only the start of the effect; the building is
  // marked destroyed in any case.
  if (Entity *destruction = GetDestructionEntity())
    if (IExplosion *explosion = destruction->GetExplosion()) explosion->StartAt(BuildingEarliestEffectTime);
  SetIsDestroyed(true);
}

bool Building::IsHeavy() const { return GetMass() > HeavyMass; }

// Both links are tested at the top of AfterDamage, so freeing them lets the building be replaced
// again.
void Building::ResetStatus() {
  EntityAI::ResetStatus();
  _preloader.Free();
  _damagedBuilding.Free();
}

// A building carries state beyond its map definition when the object's own
// test says so, when it keeps a supply store or when it was replaced by its
// damaged building.
bool Building::MustBeSaved() const {
  return EntityAI::MustBeSaved() || GetSupply() != nullptr || _damagedBuilding.NotNull();
}

// Types that are simulated anyway move their own animations. For the others a helper entity is
// added to the world, and the flag keeps a second start from adding another.
void Building::OnAnimationStarted() {
  const BuildingType *type = GetType();
  if (!type || type->NeedsSimulationFirst() || type->NeedsSimulationSecond() || _animatorRunning) return;
  Ref<EntityAnimator> animator = new EntityAnimator(this);
  animator->SetPosition(Position());
  if (GWorld) GWorld->Animals().Add(animator);
  _animatorRunning = true;
}

void Building::AfterDamage() {
  const BuildingType *type = GetType();
  // An existing replacement or a running preloader ends the call, so further hits during loading
  // do not start a second swap.
  if (!type || _damagedBuilding || _preloader || type->GetReplaceDamaged().GetLength() == 0) return;
  NetworkManager &network = NetworkManager::GetInstance();
  if (network.GetMode() != 0) {
    // In a network game the swap must not start on every machine. A static map object is handled
    // only where the mode is 2, any other building only where it is local.
    if (IsStaticMapObject(*this) ? network.GetMode() != 2 : !IsLocal()) return;
  }
  bool replace = false;
  // One listed hit point at the limit is enough, and the loop then stops. A name the type does not
  // know is reported and skipped, so the rest still count.
  const AutoArray<RString> &names = type->GetReplaceDamagedHitpoints();
  for (int i = 0; i < names.Size() && !replace; ++i) {
    const int index = type->FindHitPoint(names[i].Data());
    if (index < 0) {
      LogReportLine("Error: Hitpoint %s listed in replaceDamagedHitpoints not found in the model %s",
                    names[i].Data(), ModelName(*this));
      continue;
    }
    if (GetHitPartDamage(index) >= type->GetReplaceDamagedLimit()) replace = true;
  }
  if (!replace) return;
  // The damaged type may not be loaded yet, so the waiting is left to an entity that the world
  // steps, and this call returns at once.
  _preloader = new PreloadDamagedBuilding(this, type->GetReplaceDamaged());
  _preloader->SetPosition(Position());
  if (GWorld) GWorld->Animals().Add(_preloader);
}

// A null type only ends the preloader, which is how a failed load is cleaned up. The preloader
// itself is the caller and may lose its last reference here, so nothing it owns should be relied
// on afterwards.
void Building::ReplaceByDamaged(EntityType *damagedType) {
  if (_preloader) {
    _preloader->SetDelete();
    _preloader.Free();
  }
  const BuildingType *type = GetType();
  if (!type || !GWorld || !damagedType) return;
  Ref<Entity> replacement = GWorld->NewVehicleWithID(damagedType->GetName().Data(), "");
  if (!replacement) return;

  const Matrix3P &orientation = Orientation();
  const Vector3P oldCenter = GetShape() ? GetShape()->BoundingCenter() : VZero;
  const Vector3P newCenter = replacement->GetShape() ? replacement->GetShape()->BoundingCenter() : VZero;
  Matrix4P frame = MIdentity;
  frame.SetOrientation(orientation);
  // Keeps the model origin in place although the two bounding centres differ. Without rotation, at
  // height 10 with an old centre of 4 and a new one of 1, the position becomes 10 - 4 + 1 = 7, and
  // the origin is at 6 for both.
  frame.SetPosition(Position() - orientation * oldCenter + orientation * newCenter);
  replacement->SetTransform(frame);

  replacement->SetDamageValue(GetTotalDamage());
  const EntityType *newType = replacement->GetType();
  const AutoArray<HitPoint> &points = type->GetHitPoints();
  for (int i = 0; i < points.Size(); ++i) {
    // Matched by name, because the same hit point may have another index in the new type.
    const int index = newType ? newType->FindHitPoint(points[i].name.Data()) : -1;
    if (index < 0) {
      LogReportLine("Error: Hitpoint %s not found in the model %s (original model %s)", points[i].name.Data(),
                    ModelName(*replacement), ModelName(*this));
      continue;
    }
    // A hit point with no recorded damage yet counts as undamaged.
    const float damage = i < GetHit().Size() ? GetHit()[i] : 0.0f;
    replacement->SetHitPartDamage(nullptr, index, damage, false);
  }
  if (EntityAI *ai = CastToEntityAI(replacement.GetRef())) ai->SetLightOn(IsLightOn());

  const AnimationSourceArray &sources = type->GetAnimationSources();
  for (int i = 0; i < sources.Size() && newType; ++i) {
    const AnimationSource *source = sources[i];
    // Only sources with a state of their own have a phase to hand over.
    if (!source || source->GetStateIndex() < 0) continue;
    const AnimationSourceArray &targets = newType->GetAnimationSources();
    for (int j = 0; j < targets.Size(); ++j) {
      const AnimationSource *target = targets[j];
      if (!target || target->GetStateIndex() < 0 || stricmp(target->GetName().Data(), source->GetName().Data()) != 0)
        continue;
      const EntityAnimationState *from = GetAnimationState(source->GetStateIndex());
      EntityAnimationState *to = replacement->GetAnimationState(target->GetStateIndex());
      if (from && to) {
        // Both the current and the wanted phase are copied, so a door caught halfway keeps moving
        // to where it was going.
        to->_phase = from->_phase;
        to->_phaseWanted = from->_phaseWanted;
      }
      break;
    }
  }

  // A step of exactly 10 still goes to the slow list; only a longer one goes to the very slow
  // list.
  if (replacement->GetSimulationPrecision() > VerySlowStep) GWorld->VerySlowVehicles().Add(replacement);
  else GWorld->SlowVehicles().Add(replacement);
  NetworkManager &network = NetworkManager::GetInstance();
  network.CreateVehicle(replacement, BuildingAnnounceList, RString(), -1);
  // Set before the old building takes full damage, so that AfterDamage returns early if it is
  // called from here on.
  _damagedBuilding = replacement.GetRef();

  SetDamageValue(1.0f);
  // Static map objects are reported through a call of their own, other buildings through an
  // ordinary update.
  if (IsStaticMapObject(*this)) network.StaticObjectDestructed(this, 1);
  else network.UpdateObject(this);
}

void Building::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simBu, "sim");
  // Written on every step, so the light goes out in the first step after destruction.
  SetLightOn(!IsDestroyedAI());
  EntityAI::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
}

// The ladder holds vertex indices of the memory level, which are read under a lock and turned into
// world space. If the model, the level or the point is missing, the building's own position is
// returned.
Vector3P Building::GetLadderPos(int ladder, bool top) const {
  const BuildingType *type = GetType();
  LODShapeWithShadow *model = GetShape();
  if (!type || !model || ladder < 0 || ladder >= type->GetLadders().Size()) return Position();
  const int point = top ? type->GetLadders()[ladder].top : type->GetLadders()[ladder].bottom;
  const int level = model->FindMemoryLevel();
  if (level < 0 || point < 0) return Position();
  ShapeUsedLock lock(model, level);
  if (!lock || point >= lock->Positions().Size()) return Position();
  return Transform().FastTransform(lock->Pos(point));
}

void Building::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  const BuildingType *type = GetType();
  if (now && unit && !unit->IsInVehicle() && type) {
    Person *person = CastToPerson(unit->GetPerson());
    Object *vehicle = unit->GetVehicle();
    const Vector3P at = vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0);
    for (int i = 0; i < type->GetLadders().Size(); ++i) {
      // Tested before the destroyed check, so someone already on the ladder can still get off a
      // ruined building. No other action is offered for that ladder.
      if (person && person->IsOnThisLadder(this, i)) {
        actions.Add(UIAction(new ActionLadder(ATLadderOff, this, i), GetLadderPos(i, false)));
        continue;
      }
      if (IsDestroyedAI()) continue;
      const Vector3P bottom = GetLadderPos(i, false);
      const Vector3P topPos = GetLadderPos(i, true);
      UIActionType kind = ATNone;
      int position = 0;
      Vector3P end;
      // Both sides are squared distances. The bottom is tested first, so it wins on a short ladder
      // where both ends are within reach.
      if (at.Distance2(bottom) < LadderReach2) {
        kind = ATLadderOnUp;
        end = bottom;
      } else if (at.Distance2(topPos) < LadderReach2) {
        kind = ATLadderOnDown;
        position = 1;
        end = topPos;
      } else {
        continue;
      }
      UIAction action(new ActionLadderPos(kind, this, i, position), end);
      action.pending = person && person->IsCursorActionDone(kind, this);
      actions.Add(action);
    }
  }
  // The base adds its actions in every case, including for units in vehicles, who are offered no
  // ladder.
  EntityAI::GetActions(actions, unit, now, strict);
}

bool Building::CheckAction(int32_t actionType, AIBrain *unit) const {
  // Accepted without looking at the unit or the damage; PerformAction deals with those when the
  // action runs.
  if (IsLadderAction(actionType)) return true;
  return EntityAI::CheckAction(actionType, unit);
}

bool Building::PerformAction(Action *action, AIBrain *unit) {
  const int32_t type = action ? action->GetType() : ATNone;
  Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
  switch (type) {
  case ATLadderUp:
  case ATLadderDown:
  case ATLadderOnDown:
  case ATLadderOnUp: {
    // The action counts as handled although nobody climbs. ATLadderOff has no such test, so
    // letting go still works.
    if (IsDestroyedAI()) return true;
    auto *ladder = static_cast<ActionLadder *>(action);
    // A plain ActionLadder carries no end, and the climb then starts at the bottom.
    const auto *withPos = dynamic_cast<ActionLadderPos *>(action);
    const bool top = withPos && withPos->GetLadderPos() != 0;
    return person && person->CatchLadder(this, ladder->GetLadder(), top);
  }
  case ATLadderOff: {
    auto *ladder = static_cast<ActionLadder *>(action);
    return person && person->DropLadder(this, ladder->GetLadder());
  }
  default: return EntityAI::PerformAction(action, unit);
  }
}

LSError Building::Serialize(ParamArchive &ar) {
  if (LSError error = EntityAI::Serialize(ar); error != LSOK) return error;
  PAR_CHECK_AS(ar.SerializeRef("DamagedBuilding", _damagedBuilding, 1), DamagedBuildingStatement);
  // The preloader is not in the archive, so one left from before loading is dropped. AfterDamage
  // can start a new one on a later hit.
  if (ar.IsLoading()) _preloader.Free();
  return LSOK;
}

// ---- Church ----

Church::Church(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id) : Building(shape, type, id) {
  SetSimulationPrecision(ChurchStep);
  RandomizeSimulationTime();
  // A random part of one minute, 1/1440 of a day, so that churches do not all strike at the same
  // moment.
  _clockOffset = GRandGen.NextFloat() * (1.0f / 1440.0f);
  // Rounding in the product could reach the full minute, so that value is folded back to zero.
  if (_clockOffset >= 1.0f / 1440.0f) _clockOffset = 0;
  _destrType = 1;
}

bool Church::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ChurchClassToken || Building::IsKindOf(token);
}

void Church::ResetStatus() {
  _smallStrokes = 0;
  _largeStrokes = 0;
  Building::ResetStatus();
}

// Certain minutes only load the stroke counts and return. The bells ring on later calls, once the
// minute has moved on.
void Church::Sound(bool inside, float deltaT) {
  if (IsDestroyedAI()) return;
  // The added 1/360 of a day is four minutes. With no offset, 11:56 to 11:59 reads as 12:00 to
  // 12:03, which loads 4 small and 12 large strokes, and ringing starts at 12:00.
  const float b = _clockOffset + Glob().clock.GetTimeOfDay() + 1.0f / 360.0f;
  int hour = 0, minute = 0;
  BellTime(b, hour, minute);
  if (minute >= 0 && minute <= 3) {
    _smallStrokes = 4;
    _largeStrokes = hour;
    return;
  }
  if (minute == 18 || minute == 19) {
    // A quarter is loaded only when no hour strokes are left, so it cannot break into an hour that
    // is still ringing.
    if (_largeStrokes == 0) _smallStrokes = 1;
    return;
  }
  if (minute == 33 || minute == 34) {
    if (_largeStrokes == 0) _smallStrokes = 2;
    return;
  }
  if (minute == 48 || minute == 50) {
    if (_largeStrokes == 0) _smallStrokes = 3;
    return;
  }
  if (_smallStrokes <= 0 && _largeStrokes <= 0) return;
  // The countdown runs only while strokes are waiting. At most one stroke sounds per call, however
  // long the step, and the small bell finishes before the large one begins.
  _timeToStroke -= deltaT;
  if (_timeToStroke > 0) return;
  if (_smallStrokes > 0) {
    Stroke("smallBell");
    --_smallStrokes;
  } else {
    Stroke("largeBell");
    --_largeStrokes;
  }
  _timeToStroke = StrokeInterval;
}

// A missing configuration entry or sound only means silence. Sound counts the stroke as done
// either way, so it is not retried.
void Church::Stroke(const char *bell) {
  if (!GSoundScene) return;
  ParamEntryPtr church = Pars().FindEntry("CfgSFX");
  church = church ? church->FindEntry("Church") : ParamEntryPtr();
  ParamEntryPtr entry = church ? church->FindEntry(bell) : ParamEntryPtr();
  if (!entry) return;
  SoundPars pars;
  if (!LoadSoundPars(pars, *entry)) return;
  Ref<AbstractWave> wave =
      GSoundScene->OpenAndPlay(pars.name.Data(), this, false, Position(), VZero, 1.0f, 1.0f, pars.distance);
  if (!wave) return;
  GSoundScene->AdjustForSoundDelay(wave);
  GSoundScene->AddSound(wave);
}

// ---- Fountain ----

Fountain::Fountain(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id)
    : Building(shape, type, id) {
  // A type that is not a FountainType gives an empty sound name instead of failing.
  const auto *fountainType = dynamic_cast<const FountainType *>(type);
  _sound = new SoundObject(fountainType ? fountainType->GetSound() : RString(), this, true, true, 100.0f, -1.0f,
                           nullptr);
}

bool Fountain::IsKindOf(const ObjectClassToken &token) const {
  return &token == &FountainClassToken || Building::IsKindOf(token);
}

// Building's step is not called, so its light and flag handling do not run for a fountain.
void Fountain::Simulate(float deltaT, SimulationImportance precision) {
  if (_sound) _sound->Simulate(this, deltaT, int32_t(precision));
}

// ---- DroppedWeaponObject ----

DroppedWeaponObject::DroppedWeaponObject(LODShapeWithShadow *model, const AnimationSectionBase *sections)
    : Object(model, CreateObjectId{}), _sections(sections) {}

void DroppedWeaponObject::Animate(AnimationContext &context, int level, bool skinned, Object *parent,
                                  float distance2) {
  // Magazines come without sections and are left as they are. Unhide asserts that the weapon's
  // animation is bound for this level.
  if (_sections) _sections->Unhide(context, GetShape(), level);
}

// ---- PreloadDamagedBuilding ----

PreloadDamagedBuilding::PreloadDamagedBuilding(Building *building, const RString &typeName)
    : Entity(nullptr, VehicleTypes().New(Building::PreloaderTypeName).GetRef(), CreateObjectId{}),
      _building(building), _typeName(typeName) {
  // Paired with the Unlock in the destructor, so the two must be kept together.
  _building.Lock();
}

PreloadDamagedBuilding::~PreloadDamagedBuilding() { _building.Unlock(); }

// Each step goes as far as loading allows and returns. The next step resumes from the kept type,
// so the name is resolved only once.
void PreloadDamagedBuilding::Simulate(float deltaT, SimulationImportance precision) {
  Building *building = _building.GetLink();
  if (!building) {
    // Without a building there is nothing left to replace, so the helper removes itself.
    SetDelete();
    return;
  }
  if (!_damagedType) {
    VehicleTypeBank &bank = VehicleTypes();
    if (!bank.Request(_typeName.Data())) return;
    _damagedType = bank.New(_typeName.Data());
    if (!_damagedType) {
      LogReportLine("Cannot create the destructible building of type %s", _typeName.Data());
      SetDelete();
      // The building may start another preloader on a later hit.
      if (building->GetPreloader() == this) building->ReplaceByDamaged(nullptr);
      return;
    }
  }
  // The swap waits for the model too, so that the new building can appear without a gap.
  if (!_damagedType->PreloadShape(DamagedPreloadPriority)) return;
  // A local reference keeps the type alive, because ReplaceByDamaged drops the building's link to
  // this object and with it perhaps the member.
  Ref<EntityType> type = _damagedType;
  building->ReplaceByDamaged(type);
}
