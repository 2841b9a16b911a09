// Script creation of entities and the world's vehicle table (the module's
// commands createVehicle, createVehicleLocal, createUnit for groups and
// setVehicleId).
#include "lib/Commands/vehicleCreation.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/identityRankCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/entityList.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/World/world.hpp"

// The special names are the mission template's placements.
static_assert(int32_t(CVSCanCollide) == int32_t(ASpCanCollide) && int32_t(CVSForm) == int32_t(ASpForm));

namespace {

// The list kinds of the network's vehicle announcement.
constexpr int32_t AnnounceVehicles = 0, AnnounceAnimals = 1, AnnounceStatic = 6;

float SurfaceHeight(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWaterExt(x, z) : 0.0f; }

bool Announces(const World &world, bool local) { return !local && world.GetMode() == World::GModeNetware; }

// Puts the entity into the world's list for its kind and announces it.
void InsertIntoWorld(World &world, Entity *entity, EntityAI *ai, bool local) {
  NetworkManager &network = NetworkManager::GetInstance();
  const bool announce = Announces(world, local);
  const EntityType *type = entity->GetEntityType();
  if (ai) {
    const EntityType *staticType = world.GetStaticType();
    if (staticType && type && type->IsKindOf(staticType)) {
      world.InsertEntity(entity);
      if (announce) network.CreateVehicle(entity, AnnounceStatic, RString(""), -1);
      return;
    }
    AutoArray<SoftLink<Object>> &map = world.VehiclesMap();
    const int id = map.Size();
    map.Resize(id + 1);
    world.AddVehicle(entity);
    if (announce) network.CreateVehicle(entity, AnnounceVehicles, RString(""), id);
    map[id] = static_cast<Object *>(entity);
    return;
  }
  if (entity->IsKindOf(ShotClassToken)) {
    world.FastVehicles().Add(entity);
    world.AddSupersonicObject(entity);
    if (announce) network.CreateObject(static_cast<NetworkObject *>(entity), true);
    return;
  }
  world.Animals().Add(entity);
  if (announce) network.CreateVehicle(entity, AnnounceAnimals, RString(""), -1);
}

// The operative map holds the entity as an obstacle from now on: the
// cached fields of the squares its circle touches are built again.
void DropCachedFields(const Entity &entity) {
  Landscape *land = GLandscape;
  const LODShape *shape = entity.GetShape();
  if (!land || !shape || !land->GetOperCache() || !OperTakesAsObstacle(entity)) return;
  const float radius = entity.Scale() * shape->_boundingSphere;
  int xMin = 0, xMax = -1, zMin = 0, zMax = -1;
  PosRadiusRectangle(*land, xMin, xMax, zMin, zMax, entity.GetWorldPosition(), radius);
  OperCache &cache = *land->GetOperCache();
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z)
      if (OperField *field = cache.FindField(x, z)) cache.RemoveField(field);
}

GameValue ObjectResult(Entity *entity) { return CreateGameObject(entity); }

// The type name and the placement of [type, position, markers, radius,
// special]; false after the reported error.
bool ReadCreationArray(GameState *state, const GameValue &operand, RString &typeName, Vector3P &position,
                       int &special) {
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 5) {
    state->SetError(EvalDim, array.Size(), 5);
    return false;
  }
  if (!CheckType(state, array[0], GameString)) return false;
  typeName = array[0].GetString();
  if (!GetValuePlacement(state, position, array[1], array[2], array[3])) return false;
  if (!CheckType(state, array[4], GameString)) return false;
  special = GetEnumValue(ArcadeUnitSpecialNames, array[4].GetString().Data());
  return true;
}

GameValue CreateFromPosition(GameState *state, const GameValue &type, const GameValue &positionValue, bool local,
                             bool refuseCrewed) {
  Vector3P position;
  if (!GetValueWorldPosition(state, position, positionValue)) return ObjectResult(nullptr);
  const RString typeName = type.GetString();
  Ref<Entity> entity = CreateVehicle(position, typeName.Data() ? typeName.Data() : "", local, true, CVSNone,
                                     refuseCrewed, false);
  return ObjectResult(entity.GetRef());
}

// The first unit of the group that commands a vehicle with a free cargo
// seat; its vehicle, or null.
Transport *FreeCargoVehicle(const AIGroup &group) {
  for (int i = 0; i < group.NUnits(); ++i) {
    const AIBrain *unit = group.GetUnit(i);
    if (!unit || !unit->IsVehicleCommander() || !unit->IsInVehicle()) continue;
    auto *vehicle = dynamic_cast<Transport *>(unit->GetInVehicle());
    if (vehicle && vehicle->FreeCargoPositions() > 0) return vehicle;
  }
  return nullptr;
}

// The new unit takes the group's next free slot and joins its main
// subgroup (made when the group has none), whose leader it becomes when
// the subgroup has none. Answers whether the main subgroup was made now.
bool JoinAsNewUnit(AIGroup &group, AIUnit *unit) {
  const bool hadMainSubgroup = group.GetMainSubgroup() != nullptr;
  group.AddUnit(unit);
  if (AISubgroup *subgroup = group.GetMainSubgroup()) {
    subgroup->AddUnit(unit);
    if (!subgroup->Leader()) subgroup->SelectLeader(unit);
  }
  return !hadMainSubgroup;
}

} // namespace

Ref<Entity> CreateVehicle(Vector3P &position, const char *typeName, bool local, bool init, int special,
                          bool refuseCrewed, bool keepHeight) {
  World *world = GWorld;
  if (!world) return nullptr;
  // Scripts and peers may hand any number: a place that is none would
  // become the entity's frame and its land square.
  if (!std::isfinite(position.X()) || !std::isfinite(position.Y()) || !std::isfinite(position.Z())) return nullptr;
  Landscape *land = GLandscape;
  const float keptHeight = keepHeight ? position.Y() - SurfaceHeight(position.X(), position.Z()) : 0.0f;
  Vector3P up(0, 1, 0);

  // Held from here until the world holds it: the "Init" handlers below may
  // delete the entity or start another creation.
  Ref<Entity> entity = world->NewNonAIVehicleWithID(typeName);
  if (!entity) return nullptr;
  if (dynamic_cast<Transport *>(entity.GetRef())) {
    const LODShape *shape = entity->GetShape();
    if (!shape || shape->NLevels() == 0) return nullptr;
  }
  EntityAI *ai = CastToEntityAI(entity.GetRef());
  if (refuseCrewed && ai && ai->CommanderUnit()) {
    LogReportLine(VehicleCreationSource::CrewedReport, typeName, position.X(), position.Y(), position.Z());
    return nullptr;
  }
  const bool person = CastToPerson(entity.GetRef()) != nullptr;
  if (ai && special != CVSCanCollide) FindFreePosition(position, up, person, ai->GetAIType());

  Matrix4P frame;
  Matrix3P orientation;
  orientation.SetUpAndDirection(up, Vector3P(0, 0, 1));
  frame.SetOrientation(orientation);
  frame.SetPosition(position);
  if (ai && land) {
    if (person)
      entity->PlaceOnSurfaceNoWater(frame);
    else
      entity->PlaceOnSurface(frame);
  }
  if (keepHeight) frame.SetPosition(frame.Position() + Vector3P(0, keptHeight, 0));
  entity->Move(frame);

  const EntityType *airType = world->GetAirType();
  const EntityType *type = entity->GetEntityType();
  if (special == CVSFly && ai && airType && type && type->IsKindOf(airType)) {
    const float height = entity->StartFlight(frame.Direction());
    frame.SetPosition(frame.Position() + Vector3P(0, height, 0));
    entity->Move(frame);
  }
  position = frame.Position();

  if (init) {
    entity->InitPlacement(frame, true);
    if (ai) ai->OnEventThis(EEInit);
  }
  // A handler may have marked the entity for deletion: it goes into the
  // world all the same, which removes it in its next step. Marked while in
  // no list, it was queued nowhere: its list queues it now.
  InsertIntoWorld(*world, entity.GetRef(), ai, local);
  if (entity->IsDeleted()) {
    EntityList *list = entity->GetList();
    if (list && !list->IsQueued(entity)) list->AddToMoveOutOrDelete(entity);
  }
  DropCachedFields(*entity);
  return entity;
}

Ref<Entity> CreateAmbientCreature(const RString &typeName, Vector3P &position) {
  return CreateVehicle(position, typeName.Data() ? typeName.Data() : "", false, true, CVSNone, false, false);
}

namespace {

float GlobalPlacementDraw() { return GRandGen.NextFloat(); }
PlacementDraw GPlacementDraw = GlobalPlacementDraw;

// The placement of both readers; an endless radius either keeps the
// position (createVehicle's reader) or places nothing.
bool PlaceByMarkers(GameState *state, Vector3P &position, const GameValue &positionValue, const GameValue &markers,
                    const GameValue &radius, bool endlessRadiusKeeps) {
  Vector3P placed;
  if (!GetValueWorldPosition(state, placed, positionValue)) return false;
  if (!CheckType(state, markers, GameArray)) return false;
  const GameArrayType &names = markers.GetArray();
  const int n = names.Size();
  for (int i = 0; i < n; ++i) {
    if (!CheckType(state, names[i], GameString)) return false;
    // Index n keeps the position, so the given one stays possible.
    const int index = int(std::floor(GPlacementDraw() * float(n + 1)));
    if (index < 0 || index >= n || names[index].GetType() != GameString) continue;
    const RString name = names[index].GetString();
    if (const MissionMarker *marker = GMissionTemplate().FindMarker(name.Data())) placed = marker->position;
  }
  if (!CheckType(state, radius, GameScalar)) return false;
  const float r = radius.GetScalar();
  // A radius that is no finite number would never give an offset inside
  // it: the draws below would repeat for ever.
  if (!std::isfinite(r)) {
    if (!endlessRadiusKeeps) return false;
    position = placed;
    return true;
  }
  float dx = 0, dz = 0;
  do {
    dx = (2 * GPlacementDraw() - 1) * r;
    dz = (2 * GPlacementDraw() - 1) * r;
  } while (dx * dx + dz * dz > r * r);
  const float above = placed.Y() - SurfaceHeight(placed.X(), placed.Z());
  const float x = placed.X() + dx, z = placed.Z() + dz;
  position = Vector3P(x, above + SurfaceHeight(x, z), z);
  return true;
}

} // namespace

PlacementDraw SetPlacementDraw(PlacementDraw draw) {
  const PlacementDraw previous = GPlacementDraw;
  GPlacementDraw = draw ? draw : GlobalPlacementDraw;
  return previous;
}

bool GetValuePlacement(GameState *state, Vector3P &position, const GameValue &positionValue,
                       const GameValue &markers, const GameValue &radius) {
  return PlaceByMarkers(state, position, positionValue, markers, radius, true);
}

bool PlaceRandomly(GameState *state, const GameValue &positionValue, const GameValue &markers,
                   const GameValue &radius, Vector3P &position) {
  return PlaceByMarkers(state, position, positionValue, markers, radius, false);
}

GameValue VehCreate(GameState *state, const GameValue &type, const GameValue &position) {
  return CreateFromPosition(state, type, position, false, true);
}

GameValue VehCreateLocal(GameState *state, const GameValue &type, const GameValue &position) {
  return CreateFromPosition(state, type, position, true, false);
}

GameValue VehCreate(GameState *state, const GameValue &operand) {
  RString typeName;
  Vector3P position;
  int special = CVSNone;
  if (!ReadCreationArray(state, operand, typeName, position, special)) return ObjectResult(nullptr);
  Ref<Entity> entity =
      CreateVehicle(position, typeName.Data() ? typeName.Data() : "", false, true, special, true, true);
  if (entity && CastToEntityAI(entity.GetRef()) && GWorld) GWorld->AddNewTarget(entity.GetRef());
  return ObjectResult(entity.GetRef());
}

GameValue UnitCreateGr(GameState *state, const GameValue &groupValue, const GameValue &operand) {
  AIGroup *group = GetValueGroup(groupValue);
  AICenter *center = group ? group->GetCenter() : nullptr;
  if (!center) return ObjectResult(nullptr);
  RString typeName;
  Vector3P position;
  int special = CVSNone;
  if (!ReadCreationArray(state, operand, typeName, position, special)) return ObjectResult(nullptr);
  Ref<Entity> entity =
      CreateVehicle(position, typeName.Data() ? typeName.Data() : "", false, true, special, false, false);
  if (!entity) return ObjectResult(nullptr);
  Person *person = CastToPerson(entity.GetRef());
  if (!person) {
    entity->SetDelete();
    return ObjectResult(nullptr);
  }
  Ref<AIUnit> unit = new AIUnit(person);
  person->SetUnit(unit);

  if (special == CVSCargo) {
    if (Transport *vehicle = FreeCargoVehicle(*group)) {
      vehicle->GetInCargo(person, true, -1);
      unit->SetInCargo(true);
      unit->AssignAsCargo(vehicle, -1);
      unit->SetGetInOrdered(true);
    }
  }
  if (!person->OnHandleIdentityEvent()) {
    AIUnitInfo identity;
    if (center->SelectIdentity(person, identity)) unit->SetIdentity(identity);
  }

  JoinAsNewUnit(*group, unit);
  const bool madeLeader = !group->Leader();
  if (madeLeader) group->SetLeader(unit);

  World *world = GWorld;
  if (world && Announces(*world, false) && !(group->GetNetworkId() == NetworkId{})) {
    NetworkManager &network = NetworkManager::GetInstance();
    network.CreateObject(static_cast<AIBrain *>(unit.GetRef()), true);
    if (AISubgroup *subgroup = unit->GetSubgroup()) network.UpdateObject(subgroup);
    if (madeLeader) network.UpdateObject(group);
  }
  if (world) {
    world->AddSensor(person);
    world->AddNewTarget(person);
  }
  return ObjectResult(person);
}

namespace {

// Runs the init statement with "this" the person in a new local space
// whose parent is the running evaluation's local space (none when no
// evaluation runs, as in the handling of a peer's request).
void RunUnitInit(GameState &state, World &world, Person *person, const RString &init) {
  const GameEvaluator *running = state.GetCurrentContext();
  GameVarSpace vars(running ? running->_localVariables : nullptr, false);
  state.BeginContext(&vars);
  state.VarSetLocal("this", CreateGameObject(person), false, true);
  state.Execute(init.Data() ? init.Data() : "", nullptr, world.GetMissionNamespace());
  state.EndContext();
}

} // namespace

void CreateUnitInGroup(GameState &state, AIGroup *group, const RString &typeName, const Vector3P &position,
                       const RString &init, float skill, int rank) {
  World *world = GWorld;
  AICenter *center = group ? group->GetCenter() : nullptr;
  if (!world || !center) return;
  Ref<Entity> entity = world->NewVehicleWithID(typeName.Data() ? typeName.Data() : "");
  // Anything but a person is released here and never enters the world.
  Person *person = CastToPerson(entity.GetRef());
  if (!person) return;
  Ref<AIUnit> unit = new AIUnit(person);
  person->SetBrain(unit);

  Vector3P place = position;
  Vector3P up(0, 1, 0);
  if (FindFreePosition(place, up, true, person->GetAIType()) && GLandscape)
    place[1] = GLandscape->RoadSurfaceYAboveWater(place.X(), place.Z());
  Matrix3P orientation;
  orientation.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(0, 0, 1));
  Matrix4P frame;
  frame.SetOrientation(orientation);
  frame.SetPosition(place);
  if (GLandscape) person->PlaceOnSurfaceNoWater(frame);
  person->Move(frame);
  person->InitPlacement(frame, true);
  person->OnEventThis(EEInit);
  person->SetSide(center->GetSide());
  world->AddVehicle(person);

  NetworkManager &network = NetworkManager::GetInstance();
  if (world->GetMode() == World::GModeNetware) {
    network.CreateVehicle(person, AnnounceVehicles, RString(""), -1);
    VehicleInitMessage message(person, init);
    network.VehicleInit(message);
  }
  RunUnitInit(state, *world, person, init);

  const EntityAIType *type = person->GetAIType();
  if (type && type->ScanTargets()) world->AddSensor(person);
  if (!person->OnHandleIdentityEvent()) {
    AIUnitInfo identity;
    if (center->SelectIdentity(person, identity)) unit->SetIdentity(identity);
  }
  const float experience = GetRankExperience(rank);
  AIUnitInfo &info = person->GetInfo();
  info.rank = Rank(rank);
  info.experience = experience;
  info.initExperience = experience;
  unit->SetRank(Rank(rank));
  unit->SetExperience(experience);
  unit->SetAbility(skill);

  AIBrain *leader = group->Leader();
  if (JoinAsNewUnit(*group, unit)) {
    network.CreateObject(static_cast<NetworkObject *>(group->GetMainSubgroup()), true);
    network.UpdateObject(static_cast<NetworkObject *>(group));
  }
  if (!group->Leader()) ElectGroupLeader()(group);
  network.CreateObject(static_cast<AIBrain *>(unit.GetRef()), true);
  if (group->Leader() != leader) network.UpdateObject(static_cast<NetworkObject *>(group));
  world->AddNewTarget(person);
}

GameValue UnitCreate(GameState *state, const GameValue &typeValue, const GameValue &operand) {
  const RString typeName = typeValue.GetString();
  const GameArrayType &array = operand.GetArray();
  const int n = array.Size();
  if (n < 2 || n > 5) {
    state->SetError(EvalDim, n, 5);
    return GameValue();
  }
  RString init;
  float skill = 0.5f;
  int rank = RankPrivate;
  if (n >= 5) {
    if (!CheckType(state, array[4], GameString)) return GameValue();
    rank = RankOfScriptName(array[4].GetString());
  }
  if (n >= 4) {
    if (!CheckType(state, array[3], GameScalar)) return GameValue();
    skill = array[3].GetScalar();
  }
  if (n >= 3) {
    if (!CheckType(state, array[2], GameString)) return GameValue();
    init = array[2].GetString();
  }
  Vector3P position;
  if (!GetValuePosition(array[0], state, position)) return GameValue();
  AIGroup *group = GetValueGroup(array[1]);
  if (!group) return GameValue();
  if (group->IsLocal())
    CreateUnitInGroup(*state, group, typeName, position, init, skill, rank);
  else
    NetworkManager::GetInstance().AskForCreateUnit(group, typeName, position, init, skill, rank);
  return GameValue();
}

bool ReceiveAskForCreateUnit(NetworkMessageContext &context) {
  AskForCreateUnitMessage request;
  if (TransferFailed(request.TransferMsg(context))) return false;
  // The group and the values come from a peer: only a group this machine
  // owns takes a unit, with a rank of the table and a skill that is a
  // number.
  auto *group = dynamic_cast<AIGroup *>(NetworkManager::GetInstance().GetNetworkObject(request.group));
  if (!group || !group->IsLocal()) return false;
  const int rank = request.rank >= RankPrivate && request.rank <= RankColonel ? int(request.rank) : int(RankPrivate);
  const float skill = std::isnan(request.skill) ? 0.5f : request.skill;
  CreateUnitInGroup(GlobalGameState(), group, request.type, request.position, request.init, skill, rank);
  return true;
}

GameValue VehSetId(GameState *state, const GameValue &object, const GameValue &idValue) {
  EntityAI *ai = CastToEntityAI(GetValueObject(object));
  World *world = GWorld;
  if (!ai || !world) return GameValue();
  // Any number, negative or not a number included, names one of 0..255:
  // the table never grows past 256 entries here.
  const int id = RoundToInt(idValue.GetScalar()) & VehicleCreationSource::VehicleIdMask;
  AutoArray<SoftLink<Object>> &map = world->VehiclesMap();
  if (id >= map.Size()) map.Resize(id + 1);
  map[id] = static_cast<Object *>(ai);
  return GameValue();
}
