#include "lib/Commands/gameSharedOperations.hpp"

#include <string>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"


namespace sharedops {
int32_t GUserDisplaysCreated = 0;

bool IsEmptyText(const RString &text) { return !text.Data() || !*text.Data(); }

// The class of the name under a configuration's root; null when either is
// missing.
ParamEntryPtr ClassIn(ParamFile &file, const char *name) {
  ParamEntryPtr cls = file.FindEntry(name);
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}
} // namespace sharedops

using sharedops::ClassIn;
using sharedops::GUserDisplaysCreated;
using sharedops::IsEmptyText;

// ---- operand readers ----

Turret *GetTurretFromPath(const GameValue &value, GameState *state, const Transport *vehicle) {
  if (value.GetType() != GameArray) {
    if (state) state->TypeError(GameArray, value.GetType());
    return nullptr;
  }
  const GameArrayType &array = value.GetArray();
  AutoArray<int> path;
  bool named = true;
  for (int i = 0; i < array.Size(); ++i) {
    if (array[i].GetType() != GameScalar) {
      if (state) state->TypeError(GameScalar, array[i].GetType());
      return nullptr;
    }
    int32_t index = 0;
    if (RoundScriptIndex(array[i].GetScalar(), index)) path.Add(int(index));
    else named = false;
  }
  if (!named || !vehicle) return nullptr;
  return vehicle->GetTurretByPath(path.Data(), path.Size());
}

AIUnit *GetValueUnit(const GameValue &value) {
  const EntityAI *entity = CastToEntityAI(GetValueObject(value));
  AIBrain *brain = entity ? entity->GetCommanderBrain() : nullptr;
  return brain ? brain->GetUnit() : nullptr;
}

int GetEventTypeFromValue(const GameValue &value) {
  const RString name = value.GetString();
  const int event = EntityEventFromName(name.Data() ? name.Data() : "");
  return event < 0 || event > EntityEventCount - 1 ? EntityEventCount : event;
}

bool CheckArraySize(GameState *state, const GameArrayType &array, int expected) {
  if (array.Size() == expected) return true;
  if (state) state->SetError(EvalDim, array.Size(), expected);
  return false;
}

int GetTitleEffectType(const RString &name) {
  const int32_t value = GetEnumValue(TitEffectNames, name.Data() ? name.Data() : "");
  return value == EnumValueNotFound ? TitleEffectUnknown : int(value);
}

// ---- operations ----

bool SendChatLine(int32_t channel, AIBrain *sender, const RString &text, bool send) {
  if (send) GChatList().AddScriptMessage(ChatChannel(channel), sender, text, false, true);
  return true;
}

bool SendHQChatLine(int32_t channel, const RString &identity, const RString &text, bool send) {
  ParamEntryPtr identities = ClassIn(Pars(), "CfgHQIdentities");
  ParamEntryPtr cls = identities && !IsEmptyText(identity) ? identities->FindEntry(identity.Data()) : ParamEntryPtr();
  if (!cls || !cls->IsClass()) return false;
  ParamEntryPtr nameEntry = cls->FindEntry("name");
  const RString name = nameEntry && !nameEntry->IsClass() && !nameEntry->IsArray() ? nameEntry->GetValue() : RString();
  if (send) GChatList().AddScriptRow(ChatChannel(channel), name, text, false, true);
  return true;
}

bool MoveIn(Transport *vehicle, AIBrain *brain) {
  if (!brain) return false;
  Object *current = brain->GetInVehicle();
  if (current && current == vehicle) return false;
  if (!current) return true;
  LogReportLine("MoveIn: Soldier %s already in vehicle %s", brain->GetDebugName().Data(),
                current->GetDebugName().Data());
  return false;
}

void AfterMoveIn(Transport *vehicle, AIBrain *brain) {
  if (!brain) return;
  AISubgroup *subgroup = brain->GetSubgroup();
  if (vehicle && subgroup) {
    JoinSubgroupFunc join(subgroup);
    vehicle->ForEachCrew(join);
  }
  // The walk may have moved the unit; its subgroup is read again.
  subgroup = brain->GetSubgroup();
  if (!subgroup) return;
  AIUnit *leader = subgroup->Leader();
  if (!leader || !leader->IsVehicleCommander()) subgroup->SelectLeader();
}

namespace sharedops {

// Step 2 of the deletion: the AI unit of a person.
void DeletePersonBrain(Person *person, AIBrain *brain) {
  // The unit's vehicle assignment: waiting lists that hold nobody alive
  // are emptied, and a driver stopped for them moves on.
  if (Transport *assigned = dynamic_cast<Transport *>(brain->GetVehicleAssigned())) {
    bool live = false;
    for (AutoArray<LLink<AIBrain>> *list : {&assigned->GetGetInUnitsToEdit(), &assigned->GetGetOutUnitsToEdit()})
      for (int i = 0; i < list->Size() && !live; ++i) {
        const AIBrain *unit = (*list)[i].GetLink();
        live = unit && unit->IsAlive();
      }
    if (!live) {
      assigned->GetGetInUnitsToEdit().Clear();
      assigned->GetGetOutUnitsToEdit().Clear();
      if (AIBrain *driver = assigned->DriverBrain()) {
        const int state = driver->GetState();
        if (state == 7 || state == 9) driver->SetState(0);
      }
    }
  }
  if (GWorld) GWorld->RemoveSensor(person);
  NetworkManager &network = NetworkManager::GetInstance();
  // The brain is held until it has been detached at the end; the group's
  // slot and the subgroup's list may hold its last other references.
  Ref<AIBrain> keepBrain(brain);
  if (AIUnit *unit = brain->GetUnit()) {
    // The group and the subgroup are held for the whole step: the removal
    // may drop the subgroup from its group while the caller walks the
    // group's lists.
    Ref<AIGroup> group(unit->GetGroup());
    Ref<AISubgroup> subgroup(unit->GetSubgroup());
    const bool ledGroup = group && group->Leader() == unit;
    const bool ledSubgroup = subgroup && subgroup->Leader() == unit;
    unit->RemoveFromGroup();
    // The group elected its new leader once the unit had gone.
    if (group && group->CountUnits() > 0 && ledGroup) network.UpdateObject(group);
    if (subgroup) {
      if (subgroup->NUnits() > 0) {
        if (ledSubgroup && subgroup->Leader() == nullptr) subgroup->SelectLeader();
        network.UpdateObject(subgroup);
      } else if (subgroup->IsMainSubgroup()) {
        network.UpdateObject(subgroup);
      } else {
        if (group) group->RemoveSubgroup(subgroup);
        network.DeleteObject(subgroup->GetNetworkId());
      }
    }
  }
  network.DeleteObject(brain->GetAINetworkId());
  person->SetBrain(nullptr);
}

} // namespace sharedops

void DeleteLocalVehicle(Object *object) {
  if (!object || object->GetObjectType() != Object::TypeVehicle) return;
  Entity *entity = dynamic_cast<Entity *>(object);
  if (!entity) return;
  // The entity stays alive while its parts are taken apart.
  Ref<Entity> keep(entity);
  if (Person *person = CastToPerson(entity)) {
    if (AIBrain *brain = person->GetBrain()) {
      if (brain->IsAnyPlayer()) return;
      sharedops::DeletePersonBrain(person, brain);
    }
  }
  if (Transport *transport = dynamic_cast<Transport *>(entity)) {
    EjectCrewFunc eject(transport);
    transport->ForEachCrew(eject);
    NetworkManager::GetInstance().UpdateObject(transport);
  }
  entity->SetDelete();
}

ParamEntryPtr FindResourceClass(const RString &name) {
  if (!IsEmptyText(name)) {
    for (ParamFile *file : {&MissionConfig(), &CampaignConfig(), &Pars()}) {
      ParamEntryPtr cls = file->FindEntry(name.Data());
      if (cls && cls->IsClass()) return cls;
    }
  }
  ShowWarningMessage("Resource %s not found", name.Data() ? name.Data() : "");
  return ParamEntryPtr();
}

Ref<AbstractOptionsUI> CreateUserDisplay(const RString &resource) {
  Ref<UserDisplay> display = new UserDisplay();
  ++GUserDisplaysCreated;
  ParamEntryPtr cls = FindResourceClass(resource);
  display->LoadDisplayResource(cls.GetPointer());
  return Ref<AbstractOptionsUI>(display.GetRef());
}

int32_t UserDisplaysCreated() { return GUserDisplaysCreated; }

// ---- crew functors ----

namespace {

// The person leaves the vehicle its brain sits in, by the seat it holds,
// put down at the position with its own orientation. False when it sits
// in no vehicle. The seats are updated by the vehicle's own get-out, not
// inside a walk over the crew.
bool TakeOutOfVehicle(Person *person, const Vector3P &position) {
  AIBrain *brain = person->GetBrain();
  auto *vehicle = brain ? dynamic_cast<Transport *>(brain->GetInVehicle()) : nullptr;
  if (!vehicle) return false;
  Matrix4P transform = person->GetTransform();
  transform.SetPosition(position);
  TurretContext turret;
  if (vehicle->GetDriver() == person) {
    vehicle->GetOutDriver(transform, false, true);
  } else if (vehicle->GetCommanderPerson() == person) {
    vehicle->GetOutCommander(transform, true);
  } else if (vehicle->FindTurretByGunner(person, turret) && turret._turret) {
    vehicle->GetOutTurret(turret, transform, true);
  } else {
    vehicle->GetOutCargo(person, transform, true);
  }
  person->SetSpeed(VZero);
  if (AIGroup *group = brain->GetGroup()) group->NoticeUnitLeftVehicle(brain);
  if (GWorld && GWorld->GetCameraOn() == vehicle) GWorld->SwitchCameraTo(person, GWorld->GetCameraType(), true);
  return true;
}

} // namespace

void MoveObjectTo(Object *object, const Matrix4P &transform) {
  if (!object) return;
  auto *person = dynamic_cast<Person *>(object);
  if (person && TakeOutOfVehicle(person, transform.Position())) {
    // Put down by the vehicle's get-out at the place.
  } else {
    if (person) person->SetTimer(Time::Clamped(int64_t(Glob().time) + Person::PlacedTimerMs));
    if (object->IsLocal()) {
      if (GLandscape) GLandscape->MoveObjectTo(object, transform);
      else object->SetTransform(transform);
    } else {
      NetworkManager::GetInstance().AskForMoveObject(object, transform);
    }
  }
  if (auto *entity = dynamic_cast<EntityAI *>(object)) entity->OnMoved();
  for (int level = 0; level < ObjectShadowData::Levels && object->GetShadowData(); ++level) object->ClearShadow(level);
}

bool EjectCrewFunc::operator()(Person *person) {
  if (!person) return false;
  if (AIBrain *brain = person->GetBrain()) {
    brain->ProcessGetOut(_vehicle, false, false, Vector3P(0, 0, 0), true);
    if (AIGroup *group = brain->GetGroup()) group->NoticeUnitLeftVehicle(brain);
  } else {
    person->SetDelete();
  }
  return false;
}

bool ListCrewFunc::operator()(Person *person) {
  _list.Add(CreateGameObject(person));
  return false;
}

namespace {

// Whether the class of the weapon part has the name (without case); an
// empty name matches every part.
bool GsoClassNamed(const ParamEntryPtr &cls, const RString &name) {
  if (name.GetLength() == 0) return true;
  return cls && stricmp(cls->GetName().Data(), name.Data()) == 0;
}

// Whether the slot is of the muzzle of the name and, when one is named, of
// the mode.
bool GsoSlotMatches(const MagazineSlot &slot, const RString &muzzle, const RString &mode) {
  if (!slot._muzzle || !GsoClassNamed(slot._muzzle->_parClass, muzzle)) return false;
  return mode.GetLength() == 0 || (slot._mode && GsoClassNamed(slot._mode->_parClass, mode));
}

} // namespace

bool FireTurretWeapon::operator()(EntityAI *entity, const TurretContext &context) {
  EntityAIFull *full = CastToEntityAIFull(entity);
  WeaponsState *weapons = context._weapons;
  if (!full || !weapons || _muzzle.GetLength() == 0) return false;
  int slot = -1;
  for (int i = 0; i < weapons->CountSlots() && slot < 0; ++i)
    if (GsoSlotMatches(weapons->GetSlot(i), _muzzle, _mode)) slot = i;
  if (slot < 0) return false;

  if (_magazine.GetLength() > 0) {
    // The fullest carried magazine of exactly that type with rounds goes
    // into every slot of the muzzle; a muzzle that cannot take it is
    // reported and keeps what it holds.
    const MagazineType *type = MagazineTypes().New(_magazine.Data());
    const int fullest = type ? weapons->FindFullestMagazine(type, 0) : -1;
    if (fullest >= 0) full->AttachMagazine(*weapons, weapons->GetSlot(slot)._muzzle, weapons->_magazines[fullest]);
  }

  // The slot is selected, and fires, only with a magazine that can: rounds
  // left, or a type without a capacity.
  const Magazine *magazine = weapons->GetSlot(slot)._magazine.GetRef();
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  if (magazine && (magazine->GetAmmo() > 0 || (type && type->GetMaxAmmo() < 1))) {
    weapons->SelectWeapon(full, slot);
    full->Fire(context, slot, nullptr);
  }
  return true;
}
