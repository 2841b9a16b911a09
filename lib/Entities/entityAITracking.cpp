// The tracking side of the AI's perception: which categories of its
// group's records an armed entity walks when, how its commanding unit's
// senses fill the track context (reach, cones, optics, darkness, hearing,
// skill), and the walk over a sublist that hands each record in reach to
// the sensing update (the list's walk over its categories is
// TargetList::TrackCategories).
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

// The sensing flags ("commanderCanSee" and the crew roles' own).
constexpr int SenseInfrared = 1, SensePeripheral = 2, SenseOptics = 4, SenseHearing = 8, SenseFarCone = 32;
// The default optics: a field of view of 0.3 and the cosine of 17.46
// degrees; the other cones are cosines of 45.57, 15 and 60 or 45.57
// degrees.
constexpr float DefaultOpticsFov = 0.3f, DefaultOpticsCos = 0.9539392f;
constexpr float PeripheralCos = 0.7f, CentralCos = 0.9659258f, WideFarCos = 0.5f, NarrowFarCos = 0.7f;
// The squared distance at which no enemy was seen.
constexpr float NoEnemySeen2 = 1e10f;

float Luminance(const Color &color) { return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b; }

// One record of a pass: a record of the tracking entity itself is revealed;
// one whose entity is in the world within the range of the tracking
// entity's position is sensed. The distance test comes first: most records
// of a pass end there.
inline void TrackOne(EntityAI &self, const Vector3P &at, TargetNormal &record, AIBrain *unit, float period,
                     float range2, TargetNormal::TrackContext &context) {
  EntityAI *entity = record.GetEntity();
  if (!entity) return;
  if (entity == &self) {
    record.Reveal(entity, unit, &context, period);
    return;
  }
  const float distance2 = entity->GetPosition().Distance2(at);
  if (distance2 > range2 || !entity->IsInLandscape()) return;
  record.UpdateFromSensor(entity, unit, distance2, context, period);
}

} // namespace

void EntityAI::TrackRecords(RefArray<TargetNormal> &sublist, AIBrain *unit, float period, float range,
                            TargetNormal::TrackContext &context) {
  // The size is read on every step: a reaction may add a record (the
  // killer of a seen victim).
  const Vector3P at = GetPosition();
  const float range2 = range * range;
  for (int i = 0; i < sublist.Size(); ++i)
    if (TargetNormal *record = sublist[i].GetRef()) TrackOne(*this, at, *record, unit, period, range2, context);
}

TargetInGroup::TrackContext *EntityAIFull::PrepareTrackContext(TargetList &list, AIBrain *unit, int flags,
                                                               bool forced, float range) {
  TargetInGroup::TrackContext *context = list.GetTrackContext(unit);
  if (!context || !context->IsValid() || !unit) return nullptr;
  const EntityAIType *type = GetAIType();
  context->sensorVehicle = this;
  context->sensorType = type;
  context->opticsFov = DefaultOpticsFov;
  context->opticsZoom = 1.0f;
  context->opticsCos = DefaultOpticsCos;
  context->peripheralCos = PeripheralCos;
  context->farCos = flags & SenseFarCone ? WideFarCos : NarrowFarCos;
  context->centralCos = CentralCos;
  context->forced = forced;

  // The unit's holder and its current weapon.
  TurretContext holder;
  const bool atHolder = FindTurretByGunner(unit->GetPerson(), holder);
  const int weapon = atHolder && holder._weapons ? holder._weapons->CheckWeaponIndex(holder._weapons->GetCurrentWeapon())
                                                 : -1;
  if ((flags & SenseOptics) && weapon >= 0 && IsOpticsInUse()) {
    const MuzzleType *muzzle = holder._weapons->_magazineSlots[weapon]._muzzle.GetRef();
    const float fov = muzzle ? muzzle->_opticsZoomMax : 0.0f;
    // A field of view from the configuration that is not above 0 would
    // make the zoom infinite and the optics cone empty: the defaults stay.
    if (fov > 0.0f) {
      context->opticsFov = fov;
      if (fov < DefaultOpticsFov) {
        const float ratio = DefaultOpticsFov / fov;
        if (ratio > 1.0f) context->opticsZoom = ratio * ratio;
        context->opticsCos = std::sqrt(1.0f - fov * fov);
      }
    }
  }
  if (!(flags & SensePeripheral)) context->peripheralCos = context->opticsCos;
  context->hearing = flags & SenseHearing && type ? type->GetSensitivityEar() : 0.0f;
  context->sensorIsLocalAI = unit->IsLocalAI();
  context->nearestEnemy2 = NoEnemySeen2;
  context->irRange = flags & SenseInfrared && type ? type->GetIRScanRange() : 0.0f;
  context->maxDistance = std::max({range, context->irRange, GViewDistance});
  context->abilityTime = unit->GetInvSkill(5);
  context->abilityDistance = unit->GetInvSkill(4);
  context->list = &list;
  context->destroyedDelay = 0.75f + 0.3f * context->abilityTime;

  // The darkness of the main light, eased by night vision.
  float darkness = GScene ? GScene->GetMainLightNight() : 0.0f;
  if (darkness > 0.0f)
    darkness = std::min(darkness, 1.02f - Luminance(GScene->GetMainLightDiffuse()) -
                                      Luminance(GScene->GetMainLightAmbient()));
  const Person *person = CastToPerson(unit->GetPerson());
  const bool nightVision =
      (person && person->IsNVGOn()) || (type && type->GetFlag(EntityAIType::FlagNightVision));
  context->darkness = std::min(darkness, nightVision ? 0.75f : 0.997f);

  context->eyeDirection = context->opticsDirection = Transform().Direction();
  if (atHolder) {
    context->eyeDirection = GetHolderEyeDirection(holder);
    if (weapon >= 0) context->opticsDirection = GetWeaponDirection(holder, weapon);
  }
  return context;
}

void EntityAIFull::TrackTargetList(TargetList &list, AIBrain *unit, int flags, bool forced, float range,
                                   const float (&periods)[3]) {
  PROFILE_SCOPE(tgTrk, "ai");
  if (!flags) return;
  TargetInGroup::TrackContext *context = PrepareTrackContext(list, unit, flags, forced, range);
  if (!context) return;
  // Held for the whole pass: the events of the updates reach the units
  // once the pass is over.
  context->Hold();
  list.TrackCategories(unit, this, periods, range, *context);
  context->CollectNearestEnemy();
  _auxFloat = std::sqrt(context->nearestEnemy2);
  context->Release();
}

void EntityAIFull::TrackRecord(Target *record, AIBrain *unit, float period, float range,
                               TargetNormal::TrackContext &context) {
  // Only full records keep what the senses make out.
  if (auto *normal = dynamic_cast<TargetNormal *>(record))
    TrackOne(*this, GetPosition(), *normal, unit, period, range * range, context);
}

void EntityAIFull::RevealSelfRecord(TargetNormal *record, AIBrain *unit, float period,
                                    TargetNormal::TrackContext &context) {
  if (record && record->GetEntity() == this) record->Reveal(this, unit, &context, period);
}

void EntityAIFull::TrackTarget(TargetList &list, Target *record, float period) {
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const EntityAIType *type = GetAIType();
  const int flags = type ? type->GetCommanderCanSee() : 0;
  TargetInGroup::TrackContext *context = PrepareTrackContext(list, unit, flags, false, GViewDistance);
  if (context) TrackRecord(record, unit, period, GViewDistance, *context);
}

void EntityAIFull::TrackFireTarget(TargetList &list) {
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  Target *record = nullptr;
  TurretContext primary;
  if (FindPrimaryTurret(primary) && primary._weapons) record = primary._weapons->_fire._fireTarget.GetLink();
  if (!record) record = unit->GetTargetAssigned();
  if (record) TrackTarget(list, record, 1.0f);
}

void EntityAIFull::TrackTargetsNear(TargetList &list, float range) {
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const EntityAIType *type = GetAIType();
  const float periods[TrackCategories] = {1.0f, 1.0f, -1.0f};
  TrackTargetList(list, unit, type ? type->GetCommanderCanSee() : 0, false, range, periods);
}
