// The location commands. A command's location is the live target of its
// LOCATION operand (none for another value). Positions are read as every
// command reads them (GetAbsPos) and returned as [x, z, height above the
// surface]. A wrong array length reports DIM, a member of the wrong type a
// TYPE error, and the command then gives its empty result. Setters change
// only locations made by scripts (a negative id), except "setSide" and
// "setVariable".
#include "lib/Commands/locationCommands.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "Es/Framework/appInit.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The archive argument is not used: the function hands out an empty GameDataLocation, and the
// reference inside it is Serialize's business.
GameData *CreateLocationData(ParamArchive *) { return new GameDataLocation; }

// The record ties the type name to the factory above. Its address is its identity: GameLocation is
// built from that address and RegisterLocationScriptCommands hands the same one to NewType, so the
// two must go on naming one record.
GameTypeType GLocationTypeRecord{"LOCATION", CreateLocationData, "Location", "Location", "Location.", "Location"};

} // namespace

// Needs nothing but the address of the record, so constinit can hold it to constant
// initialisation: it is complete before any dynamic initialiser runs, whatever order those take.
constinit const GameType GameLocation{&GLocationTypeRecord};

// ---- the value ----

namespace {

// A coordinate as a whole number for a value's text: the nearest integer,
// 0 for one that is not a number or does not fit.
int LocationTextCoordinate(float value) {
  // The test is negated so that NaN, which fails both comparisons, also ends in 0. The bound
  // 2147483520 is 2^31 - 128, the largest float below 2^31, and is itself excluded; past it the
  // result of lround need not fit an int.
  if (!(value > -2147483520.0f && value < 2147483520.0f)) return 0;
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
  return int(std::lround(value));
}

} // namespace

// Three cases in order: no live location, a location with a name, and one without. A nameless
// location of type Hill at x 1234.6, z 99.4 reads "Location Hill at 1235, 99"; the height is left
// out.
RString GameDataLocation::GetText() const {
  const Location *location = GetLocation();
  if (!location) return RString("No location");
  if (!location->_varName.IsEmpty()) return location->_varName;
  char buffer[512];
  // This copy keeps the characters alive while snprintf reads them. A location without a type
  // gives an empty string here, whose Data() is tested below because %s must not be given a null
  // pointer.
  const RString type = location->_type ? location->_type->GetName() : RString();
  // A long type name is cut at 511 characters and the buffer still ends in a zero.
  std::snprintf(buffer, sizeof buffer, "Location %s at %d, %d", type.Data() ? type.Data() : "",
                LocationTextCoordinate(location->_position.X()), LocationTextCoordinate(location->_position.Z()));
  return RString(buffer);
}

// The cast is unchecked, so the caller must pass the data of another LOCATION value. Two null
// locations count as equal here, unlike in the script operator "==" (LocationCmpE), which answers
// false for them.
bool GameDataLocation::IsEqualTo(const GameData *data) const {
  return GetLocation() == static_cast<const GameDataLocation *>(data)->GetLocation();
}

// The base part goes first and the reference second; saving and loading run through this same
// sequence, so a change of order or of the key "value" affects archives already written.
LSError GameDataLocation::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeRef("value", _value, 1), "ar.SerializeRef(\"value\", _value, 1)");
  return LSOK;
}

// A null pointer is allowed and gives a LOCATION value without a target, not nil. The commands
// below return it as their empty result, and isNull answers true for it.
GameValue CreateGameLocation(Location *location) { return GameValue(new GameDataLocation(location)); }

// Null stands for several cases alike: no data, a nil, a value of another type, and a LOCATION
// without a live target. The type test must come before the static_cast, which checks nothing
// itself.
Location *GetLocation(const GameValue &value) {
  const GameData *data = value.GetData();
  if (!data || data->IsNil() || data->GetType() != GameLocation) return nullptr;
  return static_cast<const GameDataLocation *>(data)->GetLocation();
}

// ---- the commands ----

namespace {

// What "distance" gives when an operand names no place.
constexpr float LocationNoDistance = 1e10f;
// Pi / 180. A location keeps _angle in radians while scripts speak degrees, so setDirection 90
// stores about 1.5708.
constexpr float LocationRadiansPerDegree = 0.017453292f;
// 180 / pi, the way back for "direction": 1.5708 reads as about 90.
constexpr float LocationDegreesPerRadian = 57.295776f;

// A location scripts may change: one made by a script.
Location *LocScripted(const GameValue &value) {
  // An id of 0 counts as not made by a script. The null location and a location that may not be
  // changed both come back as null, so a setter needs one test and stays silent in either case.
  Location *location = GetLocation(value);
  return location && location->_id < 0 ? location : nullptr;
}

// Both position commands answer through here, so their arrays have the same form. It takes a world
// position; SetValuePosition writes the script's form of it into the array.
GameValue LocPosition(const Vector3P &position) {
  GameArrayType array;
  SetValuePosition(position, array);
  return GameValue(array);
}

// The array's length is the expected one; else DIM (found, expected).
bool LocCheckSize(GameState *state, const GameArrayType &array, int expected) {
  // Callers put this test before any array[i], since the indexing that follows relies on the
  // length having been confirmed.
  if (array.Size() == expected) return true;
  state->SetError(EvalDim, array.Size(), expected);
  return false;
}

// The type of the name, null for the empty name; the bank makes a type of
// any other name.
Ref<LocationType> LocTypeOfName(const RString &name) {
  // The empty name is stopped before the bank, so it cannot become a type of its own; the null
  // type is passed on to the search instead.
  return name.IsEmpty() ? Ref<LocationType>() : Ref<LocationType>(GLocationTypes().New(name.Data()));
}

// setVariable and getVariable both form their key here, which makes variable names independent of
// case: a value stored as "Owner" is found as "OWNER". A change on one side alone would lose
// stored values.
RString LocLowerName(const GameValue &name) {
  // A copy: the script's string may be shared by other values.
  RString lower = name.GetString();
  lower.Lower();
  return lower;
}

GameValue LocationNull(GameState *) { return CreateGameLocation(nullptr); }

// Takes [type, position, sizeX, sizeZ]. The members are checked from left to right and the first
// failure ends the command, so a location is made only when all four could be read, and one bad
// operand gives one report.
GameValue LocationCreate(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!LocCheckSize(state, array, 4)) return CreateGameLocation(nullptr);
  Vector3P position;
  if (!CheckType(state, array[0], GameString) || !GetAbsPos(state, position, array[1]) ||
      !CheckType(state, array[2], GameScalar) || !CheckType(state, array[3], GameScalar))
    return CreateGameLocation(nullptr);
  const RString type = array[0].GetString();
  // The Ref holds the new location until its value has been made. Afterwards the world's entry may
  // be the only counted reference, because a script value does not have to keep its target alive.
  // The sizes are taken as given, without a range check.
  Ref<DynamicLocation> location =
      new DynamicLocation(type.Data() ? type.Data() : "", position, array[2].GetScalar(), array[3].GetScalar());
  if (GWorld) GWorld->AddLocation(location);
  return CreateGameLocation(location);
}

GameValue LocationDelete(GameState *, const GameValue &operand) {
  // A location not made by a script, the null location and the lack of a world all end here
  // quietly, and the command gives nil in each case.
  if (Location *location = LocScripted(operand))
    if (GWorld) GWorld->RemoveLocation(location);
  return GameValue();
}

// Takes [position, [types], distance] with an optional fourth member, the place to sort from.
// Everything is read before the search starts, and any member that cannot be read gives an empty
// array.
GameValue LocationsFindNearest(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 3 && array.Size() != 4) {
    // Lengths 3 and 4 both pass, but the report can name a single expected length and names the
    // shorter: an array of 5 reports found 5, expected 3.
    state->SetError(EvalDim, array.Size(), 3);
    return GameValue(GameArrayType());
  }
  Vector3P position, sortPosition;
  if (!GetAbsPos(state, position, array[0]) || !CheckType(state, array[1], GameArray) ||
      !CheckType(state, array[2], GameScalar))
    return GameValue(GameArrayType());
  // With three members the results are sorted from the search centre itself; a fourth member
  // replaces this value but leaves the centre of the search alone.
  sortPosition = position;
  if (array.Size() == 4 && !GetAbsPos(state, sortPosition, array[3])) return GameValue(GameArrayType());
  RefArray<LocationType> types;
  const GameArrayType &names = array[1].GetArray();
  // Elements that are no string or are empty are passed over without a report: ["Hill", 7, ""]
  // searches for one type. The list can therefore reach FindLocations empty.
  for (int i = 0; i < names.Size(); ++i)
    if (names[i].GetType() == GameString && !names[i].GetString().IsEmpty())
      types.Add(LocTypeOfName(names[i].GetString()));
  const RefArray<Location> found = FindLocations(position, types, array[2].GetScalar(), sortPosition);
  GameArrayType result;
  // Makes room for the whole result at once; the size still starts at 0 and grows with each Add
  // below.
  result.Realloc(found.Size());
  for (int i = 0; i < found.Size(); ++i) result.Add(CreateGameLocation(found[i]));
  return GameValue(result);
}

// Takes [position, type]. An empty type name is no error: it reaches FindNearestLocation as a null
// type.
GameValue LocationFindNearest(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (!LocCheckSize(state, array, 2)) return CreateGameLocation(nullptr);
  Vector3P position;
  if (!GetAbsPos(state, position, array[0]) || !CheckType(state, array[1], GameString))
    return CreateGameLocation(nullptr);
  const Ref<LocationType> type = LocTypeOfName(array[1].GetString());
  return CreateGameLocation(FindNearestLocation(position, type));
}

GameValue LocationFindNearestWithDubbing(GameState *, const GameValue &) { return CreateGameLocation(nullptr); }

// Reads the stored _position, the field that setPosition writes. The getPos and locationPosition
// commands ask GetPosition() instead, so the two answers need not agree.
GameValue LocationGetPosition(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return location ? LocPosition(location->_position) : ScriptNumbers({0, 0, 0});
}

// Serves two rows of the table, getPos and locationPosition. "distance" measures from the same
// GetPosition().
GameValue LocationGetLocationPosition(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return location ? LocPosition(location->GetPosition()) : ScriptNumbers({0, 0, 0});
}

// The angle is converted but not brought into 0..360: after setDirection 450 this answers about
// 450, not 90.
GameValue LocationGetDirection(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location ? location->_angle * LocationDegreesPerRadian : 0.0f);
}

// The pair comes in the order in which setSize takes it, _a and then _b.
GameValue LocationGetSize(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return location ? ScriptNumbers({location->_a, location->_b}) : ScriptNumbers({0, 0});
}

// Two things may be absent, the location and its type; both give the empty string.
GameValue LocationGetType(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location && location->_type ? location->_type->GetName() : RString());
}

GameValue LocationGetImportance(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location ? location->_importance : 0.0f);
}

// "name" answers _varName, which also serves as the text of the value in GetText. The separate
// _text field belongs to the "text" command.
GameValue LocationGetName(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location ? location->_varName : RString());
}

GameValue LocationGetText(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location ? location->_text : RString());
}

GameValue LocationGetRectangular(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return GameValue(location && location->_rectangular);
}

// The null location gives an OBJECT value without an object, so a script gets the same type of
// answer in both cases.
GameValue LocationGetAttachedObject(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return CreateGameObject(location ? location->_attached.GetLink() : nullptr);
}

GameValue LocationGetSide(GameState *, const GameValue &operand) {
  const Location *location = GetLocation(operand);
  return CreateGameSide(location ? location->_side : Location::SideUnknown);
}

GameValue LocationIsNull(GameState *, const GameValue &operand) { return GameValue(GetLocation(operand) == nullptr); }

// The position is read before the location is looked up, so an unreadable position is reported
// even when the location is null or may not be changed.
GameValue LocationSetPosition(GameState *state, const GameValue &operand, const GameValue &value) {
  Vector3P position;
  if (!GetAbsPos(state, position, value)) return GameValue();
  Location *location = LocScripted(operand);
  if (!location) return GameValue();
  // The world's entry may be the only counted reference.
  const Ref<Location> held(location);
  // The world's list takes DynamicLocation, so only such a location is taken out and put back;
  // another kind with a negative id is just moved in place.
  auto *listed = dynamic_cast<DynamicLocation *>(location);
  // Removal, move and adding must stay in this order: the location leaves the world with the
  // position it was listed under and comes back with the new one, so the list never holds an entry
  // whose position changed beneath it.
  if (GWorld && listed) GWorld->RemoveLocation(location);
  location->_position = position;
  if (GWorld && listed) GWorld->AddLocation(listed);
  return GameValue();
}

GameValue LocationSetDirection(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) location->_angle = value.GetScalar() * LocationRadiansPerDegree;
  return GameValue();
}

// Both numbers are checked before either is stored, so a bad second member cannot leave a
// half-changed size. The checks also report for a location that may not be changed.
GameValue LocationSetSize(GameState *state, const GameValue &operand, const GameValue &value) {
  const GameArrayType &array = value.GetArray();
  if (!LocCheckSize(state, array, 2) || !CheckType(state, array[0], GameScalar) ||
      !CheckType(state, array[1], GameScalar))
    return GameValue();
  if (Location *location = LocScripted(operand)) {
    location->_a = array[0].GetScalar();
    location->_b = array[1].GetScalar();
  }
  return GameValue();
}

GameValue LocationSetType(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) {
    const RString name = value.GetString();
    // The empty name goes to the bank like any other here, unlike in LocTypeOfName.
    location->_type = GLocationTypes().New(name.Data() ? name.Data() : "");
  }
  return GameValue();
}

GameValue LocationSetImportance(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) location->_importance = value.GetScalar();
  return GameValue();
}

// Stores the name and does no more: no script variable is assigned here. A non-empty name becomes
// the text of the value (GetText), and an empty one brings back the "Location ... at" form.
GameValue LocationSetName(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) location->_varName = value.GetString();
  return GameValue();
}

GameValue LocationSetText(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) location->_text = value.GetString();
  return GameValue();
}

GameValue LocationSetRectangular(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = LocScripted(operand)) location->_rectangular = value.GetBool();
  return GameValue();
}

GameValue LocationSetAttachedObject(GameState *, const GameValue &operand, const GameValue &value) {
  // The object is kept through a link that attachedObject reads back. Each call replaces the
  // previous link, so a location has one attached object at most.
  if (Location *location = LocScripted(operand)) location->_attached = GetValueObject(value);
  return GameValue();
}

GameValue LocationSetSide(GameState *, const GameValue &operand, const GameValue &value) {
  if (Location *location = GetLocation(operand)) location->_side = GetValueSide(value);
  return GameValue();
}

// Takes [name, value], where the value may be of any type. The array is checked before the
// location, so a malformed one is reported even for the null location.
GameValue LocationSetVariable(GameState *state, const GameValue &operand, const GameValue &value) {
  const GameArrayType &array = value.GetArray();
  if (!LocCheckSize(state, array, 2) || !CheckType(state, array[0], GameString)) return GameValue();
  Location *location = GetLocation(operand);
  // A location may have no variable space; the command then ends without a report, just as for the
  // null location.
  GameVarSpace *vars = location ? location->GetVars() : nullptr;
  if (!vars) return GameValue();
  const RString name = LocLowerName(array[0]);
  vars->VarSet(name.Data() ? name.Data() : "", array[1]);
  return GameValue();
}

GameValue LocationGetVariable(GameState *, const GameValue &operand, const GameValue &value) {
  Location *location = GetLocation(operand);
  const GameVarSpace *vars = location ? location->GetVars() : nullptr;
  // Starts as nil, which is the answer for the null location and for one without variables.
  GameValue result;
  if (!vars) return result;
  const RString name = LocLowerName(value);
  // For an unknown name a fresh nil is returned instead of result, so nothing that the failed
  // lookup may have left there gets out.
  if (!vars->VarGet(name.Data() ? name.Data() : "", result)) return GameValue();
  return result;
}

// The position is the left operand and the location the right. The position is read first, so an
// unreadable one gives false before the location is looked at.
GameValue LocationIsInside(GameState *state, const GameValue &operand, const GameValue &value) {
  Vector3P position;
  if (!GetAbsPos(state, position, operand)) return GameValue(false);
  const Location *location = GetLocation(value);
  return GameValue(location && location->IsInside(position));
}

// The place an operand of "distance" names: a location's position, or a
// position read from an array; false for the null location or an
// unreadable position.
bool LocDistanceEnd(GameState *state, const GameValue &operand, Vector3P &position) {
  // The type decides, not the target: a null LOCATION must end here with false and not fall
  // through to GetAbsPos as if it were a position. The caller's position is left untouched in that
  // case.
  if (operand.GetType() == GameLocation) {
    const Location *location = GetLocation(operand);
    if (location) position = location->GetPosition();
    return location != nullptr;
  }
  return GetAbsPos(state, position, operand);
}

GameValue LocationDistance(GameState *state, const GameValue &left, const GameValue &right) {
  Vector3P a, b;
  // The right operand is not read once the left has failed, so at most one of the two can report.
  // The large result lets a script's "nearer than" test fail for a missing place.
  if (!LocDistanceEnd(state, left, a) || !LocDistanceEnd(state, right, b)) return GameValue(LocationNoDistance);
  const float square = a.Distance2(b);
  // For places 3 apart in x and 4 in z the square is 25 and the answer 5. The limit is the
  // smallest normal float; squares at or below it give exactly 0 without a root.
  return GameValue(square <= 1.1754944e-38f ? 0.0f : std::sqrt(square));
}

// The test of a makes a null location unequal to everything: locationNull == locationNull is
// false. A null right operand needs no test of its own, since it cannot equal a live a.
GameValue LocationCmpE(GameState *, const GameValue &left, const GameValue &right) {
  const Location *a = GetLocation(left);
  return GameValue(a && a == GetLocation(right));
}

// The exact opposite of LocationCmpE, so for any pair one of the two operators is true. Change
// them together: locationNull != locationNull has to stay true.
GameValue LocationCmpNE(GameState *, const GameValue &left, const GameValue &right) {
  const Location *a = GetLocation(left), *b = GetLocation(right);
  return GameValue(!a || !b || a != b);
}

GameValue LocationDraw(GameState *, const GameValue &control, const GameValue &operand) {
  // A control that is no map, or no control at all, gives null from the cast, and the command then
  // draws nothing and reports nothing.
  auto *map = dynamic_cast<CStaticMap *>(GetValueControl(control));
  const Location *location = GetLocation(operand);
  if (map && location) location->Draw(*map, true);
  return GameValue();
}

// ---- the rows ----

const GameType &LocationOrArray() {
  // Made at the first call, after the types it joins are ready, and never freed, so the reference
  // stays valid until the program ends.
  static const GameType *const made = new GameType(GameLocation | GameArray);
  return *made;
}

constexpr const char *LocationCategory = "Location";

// The result type is held by address and read at registration, so the table does not depend on the
// GameType objects being initialised before it. The same holds for the unary and binary rows.
struct LocationNularCommand {
  const char *name;
  const GameType *result;
  const char *implementation;
  NularFunction function;
  const char *since, *description;
};

struct LocationUnaryCommand {
  const char *name;
  const GameType *operand;
  // The operand names are documentation for the reader; the evaluator's check goes by the operand
  // type.
  const char *operandName;
  const GameType *result;
  const char *implementation;
  UnaryFunction function;
  const char *since, *description;
  // Handed to UnaryOperator. It is set for isNull alone, whose callback gets null from GetLocation
  // for a nil and so answers true.
  bool takesNil;
};

struct LocationBinaryCommand {
  const char *name;
  const GameType *left;
  const char *leftName;
  const GameType *right;
  const char *rightName;
  const GameType *result;
  const char *implementation;
  BinaryFunction function;
  // The category stands in the row because drawLocation is filed under another one than the rest;
  // the nular and unary rows share LocationCategory.
  const char *since, *changed, *description, *category;
};

const LocationNularCommand LocationNulars[] = {
    {"locationNull", &GameLocation, "LocationNull", LocationNull, "5501",
     "A non-existing location. This value is not equal to anything, including itself."},
};

// A callback may serve more than one row, as LocationGetLocationPosition does. The operand type
// given here is what lets the callbacks call GetArray or GetString on the operand without a check
// of their own.
const LocationUnaryCommand LocationUnaries[] = {
    {"createLocation", &GameArray, "[type, position, sizeX, sizeZ]", &GameLocation, "LocationCreate", LocationCreate,
     "2.90", "Create location of given type with given size at given position.", false},
    {"deleteLocation", &GameLocation, "location", &GameNothing, "LocationDelete", LocationDelete, "2.90",
     "Delete the given location.", false},
    {"nearestLocations", &GameArray, "[position, [types], distance, <position to sort from>]", &GameArray,
     "LocationsFindNearest", LocationsFindNearest, "2.92",
     "Find the nearest locations (from the given position) of certain types, within the specified distance. If "
     "&lt;position to sort from&gt; is provided, locations will be ordered by distance from this point.",
     false},
    {"nearestLocation", &GameArray, "[position, type]", &GameLocation, "LocationFindNearest", LocationFindNearest,
     "2.90", "Find the nearest location (to the given position) of given type.", false},
    {"position", &GameLocation, "location", &GameArray, "LocationGetPosition", LocationGetPosition, "2.90",
     "Return (raw) position of given location.", false},
    {"getPos", &GameLocation, "location", &GameArray, "LocationGetLocationPosition", LocationGetLocationPosition,
     "5501", "Return (raw) position of given location.", false},
    {"locationPosition", &GameLocation, "location", &GameArray, "LocationGetLocationPosition",
     LocationGetLocationPosition, "2.90", "Return position of given location.", false},
    {"direction", &GameLocation, "location", &GameScalar, "LocationGetDirection", LocationGetDirection, "2.90",
     "Return direction (angle) of given location.", false},
    {"size", &GameLocation, "location", &GameArray, "LocationGetSize", LocationGetSize, "2.90",
     "Return size of given location (width, height).", false},
    {"type", &GameLocation, "location", &GameString, "LocationGetType", LocationGetType, "2.90",
     "Return type of given location.", false},
    {"importance", &GameLocation, "location", &GameScalar, "LocationGetImportance", LocationGetImportance, "2.90",
     "Return importance of given location.", false},
    {"name", &GameLocation, "location", &GameString, "LocationGetName", LocationGetName, "2.90",
     "Return name of global vatiable containing given location.", false},
    {"text", &GameLocation, "location", &GameString, "LocationGetText", LocationGetText, "2.90",
     "Return text attached to given location.", false},
    {"rectangular", &GameLocation, "location", &GameBool, "LocationGetRectangular", LocationGetRectangular, "2.90",
     "Check if given location has rectangular shape.", false},
    {"attachedObject", &GameLocation, "location", &GameObject, "LocationGetAttachedObject",
     LocationGetAttachedObject, "2.90", "Return object attached to given location.", false},
    {"side", &GameLocation, "location", &GameSide, "LocationGetSide", LocationGetSide, "2.90",
     "Return target side of given location.", false},
    {"isNull", &GameLocation, "location", &GameBool, "LocationIsNull", LocationIsNull, "5501",
     "Check whether the value is null.", true},
    {"nearestLocationWithDubbing", &GameArray, "position", &GameLocation, "LocationFindNearestWithDubbing",
     LocationFindNearestWithDubbing, "5501",
     "Find the nearest location (to the given position) having it speech non-empty.", false},
};

// The two operand types of "distance" are the union, made on first use.
const GameType LocationUnionMarker{};

// Left and right are not interchangeable: "in" has the position on the left and drawLocation the
// map control. A callback must read its operands in the order of its row.
const LocationBinaryCommand LocationBinaries[] = {
    {"setPosition", &GameLocation, "location", &GameArray, "position", &GameNothing, "LocationSetPosition",
     LocationSetPosition, "2.90", "", "Set a new position of given location.", LocationCategory},
    {"setDirection", &GameLocation, "location", &GameScalar, "direction", &GameNothing, "LocationSetDirection",
     LocationSetDirection, "2.90", "", "Set a new direction (angle) of given location.", LocationCategory},
    {"setSize", &GameLocation, "location", &GameArray, "[sizeX, sizeZ]", &GameNothing, "LocationSetSize",
     LocationSetSize, "2.90", "", "Set a new size (width, height) of given location.", LocationCategory},
    {"setType", &GameLocation, "location", &GameString, "type", &GameNothing, "LocationSetType", LocationSetType,
     "2.90", "", "Set a new type of given location.", LocationCategory},
    {"setImportance", &GameLocation, "location", &GameScalar, "importance", &GameNothing, "LocationSetImportance",
     LocationSetImportance, "2.90", "", "Set a new importance of given location.", LocationCategory},
    {"setName", &GameLocation, "location", &GameString, "name", &GameNothing, "LocationSetName", LocationSetName,
     "2.90", "", "Set which global variable will contain given location.", LocationCategory},
    {"setText", &GameLocation, "location", &GameString, "text", &GameNothing, "LocationSetText", LocationSetText,
     "2.90", "", "Set a new text attached to given location.", LocationCategory},
    {"setRectangular", &GameLocation, "location", &GameBool, "rectangular", &GameNothing, "LocationSetRectangular",
     LocationSetRectangular, "2.90", "", "Set if given location has rectangular shape.", LocationCategory},
    {"attachObject", &GameLocation, "location", &GameObject, "object", &GameNothing, "LocationSetAttachedObject",
     LocationSetAttachedObject, "2.90", "", "Attach a object to given location.", LocationCategory},
    {"setSide", &GameLocation, "location", &GameSide, "side", &GameNothing, "LocationSetSide", LocationSetSide,
     "2.90", "", "Set a new target side of given location.", LocationCategory},
    {"setVariable", &GameLocation, "location", &GameArray, "[name, value]", &GameNothing, "LocationSetVariable",
     LocationSetVariable, "2.92", "", "Set variable to given value in the variable space of given location.",
     LocationCategory},
    {"getVariable", &GameLocation, "location", &GameString, "name", &GameAny, "LocationGetVariable",
     LocationGetVariable, "2.92", "", "Return the value of variable in the variable space of given location.",
     LocationCategory},
    {"in", &GameArray, "position", &GameLocation, "location", &GameBool, "LocationIsInside", LocationIsInside,
     "2.92", "", "Check if the position is inside area defined by the location.", LocationCategory},
    {"distance", &LocationUnionMarker, "location1 or pos1", &LocationUnionMarker, "location2 or pos2", &GameScalar,
     "LocationDistance", LocationDistance, "5501", "", "Computes the distance between two locations or positions.",
     LocationCategory},
    {"==", &GameLocation, "location1", &GameLocation, "location2", &GameBool, "LocationCmpE", LocationCmpE, "",
     "5501", "Checks whether two locations are the same. If either of them is null, false is returned.",
     LocationCategory},
    {"!=", &GameLocation, "location1", &GameLocation, "location2", &GameBool, "LocationCmpNE", LocationCmpNE, "",
     "5501", "Checks whether two locations are different. If either of them is null, true is returned.",
     LocationCategory},
    {"drawLocation", &GameControl, "map", &GameLocation, "location", &GameNothing, "", LocationDraw, "2.90", "",
     "Draw location in the map.", "Location PC"},
};

// Shared by all the binary rows, so "==" and "!=" bind exactly as tightly as the named commands.
constexpr int LocationBinaryPriority = 4;

// Compares the address, not the value: the marker is an empty GameType, and another empty type
// must not turn into the union. Registration and documentation both ask here, so they name the
// same operand types.
const GameType &LocOperandType(const GameType *type) { return type == &LocationUnionMarker ? LocationOrArray() : *type; }

// The key of a row: "createLocation" becomes "createlocation", while the row keeps the original
// spelling in _name.
RString LocLowerKey(const char *name) {
  RString lower(name);
  lower.Lower();
  return lower;
}

// One form for the three kinds of command. A nular command leaves both operand places empty, a
// unary one fills the right place only, and a binary one fills both and passes "function" as its
// kind.
CommandDocRow LocDocRow(const GameType &result, const char *name, const char *kind, const char *implementation,
                        const GameType &left, const GameType &right, const char *leftName, const char *rightName,
                        const char *description, const char *since, const char *changed, const char *category) {
  CommandDocRow row;
  row._retType = result;
  row._name = name;
  row._priorityName = kind;
  row._implementationName = implementation;
  row._leftType = left;
  row._rightType = right;
  row._leftName = leftName;
  row._rightName = rightName;
  row._description = description;
  row._since = since;
  row._changed = changed;
  row._category = category;
  return row;
}

} // namespace

// The type is made known first, then the commands that use it, and the documentation last. Nothing
// is kept between calls: each call builds new operators for the state it is given.
void RegisterLocationScriptCommands(GameState &state) {
  state.NewType(&GLocationTypeRecord);
  for (const LocationNularCommand &command : LocationNulars) {
    NularCommandRow row;
    row._name = command.name;
    row._lowerName = LocLowerKey(command.name);
    row._operator = new NularOperator(command.function, *command.result);
    row._description = command.description;
    row._since = command.since;
    row._category = LocationCategory;
    state.NewNularOp(row);
  }
  for (const LocationUnaryCommand &command : LocationUnaries) {
    UnaryCommandRow row;
    row._name = command.name;
    row._lowerName = LocLowerKey(command.name);
    // The constructor takes the result before the operand, while the table row has them the other
    // way round.
    row._operator = new UnaryOperator(command.function, *command.result, *command.operand, command.takesNil);
    row._operandName = command.operandName;
    row._description = command.description;
    row._since = command.since;
    row._category = LocationCategory;
    state.NewFunction(row);
  }
  for (const LocationBinaryCommand &command : LocationBinaries) {
    BinaryCommandRow row;
    row._name = command.name;
    row._lowerName = LocLowerKey(command.name);
    row._priority = LocationBinaryPriority;
    // The order is result, left, right here, but left, right, result in the table. The operand
    // types must pass through LocOperandType, or "distance" would be registered with the empty
    // marker type.
    row._operator = new BinaryOperator(command.function, *command.result, LocOperandType(command.left),
                                       LocOperandType(command.right));
    row._leftName = command.leftName;
    row._rightName = command.rightName;
    row._description = command.description;
    row._since = command.since;
    row._changed = command.changed;
    row._category = command.category;
    state.NewOperator(row);
  }
  state.AddTypeDoc(ScriptTypeEntry{GameLocation, "Location", "Location.", LocationCategory});
  // An empty type that marks an operand place as unused in the nular and unary documentation rows.
  const GameType none;
  for (const LocationNularCommand &c : LocationNulars)
    state.AddCommandDoc(LocDocRow(*c.result, c.name, "", c.implementation, none, none, "", "", c.description,
                                  c.since, "", LocationCategory));
  for (const LocationUnaryCommand &c : LocationUnaries)
    state.AddCommandDoc(LocDocRow(*c.result, c.name, "", c.implementation, none, *c.operand, "", c.operandName,
                                  c.description, c.since, "", LocationCategory));
  // The texts come from the same rows as the operators, so a command added to a table is
  // registered and documented without further code.
  for (const LocationBinaryCommand &c : LocationBinaries)
    state.AddCommandDoc(LocDocRow(*c.result, c.name, "function", c.implementation, LocOperandType(c.left),
                                  LocOperandType(c.right), c.leftName, c.rightName, c.description, c.since,
                                  c.changed, c.category));
}

namespace {
// The global evaluator takes the rows when it is first used (at once when
// it already is), in one order with the game's own tables.
void RegisterLocationScriptCommandsAtStartUp() { AddGlobalGameStateSetUp(&RegisterLocationScriptCommands); }
} // namespace

// Linked into the start-up list during static initialisation; the library
// links whole, so no program that links it loses the node.
AppInitRegistration GRegisterLocationScriptCommands(2, &RegisterLocationScriptCommandsAtStartUp);
