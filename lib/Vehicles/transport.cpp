/*
 * Runs a crewed vehicle: who sits where, who waits to board or leave, and how that state is saved.
 * Construction sizes the seats and builds the turrets from the type, and later code relies on
 * matching indices: turret i belongs to turret type i, seat i to assignment i. The turret walks
 * hand the vehicle's own weapons and then its turrets to a functor. Saving and loading share one
 * routine, whose second loading pass repairs seats and crew links. The waiting lists make the
 * driver stop, set the boarding deadline and hold back departure.
 */
#include "lib/Vehicles/transport.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// IsKindOf compares the address of this object, not its text, so there must be just the one
// instance.
const ObjectClassToken TransportClassToken{"Transport"};

// ---- name tables ----

const EnumNameEntry *VehicleMoveModeNames() {
  // Serialize passes this table to SerializeEnumInTable for the "moveMode" key; the entry with -1
  // closes the list.
  static const EnumNameEntry names[] = {{VMMFormation, "FORMATION"}, {VMMMove, "MOVE"},   {VMMBack, "BACK"},
                                        {VMMStop, "STOP"},           {VMMSlow, "SLOW"},   {VMMForward, "FORWARD"},
                                        {VMMFast, "FAST"},           {-1, ""}};
  return names;
}

const EnumNameEntry *VehicleTurnModeNames() {
  static const EnumNameEntry names[] = {
      {VTMNone, "NONE"}, {VTMLeft, "LEFT"}, {VTMRight, "RIGHT"}, {VTMAbs, "ABS"}, {-1, ""}};
  return names;
}

const EnumNameEntry *LandModeNames() {
  static const EnumNameEntry names[] = {
      {LMNone, "NONE"}, {LMLand, "LAND"}, {LMGetIn, "GET IN"}, {LMGetOut, "GET OUT"}, {-1, ""}};
  return names;
}

const EnumNameEntry *WaypointTypeNames() { return ArcadeWaypointTypeNames; }

// ---- cargo seats ----

LSError ManCargoItem::Serialize(ParamArchive &ar) {
  // The person is transferred as a reference, not as an object of the seat's own; a seat without a
  // "locked" key loads as unlocked.
  PAR_CHECK_AS(ar.SerializeRef("Man", man, 1), "ar.SerializeRef(\"Man\", man, 1)");
  PAR_CHECK_AS(ar.Serialize("locked", locked, 1, false), "ar.Serialize(\"locked\", locked, 1, false)");
  return LSOK;
}

// ---- construction ----

Transport::Transport(TransportType *type, Person *driver, bool fullCreate)
    : EntityAIFull(type, fullCreate), _transportType(type) {
  InitTransport(driver);
}

Transport::Transport(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id)
    : EntityAIFull(shape, type, id), _transportType(dynamic_cast<const TransportType *>(type)) {
  InitTransport(nullptr);
}

// Shared by both constructors. The second one casts the type dynamically, so the type can be null
// here and in the methods below; such a vehicle gets no seats and no turrets.
void Transport::InitTransport(Person *driver) {
  const TransportType *type = _transportType;
  const Time now(Glob().time);
  // Put into the past, so a new vehicle starts with its get-out time already over. The subtraction
  // is done in 64 bits and then clamped, because shortly after the start of the clock the result
  // can be negative.
  _getoutTime = Time::Clamped(int64_t(now.Ms()) - GetOutTimeBeforeMs);
  _damageAlarmUntil = _getoutTime;
  _lightRandom = GRandGen.NextFloat();
  if (type) {
    // The side value 6 stands for side 2 on the entity.
    if (type->GetSide() == 6) SetSide(2);
    _zoom.Init(type->GetViewOptics());
    _fuelCapacity = type->GetFuelCapacity();
    const float hidden = type->HideProxyInCombat() ? 1.0f : 0.0f;
    _driverHidden = _driverHiddenWanted = hidden;
    // A negative seat count in the type means no seats. Both arrays get the same size, since one
    // index names a seat in the one and its assigned unit in the other.
    const int cargo = std::max(type->GetMaxCargo(), 0);
    _manCargo.Resize(cargo);
    _cargoAssigned.Resize(cargo);
    const RefArray<TurretType> &turrets = type->GetTurrets();
    // Built in the order of the type's list; the turret walks and the transform search pair turret
    // i with type i.
    for (int i = 0; i < turrets.Size(); ++i) _turrets.Add(Ref<Turret>(new Turret(*turrets[i], this)));
  }
  _fuel = _fuelCapacity;
  ParamEntryPtr channels = Pars().FindEntry("RadioChannels");
  ParamEntryPtr channel = channels && channels->IsClass() ? channels->FindEntry("VehicleChannel") : ParamEntryPtr();
  // Made even when the config has no channel class, as Serialize dereferences the radio without a
  // test.
  _radio = new RadioChannel(RadioChannel::KindVehicle, channel);
  if (driver) {
    FailedAssertion(TransportSource::File, TransportSource::ConstructorDriverLine,
                    TransportSource::ConstructorDriverExpression);
    _driver = driver;
    // The link runs both ways: the vehicle holds the driver, and the driver's unit is told which
    // vehicle it sits in.
    if (AIBrain *unit = driver->GetUnit()) unit->SetInVehicle(this);
  }
}

// Releases the parts in a fixed order, whatever the order of the member declarations: effects and
// radio first, then turrets and lists, the driver last.
Transport::~Transport() {
  _ppeHndls.Clear();
  _radio = nullptr;
  _turrets.Clear();
  _getinUnits.Clear();
  _getoutUnits.Clear();
  _cargoAssigned.Clear();
  _manCargo.Clear();
  _driver = nullptr;
}

bool Transport::IsKindOf(const ObjectClassToken &token) const {
  return &token == &TransportClassToken || EntityAIFull::IsKindOf(token);
}

// ---- weapon holders ----

// The vehicle's own weapons first (the driver's), then each turret of the
// type with its nested turrets (Turret's walk); a turret a load made
// beyond the type's list has no type and is not a holder.
bool Transport::ForEachTurret(ITurretFunc &func) const {
  // The functor takes a vehicle it may change while the walk itself is const, hence the cast. A
  // functor returning true ends the walk, and that true is passed on to the caller; false means
  // that nobody stopped it.
  auto *self = const_cast<Transport *>(this);
  TurretContext context;
  context._gunner = GetDriver();
  context._weapons = &self->_weaponsState;
  if (func(self, context)) return true;
  if (!_transportType) return false;
  const RefArray<TurretType> &types = _transportType->GetTurrets();
  for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
    if (_turrets[i] && types[i] && _turrets[i]->ForEachTurret(*self, *types[i], func)) return true;
  return false;
}

// The same walk with orientations: the vehicle's own orientation goes out with its own weapons and
// is then the parent orientation the top-level turrets start from.
bool Transport::ForEachTurretEx(ITurretFuncEx &func) const {
  auto *self = const_cast<Transport *>(this);
  TurretContextEx context;
  context._gunner = GetDriver();
  context._weapons = &self->_weaponsState;
  context._parentTrans = GetTransform().Orientation();
  if (func(self, context)) return true;
  if (!_transportType) return false;
  const RefArray<TurretType> &types = _transportType->GetTurrets();
  for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
    if (_turrets[i] && types[i] && _turrets[i]->ForEachTurretEx(*self, *types[i], context._parentTrans, func))
      return true;
  return false;
}

// Either type flag is enough; without a transport type the crew counts as not vulnerable.
bool Transport::IsCrewVulnerable() const {
  return _transportType && (_transportType->HideProxyInCombat() || _transportType->CrewVulnerable());
}

// ---- cargo state ----

void Transport::SetMaxCargo(int seats) {
  // Keeps seats and assignments at one size. Going from 6 seats to 4 drops seats 4 and 5 together
  // with their occupants' entries and assignments; the persons themselves are not told.
  seats = std::max(seats, 0);
  _manCargo.Resize(seats);
  _cargoAssigned.Resize(seats);
}

Person *Transport::GetCargoMan(int index) const {
  return index >= 0 && index < _manCargo.Size() ? _manCargo[index].GetMan() : nullptr;
}

// An index outside the seats is ignored without a report, so a caller that has to know must
// compare with GetCargoMan afterwards.
void Transport::SetCargoMan(int index, Person *person) {
  if (index >= 0 && index < _manCargo.Size()) _manCargo[index].man = person;
}

bool Transport::IsCargoLocked(int index) const {
  return index >= 0 && index < _manCargo.Size() && _manCargo[index].locked;
}

void Transport::SetCargoLocked(int index, bool locked) {
  if (index >= 0 && index < _manCargo.Size()) _manCargo[index].locked = locked;
}

// Null has three causes here: an index out of range, a seat nobody is assigned to, or a link whose
// unit is gone.
AIBrain *Transport::GetCargoAssigned(int index) const {
  return index >= 0 && index < _cargoAssigned.Size() ? _cargoAssigned[index].GetLink() : nullptr;
}

void Transport::SetCargoAssigned(int index, AIBrain *unit) {
  if (index >= 0 && index < _cargoAssigned.Size()) _cargoAssigned[index] = unit;
}

// ---- save game ----

namespace {

namespace TransportSave {
// The texts name the failed transfer in error reports. They are plain strings, so renaming a key
// or member in Serialize does not change them.
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *Turrets = "ar.Serialize(\"Turrets\", _turrets, 1)";
constexpr const char *Driver = "ar.SerializeRef(\"Driver\", _driver, 1)";
constexpr const char *EffCommander = "ar.SerializeRef(\"EffCommander\", _effCommander, 1)";
constexpr const char *DriverLocked = "ar.Serialize(\"driverLocked\", _driverLocked, 1, false)";
constexpr const char *ManCargo = "ar.Serialize(\"ManCargo\", _manCargo, 1)";
constexpr const char *GroupAssigned = "ar.SerializeRef(\"GroupAssigned\", _groupAssigned, 1)";
constexpr const char *DriverAssigned = "ar.SerializeRef(\"DriverAssigned\", _driverAssigned, 1)";
constexpr const char *CargoAssigned = "ar.SerializeRefs(\"CargoAssigned\", _cargoAssigned, 1)";
constexpr const char *GetoutUnits = "ar.SerializeRefs(\"GetoutUnits\", _getoutUnits, 1)";
constexpr const char *GetinUnits = "ar.SerializeRefs(\"GetinUnits\", _getinUnits, 1)";
constexpr const char *GetinTime = "ar.Serialize(\"getinTime\", _getinTime, 1)";
constexpr const char *GetoutTime = "ar.Serialize(\"getoutTime\", _getoutTime, 1)";
constexpr const char *DriverPos = "::Serialize(ar, \"driverPos\", _driverPos, 1, VZero)";
constexpr const char *DirWanted = "::Serialize(ar, \"dirWanted\", _dirWanted, 1, VZero)";
constexpr const char *MoveMode = "ar.SerializeEnum(\"moveMode\", _moveMode, 1, VMMFormation)";
constexpr const char *TurnMode = "ar.SerializeEnum(\"turnMode\", _turnMode, 1, VTMNone)";
constexpr const char *ComFireGunner = "ar.SerializeRef(\"comFireGunner\", _commanderFire._gunner, 1)";
constexpr const char *ComFireMode = "ar.Serialize(\"comFireMode\", _commanderFire._weapon, 1, -1)";
constexpr const char *ComFirePrepareOnly =
    "ar.Serialize(\"comFirePrepareOnly\", _commanderFire._firePrepareOnly, 1, true)";
constexpr const char *ComFireCommanded = "ar.Serialize(\"comFireCommanded\", _commanderFire._fireCommanded, 1, false)";
constexpr const char *ComFireTarget = "ar.SerializeRef(\"comFireTarget\", _commanderFire._fireTarget, 1)";
constexpr const char *Radio = "ar.Serialize(\"Radio\", _radio, 1)";
constexpr const char *Lock = "ar.SerializeEnum(\"lock\", _lock, 1, LSDefault)";
constexpr const char *Locked = "ar.Serialize(\"locked\", locked, 1, false)";
constexpr const char *ManualFire = "ar.Serialize(\"manualFire\", _manualFire, 1, false)";
constexpr const char *TurretFrontUntil = "ar.Serialize(\"turretFrontUntil\", _turretFrontUntil, 1, TIME_MIN)";
constexpr const char *Zoom = "ar.Serialize(\"zoom\", _zoom, 1)";
constexpr const char *Fuel = "ar.Serialize(\"fuel\", _fuel, 1, Type()->GetFuelCapacity())";
constexpr const char *EngineOff = "ar.Serialize(\"engineOff\", _engineOff, 1, false)";
constexpr const char *DriverHidden = "ar.Serialize(\"driverHidden\", _driverHidden, 1, 1.0)";
constexpr const char *DriverHiddenWanted = "ar.Serialize(\"driverHiddenWanted\", _driverHiddenWanted, 1, 1.0)";
constexpr const char *Effects = "ar.Serialize(\"effects\", _ppeHndls, 1)";
// The count of an array class that cannot be right.
constexpr const char *Items = "arCls.Serialize(\"items\", n, minVersion)";
} // namespace TransportSave

// Object status archives (written by the script command that saves an
// object's status) keep only the keys from "fuel" on.
bool IsStatusArchive(const ParamArchive &ar) {
  // A whole range of versions marks a status archive, 65536 to 131071 in decimal, so the ordinary
  // version comparisons, such as the one with 10 for the lock, are not meant for it.
  const int32_t version = ar.GetArVersion();
  return version >= 0x10000 && version <= 0x1FFFF;
}

// The loaded "items" of an array class: read as in the first pass (plain
// values are read there only), and refused when it is negative or above
// the class's entries, before anything is sized or read for it. LSOK with
// the count when the class or its count is missing (-1 then).
LSError ReadArrayCount(ParamArchive &arCls, int32_t &count) {
  count = -1;
  if (!arCls.HasMember("items")) return LSOK;
  // The pass is switched only for this one read and put back before the result is looked at, so an
  // error leaves the archive in its former pass too.
  const int32_t pass = arCls.GetPass();
  arCls.SetPass(1);
  int32_t n = 0;
  LSError result = arCls.Serialize("items", n, 0);
  arCls.SetPass(pass);
  // A count of 5 in a class with 3 entries is refused here, as is -2, so -1 in the output can only
  // mean a missing count.
  if (result == LSOK && (n < 0 || n > arCls.GetEntryCount())) {
    arCls.OnError(LSStructure, "items");
    result = LSStructure;
  }
  if (result != LSOK) {
    ReportFailedStatement(TransportSave::Items);
    return result;
  }
  count = n;
  return LSOK;
}

// The subclass array's count checked before the archive's array form reads
// it (that form reads a negative count as none).
LSError CheckArrayCount(ParamArchive &ar, const char *name) {
  // Saving writes the count itself, so there is nothing to check; a missing class is no error
  // either.
  if (ar.IsSaving()) return LSOK;
  ParamArchive arCls;
  if (!ar.OpenSubclass(name, arCls)) return LSOK;
  int32_t count = 0;
  const LSError result = ReadArrayCount(arCls, count);
  // Closed before the result is returned, so a refused count does not leave the subclass open.
  ar.CloseSubclass(arCls);
  return result;
}

// Runs a transfer with the archive's parameters on the given ones.
template <class Transfer> LSError WithArchiveParams(ParamArchive &ar, void *params, Transfer transfer) {
  void *previous = ar.GetParams();
  ar.SetParams(params);
  // The result is held until the old parameters are back. The early returns of the checks happen
  // inside the transfer, so they cannot skip the restoring line.
  const LSError result = transfer();
  ar.SetParams(previous);
  return result;
}

// The turrets as an array class of their own saves. The turrets are those
// of the type: loading transfers into them, and neither sizes the array
// from the archive nor empties it without the class.
LSError SerializeTurrets(ParamArchive &ar, RefArray<Turret> &turrets) {
  if (ar.GetArVersion() < 1) return LSOK;
  char buffer[32];
  ParamArchive arCls;
  if (ar.IsSaving()) {
    // A vehicle without turrets writes no class at all, which the loading side accepts as nothing
    // to do.
    if (turrets.Size() == 0) return LSOK;
    if (!ar.OpenSubclass("Turrets", arCls)) {
      ar.OnError(ar.NoEntryError(), "Turrets");
      return ar.NoEntryError();
    }
    int32_t n = turrets.Size();
    PAR_CHECK_AS(arCls.Serialize("items", n, 1), TransportSave::Items);
    for (int i = 0; i < turrets.Size(); ++i) {
      paramarchive::ItemName(buffer, i);
      PAR_CHECK_AS(arCls.SerializeObject(buffer, *turrets[i], 1, true), "ar.SerializeObject(buf,item,minVersion)");
    }
    ar.CloseSubclass(arCls);
    return LSOK;
  }
  if (!ar.OpenSubclass("Turrets", arCls)) return LSOK;
  int32_t n = 0;
  if (const LSError counted = ReadArrayCount(arCls, n); counted != LSOK) return counted;
  // Stops at the shorter of the two: a save with 5 turrets fills a vehicle of 2 and leaves the
  // other 3 unread, and a save with 1 leaves the second turret as it was built.
  for (int i = 0; i < turrets.Size() && (n < 0 || i < n); ++i) {
    paramarchive::ItemName(buffer, i);
    // Without a count the elements present are read.
    if (n < 0 && !arCls.HasMember(buffer)) continue;
    PAR_CHECK_AS(arCls.SerializeObject(buffer, *turrets[i], 1), "ar.SerializeObject(buf,item,minVersion)");
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

// The two per-entity resets a loaded crew member gets.
void ResetLoadedCrew(Person *person) {
  // Empty seats arrive here as null, as Serialize calls this for the driver and each cargo seat
  // without looking first.
  if (!person) return;
  person->ClearLoadedFlag();
  person->ResetAvoidedMarkers();
}

// A loaded crew member's unit knows the vehicle it sits in again (the unit
// does not save that link): every person of the crew, the cargo ones as
// cargo.
class LinkLoadedCrewFunc : public ICrewFunc {
public:
  LinkLoadedCrewFunc(Transport *vehicle, const AutoArray<ManCargoItem> &cargo) : _vehicle(vehicle), _cargo(cargo) {}
  // Returns false whether or not a unit was linked, so one person without a brain does not end the
  // walk over the crew.
  bool operator()(Person *person) override {
    AIBrain *unit = person ? person->GetBrain() : nullptr;
    if (!unit) return false;
    unit->SetInVehicle(_vehicle);
    bool inCargo = false;
    for (const ManCargoItem &item : _cargo) inCargo = inCargo || item.GetMan() == person;
    // Set for false as well, which clears an old cargo mark from a driver or gunner.
    unit->SetInCargo(inCargo);
    return false;
  }

private:
  Transport *_vehicle;
  // Held by reference, not copied: the array has to outlive the functor and must not be resized
  // during the walk.
  const AutoArray<ManCargoItem> &_cargo;
};

} // namespace

namespace Save = TransportSave;

// One routine for saving and for both loading passes. The checks leave at the first failure, so on
// an error the members after that point keep their old values.
LSError Transport::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(EntityAIFull::Serialize(ar), Save::Base);
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  const bool secondPass = ar.IsLoading() && ar.GetPass() == 2;
  // -1 stands for an unknown type; the seat arrays then stay at the size the archive gave them.
  const int capacity = _transportType ? std::max(_transportType->GetMaxCargo(), 0) : -1;

  if (!IsStatusArchive(ar)) {
    // The parameters travel as an untyped pointer, so the cast fixes which base address is stored;
    // code reading them has to cast back to exactly EntityAIFull.
    PAR_CHECK_AS(WithArchiveParams(ar, static_cast<EntityAIFull *>(this), [&] { return SerializeTurrets(ar, _turrets); }), Save::Turrets);
    PAR_CHECK_AS(ar.SerializeRef("Driver", _driver, 1), Save::Driver);
    PAR_CHECK_AS(ar.SerializeRef("EffCommander", _effCommander, 1), Save::EffCommander);
    PAR_CHECK_AS(ar.Serialize("driverLocked", _driverLocked, 1, false), Save::DriverLocked);
    // Must come before the array transfer, which would otherwise size the seats from an unchecked
    // count.
    PAR_CHECK_AS(CheckArrayCount(ar, "ManCargo"), Save::ManCargo);
    PAR_CHECK_AS(ar.SerializeArray("ManCargo", _manCargo, 1), Save::ManCargo);
    // Done in the second pass because it works on the driver and cargo persons transferred above.
    // The seats are cut or grown to the type's count first, so a person in a dropped seat is
    // neither reset nor linked as cargo: a save with 6 seats loaded into a type with 4 loses the
    // last two.
    if (secondPass) {
      if (capacity >= 0 && _manCargo.Size() != capacity) _manCargo.Resize(capacity);
      ResetLoadedCrew(GetDriver());
      for (int i = 0; i < _manCargo.Size(); ++i) ResetLoadedCrew(_manCargo[i].GetMan());
      LinkLoadedCrewFunc link(this, _manCargo);
      ForEachCrew(link);
    }
    PAR_CHECK_AS(ar.SerializeRef("GroupAssigned", _groupAssigned, 1), Save::GroupAssigned);
    PAR_CHECK_AS(ar.SerializeRef("DriverAssigned", _driverAssigned, 1), Save::DriverAssigned);
    PAR_CHECK_AS(ar.SerializeRefs("CargoAssigned", _cargoAssigned, 1), Save::CargoAssigned);
    // The same correction as for the seats, which keeps assignment i beside seat i after loading.
    if (secondPass && capacity >= 0 && _cargoAssigned.Size() != capacity) _cargoAssigned.Resize(capacity);
    PAR_CHECK_AS(ar.SerializeRefs("GetoutUnits", _getoutUnits, 1), Save::GetoutUnits);
    PAR_CHECK_AS(ar.SerializeRefs("GetinUnits", _getinUnits, 1), Save::GetinUnits);
    PAR_CHECK_AS(ar.SerializeTime("getinTime", _getinTime, 1), Save::GetinTime);
    PAR_CHECK_AS(ar.SerializeTime("getoutTime", _getoutTime, 1), Save::GetoutTime);
    PAR_CHECK_AS(::Serialize(ar, "driverPos", _driverPos, 1, VZero), Save::DriverPos);
    PAR_CHECK_AS(::Serialize(ar, "dirWanted", _dirWanted, 1, VZero), Save::DirWanted);
    // The enums pass through integers that start with the present values, so a pass that reads
    // nothing writes the same modes back.
    int32_t moveMode = _moveMode, turnMode = _turnMode;
    PAR_CHECK_AS(SerializeEnumInTable(ar, "moveMode", moveMode, 1, VehicleMoveModeNames(), VMMFormation),
                 Save::MoveMode);
    PAR_CHECK_AS(SerializeEnumInTable(ar, "turnMode", turnMode, 1, VehicleTurnModeNames(), VTMNone), Save::TurnMode);
    _moveMode = VehicleMoveMode(moveMode);
    _turnMode = VehicleTurnMode(turnMode);
    PAR_CHECK_AS(ar.SerializeRef("comFireGunner", _commanderFire._gunner, 1), Save::ComFireGunner);
    PAR_CHECK_AS(ar.Serialize("comFireMode", _commanderFire._weapon, 1, int32_t(-1)), Save::ComFireMode);
    PAR_CHECK_AS(ar.Serialize("comFirePrepareOnly", _commanderFire._firePrepareOnly, 1, true),
                 Save::ComFirePrepareOnly);
    PAR_CHECK_AS(ar.Serialize("comFireCommanded", _commanderFire._fireCommanded, 1, false), Save::ComFireCommanded);
    PAR_CHECK_AS(ar.SerializeRef("comFireTarget", _commanderFire._fireTarget, 1), Save::ComFireTarget);
    PAR_CHECK_AS(ar.SerializeObject("Radio", *_radio, 1), Save::Radio);
    if (ar.IsSaving() || ar.GetArVersion() >= 10) {
      int32_t lock = _lock;
      PAR_CHECK_AS(SerializeEnumInTable(ar, "lock", lock, 1, LockStateNames(), LSDefault), Save::Lock);
      _lock = LockState(lock);
    } else if (firstPass) {
      // Archives before version 10 keep a bool instead.
      bool locked = false;
      // The local starts as false on each call, and plain values are read in the first pass only.
      // Run in the second pass too, this branch would set a locked vehicle back to LSDefault.
      PAR_CHECK_AS(ar.Serialize("locked", locked, 1, false), Save::Locked);
      _lock = locked ? LSLocked : LSDefault;
    }
    PAR_CHECK_AS(ar.Serialize("manualFire", _manualFire, 1, false), Save::ManualFire);
    PAR_CHECK_AS(ar.SerializeTime("turretFrontUntil", _turretFrontUntil, 1, Time(Time::EarliestMs)),
                 Save::TurretFrontUntil);
    PAR_CHECK_AS(ar.SerializeObject("zoom", _zoom, 1), Save::Zoom);
  }

  // From here on the keys belong to status archives as well, so a new key for full saves has to go
  // inside the block above. A missing fuel key loads as a full tank.
  PAR_CHECK_AS(ar.Serialize("fuel", _fuel, 1, GetFuelCapacity()), Save::Fuel);
  PAR_CHECK_AS(ar.Serialize("engineOff", _engineOff, 1, false), Save::EngineOff);
  // Without its key the driver loads as hidden, whatever the type says, while a newly built
  // vehicle takes 1 or 0 from HideProxyInCombat.
  PAR_CHECK_AS(ar.Serialize("driverHidden", _driverHidden, 1, 1.0f), Save::DriverHidden);
  PAR_CHECK_AS(ar.Serialize("driverHiddenWanted", _driverHiddenWanted, 1, 1.0f), Save::DriverHiddenWanted);
  PAR_CHECK_AS(ar.SerializeArray("effects", _ppeHndls, 1), Save::Effects);
  ProgressRefresh();
  return LSOK;
}

// ---- waiting lists ----

namespace {

// Searching for null would find the first link whose unit is gone, so callers have to rule out a
// null unit.
int FindUnit(const AutoArray<LLink<AIBrain>> &units, const AIBrain *unit) {
  for (int i = 0; i < units.Size(); ++i)
    if (units[i].GetLink() == unit) return i;
  return -1;
}

// The movement cost per metre of the entity's type on the land square
// under it; 1 for an object that is no AI entity.
float CostPerMetre(const Object &object) {
  const EntityAI *entity = CastToEntityAI(&object);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  if (!type) return 1.0f;
  uint32_t geography = 0;
  const Landscape *land = GLandscape;
  if (land && land->GetLandGrid() > 0.0f && land->GetLandRange() > 0) {
    const Vector3P &position = object.GetPosition();
    const int last = land->GetLandRange() - 1;
    // Clamped as a double before the conversion, since converting a value too big for int is
    // undefined. With 50 m squares and a range of 256, x = -10 gives square 0 and x = 20000 gives
    // 255 instead of 400.
    const int x = int(std::clamp(std::floor(double(position.X()) / land->GetLandGrid()), 0.0, double(last)));
    const int z = int(std::clamp(std::floor(double(position.Z()) / land->GetLandGrid()), 0.0, double(last)));
    geography = uint32_t(land->GetGeographyBits(x, z));
  }
  return type->GetBaseCost(geography, false, false);
}

} // namespace

// Puts a unit on the boarding list and adjusts the deadline. A stopped driver gets a deadline
// estimated from the unit's distance; one still moving is told to stop, and the deadline is lifted
// meanwhile. Without a driver unit only the list changes.
void Transport::AddGetInUnit(AIBrain *unit) {
  if (!unit || unit->GetVehicle() == this) return;
  const Person *driver = GetDriver();
  if (AIBrain *driverUnit = driver ? driver->GetUnit() : nullptr) {
    if (driverUnit->GetState() == BrainStopped) {
      if (const Object *vehicle = unit->GetVehicle()) {
        const float distance = vehicle->GetPosition().Distance(GetPosition());
        const float cost = CostPerMetre(*vehicle);
        // Impassable ground costs 1e10 s/m or more: the estimate is held
        // below never (and a broken cost counts as the latest time), so
        // the later of two estimates stays the later.
        const float ms = cost * distance * 2.0f * 1000.0f;
        // The fallback for a cost or distance that gives infinity or no number: the comparison
        // below fails and this latest time stands.
        int64_t arrival = LatestGetInMs;
        if (std::isfinite(ms) && double(ms) < double(LatestGetInMs)) {
          const double whole = std::max(std::nearbyint(double(ms)), -double(LatestGetInMs));
          // Twice the plain travel time plus 30 s: at 0.5 s per metre over 100 m that is 100 s +
          // 30 s, so 130 s from now.
          arrival = std::min<int64_t>(int64_t(Glob().time) + int64_t(whole) + 30000, LatestGetInMs);
        }
        const Time estimate = Time::Clamped(arrival);
        // The deadline only moves later here, so a near unit cannot shorten the time given to a
        // far one.
        if (estimate > _getinTime) _getinTime = estimate;
      }
    } else {
      _getinTime = Time::Never();
      if (driverUnit->GetState() != BrainStopping) driverUnit->SetState(BrainStopping);
    }
  }
  // A unit asking twice is listed once, which is why removing a single entry is enough.
  if (FindUnit(_getinUnits, unit) < 0) _getinUnits.Add(LLink<AIBrain>(unit));
}

// Takes a unit off the boarding list. When a player gives up and no other player is waiting, the
// deadline is cut to 60 s from now: 130 s left become 60, while 40 s left stay 40.
void Transport::RemoveGetInUnit(AIBrain *unit) {
  if (!unit) return;
  if (const int index = FindUnit(_getinUnits, unit); index >= 0) _getinUnits.Delete(index);
  if (!unit->IsAnyPlayer()) return;
  const int64_t latest = int64_t(Glob().time) + 60000;
  if (int64_t(_getinTime.Ms()) <= latest) return;
  for (int i = 0; i < _getinUnits.Size(); ++i) {
    const AIBrain *other = _getinUnits[i].GetLink();
    if (other && other->IsAnyPlayer()) return;
  }
  _getinTime = Time::Clamped(latest);
}

// A null unit adds nothing to the list but still makes the driver stop.
void Transport::AddGetOutUnit(AIBrain *unit) {
  if (unit && FindUnit(_getoutUnits, unit) < 0) _getoutUnits.Add(LLink<AIBrain>(unit));
  const Person *driver = GetDriver();
  AIBrain *driverUnit = driver ? driver->GetUnit() : nullptr;
  if (driverUnit && driverUnit->GetState() != BrainStopping && driverUnit->GetState() != BrainStopped)
    driverUnit->SetState(BrainStopping);
}

void Transport::RemoveGetOutUnit(AIBrain *unit) {
  // The null test guards the result rather than the search, because a null unit could match a link
  // whose unit is gone.
  if (const int index = FindUnit(_getoutUnits, unit); unit && index >= 0) _getoutUnits.Delete(index);
}

// Any living unit on either list holds the vehicle back. Past both loops just dead links can be
// left, so the lists are emptied; the question therefore changes the vehicle's state.
bool Transport::IsReadyToMove() {
  if (_driverBusy != LMNone) return false;
  if (!EntityAIFull::IsReadyToMove()) return false;
  for (int i = 0; i < _getinUnits.Size(); ++i)
    if (_getinUnits[i].GetLink()) return false;
  for (int i = 0; i < _getoutUnits.Size(); ++i)
    if (_getoutUnits[i].GetLink()) return false;
  _getinUnits.Clear();
  _getoutUnits.Clear();
  return true;
}

// ---- positions ----

bool Transport::SeatFree(const Person *occupant) { return !occupant || occupant->IsDestroyedAI(); }

bool Transport::CanBeUsed() const { return !_dead && !_disabled && !IsDestroyed(); }

// Asks whether the driver's seat can be boarded from outside. A null person leaves out the test of
// the get-in move and asks about the seat alone; a seat held by a destroyed occupant counts as
// free.
bool Transport::CanGetInDriver(const Person *person) const {
  if (_driverLocked) return false;
  if (!CanBeEntered() || !_transportType || !_transportType->HasDriver()) return false;
  if (person && !person->IsAbleToPlayMove(_transportType->GetGetInAction())) return false;
  return SeatFree(GetDriver());
}

bool Transport::CanGetInTurret(const Turret *turret, const TurretType *type, const Person *person) const {
  if (!turret || turret->IsLocked() || !CanBeEntered()) return false;
  // The move is tested only when both person and type are given; lock and occupant count in either
  // case.
  if (person && type && !person->IsAbleToPlayMove(type->GetGunnerGetInAction())) return false;
  return SeatFree(turret->GetGunner());
}

// The index is used unchecked, so callers must pass one within the seats. With deadOnly the seat
// needs a destroyed occupant, and an empty one is refused.
bool Transport::CargoSeatTakeable(int index, const Person *person, bool deadOnly) const {
  const ManCargoItem &seat = _manCargo[index];
  if (seat.locked) return false;
  const Person *occupant = seat.GetMan();
  if (deadOnly ? !(occupant && occupant->IsDestroyedAI()) : !SeatFree(occupant)) return false;
  return !person || person->IsAbleToPlayMove(GetCargoAction(index));
}

// Picks a seat in four steps: the preferred one, the one assigned to the person's unit, the first
// empty one, then the first with a destroyed occupant. With seat 0 held by a body and seat 1
// empty, a person without preference or assignment gets seat 1. The answer is -1 when nothing
// fits.
int Transport::FindCargoPosition(const Person *person, int preferred) const {
  if (!CanBeEntered()) return -1;
  const int seats = _manCargo.Size();
  // The preferred index comes from AI units and network messages: only one
  // of the seats is looked at.
  if (preferred >= 0 && preferred < seats && CargoSeatTakeable(preferred, person, false)) return preferred;
  if (const AIBrain *unit = person ? person->GetUnit() : nullptr) {
    const int assigned = FindUnit(_cargoAssigned, unit);
    // The index comes from the assignment list, so it is compared with the number of seats before
    // it is used on them.
    if (assigned >= 0 && assigned < seats && CargoSeatTakeable(assigned, person, false)) return assigned;
  }
  for (int i = 0; i < seats; ++i)
    if (!_manCargo[i].GetMan() && CargoSeatTakeable(i, person, false)) return i;
  for (int i = 0; i < seats; ++i)
    if (CargoSeatTakeable(i, person, true)) return i;
  return -1;
}

bool Transport::CanGetInAny(const Person *person) const {
  // The driver and cargo questions come first, so the turrets are walked only when both fail.
  if (CanGetInDriver(person) || FindCargoPosition(person, -1) >= 0) return true;
  CanGetInSomeTurret func(person);
  return ForEachTurret(func);
}

namespace {
// The seat is held neither by the person nor by a player.
bool SeatTakeableFrom(const Person *occupant, const Person *person) {
  if (!occupant) return true;
  // The person's own seat is refused, since moving there would change nothing; a seat held by a
  // unit that is no player may be taken over.
  if (occupant == person) return false;
  const AIBrain *unit = occupant->GetUnit();
  return !(unit && unit->IsAnyPlayer());
}
} // namespace

bool Transport::CanTakeDriverPosition(const Person *person, int compartments) const {
  if (!_transportType || !_transportType->HasDriver()) return false;
  if (!SeatTakeableFrom(GetDriver(), person)) return false;
  // Compartments are bits, and one shared bit is enough: a mask of 3 reaches a seat with 1, a mask
  // of 2 does not.
  if (!(compartments & _transportType->GetDriverCompartments())) return false;
  // Tests the action of sitting in the seat, where CanGetInDriver tests the one of boarding.
  return !person || person->IsAbleToPlayMove(_transportType->GetDriverAction());
}

bool Transport::CanTakeTurretPosition(const Turret *turret, const TurretType *type, const Person *person,
                                      int compartments) const {
  if (!turret || !type) return false;
  if (!SeatTakeableFrom(turret->GetGunner(), person)) return false;
  if (!(compartments & type->GetGunnerCompartments())) return false;
  return !person || person->IsAbleToPlayMove(type->GetGunnerAction());
}

bool Transport::CanTakeCargoPosition(int index, const Person *person, int compartments) const {
  if (index < 0 || index >= _manCargo.Size()) return false;
  if (!SeatTakeableFrom(_manCargo[index].GetMan(), person)) return false;
  // Without a transport type the seat has no compartment bits, so the mask test below refuses it
  // for any mask.
  const int seatCompartments = _transportType ? _transportType->GetCargoCompartments(index) : 0;
  if (!(compartments & seatCompartments)) return false;
  return !person || person->IsAbleToPlayMove(GetCargoAction(index));
}

// ---- slot answers ----

float Transport::GetSignedSpeed() const {
  // The size covers sideways and vertical movement too; just the sign comes from z. A model speed
  // of (3, 0, -4) gives -5.
  const Vector3P &speed = GetModelSpeed();
  const float size = speed.Size();
  return speed.Z() < 0.0f ? -size : size;
}

RStringB Transport::GetDriverAction() const {
  if (!_transportType) return RStringB();
  // The inside action applies as soon as the driver is more than a tenth hidden, so it already
  // covers most of the transition.
  return _driverHidden > 0.1f ? _transportType->GetDriverInAction() : _transportType->GetDriverAction();
}

RStringB Transport::GetCargoAction(int position) const {
  return _transportType ? _transportType->GetCargoAction(position) : RStringB();
}

// ---- guided missiles ----

namespace {
// The ammunition of a guided magazine: a missile steered far enough.
const AmmoType *GuidedAmmo(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  const AmmoType *ammo = type ? type->GetAmmo() : nullptr;
  if (!ammo || ammo->simulation != AmmoShotMissile) return nullptr;
  // Null stands for a missing magazine, for other ammunition and for a missile steered less far
  // than the limit, so callers need a single test.
  return ammo->maxControlRange >= Transport::GuidedControlRange ? ammo : nullptr;
}
} // namespace

int Transport::CountGuidedMissiles() const {
  const WeaponsState *state = GetOwnWeaponsState();
  if (!state) return 0;
  int count = 0;
  for (const Ref<Magazine> &magazine : state->GetMagazines())
    if (GuidedAmmo(magazine)) count += magazine->GetAmmo();
  return count;
}

// Maps a pylon number, counted from 1, onto the guided magazines in order, each taking as many
// pylons as its type holds rounds. With magazines of 4 and 2, pylon 5 is the first of the second:
// its shape shows while at least one round is left there and is null when it is empty.
LODShapeWithShadow *Transport::GuidedMissileProxy(int pylon) const {
  const WeaponsState *state = GetOwnWeaponsState();
  if (!state) return nullptr;
  int start = 0;
  for (const Ref<Magazine> &magazine : state->GetMagazines()) {
    const AmmoType *ammo = GuidedAmmo(magazine);
    if (!ammo) continue;
    // The type needs no test, because GuidedAmmo gives ammunition only for a magazine that has
    // one.
    const int count = magazine->GetType()->GetMaxAmmo();
    if (start + count >= pylon) {
      // The magazine's pylons past its rounds left are empty.
      if (start + magazine->GetAmmo() < pylon) return nullptr;
      if (LODShapeWithShadow *shape = ammo->GetProxyShape()) return shape;
    }
    // Unguided magazines are skipped above before reaching this line, so they take up no pylon
    // numbers.
    start += count;
  }
  return nullptr;
}

// ---- turrets ----

Turret *Transport::GetTurretByPath(const int *path, int length) const {
  // Checked before the first element is read, so an empty path may come with a null pointer.
  if (length <= 0) {
    LogDebugLine("Empty turret path");
    return nullptr;
  }
  const int first = path[0];
  if (first < 0 || first >= _turrets.Size() || !_turrets[first]) {
    LogDebugLine("Invalid turret path");
    return nullptr;
  }
  // Each level uses up one index: the path {1, 0} takes turret 1 here and hands {0} with length 1
  // on to it. A path of one index reaches the turret with length 0.
  return _turrets[first]->GetByPath(path + 1, length - 1);
}

namespace {

// The transform of the turret found below the list, composed onto the
// transforms of the turrets above it; false when the list does not hold it.
bool ComposeTurretTransform(const RefArray<Turret> &turrets, const RefArray<TurretType> &types,
                            const TransportType &vehicleType, const Turret &wanted, const Matrix4P &above,
                            Matrix4P &result) {
  for (int i = 0; i < turrets.Size() && i < types.Size(); ++i) {
    const Turret *turret = turrets[i];
    if (!turret || !types[i]) continue;
    // Multiplied from the left by what lies above, so a nested turret turns with its parent.
    const Matrix4P body = above * turret->GetBodyTransform(*types[i], vehicleType);
    if (turret == &wanted) {
      // The gun's transform is added only for the wanted turret. Nested turrets are given the body
      // alone, so they follow the parent's turning but not its gun's elevation.
      result = body * turret->GetGunTransform(*types[i], vehicleType);
      return true;
    }
    if (ComposeTurretTransform(turret->GetTurrets(), types[i]->GetTurrets(), vehicleType, wanted, body, result))
      return true;
  }
  return false;
}

} // namespace

// Answers in model space. Identity is returned without a model, a memory level or a transport
// type, and for a turret the vehicle does not hold, so the caller cannot tell these from a turret
// at rest.
Matrix4P Transport::GetTurretTransform(const Turret &turret) const {
  const LODShapeWithShadow *model = GetShape();
  if (!model || model->FindMemoryLevel() < 0 || !_transportType) return MIdentity;
  Matrix4P result = MIdentity;
  if (!ComposeTurretTransform(_turrets, _transportType->GetTurrets(), *_transportType, turret, MIdentity, result))
    return MIdentity;
  return result;
}

// Works the boarding deadline out anew from the whole waiting list, so unlike AddGetInUnit it can
// also move it earlier, or replace a deadline that was lifted while the driver was stopping.
void Transport::UpdateGetInTimeout() {
  const int64_t now = int64_t(Glob().time);
  double longest = 0.0;
  bool any = false;
  for (const LLink<AIBrain> &link : _getinUnits) {
    const AIBrain *unit = link.GetLink();
    const Object *vehicle = unit ? unit->GetVehicle() : nullptr;
    // Links whose unit is gone and units without a vehicle object do not count towards the
    // deadline.
    if (!vehicle) continue;
    const EntityAI *entity = CastToEntityAI(vehicle);
    const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
    uint32_t geography = 0;
    const Landscape *land = GLandscape;
    if (land && land->GetLandGrid() > 0.0f) {
      // The landscape answers for squares outside its grid itself.
      const Vector3P &position = vehicle->GetPosition();
      const double x = std::floor(double(position.X()) / land->GetLandGrid());
      const double z = std::floor(double(position.Z()) / land->GetLandGrid());
      // Limited to the range of int, because converting a larger double would be undefined.
      const auto index = [](double value) { return int(std::clamp(value, double(INT32_MIN), double(INT32_MAX))); };
      geography = land->GetGeography(index(x), index(z)).bits;
    }
    const double cost = type ? double(type->GetBaseCost(geography, false, false)) : 1.0;
    // The same estimate as in AddGetInUnit, in seconds: 0.5 s per metre over 100 m gives 100 + 30
    // = 130.
    const double seconds = 2.0 * cost * double(vehicle->GetPosition().Distance(GetPosition())) + 30.0;
    // A value that is no number is taken over on purpose: no later comparison replaces it with an
    // ordinary one, and the finite test below then picks the latest time.
    if (!any || seconds > longest || std::isnan(seconds)) longest = seconds;
    any = true;
  }
  // With nobody left to wait for, the deadline is now.
  if (!any) {
    _getinTime = Time::Clamped(now);
    return;
  }
  // Impassable ground (a cost of 1e10 or more) would overflow the time.
  const double ms = std::nearbyint(1000.0 * longest);
  // The sum is compared as a double before the conversion, so the 64-bit addition stays below the
  // latest time and cannot overflow.
  const int64_t at = std::isfinite(ms) && double(now) + ms < double(LatestGetInMs) ? now + int64_t(ms) : LatestGetInMs;
  _getinTime = Time::Clamped(at);
}
