#include "lib/Buildings/detector.hpp"

#include <cmath>
#include <utility>

#include "El/Math/random.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldAI.hpp"

const ObjectClassToken DetectorClassToken{"Detector"};

namespace {

// The creator's row of "detector"; filled before the main function (the
// slots are constant-initialised, so the order of static initialisers does
// not matter).
[[maybe_unused]] const bool DetectorRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::Detector, [](EntityType *type, bool) -> Ref<Object> {
    return Ref<Object>(new Detector(type, type ? type->GetShape() : nullptr, CreateObjectId{}));
  });
  // The end-of-mission check reads a trigger's action and whether it is
  // active.
  SetWorldTriggerQuery([](const Object *object, WorldTriggerState &state) {
    const Detector *detector = AsDetector(const_cast<Object *>(object));
    if (!detector) return false;
    state.action = int32_t(detector->GetAction());
    state.active = detector->IsActive();
    return true;
  });
  return true;
}();

// Degrees to radians and a quarter turn, as single-precision constants.
constexpr float DegreesToRadians = 0.017453292f;
constexpr float QuarterTurn = 1.5707964f;
// Horizontal squared distances at most this small count as 0.
constexpr float TinyDistance2 = 1.1754944e-38f;
// The error code of a saved trigger without its "Effects" class.
constexpr LSError MissingEffectsError = LSStructure;

Time Now() { return Time(Glob().time); }

GameDataNamespace *MissionNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

bool IsThis(const RString &text) { return stricmp(text.Data() ? text.Data() : "", "this") == 0; }

bool SameName(const RString &text, const char *name) { return stricmp(text.Data() ? text.Data() : "", name) == 0; }

// The side a presence kind names; -1 for the kinds that take every side,
// -2 for a kind that names no side.
int SideOfActivation(ArcadeSensorActivation by) {
  switch (by) {
  case ASAEast: return 0;
  case ASAWest: return 1;
  case ASAGuerrila: return 2;
  case ASACivilian: return 3;
  case ASALogic: return 7;
  case ASAAnybody:
  case ASAEastSeized:
  case ASAWestSeized:
  case ASAGuerrilaSeized: return -1;
  default: return -2;
  }
}

bool IsPresenceType(ArcadeSensorActivationType type) { return type == ASATPresent || type == ASATNotPresent; }

bool IsGroupKind(ArcadeSensorActivation by) { return by == ASAGroup || by == ASALeader || by == ASAMember; }

// Whether the type is of the kind of the world's "Static" type.
bool IsStaticKind(const EntityType *type) {
  const EntityType *staticType = GWorld ? GWorld->GetStaticType() : nullptr;
  return type && staticType && type->IsKindOf(staticType);
}

float ThreatSum(const EntityAIType *type) {
  if (!type) return 0;
  const Vector3P threat =
      type->GetThreat(EntityAI::ThreatDistance * EntityAI::ThreatDistance, EntityAI::ThreatFactor);
  return threat[0] + threat[1] + threat[2];
}

// The AI group of the commander of a vehicle; null when there is none.
AIGroup *CommanderGroup(Object *vehicle) {
  const EntityAI *entity = CastToEntityAI(vehicle);
  AIBrain *commander = entity ? entity->CommanderUnit() : nullptr;
  return commander ? commander->GetGroup() : nullptr;
}

// A scope nested in the evaluator's current context for the time of one
// evaluation.
class DetectorScope {
public:
  explicit DetectorScope(GameState &state) : _state(state), _vars(state.GetContextVariables(), false) {
    _state.BeginContext(&_vars);
  }
  ~DetectorScope() { _state.EndContext(); }
  DetectorScope(const DetectorScope &) = delete;
  DetectorScope &operator=(const DetectorScope &) = delete;
  void Set(const char *name, const GameValue &value) { _state.VarSetLocal(name, value, false, true); }

private:
  GameState &_state;
  GameVarSpace _vars;
};

} // namespace

void DetectorScript::Compile() { compiled = CompileMissionCode(text, code); }

// ---- messages ----

void NetworkMessageCreateDetector::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::CreateFormat(format);
  format.Add("a", NDTFloat, NCTNone, 50.0f);
  format.Add("b", NDTFloat, NCTNone, 50.0f);
  format.Add("sinAngle", NDTFloat, NCTNone, 0.0f);
  format.Add("cosAngle", NDTFloat, NCTNone, 1.0f);
  format.Add("rectangular", NDTBool, NCTNone, false);
  format.Add("activationBy", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("activationType", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("repeating", NDTBool, NCTNone, false);
  format.Add("timeoutMin", NDTFloat, NCTNone, 50.0f);
  format.Add("timeoutMid", NDTFloat, NCTNone, 50.0f);
  format.Add("timeoutMax", NDTFloat, NCTNone, 50.0f);
  format.Add("interruptable", NDTBool, NCTNone, false);
  format.Add("action", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("assignedStatic", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("assignedVehicle", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("text", NDTString, NCTNone, RString());
  format.Add("expCond", NDTString, NCTNone, RString("this"));
  format.Add("expActiv", NDTString, NCTNone, RString());
  format.Add("expDesactiv", NDTString, NCTNone, RString());
  format.Add("synchronizations", NDTIntArray, NCTSmallUnsigned, AutoArray<int>());
  format.Add("effects", NDTObject, NCTNone, NetworkNestedMessage{NMTEffects, nullptr});
}

void NetworkMessageCreateDetector::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageCreateDetector;
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("a", &M::a);
  format.SetItemOffset("b", &M::b);
  format.SetItemOffset("sinAngle", &M::sinAngle);
  format.SetItemOffset("cosAngle", &M::cosAngle);
  format.SetItemOffset("rectangular", &M::rectangular);
  format.SetItemOffset("activationBy", &M::activationBy);
  format.SetItemOffset("activationType", &M::activationType);
  format.SetItemOffset("repeating", &M::repeating);
  format.SetItemOffset("timeoutMin", &M::timeoutMin);
  format.SetItemOffset("timeoutMid", &M::timeoutMid);
  format.SetItemOffset("timeoutMax", &M::timeoutMax);
  format.SetItemOffset("interruptable", &M::interruptable);
  format.SetItemOffset("action", &M::action);
  format.SetItemOffset("assignedStatic", &M::assignedStatic);
  format.SetItemOffset("assignedVehicle", &M::assignedVehicle);
  format.SetItemOffset("text", &M::text);
  format.SetItemOffset("expCond", &M::expCond);
  format.SetItemOffset("expActiv", &M::expActiv);
  format.SetItemOffset("expDesactiv", &M::expDesactiv);
  format.SetItemOffset("synchronizations", &M::synchronizations);
  format.SetItemOffset("effects", &M::effects);
}

void NetworkMessageUpdateDetector::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::CreateFormat(format);
  format.Add("assignedGroup", NDTRef, NCTNone, NetworkId{});
}

void NetworkMessageUpdateDetector::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicle::BindMembers(format);
  format.SetItemOffset("assignedGroup", &NetworkMessageUpdateDetector::assignedGroup);
}

// ---- construction ----

Detector::Detector(EntityType *type, LODShapeWithShadow *shape, const CreateObjectId &id)
    : Entity(shape, type, id), _thisList(GameArrayType()) {
  _cond.text = RString("this");
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
  _cond.Compile();
}

Detector::~Detector() = default;

bool Detector::IsKindOf(const ObjectClassToken &token) const {
  return &token == &DetectorClassToken || Entity::IsKindOf(token);
}

Detector *AsDetector(Object *object) {
  return object && object->IsKindOf(DetectorClassToken) ? static_cast<Detector *>(object) : nullptr;
}

void Detector::Remove() {
  if (GWorld) {
    AutoArray<SoftLink<Object>> &sensors = GWorld->SensorsMap();
    for (int i = sensors.Size() - 1; i >= 0; --i)
      if (sensors[i].GetLink() == this) sensors.Delete(i);
  }
  Entity::Remove();
}

// ---- setters ----

void Detector::UpdateFocus() { _focus = std::sqrt(_a * _a - _b * _b); }

void Detector::SetArea(float a, float b, float angleDegrees, bool rectangular) {
  float angle = angleDegrees * DegreesToRadians;
  if (a < b) {
    std::swap(a, b);
    angle += QuarterTurn;
  }
  _a = a;
  _b = b;
  _rectangular = rectangular;
  UpdateFocus();
  _sinAngle = std::sin(angle);
  _cosAngle = std::cos(angle);
}

void Detector::SetActivation(ArcadeSensorActivation by, ArcadeSensorActivationType type, bool repeating) {
  if (by == ASAVehicle) {
    if (_assignedVehicle < 0) {
      AIBrain *leader = _assignedGroup ? _assignedGroup->Leader() : nullptr;
      const int index = leader && GWorld ? GWorld->FindVehicleIndex(leader->GetVehicle()) : -1;
      if (index >= 0) {
        _assignedGroup = nullptr;
        _assignedVehicle = index;
        _assignedStatic = ObjectId();
        _activationBy = by;
      }
    } else {
      _activationBy = by;
    }
  } else if (IsGroupKind(by)) {
    if (_assignedGroup) {
      _activationBy = by;
    } else if (_assignedVehicle >= 0) {
      Object *vehicle = GWorld ? GWorld->GetMapVehicle(_assignedVehicle) : nullptr;
      if (AIGroup *group = CommanderGroup(vehicle)) {
        _assignedGroup = group;
        _assignedVehicle = -1;
        _assignedStatic = ObjectId();
        _activationBy = by;
      }
    }
  } else {
    _assignedGroup = nullptr;
    _assignedVehicle = -1;
    _assignedStatic = ObjectId();
    _activationBy = by;
  }
  _activationType = type;
  _repeating = repeating;
}

void Detector::SetTimeout(float min, float mid, float max, bool interruptable) {
  _timeoutMin = min;
  _timeoutMid = mid;
  _timeoutMax = max;
  _interruptable = interruptable;
}

void Detector::SetStatements(const RString &condition, const RString &activation, const RString &deactivation) {
  _cond.text = condition;
  _activ.text = activation;
  _desactiv.text = deactivation;
  _cond.Compile();
  _activ.Compile();
  _desactiv.Compile();
}

void Detector::AttachVehicle(Object *vehicle) {
  if (IsGroupKind(_activationBy)) {
    AIGroup *group = CommanderGroup(vehicle);
    _assignedGroup = group;
    _assignedStatic = ObjectId();
    _assignedVehicle = -1;
    if (!group) _activationBy = ASANone;
    return;
  }
  const int index = vehicle && GWorld ? GWorld->FindVehicleIndex(vehicle) : -1;
  _assignedVehicle = index;
  _assignedGroup = nullptr;
  _assignedStatic = ObjectId();
  if (index < 0) {
    if (_activationBy == ASAVehicle) _activationBy = ASANone;
  } else {
    _activationBy = ASAVehicle;
  }
}

void Detector::AssignStatic(const ObjectId &id) {
  _assignedGroup = nullptr;
  _assignedStatic = id;
  _assignedVehicle = -1;
  _activationBy = ASAStatic;
}

void Detector::AssignVehicle(int index) {
  _assignedGroup = nullptr;
  _assignedVehicle = index;
  _assignedStatic = ObjectId();
}

void Detector::AssignGroup(AIGroup *group) {
  _assignedGroup = group;
  _assignedStatic = ObjectId();
  _assignedVehicle = -1;
}

void Detector::InitFromTemplate(const ArcadeSensorInfo &info) {
  SetArea(info.a, info.b, info.angle, info.rectangular);
  _activationBy = info.activationBy;
  _activationType = info.activationType;
  _repeating = info.repeating;
  _timeoutMin = info.timeoutMin;
  _timeoutMid = info.timeoutMid;
  _timeoutMax = info.timeoutMax;
  _interruptable = info.interruptable;
  _action = info.type;
  if (info.idStatic >= 0) AssignStatic(ObjectId(info.idStatic));
  if (info.idVehicle >= 0) {
    if (_activationBy == ASAVehicle) {
      AssignVehicle(info.idVehicle);
    } else {
      Object *vehicle = GWorld ? GWorld->GetMapVehicle(info.idVehicle) : nullptr;
      AssignGroup(CommanderGroup(vehicle));
    }
  }
  _text = info.text;
  SetStatements(info.expCond, info.expActiv, info.expDesactiv);
  _synchronizations = info.synchronizations;
  _effects = info.effects;
}

// ---- queries ----

Object *Detector::GetAssignedVehicle() const {
  if (_activationBy != ASAVehicle || !GWorld) return nullptr;
  return GWorld->GetMapVehicle(_assignedVehicle);
}

int Detector::GetListCount() const { return _thisList.GetType() == GameArray ? _thisList.GetArray().Size() : 0; }

// ---- area ----

void Detector::GetAreaPoints(Vector3P &p1, Vector3P &p2) const {
  const Vector3P c = GetPosition();
  if (_rectangular) {
    p1 = Vector3P(c.X() + _cosAngle * _a, c.Y(), c.Z() - _sinAngle * _a);
    p2 = Vector3P(c.X() + _sinAngle * _b, c.Y(), c.Z() + _cosAngle * _b);
  } else {
    p1 = Vector3P(c.X() - _cosAngle * _focus, c.Y(), c.Z() + _sinAngle * _focus);
    p2 = Vector3P(c.X() + _cosAngle * _focus, c.Y(), c.Z() - _sinAngle * _focus);
  }
}

Detector::Area Detector::MakeArea(const Vector3P &p1, const Vector3P &p2) const {
  Area area;
  area.c = GetPosition();
  area.p1 = p1;
  area.p2 = p2;
  area.d = p1 - area.c;
  area.e = p2 - area.c;
  area.d2 = area.d.SquareSize();
  area.e2 = area.e.SquareSize();
  area.twoA = 2 * _a;
  area.rectangular = _rectangular;
  // A point inside an ellipse is at most a from its centre (the focal
  // distances sum to at least twice the distance from the centre); one
  // inside a rectangle at most its half diagonal.
  const float reach2 = _rectangular ? area.d2 + area.e2 : _a * _a;
  area.reach2 = reach2 * 1.001f + 1.0f;
  return area;
}

bool Detector::Area::Contains(const Vector3P &point) const {
  if (!MayContain(point)) return false;
  if (rectangular) {
    if (d2 == 0 || e2 == 0) return false;
    const Vector3P v = point - c;
    const float t = v.DotProduct(d) / d2, u = v.DotProduct(e) / e2;
    return t >= -1 && t <= 1 && u >= -1 && u <= 1;
  }
  auto horizontal = [](const Vector3P &a, const Vector3P &b) {
    const float dx = a.X() - b.X(), dz = a.Z() - b.Z();
    const float dist2 = dx * dx + dz * dz;
    return dist2 <= TinyDistance2 ? 0.0f : std::sqrt(dist2);
  };
  return horizontal(point, p1) + horizontal(point, p2) <= twoA;
}

bool Detector::IsInside(const Vector3P &point, const Vector3P &p1, const Vector3P &p2) const {
  return MakeArea(p1, p2).Contains(point);
}

bool Detector::IsObjectInside(Object *object, const Vector3P &p1, const Vector3P &p2) const {
  return ObjectInside(object, MakeArea(p1, p2));
}

bool Detector::IsDetectedInside(const AICenter *center, Object *object, const Vector3P &p1,
                                const Vector3P &p2) const {
  return DetectedInside(center, object, MakeArea(p1, p2));
}

bool Detector::ObjectInside(Object *object, const Area &area) const {
  if (!object || object->IsDestroyed()) return false;
  if (const EntityAI *entity = CastToEntityAI(object); entity && entity->IsDestroyedAI()) return false;
  return area.Contains(object->GetWorldPosition());
}

bool Detector::DetectedInside(const AICenter *center, Object *object, const Area &area) const {
  const AITargetInfo *info = center ? center->FindTargetInfo(object) : nullptr;
  if (!info) return false;
  return info->Freshness(Now()) >= MinFreshness && area.Contains(info->position);
}

// ---- side tests ----

bool Detector::TestSide(int side) const {
  const int wanted = SideOfActivation(_activationBy);
  if (wanted == -2) {
    FailedCheck(DetectorSource::File, DetectorSource::ActivationLine, DetectorSource::ActivationMessage);
    return false;
  }
  return wanted == -1 || wanted == side;
}

bool Detector::TestEntitySide(const EntityAI *entity) const { return TestSide(entity->GetTargetSide()); }

AICenter *Detector::DetectingCenter() const {
  if (!GWorld) return nullptr;
  switch (_activationType) {
  case ASATWestDetected: return GWorld->GetCenter(1);
  case ASATEastDetected: return GWorld->GetCenter(0);
  case ASATGuerrilaDetected: return GWorld->GetCenter(2);
  case ASATCivilianDetected: return GWorld->GetCenter(3);
  default: return nullptr;
  }
}

// ---- the list ----

bool Detector::IsListed(const Object *object) const {
  const GameArrayType &list = _thisList.GetArray();
  for (int i = 0; i < list.Size(); ++i)
    if (GetValueObject(list[i]) == object) return true;
  return false;
}

void Detector::AddToList(Object *object) { _thisList.GetArray().Add(ObjectScriptValue(object)); }

void Detector::ListPresent(const Area &area, bool anySide) {
  if (!GWorld) return;
  const EntityListView lists[] = {GWorld->Vehicles(), GWorld->SlowVehicles(), GWorld->VerySlowVehicles(),
                                  GWorld->Animals()};
  for (const EntityListView &list : lists) {
    for (int i = 0; i < list.Size(); ++i) {
      Object *object = list[i].GetRef();
      // Most of the world is far away: its position settles it first.
      const Vector3P position = object->GetWorldPosition();
      if (!area.MayContain(position)) continue;
      EntityAI *entity = CastToEntityAI(object);
      if (!entity || entity->IsDestroyedAI() || IsStaticKind(entity->GetEntityType())) continue;
      if (!anySide && !TestEntitySide(entity)) continue;
      // Destroyed entities were skipped above.
      if (area.Contains(position)) AddToList(entity);
    }
  }
}

void Detector::ListDetected(const AICenter *center, const Area &area, bool anySide) {
  const Time now = Now();
  const AutoArray<AITargetInfo> &targets = center->Targets();
  for (int i = 0; i < targets.Size(); ++i) {
    const AITargetInfo &info = targets[i];
    if (IsStaticKind(info.type)) continue;
    if (!anySide && !TestSide(info.GetSide())) continue;
    if (info.Freshness(now) < MinFreshness || !area.Contains(info.position)) continue;
    if (now.SecondsSince(info.lastSeen) > MaxTargetAge) continue;
    if (Object *object = info.idExact.GetLink()) AddToList(object);
  }
}

bool Detector::ScanSeized(int side, const Area &area, float &friendly, float &enemy) {
  friendly = enemy = 0;
  AICenter *holder = GWorld ? GWorld->GetCenter(side) : nullptr;
  const bool detection = !IsPresenceType(_activationType);
  const AICenter *detecting = detection ? DetectingCenter() : nullptr;
  const Time now = Now();
  bool fired = false;
  auto count = [&](int targetSide, const EntityAIType *type, Object *object) {
    if (targetSide == EntityAI::SideCivilian) return;
    if (holder->IsFriendly(targetSide)) {
      friendly += ThreatSum(type);
    } else if (holder->IsEnemy(targetSide)) {
      enemy += ThreatSum(type);
      const EntityAI *entity = CastToEntityAI(object);
      if (entity && now.SecondsSince(entity->GetLastShotTime()) < RecentShotSeconds) fired = true;
    }
  };
  if (detection) {
    if (!detecting) return false;
    if (!holder) return true;
    const AutoArray<AITargetInfo> &targets = detecting->Targets();
    for (int i = 0; i < targets.Size(); ++i) {
      const AITargetInfo &info = targets[i];
      if (IsStaticKind(info.type) || info.Freshness(now) < MinFreshness) continue;
      if (now.SecondsSince(info.lastSeen) > MaxTargetAge || !area.Contains(info.position)) continue;
      Object *object = info.idExact.GetLink();
      if (object) AddToList(object);
      count(info.GetSide(), dynamic_cast<const EntityAIType *>(info.type.GetRef()), object);
    }
  } else {
    if (!holder) return true;
    ListPresent(area, true);
    const GameArrayType &list = _thisList.GetArray();
    for (int i = 0; i < list.Size(); ++i) {
      EntityAI *entity = CastToEntityAI(GetValueObject(list[i]));
      if (!entity) continue;
      count(entity->GetTargetSide(), dynamic_cast<const EntityAIType *>(entity->GetEntityType()), entity);
    }
  }
  if (fired) friendly = 0;
  return true;
}

bool Detector::ScanVehicle(Object *vehicle, const Area &area, bool &result) {
  if (IsPresenceType(_activationType)) {
    if (ObjectInside(vehicle, area)) AddToList(vehicle);
    result = (GetListCount() > 0) == (_activationType == ASATPresent);
    return true;
  }
  const AICenter *detecting = DetectingCenter();
  if (!detecting) return false;
  if (vehicle && DetectedInside(detecting, vehicle, area)) AddToList(vehicle);
  result = GetListCount() > 0;
  return true;
}

bool Detector::ScanGroup(const Area &area, bool &result) {
  AIGroup *group = _assignedGroup.GetLink();
  if (IsPresenceType(_activationType)) {
    bool all = group && group->CountUnits() > 0;
    for (int i = 0; group && i < group->NUnits(); ++i) {
      AIBrain *unit = group->GetUnit(i);
      if (!unit) continue;
      Object *vehicle = unit->GetVehicle();
      if (!ObjectInside(vehicle, area)) {
        all = false;
        continue;
      }
      if (!IsListed(vehicle)) AddToList(vehicle);
    }
    result = _activationType == ASATPresent ? all : !all;
    return true;
  }
  const AICenter *detecting = DetectingCenter();
  if (!detecting) return false;
  if (!group) {
    result = false;
    return true;
  }
  bool all = true;
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (!unit) continue;
    Object *vehicle = unit->GetVehicle();
    if (!vehicle || !DetectedInside(detecting, vehicle, area)) {
      all = false;
      continue;
    }
    if (!IsListed(vehicle)) AddToList(vehicle);
  }
  result = all;
  return true;
}

bool Detector::ScanMembers(const Area &area, bool &result) {
  AIGroup *group = _assignedGroup.GetLink();
  const bool presence = IsPresenceType(_activationType);
  const AICenter *detecting = presence ? nullptr : DetectingCenter();
  if (!presence && !detecting) return false;
  for (int i = 0; group && i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    Object *vehicle = unit ? unit->GetVehicle() : nullptr;
    if (!vehicle) continue;
    const bool inside = presence ? ObjectInside(vehicle, area) : DetectedInside(detecting, vehicle, area);
    if (inside && !IsListed(vehicle)) AddToList(vehicle);
  }
  const bool any = GetListCount() > 0;
  result = presence && _activationType == ASATNotPresent ? !any : any;
  return true;
}

bool Detector::Scan(bool &result, float &friendly, float &enemy) {
  result = false;
  friendly = enemy = 0;
  Vector3P p1, p2;
  GetAreaPoints(p1, p2);
  const Area area = MakeArea(p1, p2);
  if (_thisList.GetType() != GameArray) _thisList = GameValue(GameArrayType());
  _thisList.GetArray().Clear();

  const bool presence = IsPresenceType(_activationType);
  switch (_activationBy) {
  case ASAEast:
  case ASAWest:
  case ASAGuerrila:
  case ASACivilian:
  case ASALogic:
  case ASAAnybody:
    if (presence) {
      ListPresent(area, false);
      result = (GetListCount() > 0) == (_activationType == ASATPresent);
    } else {
      const AICenter *detecting = DetectingCenter();
      if (!detecting) return false;
      ListDetected(detecting, area, false);
      result = GetListCount() > 0;
    }
    return true;
  case ASAEastSeized:
  case ASAWestSeized:
  case ASAGuerrilaSeized: {
    const int side = _activationBy == ASAEastSeized ? 0 : _activationBy == ASAWestSeized ? 1 : 2;
    if (!ScanSeized(side, area, friendly, enemy)) return false;
    const bool held = GWorld && GWorld->GetCenter(side) && friendly > 1.5f * enemy;
    result = held;
    if (_activationType == ASATNotPresent) {
      result = !held;
      const float f = friendly;
      friendly = enemy;
      enemy = 2.25f * f;
    }
    return true;
  }
  case ASAStatic: {
    if (_assignedStatic.IsNull()) return false;
    Object *found = GLandscape ? GLandscape->GetObjectLink(_assignedStatic).GetLink() : nullptr;
    EntityAI *object = CastToEntityAI(found);
    if (!presence) {
      const AICenter *detecting = DetectingCenter();
      if (!detecting) return false;
      if (object && DetectedInside(detecting, object, area)) AddToList(object);
      result = GetListCount() > 0;
      return true;
    }
    if (ObjectInside(object, area)) AddToList(object);
    result = (GetListCount() > 0) == (_activationType == ASATPresent);
    return true;
  }
  case ASAVehicle:
    if (!GWorld || _assignedVehicle < 0 || _assignedVehicle >= GWorld->VehiclesMap().Size()) return false;
    return ScanVehicle(GWorld->GetMapVehicle(_assignedVehicle), area, result);
  case ASAGroup: return ScanGroup(area, result);
  case ASALeader: {
    AIGroup *group = _assignedGroup.GetLink();
    AIBrain *leader = group ? group->Leader() : nullptr;
    return ScanVehicle(leader ? leader->GetVehicle() : nullptr, area, result);
  }
  case ASAMember: return ScanMembers(area, result);
  default:
    // The radio channels are never scanned.
    if (_activationBy >= ASAAlpha && _activationBy <= ASAJuliet) return false;
    result = false;
    return true;
  }
}

// ---- condition and transitions ----

bool Detector::EvaluateCondition(bool value) {
  if (IsThis(_cond.text)) return value;
  GameState &state = GlobalGameState();
  DetectorScope scope(state);
  scope.Set("this", GameValue(value));
  scope.Set("thisList", _thisList);
  scope.Set("thisTrigger", ObjectScriptValue(this));
  return state.EvaluateCompiledBool(_cond.text.Data(), _cond.code, nullptr, MissionNamespace(), "");
}

float Detector::SeizedDelay(float friendly, float enemy) const {
  if (enemy <= 0) return _timeoutMin;
  const float min = _timeoutMin, mid = _timeoutMid, max = _timeoutMax;
  const float k = (2 * mid - min - max) + (max - mid) * (friendly / (1.5f * enemy));
  if (k > 0) return min + (mid - min) * (max - min) / k;
  return max;
}

void Detector::Transitions(bool result, float friendly, float enemy) {
  if (result) {
    if (_active) return;
    if (_timeoutMax < ImmediateTimeout) {
      OnActivate(FirstListedObject());
      return;
    }
    if (_activeCountdown) return;
    const bool seized =
        _activationBy == ASAEastSeized || _activationBy == ASAWestSeized || _activationBy == ASAGuerrilaSeized;
    const float delay = seized ? SeizedDelay(friendly, enemy) : GRandGen.Gauss(_timeoutMin, _timeoutMid, _timeoutMax);
    _activeCountdown = true;
    // A delay beyond the range of a time (or not a number) never ends.
    _countdown = Now().AddSeconds(delay);
    return;
  }
  if (_active) {
    if (_repeating) OnDeactivate();
    return;
  }
  if (_activeCountdown && _interruptable) _activeCountdown = false;
}

Object *Detector::FirstListedObject() {
  if (_thisList.GetType() == GameArray) {
    const GameArrayType &list = _thisList.GetArray();
    for (int i = 0; i < list.Size(); ++i)
      if (Object *object = GetValueObject(list[i])) return object;
  }
  return this;
}

void Detector::Simulate(float deltaT, SimulationImportance precision) {
  if (_activeCountdown && Now() >= _countdown) {
    _activeCountdown = false;
    OnActivate(FirstListedObject());
  }
  bool result = false;
  float friendly = 0, enemy = 0;
  if (Scan(result, friendly, enemy)) Transitions(EvaluateCondition(result), friendly, enemy);
  if (_dynSound) _dynSound->Simulate(this, deltaT, precision);
  if (_voice && !_voice->Simulate(_voiceSpeaker.GetLink(), deltaT, precision)) _voice = nullptr;
  if (_sound && !_sound->Simulate(nullptr, deltaT, precision)) _sound = nullptr;
  Entity::Simulate(deltaT, precision);
}

// ---- activation ----

void Detector::ActivateByRadio() {
  if (!IsThis(_cond.text)) {
    GameState &state = GlobalGameState();
    DetectorScope scope(state);
    scope.Set("this", GameValue(true));
    scope.Set("thisTrigger", ObjectScriptValue(this));
    if (!state.EvaluateCompiledBool(_cond.text.Data(), _cond.code, nullptr, MissionNamespace(), "")) return;
  }
  OnActivate(FirstListedObject());
}

void Detector::Activate(bool active) {
  if (active) ActivateByRadio();
  else if (IsActive()) OnDeactivate();
}

void Detector::SetSynchronizationsBlocking(bool blocking) {
  if (!GWorld) return;
  for (int i = 0; i < _synchronizations.Size(); ++i)
    if (SyncRecord *record = GWorld->GetSynchronization(_synchronizations[i]))
      record->SetSensorBlocking(this, blocking);
}

void Detector::SwitchSynchronizations() {
  if (!GWorld) return;
  AIBrain *cameraUnit = GWorld->GetCameraOnBrain();
  AIGroup *cameraGroup = cameraUnit ? cameraUnit->GetGroup() : nullptr;
  for (int i = 0; i < _synchronizations.Size(); ++i) {
    const int id = _synchronizations[i];
    SyncRecord *record = GWorld->GetSynchronization(id);
    if (!record) continue;
    for (int g = 0; g < record->Groups().Size(); ++g) {
      AIGroup *group = record->Groups()[g].GetLink();
      if (!group) continue;
      const AutoArray<AIWaypoint> &waypoints = group->Waypoints();
      int w = 0;
      while (w < waypoints.Size() && !waypoints[w].IsSynchronizedWith(id)) ++w;
      if (w >= waypoints.Size()) continue;
      if (FSM *mission = group->GetCurrentMission()) {
        AIGroupContext context = group->MissionContext();
        mission->VarRef(0) = w + 1;
        mission->SetState(1, &context);
      }
      if (group == cameraGroup) GWorld->RefreshInGameUI();
    }
  }
}

bool ArcadeEffectsApply(const GameValue &value) {
  const GameType type = value.GetType();
  if (type == GameBool) return value.GetBool();
  // Nothing else plays the effects without the camera's unit.
  AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (!unit) return false;
  auto isUnits = [unit](const GameValue &item) {
    Object *object = GetValueObject(item);
    return object && (object == unit->GetPerson() || object == unit->GetVehicle());
  };
  if (type == GameArray) {
    const GameArrayType &list = value.GetArray();
    for (int i = 0; i < list.Size(); ++i)
      if (isUnits(list[i])) return true;
    return false;
  }
  return isUnits(value);
}

bool Detector::EffectsApply(const GameValue &value) const { return ArcadeEffectsApply(value); }

void PlayArcadeEnvSound(const ArcadeEffects &effects) {
  if (effects.soundEnv.IsEmpty() || !GWorld) return;
  SoundPars pars;
  if (FindEnvSound(effects.soundEnv, pars)) GWorld->SetEnvSound(pars);
}

void PlayArcadeMusicAndTitle(const ArcadeEffects &effects) {
  if (!SameName(effects.track, "$NONE$") && GSoundScene) {
    if (SameName(effects.track, "$STOP$")) {
      GSoundScene->StopMusic();
    } else {
      SoundPars pars;
      if (FindMusic(effects.track, pars)) GSoundScene->StartMusic(pars, 0);
    }
  }
  Ref<TitleEffect> title;
  switch (effects.titleType) {
  case ArcadeEffects::TitleObject: title = CreateTitleObject(effects.titleEffect, effects.title); break;
  case ArcadeEffects::TitleResource:
    if (FindTitleResource(effects.title)) title = CreateTitleResourceEffect(effects.titleEffect, effects.title);
    break;
  case ArcadeEffects::TitleText:
    title = CreateTitleEffect(effects.titleEffect, LocalizeReference(effects.title.Data() ? effects.title.Data() : ""));
    break;
  default: break;
  }
  if (title && GWorld) GWorld->SetTitleEffect(title);
}

void Detector::PlayEffects(Object *speaker) {
  constexpr float TitleDistance = 100.0f, TitleSpeed = -1.0f;
  if (!SameName(_effects.sound, "$NONE$"))
    _sound = new SoundObject(_effects.sound, nullptr, true, false, TitleDistance, TitleSpeed, nullptr);
  if (!_effects.voice.IsEmpty()) {
    _voice = new SoundObject(_effects.voice, speaker, true, false, TitleDistance, TitleSpeed, nullptr);
    _voiceSpeaker = SoftLink<Object>(speaker);
  }
  PlayArcadeEnvSound(_effects);
  if (!_effects.soundDet.IsEmpty()) _dynSound = new DynSoundObject(_effects.soundDet);
  PlayArcadeMusicAndTitle(_effects);
}

void Detector::OnActivate(Object *speaker) {
  _active = true;
  GameState &state = GlobalGameState();
  if (_activ.compiled) {
    DetectorScope scope(state);
    scope.Set("thisList", _thisList);
    scope.Set("thisTrigger", ObjectScriptValue(this));
    state.ExecuteCompiled(_activ.text.Data(), _activ.code, nullptr, MissionNamespace(), "");
  }
  if (_action == ASTSwitch) SwitchSynchronizations();
  else SetSynchronizationsBlocking(false);

  GameValue condition;
  {
    DetectorScope scope(state);
    scope.Set("thisList", _thisList);
    scope.Set("thisTrigger", ObjectScriptValue(this));
    condition = state.Evaluate(_effects.condition.Data() ? _effects.condition.Data() : "", nullptr, MissionNamespace());
  }
  if (!EffectsApply(condition)) return;
  PlayEffects(speaker);
}

void Detector::OnDeactivate() {
  if (_desactiv.compiled) {
    GameState &state = GlobalGameState();
    DetectorScope scope(state);
    scope.Set("thisTrigger", ObjectScriptValue(this));
    state.ExecuteCompiled(_desactiv.text.Data(), _desactiv.code, nullptr, MissionNamespace(), "");
  }
  _active = false;
  if (_action != ASTSwitch) SetSynchronizationsBlocking(true);
  _dynSound = nullptr;
}

// ---- save ----

LSError Detector::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK(ar.Serialize("a", _a, 1));
  PAR_CHECK(ar.Serialize("b", _b, 1));
  PAR_CHECK(ar.Serialize("sinAngle", _sinAngle, 1));
  PAR_CHECK(ar.Serialize("cosAngle", _cosAngle, 1, std::sqrt(std::fabs(1 - _sinAngle * _sinAngle))));
  PAR_CHECK(ar.Serialize("rectangular", _rectangular, 1));
  PAR_CHECK(ar.SerializeEnum("activationBy", _activationBy, 1, ArcadeSensorActivationNames));
  PAR_CHECK(ar.SerializeEnum("activationType", _activationType, 1, ArcadeSensorActivationTypeNames));
  PAR_CHECK(ar.Serialize("repeating", _repeating, 1));
  PAR_CHECK(ar.Serialize("timeoutMin", _timeoutMin, 1));
  PAR_CHECK(ar.Serialize("timeoutMid", _timeoutMid, 1));
  PAR_CHECK(ar.Serialize("timeoutMax", _timeoutMax, 1));
  PAR_CHECK(ar.Serialize("interruptable", _interruptable, 1));
  PAR_CHECK(ar.SerializeEnum("action", _action, 1, ArcadeSensorTypeNames));
  PAR_CHECK(SerializeAssignedGroup(ar));
  PAR_CHECK(_assignedStatic.Serialize(ar, "assignedStatic", 1));
  PAR_CHECK(ar.Serialize("assignedVehicle", _assignedVehicle, 1));
  PAR_CHECK(ar.Serialize("text", _text, 1));
  PAR_CHECK(ar.Serialize("expCond", _cond.text, 1));
  PAR_CHECK(ar.Serialize("expActiv", _activ.text, 1));
  PAR_CHECK(ar.Serialize("expDesactiv", _desactiv.text, 1));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    _cond.Compile();
    _activ.Compile();
    _desactiv.Compile();
  }
  PAR_CHECK(ar.SerializeArray("synchronizations", _synchronizations, 1));
  {
    ParamArchive arEffects;
    if (!ar.OpenSubclass("Effects", arEffects)) {
      ar.OnError(MissingEffectsError, "Effects");
      ReportFailedStatement("ar.Serialize(\"Effects\", _effects, 1)");
      return MissingEffectsError;
    }
    const LSError result = _effects.SerializeSave(arEffects);
    ar.CloseSubclass(arEffects);
    if (result != LSOK) {
      ReportFailedStatement("ar.Serialize(\"Effects\", _effects, 1)");
      return result;
    }
  }
  PAR_CHECK(ar.SerializeTime("countdown", _countdown, 1));
  PAR_CHECK(ar.Serialize("active", _active, 1));
  PAR_CHECK(ar.Serialize("activeCountdown", _activeCountdown, 1));
  if (ar.IsLoading() && ar.GetPass() == 1) UpdateFocus();
  // A saved game without the trigger's variables is fine.
  if (ar.IsSaving() || ar.HasMember("Variables")) {
    void *params = ar.GetParams();
    ar.SetParams(&GlobalGameState());
    const LSError result = _vars.Serialize(ar);
    ar.SetParams(params);
    if (result != LSOK && result != ar.NoEntryError()) {
      ReportFailedStatement("ar.Serialize(\"Variables\", _vars, 1)");
      return result;
    }
  }
  return LSOK;
}

LSError Detector::SerializeAssignedGroup(ParamArchive &ar) {
  ParamArchive arRef;
  if (ar.IsSaving()) {
    AIGroup *group = _assignedGroup.GetLink();
    if (!group) return LSOK;
    if (!ar.OpenSubclass("assignedGroup", arRef, true)) return ar.NoEntryError();
    const LSError result = group->SaveRef(arRef);
    ar.CloseSubclass(arRef);
    return result;
  }
  if (ar.GetPass() != 2) return LSOK;
  if (!ar.OpenSubclass("assignedGroup", arRef)) {
    _assignedGroup = nullptr;
    return LSOK;
  }
  _assignedGroup = AIGroup::LoadRef(arRef);
  ar.CloseSubclass(arRef);
  return LSOK;
}

// ---- network ----

int32_t Detector::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateDetector;
  case NMCUpdateGeneric: return NMTUpdateDetector;
  default: return Entity::GetNMType(messageClass);
  }
}

void Detector::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCCreate:
    NetworkMessageCreateDetector::CreateFormat(format);
    NetworkMessageCreateDetector::BindMembers(format);
    return;
  case NMCUpdateGeneric:
    NetworkMessageUpdateDetector::CreateFormat(format);
    NetworkMessageUpdateDetector::BindMembers(format);
    return;
  default: Entity::DefineMessageFormat(messageClass, format);
  }
}

int32_t Detector::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() == NMCUpdateGeneric) {
    if (!dynamic_cast<NetworkMessageUpdateDetector *>(context.GetNetworkMessage()))
      FailedAssertion(DetectorSource::File, DetectorSource::UpdateLine, DetectorSource::UpdateExpression);
    if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
    // The assigned group goes by its network id; a received id that names no
    // group here leaves the trigger without one.
    AIGroup *group = _assignedGroup.GetLink();
    NetworkId groupId = context.IsSending() && group ? group->GetNetworkId() : NetworkId{};
    if (const TMError e = context.Transfer("assignedGroup", groupId); TransferFailed(e)) return e;
    if (!context.IsSending()) {
      NetworkObject *named =
          groupId.creator == 0 && groupId.id == 0 ? nullptr : NetworkManager::GetInstance().GetNetworkObject(groupId);
      _assignedGroup = dynamic_cast<AIGroup *>(named);
    }
    return TMOK;
  }
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateDetector *>(context.GetNetworkMessage()))
    FailedAssertion(DetectorSource::File, DetectorSource::CreateLine, DetectorSource::CreateExpression);
  if (context.IsSending()) {
    if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  }
  int32_t activationBy = _activationBy, activationType = _activationType, action = _action;
  int32_t assignedStatic = _assignedStatic.Encode();
  if (const TMError e = context.Transfer("a", _a); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("b", _b); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("sinAngle", _sinAngle); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("cosAngle", _cosAngle); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("rectangular", _rectangular); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("activationBy", activationBy); TransferFailed(e)) return e;
  _activationBy = ArcadeSensorActivation(activationBy);
  if (const TMError e = context.Transfer("activationType", activationType); TransferFailed(e)) return e;
  _activationType = ArcadeSensorActivationType(activationType);
  if (const TMError e = context.Transfer("repeating", _repeating); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMin", _timeoutMin); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMid", _timeoutMid); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMax", _timeoutMax); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("interruptable", _interruptable); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("action", action); TransferFailed(e)) return e;
  _action = ArcadeSensorType(action);
  if (const TMError e = context.Transfer("assignedStatic", assignedStatic); TransferFailed(e)) return e;
  _assignedStatic = ObjectId(assignedStatic);
  if (const TMError e = context.Transfer("assignedVehicle", _assignedVehicle); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("text", _text); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("expCond", _cond.text); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("expActiv", _activ.text); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("expDesactiv", _desactiv.text); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("synchronizations", _synchronizations); TransferFailed(e)) return e;
  const TMError effects = context.TransferNested("effects", NMTEffects, [this](NetworkMessageContext &inner) {
    return _effects.TransferMsg(inner);
  });
  if (TransferFailed(effects) && !(effects == TMBadValue && !context.IsSending())) return effects;
  if (context.IsSending()) return TMOK;

  UpdateFocus();
  for (int i = 0; i < _synchronizations.Size(); ++i) {
    // A peer's ids are bounded: one outside the table's range is ignored.
    if (SyncRecord *record = GWorld ? GWorld->GrowSynchronization(_synchronizations[i]) : nullptr)
      record->AddSensor(this);
  }
  _cond.Compile();
  _activ.Compile();
  _desactiv.Compile();
  return TMOK;
}

Ref<Entity> Detector::CreateObject(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  Detector *detector = AsDetector(entity.GetRef());
  if (!detector) return nullptr;
  if (GWorld) GWorld->SensorsMap().Add(SoftLink<Object>(detector));
  (void)detector->TransferMsg(context);
  return entity;
}
