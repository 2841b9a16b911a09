/*
 * Fills a crewed vehicle type from its config class and its model, then answers queries on it.
 * Load reads the scalar keys, builds the turret tree, and only then derives the gunner, observer
 * and commander flags by walking that tree; the sound classes come last. InitShape sizes the level
 * records and resolves selections and get-in points, and InitShapeLevel binds the crew proxies of
 * one level into a record sized there. The Deinit pair lets go of model data but leaves the config
 * data in place. Queries by cargo position clamp to the last item, so short config lists serve
 * many seats.
 */
#include "lib/Vehicles/transportType.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"

using namespace vehcfg;

namespace {

// The names the sound expressions are compiled against.
constexpr const char *TransportSoundVariables[] = {
    "rpm",    "randomizer", "speed", "thrust", "camPos", "engineOn", "rotorSpeed", "rotorThrust",
    "angVelocity", "gmeterZ", "roughness", "dustness", "damper0", "rock", "sand", "grass",
    "mud",    "gravel",     "asphalt", "gear", "flaps", "rotPos", "water",
};
// Checks the count only, not the order. SoundVariableNames copies SoundVariableCount pointers out
// of the table, so a missing name would make it read past the end. A new variable needs its name
// here and its value at the same index in the value vector.
static_assert(sizeof(TransportSoundVariables) / sizeof(TransportSoundVariables[0]) ==
                  TransportType::SoundVariableCount,
              "one name per sound variable");

// The move names of an array member, "ManAct" removed; empty when the
// member is not an array.
AutoArray<RStringB> TransportActionNames(const ParamEntry &cls, const char *name) {
  AutoArray<RStringB> names;
  if (ParamEntryPtr member = Member(cls, name); member && member->IsArray()) {
    // Sized to the member, so names[i] belongs to cargo position i even if an element gives an
    // empty name.
    names.Resize(member->GetSize());
    for (int i = 0; i < member->GetSize(); ++i) names[i] = CrewActionName(RString((*member)[i].GetValueRaw().Data()));
  }
  return names;
}

// Clamps the position into the list: with three items, positions -2, 1 and 7 give items 0, 1 and
// 2. The list must not be empty, since the last index would then be -1; callers test the size
// first. The result is a reference into the list and lives no longer than its items.
template <class Type> const Type &TransportItemOrLast(const AutoArray<Type> &items, int position) {
  return items[position < items.Size() ? (position < 0 ? 0 : position) : items.Size() - 1];
}

// An empty list is answered here with an empty name, which keeps the clamp's precondition.
RStringB TransportPositionAction(const AutoArray<RStringB> &actions, int position) {
  return actions.Size() == 0 ? RStringB() : TransportItemOrLast(actions, position);
}

// The cone of a sound class ("cone" of exactly four numbers): elements 0
// and 1 are the third and fourth values, 2 and 3 the first and second.
bool TransportReadCone(const ParamEntry &cls, float cone[4]) {
  ParamEntryPtr entry = Optional(cls, "cone");
  if (!entry || !entry->IsArray() || entry->GetSize() != 4) return false;
  // All four elements are tested before the first write, so on a false return the caller's cone is
  // untouched.
  for (int i = 0; i < 4; ++i)
    if ((*entry)[i].IsArrayValue()) return false;
  // The pairs swap places: a config cone of {1, 2, 3, 4} is stored as {3, 4, 1, 2}.
  cone[2] = (*entry)[0].GetFloat();
  cone[3] = (*entry)[1].GetFloat();
  cone[0] = (*entry)[2].GetFloat();
  cone[1] = (*entry)[3].GetFloat();
  return true;
}

// Compiles an expression member against the sound variables; a failure is
// logged with the text and leaves a program that yields no value.
void TransportCompile(ExpressionCode &code, const ParamEntry &cls, const char *key, const char *message) {
  // The text stays in a local so that the pointer given to the log line is still valid after the
  // compile.
  const RString text = Text(cls, key);
  if (!code.Compile(text, TransportType::SoundVariableNames(), TransportType::SoundVariableCount))
    LogDebugLine(message, text.Data());
}

// Appends the record to the first group of its volume band and cone flag,
// else to a new group. Bounds are 2.01 dB either side of the first
// member's level, compared strictly.
template <class Group, class Record>
void TransportGroupByVolume(AutoArray<Group> &groups, Record *record, float volume, bool hasCone) {
  // The band test uses a volume of at least 0.00001, which is also the volume the new group
  // records.
  const float key = std::max(volume, 0.00001f);
  for (Group &group : groups) {
    if (group.hasCone != hasCone) continue;
    // The first matching group wins, even if a later one is nearer. Bands can overlap: volumes 1.0
    // and then 0.7 open two groups, and a later 0.85 lies in both bands but joins the group of
    // 1.0.
    if (group.lower < key && key < group.upper) {
      group.sounds.Add(Ref<Record>(record));
      return;
    }
  }
  // The bounds are worked out in decibels and turned back to linear volume. Volume 1.0 is 0 dB, so
  // its band runs from about 0.793 to 1.260: 0.8 joins and 0.79 does not. The bounds stay those of
  // the first member, so the order of the config entries decides the grouping.
  const float level = 20.0f * std::log10(volume);
  Group group;
  group.volume = key;
  group.lower = std::pow(10.0f, (level - 2.01f) * 0.05f);
  group.upper = std::pow(10.0f, (level + 2.01f) * 0.05f);
  group.hasCone = hasCone;
  group.sounds.Add(Ref<Record>(record));
  groups.Add(std::move(group));
}

// The class entries of a class, its bases' included.
AutoArray<ParamEntryPtr> TransportClassEntries(const ParamEntry &cls) {
  AutoArray<ParamEntryPtr> all, classes;
  CollectEntriesWithBases(cls, all);
  for (const ParamEntryPtr &entry : all)
    if (entry && entry->IsClass()) classes.Add(entry);
  return classes;
}

// The crew proxy transform: the placed proxy turned half round the up
// axis, its position moved back by the turned bounding centre of the proxy
// model.
Matrix4P TransportCrewTransform(const ProxyObjectTyped &entry) {
  // Reversing both the aside and the forward axis is a half turn round up and keeps the
  // handedness; reversing just one would mirror the crew member.
  Matrix4P transform = entry.transform;
  transform.SetDirectionAside(-entry.transform.DirectionAside());
  transform.SetDirection(-entry.transform.Direction());
  // The orientation must be turned before this point, as the centre is rotated by it. For an
  // unrotated proxy at (10, 0, 5) with centre (1, 2, 3), the turned centre is (-1, 2, -3) and the
  // position becomes (11, -2, 8). A proxy without a model keeps its placed position.
  if (const LODShapeWithShadow *model = entry.obj ? entry.obj->GetShape() : nullptr) {
    Vector3P turned;
    turned.SetMultiply(transform.Orientation(), model->BoundingCenter());
    transform.SetPosition(entry.transform.Position() - turned);
  }
  return transform;
}

} // namespace

const RString *TransportType::SoundVariableNames() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // and expressions compiled later share the same names.
  static const struct Names {
    Names() {
      for (int i = 0; i < SoundVariableCount; ++i) names[i] = RString(TransportSoundVariables[i]);
    }
    RString names[SoundVariableCount];
  } built;
  return built.names;
}

TransportType::TransportType(const ParamEntryPtr &cls) : EntityAIType(cls) {}

TransportType::~TransportType() = default;

// ---- configuration -----------------------------------------------------------------------

void TransportType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  // The class pointer is dereferenced right after this call, so it must not be null.
  EntityAIType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  _getInRadius = Float(cls, "getInRadius");
  _hasDriver = Bool(cls, "hasDriver");
  _driverForceOptics = Bool(cls, "driverForceOptics");
  _crewVulnerable = Bool(cls, "crewVulnerable");
  _enableManualFire = Bool(cls, "enableManualFire");
  _crew = Text(cls, "crew");
  _driverAction = CrewActionName(Text(cls, "driverAction"));
  _driverInAction = CrewActionName(Text(cls, "driverInAction"));
  _getInAction = CrewActionName(Text(cls, "getInAction"));
  _getOutAction = CrewActionName(Text(cls, "getOutAction"));
  _transportSoldier = Int(cls, "transportSoldier");

  // The lists are cleared before they are filled, here and below, so a second Load replaces the
  // data instead of adding to it.
  _typicalCargo.Clear();
  if (ParamEntryPtr cargo = Member(cls, "typicalCargo"); cargo && cargo->IsArray()) {
    for (int i = 0; i < cargo->GetSize(); ++i) {
      const RStringB name = (*cargo)[i].GetValueRaw();
      Ref<EntityType> type = VehicleTypes().New(name.Data() ? name.Data() : "");
      // A name whose type is not an AI type is skipped without a message, so this list can be
      // shorter than the config array and its indices need not match. A name listed twice is kept
      // twice and counts twice in the threat sums.
      if (auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef())) _typicalCargo.Add(Ref<EntityAIType>(aiType));
    }
  }
  _typicalCargo.Realloc(_typicalCargo.Size());

  _cargoAction = TransportActionNames(cls, "cargoAction");
  _cargoGetInAction = TransportActionNames(cls, "cargoGetInAction");
  _cargoGetOutAction = TransportActionNames(cls, "cargoGetOutAction");
  _driverCompartments = Int(cls, "driverCompartments");
  _cargoCompartments.Clear();
  if (ParamEntryPtr masks = Member(cls, "cargoCompartments"); masks && masks->IsArray())
    for (int i = 0; i < masks->GetSize(); ++i) _cargoCompartments.Add((*masks)[i].GetInt());
  _hideProxyInCombat = Bool(cls, "hideProxyInCombat");
  _forceHideDriver = Bool(cls, "forceHideDriver");
  _unloadInCombat = Bool(cls, "unloadInCombat");
  _insideSoundCoef = Float(cls, "insideSoundCoef");
  _occludeSoundsWhenIn = Float(cls, "occludeSoundsWhenIn");
  _obstructSoundsWhenIn = Float(cls, "obstructSoundsWhenIn");
  ParamEntryPtr color = Member(cls, "driverOpticsColor");
  _driverOpticsColor = color ? GetPackedColor(*color) : PackedColor();
  _viewCargo.Load(*(cls >> "ViewCargo"));
  _viewOptics.Load(*(cls >> "ViewOptics"));
  _castDriverShadow = Bool(cls, "castDriverShadow");
  _castCargoShadow = Bool(cls, "castCargoShadow");
  _viewDriverShadow = Bool(cls, "viewDriverShadow");
  _viewDriverShadowDiff = Float(cls, "viewDriverShadowDiff");
  _viewDriverShadowAmb = Float(cls, "viewDriverShadowAmb");
  _viewCargoShadow = Bool(cls, "viewCargoShadow");
  _viewCargoShadowDiff = Float(cls, "viewCargoShadowDiff");
  _viewCargoShadowAmb = Float(cls, "viewCargoShadowAmb");
  _ejectDeadDriver = Bool(cls, "ejectDeadDriver");
  _ejectDeadCargo = Bool(cls, "ejectDeadCargo");
  _hideWeaponsDriver = Bool(cls, "hideWeaponsDriver");
  _hideWeaponsCargo = Bool(cls, "hideWeaponsCargo");
  // Not read from a key: each type loaded here gets this same action.
  _lockTargetsAction = UAVehLockTargets;

  _mfds.Clear();
  if (ParamEntryPtr mfd = Member(cls, "MFD"); mfd && mfd->IsClass())
    for (int i = 0; i < mfd->GetEntryCount(); ++i)
      if (ParamEntryPtr display = mfd->GetEntry(i); display && display->IsClass()) {
        MFD loaded;
        loaded.Load(*display);
        _mfds.Add(std::move(loaded));
      }
  _mfds.Realloc(_mfds.Size());

  _turrets.Clear();
  if (ParamEntryPtr turrets = Member(cls, "Turrets"); turrets && turrets->IsClass())
    for (int i = 0; i < turrets->GetEntryCount(); ++i)
      if (ParamEntryPtr turret = turrets->GetEntry(i); turret && turret->IsClass())
        _turrets.Add(Ref<TurretType>(new TurretType(turret)));
  _turrets.Realloc(_turrets.Size());

  // These walks need the turret list filled above. A walk returns true as soon as a turret makes
  // the functor stop, so each flag tells whether such a turret was found.
  HasPrimaryGunner gunner;
  _hasPrimaryGunner = ForEachTurretType(gunner);
  HasPrimaryObserver observer;
  _hasPrimaryObserver = ForEachTurretType(observer);
  GunnerIsCommander commander;
  // Negated: the driver commands unless a turret stops the walk, so a vehicle without turrets is
  // commanded by its driver.
  _driverIsCommander = !ForEachTurretType(commander);

  LoadSounds(cls);
  LoadSoundEvents(cls);
}

void TransportType::LoadSounds(const ParamEntry &cls) {
  _soundGroups.Clear();
  ParamEntryPtr sounds = cls >> "Sounds";
  // Without the class the type simply has no sound groups, since the old ones are already cleared.
  if (!sounds || !sounds->IsClass()) return;
  for (const ParamEntryPtr &entry : TransportClassEntries(*sounds)) {
    Ref<SoundParsEx> record = new SoundParsEx;
    // The member takes two forms: an array holds the sound itself, a plain value names an array
    // found in the vehicle's class rather than in "Sounds". A name that leads to no array leaves
    // the record without a sound.
    if (ParamEntryPtr sound = Optional(*entry, "sound")) {
      if (sound->IsArray()) {
        (void)LoadSoundPars(record->pars, *sound);
      } else if (!sound->IsClass()) {
        // The name of another entry of the vehicle's class.
        const RString name = sound->GetValue();
        if (ParamEntryPtr named = cls.FindEntry(name.Data() ? name.Data() : ""); named && named->IsArray())
          (void)LoadSoundPars(record->pars, *named);
      }
    }
    // A record without a sound name is dropped before its expressions are compiled, so it causes
    // no log lines and opens no group.
    if (record->pars.name.IsEmpty()) continue;
    TransportCompile(record->frequency, *entry, "frequency", "Error: sound frequency expression: %s");
    TransportCompile(record->volume, *entry, "volume", "Error: sound volume expression: %s");
    record->hasCone = TransportReadCone(*entry, record->cone);
    // The group takes its own reference, so the record outlives this pass of the loop. The cone
    // flag must be read before this call because it helps choose the group.
    TransportGroupByVolume(_soundGroups, record.GetRef(), record->pars.vol, record->hasCone);
  }
  _soundGroups.Realloc(_soundGroups.Size());
}

void TransportType::LoadSoundEvents(const ParamEntry &cls) {
  _soundEventGroups.Clear();
  ParamEntryPtr events = cls >> "SoundEvents";
  if (!events || !events->IsClass()) return;
  // Unlike in LoadSounds, the sound is read directly from the entry, with no lookup by name, and a
  // record is kept even if its sound name is empty.
  for (const ParamEntryPtr &entry : TransportClassEntries(*events)) {
    Ref<SoundEventPars> record = new SoundEventPars;
    (void)LoadSoundPars(record->pars, *(*entry >> "sound"));
    record->triggered = false;
    record->limit = Float(*entry, "limit");
    TransportCompile(record->expression, *entry, "expression", "Error: soundEvent expression: %s");
    record->hasCone = TransportReadCone(*entry, record->cone);
    TransportGroupByVolume(_soundEventGroups, record.GetRef(), record->pars.vol, record->hasCone);
  }
  _soundEventGroups.Realloc(_soundEventGroups.Size());
}

// ---- the turret tree and threats -------------------------------------------------------

bool TransportType::ForEachTurretType(ITurretTypeFunc &func) const {
  TurretPath path;
  for (int i = 0; i < _turrets.Size(); ++i) {
    // The path must hold just this turret's index during its walk. Without the removal below,
    // turret 1 would be visited under the path {0, 1}, which means child 1 of turret 0.
    path.Add(i);
    const bool stopped = _turrets[i]->ForEach(*this, path, func);
    path.RemoveLast();
    if (stopped) return true;
  }
  return false;
}

const TurretType *TransportType::GetTurretType(const int *path, int pathLength) const {
  if (!path || pathLength <= 0) {
    LogDebugLine("Empty turret path");
    return nullptr;
  }
  if (path[0] < 0 || path[0] >= _turrets.Size()) {
    LogDebugLine("Invalid turret path");
    return nullptr;
  }
  // The first number picks the turret here and the rest is left to it: {1, 0} asks turret 1 for
  // the path {0}. A path of one number passes on a length of 0.
  return _turrets[path[0]]->GetByPath(path + 1, pathLength - 1);
}

Vector3P TransportType::GetThreat(float distance2, float weight) const {
  Vector3P threat = EntityAIType::GetThreat(distance2, weight);
  // The call is virtual, so a cargo type that is itself a transport adds the threat of its own
  // typical cargo too.
  for (const Ref<EntityAIType> &cargo : _typicalCargo) threat += cargo->GetThreat(distance2, weight);
  return threat;
}

Vector3P TransportType::GetStrategicThreat(float distance2, float weight, int selector) const {
  Vector3P threat = EntityAIType::GetStrategicThreat(distance2, weight, selector);
  for (const Ref<EntityAIType> &cargo : _typicalCargo) threat += cargo->GetStrategicThreat(distance2, weight, selector);
  return threat;
}

float TransportType::TurretsThreat(float near, float far, float weight) const {
  float sum = 0;
  // The functor adds into the local through the pointer, so the result of the walk itself is not
  // needed. A type without turrets gives 0.
  SumEntityTypeThreat turrets(near, far, weight, &sum);
  (void)ForEachTurretType(turrets);
  return sum;
}

float TransportType::TurretsStrategicThreat(float distance2, float weight, int selector) const {
  float sum = 0;
  SumEntityTypeStrategicThreat turrets(distance2, weight, selector, &sum);
  (void)ForEachTurretType(turrets);
  return sum;
}

float TransportType::GetMaxWeaponRange() const {
  // The scan starts from the base range, which therefore comes back unchanged when there are no
  // turrets.
  float range = EntityAIType::GetMaxWeaponRange();
  ScanWeaponRange scan(&range);
  (void)ForEachTurretType(scan);
  return range;
}

// ---- per-position values ---------------------------------------------------------------

int TransportType::GetCargoCompartments(int position) const {
  // With masks {1, 2}, position 0 gives 1 and position 5 gives 2.
  return _cargoCompartments.Size() == 0 ? 0 : TransportItemOrLast(_cargoCompartments, position);
}

RStringB TransportType::GetCargoAction(int position) const { return TransportPositionAction(_cargoAction, position); }

RStringB TransportType::GetCargoGetInAction(int position) const {
  return TransportPositionAction(_cargoGetInAction, position);
}

RStringB TransportType::GetCargoGetOutAction(int position) const {
  return TransportPositionAction(_cargoGetOutAction, position);
}

const AutoArray<GetInPoint> &TransportType::GetCargoGetInPoints(int position) const {
  // A static empty list lets the method return a reference even when no series exists, as before
  // InitShape and after DeinitShape.
  static const AutoArray<GetInPoint> none;
  return _cargoGetIn.Size() == 0 ? none : TransportItemOrLast(_cargoGetIn, position);
}

const LevelProxies &TransportType::GetLevelProxies(int level) const {
  static const LevelProxies none;
  // Levels are not clamped as cargo positions are: another level's proxies would be wrong here, so
  // an outside level gets the empty record. The reference must not be kept across InitShape, which
  // rebuilds the records.
  return level >= 0 && level < _levelProxies.Size() ? _levelProxies[level] : none;
}

// ---- model data ------------------------------------------------------------------------

void TransportType::InitShape() {
  EntityAIType::InitShape();
  LODShape *model = ModelInUse();
  // An empty class stands in when the type has no config entry, so the "SquadTitles" lookup below
  // finds nothing and needs no test of its own.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  // Clearing first makes each record start empty rather than keep proxies of an earlier model.
  // BindCrewProxies ignores levels beyond this size, so it must be set before levels are
  // initialised.
  _levelProxies.Clear();
  _levelProxies.Resize(model ? model->NLevels() : 0);

  if (ParamEntryPtr titles = cls.FindEntry("SquadTitles"); titles && titles->IsClass()) {
    ParamEntryPtr font = Pars().FindEntry("fontClanName");
    const RString fontName = font && !font->IsClass() ? font->GetValue() : RString();
    _squadTitles.Init(model, *titles, fontName.Data());
  }

  // -1 means no selection, and stays so without a memory level or a config entry.
  _driverOpticsSelection = -1;
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory >= 0 && HasParamEntry()) {
    if (ParamEntryPtr optics = Member(cls, "memoryPointDriverOptics")) {
      if (optics->IsArray()) {
        // The names are tried in order and the first one found in the memory level ends the
        // search.
        for (int i = 0; i < optics->GetSize() && _driverOpticsSelection < 0; ++i) {
          const RStringB name = (*optics)[i].GetValueRaw();
          _driverOpticsSelection = model->FindNamedSel(memory, name.Data() ? name.Data() : "");
        }
      } else if (!optics->IsClass()) {
        const RString name = optics->GetValue();
        if (!name.IsEmpty()) _driverOpticsSelection = model->FindNamedSel(memory, name.Data());
      }
    }
  }

  _driverOpticsModel = HasParamEntry() ? LoadOpticsModel(Text(cls, "driverOpticsModel")) : Ref<LODShapeWithShadow>();
  _driverOpticsEffect = HasParamEntry() ? LoadOpticsEffects(Member(cls, "driverOpticsEffect").GetPointer())
                                        : AutoArray<OpticsEffect>();

  InitGetInPoints(model);

  for (MFD &display : _mfds) display.InitShape(model);
  for (const Ref<TurretType> &turret : _turrets) turret->InitShape(model, *this);
}

void TransportType::InitGetInPoints(LODShape *model) {
  _driverGetIn.Clear();
  _cargoGetIn.Clear();
  const int memory = model ? model->FindMemoryLevel() : -1;
  if (memory >= 0 && HasParamEntry()) {
    const ParamEntry &cls = *_par;
    const char *modelName = model->GetName();
    const char *typeName = GetName().Data() ? GetName().Data() : "";
    // One list from a position selection and a direction selection, with
    // the lines of its kind.
    auto collect = [&](AutoArray<GetInPoint> &points, const RString &positions, const RString &directions,
                       const char *what) {
      // A true result means that no point was found; it is reported, and the list is left for the
      // fallbacks at the end of the method.
      if (CollectGetInPoints(points, model, positions.Data(), directions.Data()))
        LogReportLine("No get in %s point in %s (%s)", what, modelName, typeName);
      for (const GetInPoint &point : points)
        if (point.dir < 0) LogReportLine("In Vehicle: %s missing %s get in direction point", modelName, what);
    };

    collect(_driverGetIn, Text(cls, "memoryPointsGetInDriver"), Text(cls, "memoryPointsGetInDriverDir"), "driver");

    ParamEntryPtr cargo = Member(cls, "memoryPointsGetInCargo");
    // An array gives one list per element, in cargo position order. A single value gives one cargo
    // list and one co-driver list, and "cargoIsCoDriver" picks between them for each position.
    if (cargo && cargo->IsArray()) {
      ParamEntryPtr directions = Member(cls, "memoryPointsGetInCargoDir");
      const int dirCount = directions && directions->IsArray() ? directions->GetSize() : 0;
      for (int j = 0; j < cargo->GetSize(); ++j) {
        AutoArray<GetInPoint> points;
        const RString positions((*cargo)[j].GetValueRaw().Data());
        // Positions beyond the direction list use its last entry: with three positions and two
        // directions, the third position takes direction 1.
        const RString direction =
            dirCount > 0 ? RString((*directions)[std::min(j, dirCount - 1)].GetValueRaw().Data()) : RString();
        if (CollectGetInPoints(points, model, positions.Data(), direction.Data()))
          LogReportLine("No get in cargo %d point in %s (%s)", j, modelName, typeName);
        for (int p = 0; p < points.Size(); ++p)
          if (points[p].dir < 0) LogReportLine("In Vehicle: %s missing cargo %d get in direction point", modelName, p);
        // Added even when empty, because the index in the series is the cargo position; skipping
        // it would shift the seats that follow.
        _cargoGetIn.Add(std::move(points));
      }
    } else if (cargo) {
      AutoArray<GetInPoint> cargoList, coDriverList;
      collect(cargoList, cargo->GetValue(), Text(cls, "memoryPointsGetInCargoDir"), "cargo");
      collect(coDriverList, Text(cls, "memoryPointsGetInCoDriver"), Text(cls, "memoryPointsGetInCoDriverDir"),
              "co-driver");
      ParamEntryPtr coDriver = Member(cls, "cargoIsCoDriver");
      const int count = coDriver && coDriver->IsArray() ? coDriver->GetSize() : 0;
      // With no flags, one list serves each position through the clamping lookup. With flags {1,
      // 0}, position 0 uses the co-driver points, and position 1 and those after it use the cargo
      // points.
      if (count == 0) _cargoGetIn.Add(cargoList);
      for (int j = 0; j < count; ++j) _cargoGetIn.Add((*coDriver)[j].GetFloat() != 0 ? coDriverList : cargoList);
    }
  }
  if (_driverGetIn.Size() == 0) {
    LogDebugLine("Type %s missing driver position", GetName().Data() ? GetName().Data() : "");
    _driverGetIn.Add(GetInPoint{-1, -1});
  }
  // The driver's list must be settled first, as it is the fallback for cargo. From here on the
  // series has at least one list and none of its lists is empty.
  if (_cargoGetIn.Size() == 0) _cargoGetIn.Add(_driverGetIn);
  for (AutoArray<GetInPoint> &list : _cargoGetIn)
    if (list.Size() == 0) list = _driverGetIn;
}

void TransportType::DeinitShape() {
  _driverOpticsModel.Free();
  _driverGetIn.Clear();
  _cargoGetIn.Clear();
  // The model is fetched and handed to the turret types before the AI type drops its own model
  // data, the reverse of the order in InitShape.
  LODShape *model = ModelInUse();
  for (const Ref<TurretType> &turret : _turrets) turret->DeinitShape(model, *this);
  EntityAIType::DeinitShape();
}

void TransportType::InitWounds(WoundTextureSelections &table, LODShape *model, const ParamEntry &cls,
                               const char *key) {
  // The definition is created even when the key is missing, so the table is set up in either case.
  Ref<WoundInfo> wounds = new WoundInfo;
  if (ParamEntryPtr entry = vehcfg::Member(cls, key)) wounds->Load(*entry);
  table.Init(model, wounds, RString());
}

void TransportType::InitShapeLevel(int level) {
  EntityAIType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  // Without a model only the AI type's part of the level is done.
  if (!model) return;
  if (level >= 0 && level < _squadTitles.NLevels()) _squadTitles.GetLevel(level).Clear();
  BindCrewProxies(model, level);
  for (const Ref<TurretType> &turret : _turrets) turret->InitShapeLevel(model, level, *this);
}

void TransportType::BindCrewProxies(LODShape *model, int level) {
  if (level < 0 || level >= _levelProxies.Size()) return;
  LevelProxies &record = _levelProxies[level];
  // Starts from an empty record, so loading a level again leaves no seats or drawn indices from
  // before.
  record = LevelProxies();
  // Held until the method returns, so it covers all reading of the level's proxies below.
  ShapeUsedLock lock(model, level);
  const ProxyObjectTypedBuffer *proxies = GetProxyObjects();
  const int count = proxies ? proxies->Count(level) : 0;
  for (int i = 0; i < count; ++i) {
    const ProxyObjectTyped *entry = proxies->Get(level, i);
    const Object *object = entry ? entry->obj.GetRef() : nullptr;
    const EntityType *type = object ? object->GetType() : nullptr;
    if (const auto *crewType = dynamic_cast<const ProxyCrewType *>(type)) {
      // Kind 0 is the driver and kind 3 is cargo. Crew proxies of other kinds reach the continue
      // below and are neither seated nor drawn here. If a level has two driver proxies, the later
      // one replaces the earlier.
      const int kind = crewType->GetCrewPosition();
      if (kind == 0) {
        record.driver.transform = TransportCrewTransform(*entry);
        record.driver.object = entry->obj;
      } else if (kind == 3) {
        // Cargo numbers are 1-based; the seat count of a vehicle is small,
        // so numbers beyond MaxCargoProxyNumber are refused as well.
        const int number = entry->id;
        if (number < 1 || number > MaxCargoProxyNumber) {
          FailedCheck(TransportSource::File, TransportSource::BadCargoProxyLine, "Bad cargo proxy index");
          continue;
        }
        // The number sets the index, not the order of the proxies: numbers 1 to 256 become indices
        // 0 to 255. If only number 3 is present, the list has three places and the first two keep
        // a null object.
        CrewProxy &seat = record.cargo.Access(number - 1);
        seat.transform = TransportCrewTransform(*entry);
        seat.object = entry->obj;
      }
      continue;
    }
    // Non-crew proxies are drawn if they have no type at all or if their simulation name is
    // "alwaysshow" in any letter case; others are left out. A missing name is compared as an empty
    // one. The stored index refers to the level's proxy list, not to a place in this record.
    if (!type || stricmp(type->GetSimName().Data() ? type->GetSimName().Data() : "", "alwaysshow") == 0)
      record.drawn.Add(i);
  }
  record.cargo.Realloc(record.cargo.Size());
  record.drawn.Realloc(record.drawn.Size());
}

void TransportType::DeinitShapeLevel(int level) {
  LODShape *model = ModelInUse();
  if (level >= 0 && level < _squadTitles.NLevels()) _squadTitles.GetLevel(level).Clear();
  // Resetting the record releases its references to the crew proxy objects, while the slot stays
  // so the level can be bound again.
  if (level >= 0 && level < _levelProxies.Size()) _levelProxies[level] = LevelProxies();
  // Turret types let go of the level before the AI type does, the reverse of InitShapeLevel.
  for (const Ref<TurretType> &turret : _turrets) turret->DeinitShapeLevel(model, level, *this);
  EntityAIType::DeinitShapeLevel(level);
}
