// The group's supply, repair and medical care: the searches for supply
// sources, medics and first-aiders among what the side knows, the checks
// of the expensive think step that send the units in need to them or ask
// the centre for support, the aircraft's return to their support point,
// and the orders the command menu fills in.
#include <algorithm>
#include <cfloat>
#include <span>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Supply orders hold for eight minutes.
constexpr int64_t GroupSupplyOrderMs = 480000;
// Squared ground distances of the near and the far search.
constexpr float GroupSupplyNear2 = 1e4f, GroupSupplyFar2 = 2.5e5f;
// A medic is used up to this exposure of his position.
constexpr float GroupSupplyMedicExposure = 50.0f;

// A level read from a slot (saved data): within 0..2.
int GroupSupplyLevel(int level) { return std::clamp(level, 0, 2); }

// Tells what a type can bring at all; FindSupply asks this before it looks at the entity itself. A
// resource other than fuel and repair counts as ammunition, here and in GroupSupplyLeft.
float GroupSupplyCarried(const EntityAIType *type, int resource) {
  switch (resource) {
  case AIGroup::SupplyFuel: return type->GetTransportFuel();
  case AIGroup::SupplyRepair: return type->GetTransportRepair();
  default: return type->GetTransportAmmo();
  }
}

// An entity without a supply part counts as empty, so FindSupply passes over it just as it does
// over a source that has run out.
float GroupSupplyLeft(const EntityAI *entity, int resource) {
  const Supply *supply = entity->GetSupply();
  if (!supply) return 0.0f;
  switch (resource) {
  case AIGroup::SupplyFuel: return supply->GetFuelCargo();
  case AIGroup::SupplyRepair: return supply->GetRepairCargo();
  default: return supply->GetAmmoCargo();
  }
}

// The type of a record: its entity's when the entity exists.
const EntityAIType *GroupSupplyType(const AITargetInfo &info, const EntityAI *entity) {
  // The cast gives null when the record holds no type or one that is not an EntityAIType;
  // GroupSupplyEachRecord then skips the record.
  if (entity) return entity->GetAIType();
  return dynamic_cast<const EntityAIType *>(info.type.GetRef());
}

// Supply buildings are of the world's "Static" kind.
bool GroupSupplyIsStatic(const EntityType *type) {
  // Without a world nothing counts as static, and a source then competes as a mobile one.
  const EntityType *staticType = GWorld ? GWorld->GetStaticType() : nullptr;
  return staticType && type->IsKindOf(staticType);
}

bool GroupSupplySideFits(const AICenter &center, int side) { return side == TCivilian || center.IsFriendly(side); }

// The nearest static and mobile sources; the answer prefers static ones
// and the near ring, and looks into the far ring at level 2 only.
struct GroupSupplyNearest {
  // Both pointers lead into the centre's own target table, so an answer must be used before that
  // table changes. The checks below take entity and position from it before they send an order.
  // FLT_MAX lets the first real offer win.
  const AITargetInfo *staticOne = nullptr, *mobileOne = nullptr;
  float staticDist2 = FLT_MAX, mobileDist2 = FLT_MAX;

  // Keeps one best record per kind. The comparison is strict, so of two sources equally far away
  // the earlier record stays.
  void Offer(const AITargetInfo &info, bool isStatic, float dist2) {
    const AITargetInfo *&best = isStatic ? staticOne : mobileOne;
    float &bestDist2 = isStatic ? staticDist2 : mobileDist2;
    if (dist2 >= bestDist2) return;
    best = &info;
    bestDist2 = dist2;
  }
  // The distances are squares: 1e4 is a distance of 100, 2.5e5 one of 500. With the static source
  // at 120 and the mobile one at 80, the mobile one is the answer. With them at 400 and 150, level
  // 1 gets null and level 2 gets the static one, though it is farther.
  const AITargetInfo *Answer(int level) const {
    if (staticOne && staticDist2 <= GroupSupplyNear2) return staticOne;
    if (mobileOne && mobileDist2 <= GroupSupplyNear2) return mobileOne;
    if (level < 2) return nullptr;
    if (staticOne && staticDist2 <= GroupSupplyFar2) return staticOne;
    if (mobileOne && mobileDist2 <= GroupSupplyFar2) return mobileOne;
    return nullptr;
  }
};

EntityAI *GroupSupplyEntity(const AITargetInfo &info) { return CastToEntityAI(info.idExact.GetLink()); }

// An order to a source goes through the centre when the source's commander
// lives and is of another group.
bool GroupSupplyViaCenter(const AIGroup *group, const EntityAI *source) {
  // A source that is gone or has no commander gives false, so the order is then not sent through
  // the centre.
  const AIBrain *commander = source ? source->CommanderUnit() : nullptr;
  return commander && commander->IsNotDead() && commander->GetGroup() != group;
}

// The sum is made in 64 bits, so adding the eight minutes cannot overflow before Clamped brings
// the result back to a Time.
Time GroupSupplyOrderEnd() { return Time::Clamped(int64_t(Glob().time) + GroupSupplyOrderMs); }

// The command at a source: its entity and position, for eight minutes.
void GroupSupplyAimAt(Command &command, const AITargetInfo &source) {
  // The deadline is set here too, because the Fill methods pass in a command that did not come
  // from GroupSupplyCommand.
  command._target = SoftLink<EntityAI>(GroupSupplyEntity(source));
  command._destination = source.position;
  command._time = GroupSupplyOrderEnd();
}

Command GroupSupplyCommand(int message) {
  Command command;
  command._message = message;
  command._time = GroupSupplyOrderEnd();
  return command;
}

// A copy of the command for one unit, which returns to its subgroup after.
void GroupSupplySend(AIGroup &group, const Command &command, AIUnit *unit, bool viaCenter) {
  Command order(command);
  group.SendUnitCommand(order, unit, true, viaCenter);
}

bool GroupSupplyCareless(const AIBrain *unit) { return unit->GetCombatMode() == CMCareless; }

// The span only borrows the list's array, which lives until the end of the calling expression;
// that is enough for a test made within the call.
bool GroupSupplyPending(const AIGroup &group, const AIUnit *unit, std::initializer_list<int> messages) {
  return group.UnitHasCommandOfAnyType(unit, std::span<const int>(messages.begin(), messages.size()));
}

// Gives null for an empty slot and for a brain that has no unit, so each loop over the slots has
// to test the result.
AIUnit *GroupSupplyUnit(const AIGroup &group, int slot) {
  AIBrain *brain = group.GetUnit(slot);
  return brain ? brain->GetUnit() : nullptr;
}

// The request for support of the kind on a silent command channel of the
// centre, unless the group's request of the asked-for kind waits already.
bool GroupSupplyMayAsk(const AIGroup &group, int kind, int requestKind) {
  // The centre must offer support of the first kind and must not hold a waiting request of the
  // second. The two kinds are the same except in the last question of CheckHealth.
  const AICenter *center = group.GetCenter();
  const RadioChannel *channel = group.GetCenterCommandChannel();
  return center && channel && channel->IsSilent() && center->HasSupport(kind) &&
         !center->HasSupportRequest(&group, requestKind);
}

// Fuel and repair: the source, the support kind, the order and the orders
// that block it, the slot's state and the unit's own need.
struct GroupSupplyCheckKind {
  // The member pointers let fuel and repair share GroupSupplyCheck: the state is asked of the
  // group, the need of the unit itself.
  int resource, supportKind, message;
  int pending[2];
  int (AIGroup::*state)(const AIBrain *) const;
  int (AIBrain::*need)() const;
};

bool GroupSupplyPending(const AIGroup &group, const AIUnit *unit, const GroupSupplyCheckKind &kind) {
  return GroupSupplyPending(group, unit, {kind.pending[0], kind.pending[1]});
}

// Works in two rounds: the first finds the worst level among the units that can take an order, the
// second sends those at least that needy to a single source. With levels 1 and 2 in the group, max
// is 2 and only the second unit goes; the other is left for a later check. The result is true when
// no unit reports a shortage.
bool GroupSupplyCheck(AIGroup &group, const GroupSupplyCheckKind &kind) {
  // A group with a remote unit is not examined here and reports no need.
  if (group.HasRemoteUnit()) return true;
  bool result = true;
  int max = 0;
  for (int i = 0; i < group.NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(group, i);
    if (!unit) continue;
    const int state = (group.*kind.state)(unit);
    if (state == RSNormal) continue;
    // A careless unit, or one with an order pending, still makes the result false; it just does
    // not raise the level searched for.
    result = false;
    if (!GroupSupplyCareless(unit) && !GroupSupplyPending(group, unit, kind))
      max = std::max(max, GroupSupplyLevel(state));
  }
  // When no unit can take an order, max is still 0 and FindSupply returns null. The second round
  // is therefore never reached with max 0, where the test of the need would let in units that lack
  // nothing.
  const AITargetInfo *source = group.FindSupply(kind.resource, max);
  if (!source) {
    // The centre is asked only after the group's own search has failed, and only for a unit in
    // critical state.
    if (max == RSCritical && GroupSupplyMayAsk(group, kind.supportKind, kind.supportKind))
      group.SendSupportAsk(kind.supportKind);
    return result;
  }
  Command command = GroupSupplyCommand(kind.message);
  GroupSupplyAimAt(command, *source);
  // Worked out once, before the loop, since all the units go to the same source.
  const bool viaCenter = GroupSupplyViaCenter(&group, GroupSupplyEntity(*source));
  for (int i = 0; i < group.NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(group, i);
    if (!unit || GroupSupplyCareless(unit) || GroupSupplyPending(group, unit, kind)) continue;
    // The unit's own need decides here, not the state in the slot that set max, so a unit whose
    // need is below the reported level stays where it is.
    if ((unit->*kind.need)() >= max) GroupSupplySend(group, command, unit, viaCenter);
  }
  return result;
}

bool GroupSupplyIsMedic(const EntityAI *entity) {
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  return type && type->GetFlag(EntityAIType::FlagAttendant);
}

// Where a unit is: its vehicle, or its person on foot; zero without one.
Vector3P GroupSupplyPositionOf(const AIBrain *unit) {
  const Object *entity = unit ? unit->GetVehicle() : nullptr;
  return entity ? entity->GetPosition() : Vector3P(0, 0, 0);
}

// Kept apart from IsNotDead: the searches below test both, since a helper must be alive and also
// conscious.
bool GroupSupplyUnconscious(const AIBrain *unit) { return unit->GetLifeState() == LifeUnconscious; }

// Calls the visitor with each record of the centre that is not destroyed
// and of a side that may serve (civilian or friendly), with its entity
// (null when gone) and type.
template <class Visitor> void GroupSupplyEachRecord(const AICenter &center, Visitor &&visit) {
  // Visits the records in table order, which is what settles ties in GroupSupplyNearest.
  const AutoArray<AITargetInfo> &records = center.Targets();
  for (int i = 0; i < records.Size(); ++i) {
    const AITargetInfo &info = records[i];
    if (info.destroyed || !GroupSupplySideFits(center, info.side)) continue;
    const EntityAI *entity = GroupSupplyEntity(info);
    if (const EntityAIType *type = GroupSupplyType(info, entity)) visit(info, entity, type);
  }
}

} // namespace

// Level 0 means no need and finds nothing; level 1 searches the near ring, level 2 the far ring as
// well. Distances run from the group's position, not from the unit in need, so one source serves
// the whole group.
const AITargetInfo *AIGroup::FindSupply(int resource, int level) const {
  const AICenter *center = GetCenter();
  level = GroupSupplyLevel(level);
  if (level == 0 || !center) return nullptr;
  const Vector3P from = GetPosition();
  GroupSupplyNearest nearest;
  GroupSupplyEachRecord(*center, [&](const AITargetInfo &info, const EntityAI *entity, const EntityAIType *type) {
    // The type is asked first for what it can carry, then the entity for what is left. Written as
    // "not greater than zero", both tests also turn away a value that is not a number.
    if (!(GroupSupplyCarried(type, resource) > 0.0f)) return;
    if (!entity || !(GroupSupplyLeft(entity, resource) > 0.0f)) return;
    // Any exposure at all rules out a supply source, while FindMedic accepts a position up to its
    // own limit.
    if (center->GetExposureAt(info.position) > 0.0f) return;
    nearest.Offer(info, GroupSupplyIsStatic(type), from.DistanceXZ2(info.position));
  });
  return nearest.Answer(level);
}

// Finds a static medical place, a medical vehicle or a medic on foot. Unlike FindSupply it
// measures from the patient, because the answer is meant for one unit.
const AITargetInfo *AIGroup::FindMedic(int level, const AIBrain *patient) const {
  const AICenter *center = GetCenter();
  level = GroupSupplyLevel(level);
  if (level == 0 || !center) return nullptr;
  // The heal order of the command menu names no patient, so the leader stands in for him.
  if (!patient) patient = Leader();
  const Object *person = patient ? patient->GetPerson() : nullptr;
  const Object *vehicle = patient ? patient->GetInVehicle() : nullptr;
  const AIGroup *patientGroup = patient ? patient->GetGroup() : nullptr;
  const bool unconscious = patient && GroupSupplyUnconscious(patient);
  const Vector3P from = GroupSupplyPositionOf(patient);
  GroupSupplyNearest nearest;
  GroupSupplyEachRecord(*center, [&](const AITargetInfo &info, const EntityAI *entity, const EntityAIType *type) {
    if (!type->GetFlag(EntityAIType::FlagAttendant)) return;
    // Neither the patient himself nor the vehicle he sits in may be the answer; at distance zero
    // either would win its kind.
    if (entity && (entity == person || entity == vehicle)) return;
    if (center->GetExposureAt(info.position) > GroupSupplyMedicExposure) return;
    const float dist2 = from.DistanceXZ2(info.position);
    if (GroupSupplyIsStatic(type)) {
      // An unconscious patient cannot go to a static place himself. The return below also keeps
      // static records away from the commander test, which only mobile sources have to pass.
      if (!unconscious) nearest.Offer(info, true, dist2);
      return;
    }
    // A medical vehicle serves the conscious; a medic on foot only his
    // own group, when he is free and conscious.
    const AIBrain *commander = entity ? entity->CommanderUnit() : nullptr;
    // A mobile source needs someone to command it; a record whose entity is gone drops out here
    // too.
    if (!commander) return;
    if (commander->IsInVehicle()) {
      if (!unconscious) nearest.Offer(info, false, dist2);
    } else if (commander->GetGroup() == patientGroup && patientGroup) {
      // The cast is there only to call GetUnit on the commander; the search changes nothing in
      // him.
      const AIUnit *medic = const_cast<AIBrain *>(commander)->GetUnit();
      if (!patientGroup->UnitHasCommandOfType(medic, Command::HealSoldier) && !GroupSupplyUnconscious(commander))
        nearest.Offer(info, false, dist2);
    }
  });
  return nearest.Answer(level);
}

// Searches the patient's own group rather than the centre's records. The level only has to be
// above 0; 1 and 2 give the same search.
AIBrain *AIGroup::FindFirstAider(int level, const AIBrain *patient) const {
  const AIGroup *group = patient ? patient->GetGroup() : nullptr;
  if (GroupSupplyLevel(level) == 0 || !group) return nullptr;
  const Vector3P from = GroupSupplyPositionOf(patient);
  AIBrain *leader = group->Leader();
  AIBrain *best = nullptr;
  bool bestWalks = false;
  float bestDist2 = FLT_MAX;
  for (int i = 0; i < group->NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(*group, i);
    const EntityAI *person = unit ? CastToEntityAI(unit->GetPerson()) : nullptr;
    // A dead unit gives no first aid.
    if (!person || !unit->IsNotDead() || GroupSupplyUnconscious(unit) || unit == leader || unit == patient ||
        unit->IsInVehicle() || GroupSupplyPending(*group, unit, {Command::HealSoldier, Command::FirstAid}))
      continue;
    // Example: a unit that cannot walk at 10 is displaced by a walker at 300, and he by a walker
    // at 200. Another one who cannot walk, at 50, then changes nothing.
    const bool walks = person->CanWalk();
    const float dist2 = from.DistanceXZ2(person->GetPosition());
    // A walker displaces one who cannot walk, a nearer walker a farther
    // one; of those who cannot walk the later one is taken.
    const bool better = !best || (walks && !bestWalks) || (walks && bestWalks && dist2 < bestDist2) ||
                        (!walks && !bestWalks);
    if (!better) continue;
    best = unit;
    bestWalks = walks;
    bestDist2 = dist2;
  }
  // The limit, a distance of 500, is tested on the chosen unit alone. The leader, left out of the
  // loop, is the last resort and has to pass the same tests of life, consciousness and distance.
  if (best && bestDist2 <= GroupSupplyFar2) return best;
  if (leader && leader != patient && leader->IsNotDead() && !GroupSupplyUnconscious(leader) && !leader->IsInVehicle() &&
      from.DistanceXZ2(GroupSupplyPositionOf(leader)) <= GroupSupplyFar2)
    return leader;
  return nullptr;
}

bool AIGroup::CheckFuel() {
  // Built once, on the first call. A pending Support order blocks a new one as well as a pending
  // Refuel does, so a unit already on its way is not sent twice.
  static const GroupSupplyCheckKind Fuel{SupplyFuel,        9, Command::Refuel, {Command::Refuel, Command::Support},
                                         &AIGroup::GetFuelState, &AIBrain::GetFuelNeed};
  return GroupSupplyCheck(*this, Fuel);
}

bool AIGroup::CheckRepair() {
  static const GroupSupplyCheckKind Repair{SupplyRepair, 8, Command::Repair, {Command::Repair, Command::Support},
                                           &AIGroup::GetDammageState, &AIBrain::GetArmorNeed};
  return GroupSupplyCheck(*this, Repair);
}

// Differs from the shared check in that a vehicle speaks through its commander alone: only he
// raises max and only he is sent. Units on foot look after their own ammunition and never start a
// search for a source.
bool AIGroup::CheckAmmo() {
  if (HasRemoteUnit()) return true;
  constexpr int RearmSupport = 10;
  bool result = true;
  int max = 0;
  for (int i = 0; i < NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(*this, i);
    if (!unit) continue;
    const int state = GetAmmoState(unit);
    if (state == RSNormal) continue;
    result = false;
    if (GroupSupplyCareless(unit) || GroupSupplyPending(*this, unit, {Command::Rearm, Command::Support})) continue;
    if (!unit->IsInVehicle()) unit->LookAfterOwnAmmo();
    else if (unit->IsVehicleCommander()) max = std::max(max, GroupSupplyLevel(state));
  }
  // If only units on foot are short, max stays 0, nothing is found and the method returns false
  // without an order.
  const AITargetInfo *source = FindSupply(SupplyAmmo, max);
  if (!source) {
    if (max == RSCritical && GroupSupplyMayAsk(*this, RearmSupport, RearmSupport))
      SendSupportAsk(RearmSupport);
    return result;
  }
  Command command = GroupSupplyCommand(Command::Rearm);
  GroupSupplyAimAt(command, *source);
  const bool viaCenter = GroupSupplyViaCenter(this, GroupSupplyEntity(*source));
  for (int i = 0; i < NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(*this, i);
    if (!unit || !unit->IsVehicleCommander() || GroupSupplyCareless(unit) ||
        GroupSupplyPending(*this, unit, {Command::Rearm, Command::Support}))
      continue;
    // Both rounds read the same slot state here, so the unit that set max passes this test.
    if (GetAmmoState(unit) >= max) GroupSupplySend(*this, command, unit, viaCenter);
  }
  return result;
}

// Treats each unit by itself, without a common level, since every patient needs a search from his
// own position. The order of the tests matters: self-treatment first, then help already under way,
// then a medic, then first aid, and the centre last.
bool AIGroup::CheckHealth() {
  constexpr int HealSupport = 7, HealSoldierSupport = 91;
  bool result = true;
  for (int i = 0; i < NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(*this, i);
    if (!unit) continue;
    const bool unconscious = GroupSupplyUnconscious(unit);
    // Careless units are left alone, but not when unconscious, as they then depend on others.
    if (GroupSupplyCareless(unit) && !unconscious) continue;
    EntityAI *person = CastToEntityAI(unit->GetPerson());
    if (GroupSupplyIsMedic(person) && !unit->IsAnyPlayer() && !unconscious) {
      // A medic treats himself and is no need of the group.
      const EntityAIFull *self = CastToEntityAIFull(person);
      // The action is started only if no heal action is running, so repeated checks do not stack
      // them.
      if (unit->GetHealthNeed() != 0 && self && !self->IsPerformingActionOfType(ATHeal) &&
          !self->IsPerformingActionOfType(ATHealSoldier)) {
        Ref<Action> action = new ActionBasic(ATHealSoldier, person);
        person->StartAction(action, unit);
      }
      continue;
    }
    if (unit->IsInVehicle() || GetHealthState(unit) == RSNormal) continue;
    result = false;
    if (GroupSupplyPending(*this, unit, {Command::Heal, Command::Support})) continue;
    // A medic already assigned is kept while he is alive and conscious. Otherwise the link is
    // cleared, so that the search below can assign another.
    if (const AIUnit *medic = unit->GetMedic()) {
      if (medic->IsNotDead() && !GroupSupplyUnconscious(medic)) continue;
      unit->SetMedic(nullptr);
    }
    // A conscious unit on its way into a vehicle gets a Stop first, before the orders for its
    // treatment. An unconscious one is passed over while that order stands.
    if (UnitHasCommandOfType(unit, Command::GetIn)) {
      if (unconscious) continue;
      Command stop = GroupSupplyCommand(Command::Stop);
      GroupSupplySend(*this, stop, unit, false);
    }
    const int level = GroupSupplyLevel(GetHealthState(unit));
    if (const AITargetInfo *source = FindMedic(level, unit)) {
      EntityAI *entity = GroupSupplyEntity(*source);
      const bool viaCenter = GroupSupplyViaCenter(this, entity);
      AIBrain *commander = entity ? entity->CommanderUnit() : nullptr;
      // Here the patient goes to the source: a static place or a medical vehicle. In the other
      // branch the medic goes to the patient, so the order is sent to the medic with the patient
      // as target and destination.
      if (!commander || commander->IsInVehicle()) {
        Command heal = GroupSupplyCommand(Command::Heal);
        GroupSupplyAimAt(heal, *source);
        GroupSupplySend(*this, heal, unit, viaCenter);
      } else {
        Command heal = GroupSupplyCommand(Command::HealSoldier);
        heal._target = SoftLink<EntityAI>(person);
        heal._destination = GroupSupplyPositionOf(unit);
        GroupSupplySend(*this, heal, commander->GetUnit(), viaCenter);
        // Remembering the medic makes the next checks skip this patient as long as the medic can
        // act.
        unit->SetMedic(commander->GetUnit());
      }
      continue;
    }
    if (unconscious) {
      AIBrain *aider = FindFirstAider(level, unit);
      const EntityAI *aiderPerson = aider ? CastToEntityAI(aider->GetPerson()) : nullptr;
      AIBrain *commander = aiderPerson ? aiderPerson->CommanderUnit() : nullptr;
      if (commander && !commander->IsInVehicle()) {
        Command aid = GroupSupplyCommand(Command::FirstAid);
        aid._target = SoftLink<EntityAI>(person);
        aid._destination = GroupSupplyPositionOf(unit);
        GroupSupplySend(*this, aid, commander->GetUnit(), aider->IsNotDead() && aider->GetGroup() != this);
        unit->SetMedic(aider->GetUnit());
        // One first-aid order ends the round; the units after this one wait for the next call.
        return false;
      }
    }
    // Support is asked for only in critical state, and not by a group with a remote unit. Such a
    // group still gets the local help above, unlike in the fuel, repair and ammunition checks.
    if (level != RSCritical || HasRemoteUnit()) continue;
    if (GroupSupplyMayAsk(*this, HealSupport, HealSupport)) SendSupportAsk(HealSupport);
    else if (GroupSupplyMayAsk(*this, HealSoldierSupport, HealSupport)) SendSupportAsk(HealSoldierSupport);
  }
  return result;
}

// Sends vehicle commanders without a pending order of the listed kinds back to the support entity
// of their vehicle, once they are too far from it.
void AIGroup::CheckAircraftSupport() {
  const bool withPlayer = HasPlayer();
  for (int i = 0; i < NUnits(); ++i) {
    AIUnit *unit = GroupSupplyUnit(*this, i);
    if (!unit || !unit->IsVehicleCommander() || GroupSupplyCareless(unit)) continue;
    if (withPlayer && unit->IsPlayer()) continue;
    const int state = unit->GetState();
    const bool moving = state == BrainWait || state == BrainInit || state == BrainBusy;
    // In a group with a player, units in one of these three states are left alone. Below, "moving"
    // can therefore be true only in a group without a player.
    if (withPlayer && moving) continue;
    if (GroupSupplyPending(*this, unit,
                           {Command::Support, Command::Heal, Command::HealSoldier, Command::Rearm, Command::Repair,
                            Command::Refuel, Command::GetIn}))
      continue;
    Object *inVehicle = unit->GetInVehicle();
    // The kind is tested before the static_cast, which makes no check of its own. Vehicles that
    // fail the test, or have no support state, are skipped.
    const auto *vehicle =
        inVehicle && inVehicle->IsKindOf(TransportClassToken) ? static_cast<const Transport *>(inVehicle) : nullptr;
    const Transport::SupportState *support = vehicle ? vehicle->GetSupportState() : nullptr;
    if (!support) continue;
    const Vector3P at = vehicle->GetPosition();
    Object *entity = support->entity.GetLink();
    float dist2 = entity ? (entity->GetPosition() - at).SquareSize() : FLT_MAX;
    for (int c = 0; !entity && c < support->candidates.Size(); ++c) {
      Object *candidate = support->candidates[c].GetLink();
      const float d2 = candidate ? (candidate->GetPosition() - at).SquareSize() : FLT_MAX;
      if (!candidate || d2 >= dist2) continue;
      entity = candidate;
      dist2 = d2;
    }
    if (!entity) continue;
    const EntityAIType *type = vehicle->GetAIType();
    // The allowed distance is four times the type's precision. With a precision of 50 the reach is
    // 200 and its square 40000: at 150 (22500) the vehicle stays, at 250 (62500) it is sent back.
    // Without a type the reach is 0.
    const float reach = 4.0f * (type ? type->GetPrecisionValue() : 0.0f);
    if (!(dist2 > reach * reach)) continue;
    Command command = GroupSupplyCommand(Command::Support);
    command._target = SoftLink<EntityAI>(CastToEntityAI(entity));
    command._destination = entity->GetPosition();
    if (unit->IsAnyPlayer() || moving) {
      SendUnitCommand(command, unit, true, false);
    } else {
      UnitList units;
      units.Add(LLink<AIUnit>(unit));
      NotifyCommand(command, units);
    }
  }
}

namespace {
// Without a source the command stays untouched and the answer is false. Otherwise target,
// destination and deadline are filled in, while the message remains the caller's.
bool GroupSupplyFill(Command &command, const AITargetInfo *source) {
  if (!source) return false;
  GroupSupplyAimAt(command, *source);
  return true;
}
} // namespace

// The critical level opens the far ring whatever the leader's real state is, since the order is
// given by hand.
bool AIGroup::FillHealCommand(Command &command) const { return GroupSupplyFill(command, FindMedic(RSCritical, nullptr)); }

// Here too the level is fixed rather than read from the units; the distance is measured from the
// group's position.
bool AIGroup::FillRepairCommand(Command &command) const {
  return GroupSupplyFill(command, FindSupply(SupplyRepair, RSCritical));
}

bool AIGroup::FillRefuelCommand(Command &command) const {
  return GroupSupplyFill(command, FindSupply(SupplyFuel, RSCritical));
}

bool AIGroup::FillRearmCommand(Command &command) const {
  return GroupSupplyFill(command, FindSupply(SupplyAmmo, RSCritical));
}
