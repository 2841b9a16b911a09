/*
 * Loads and saves the parts of a mission through a ParamArchive: effects, waypoints, triggers,
 * units, groups and the intel with its date, weather and side friendships. Effects can also travel
 * as network messages. The same function serves loading and saving, so resetting fields,
 * converting older entries and deriving values are tied to pass 1 of a load. The archive's version
 * decides which entries are used, and the name tables give the texts of the enum values.
 * Waypoints, triggers and units also raise the next free ids in the ArcadeTemplateParams carried
 * by the archive, so ids handed out later do not collide with loaded ones.
 */
#include "lib/Mission/arcadeTemplate.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// Like the other name tables here, this one ends with the entry {-1, ""}. New names must go before
// it.
const EnumNameEntry *LockStateNames() {
  static const EnumNameEntry names[] = {
      {LSUnlocked, "UNLOCKED"}, {LSDefault, "DEFAULT"}, {LSLocked, "LOCKED"}, {-1, ""}};
  return names;
}

// These texts are what mission files hold, spaces included, so changing one breaks the files that
// use it.
const EnumNameEntry ArcadeSensorActivationNames[] = {
    {ASANone, "NONE"},
    {ASAEast, "EAST"},
    {ASAWest, "WEST"},
    {ASAGuerrila, "GUER"},
    {ASACivilian, "CIV"},
    {ASALogic, "LOGIC"},
    {ASAAnybody, "ANY"},
    {ASAAlpha, "ALPHA"},
    {ASABravo, "BRAVO"},
    {ASACharlie, "CHARLIE"},
    {ASADelta, "DELTA"},
    {ASAEcho, "ECHO"},
    {ASAFoxtrot, "FOXTROT"},
    {ASAGolf, "GOLF"},
    {ASAHotel, "HOTEL"},
    {ASAIndia, "INDIA"},
    {ASAJuliet, "JULIET"},
    {ASAEastSeized, "EAST SEIZED"},
    {ASAWestSeized, "WEST SEIZED"},
    {ASAGuerrilaSeized, "GUER SEIZED"},
    {ASAStatic, "STATIC"},
    {ASAVehicle, "VEHICLE"},
    {ASAGroup, "GROUP"},
    {ASALeader, "LEADER"},
    {ASAMember, "MEMBER"},
    {-1, ""},
};

const EnumNameEntry ArcadeSensorActivationTypeNames[] = {
    {ASATPresent, "PRESENT"},         {ASATNotPresent, "NOT PRESENT"},   {ASATWestDetected, "WEST D"},
    {ASATEastDetected, "EAST D"},     {ASATGuerrilaDetected, "GUER D"}, {ASATCivilianDetected, "CIV D"},
    {-1, ""},
};

const EnumNameEntry ArcadeTitleTypeNames[] = {
    {ArcadeEffects::TitleNone, "NONE"}, {ArcadeEffects::TitleObject, "OBJECT"},
    {ArcadeEffects::TitleResource, "RES"}, {ArcadeEffects::TitleText, "TEXT"},
    {-1, ""},
};

// "END1" and "WIN" both stand for ASTEnd1, so either text means the same trigger type. Keep "END1"
// first: a search by value that takes the first match then yields it and not the alias.
const EnumNameEntry ArcadeSensorTypeNames[] = {
    {ASTNone, "NONE"},   {ASTEastGuarded, "EAST G"}, {ASTWestGuarded, "WEST G"}, {ASTGuerrilaGuarded, "GUER G"},
    {ASTSwitch, "SWITCH"}, {ASTEnd1, "END1"},         {ASTEnd2, "END2"},         {ASTEnd3, "END3"},
    {ASTEnd4, "END4"},   {ASTEnd5, "END5"},           {ASTEnd6, "END6"},         {ASTLoose, "LOOSE"},
    {ASTEnd1, "WIN"},    {-1, ""},
};

const EnumNameEntry ArcadeUnitSpecialNames[] = {
    {ASpNone, "NONE"}, {ASpCargo, "CARGO"}, {ASpFlying, "FLY"}, {ASpForm, "FORM"}, {ASpCanCollide, "CAN_COLLIDE"},
    {-1, ""},
};

const EnumNameEntry ArcadeUnitAgeNames[] = {
    {AAActual, "ACTUAL"}, {AA5Min, "5 MIN"},   {AA10Min, "10 MIN"},   {AA15Min, "15 MIN"}, {AA30Min, "30 MIN"},
    {AA60Min, "60 MIN"},  {AA120Min, "120 MIN"}, {AAUnknown, "UNKNOWN"}, {-1, ""},
};

// Several texts share one value. The P1 and P2 forms fall together with the plain PLAYER forms,
// "PLAY" equals "PLAY CDG", and numbers written as text are accepted both as "1" and as
// "1.000000". The numbers 1 and 2 both mean the commander.
const EnumNameEntry ArcadeUnitPlayerNames[] = {
    {APNonplayable, "NONPLAY"},
    {APPlayerCommander, "PLAYER COMMANDER"},
    {APPlayerDriver, "PLAYER DRIVER"},
    {APPlayerGunner, "PLAYER GUNNER"},
    {APPlayableC, "PLAY C"},
    {APPlayableD, "PLAY D"},
    {APPlayableG, "PLAY G"},
    {APPlayableCD, "PLAY CD"},
    {APPlayableCG, "PLAY CG"},
    {APPlayableDG, "PLAY DG"},
    {APPlayableCDG, "PLAY CDG"},
    {APPlayableCDG, "PLAY"},
    {APPlayerCommander, "P1 COMMANDER"},
    {APPlayerDriver, "P1 DRIVER"},
    {APPlayerGunner, "P1 GUNNER"},
    {APPlayerCommander, "P2 COMMANDER"},
    {APPlayerDriver, "P2 DRIVER"},
    {APPlayerGunner, "P2 GUNNER"},
    {APNonplayable, "-1"},
    {APPlayableCDG, "0"},
    {APPlayerCommander, "1"},
    {APPlayerCommander, "2"},
    {APNonplayable, "-1.000000"},
    {APPlayableCDG, "0.000000"},
    {APPlayerCommander, "1.000000"},
    {APPlayerCommander, "2.000000"},
    {-1, ""},
};

const EnumNameEntry MarkerTypeNames[] = {
    {0, "ICON"}, {1, "RECTANGLE"}, {2, "ELLIPSE"}, {-1, ""},
};

// The values are plain numbers here, so they have to stay in step with the waypoint type
// constants, such as TypeMove, which SerializeOrders uses as the default.
const EnumNameEntry ArcadeWaypointTypeNames[] = {
    {0, "UNDEF"},   {1, "MOVE"},      {2, "DESTROY"},   {3, "GETIN"},          {4, "SAD"},      {5, "JOIN"},
    {6, "LEADER"},  {7, "GETOUT"},    {8, "CYCLE"},     {9, "LOAD"},           {10, "UNLOAD"},  {11, "TR UNLOAD"},
    {12, "HOLD"},   {13, "SENTRY"},   {14, "GUARD"},    {15, "TALK"},          {16, "SCRIPTED"}, {17, "SUPPORT"},
    {18, "GETIN NEAREST"}, {19, "DISMISS"}, {20, "AND"}, {21, "OR"},           {-1, ""}};

const EnumNameEntry SpeedModeNames[] = {{0, "UNCHANGED"}, {1, "LIMITED"}, {2, "NORMAL"}, {3, "FULL"}, {-1, ""}};

const EnumNameEntry CombatModeBehaviourNames[] = {{0, "UNCHANGED"}, {1, "CARELESS"}, {2, "SAFE"}, {3, "AWARE"},
                                                  {4, "COMBAT"},    {5, "STEALTH"},  {-1, ""}};

const EnumNameEntry ShowWaypointNames[] = {{0, "NEVER"}, {1, "EASY"}, {2, "ALWAYS"}, {-1, ""}};

const EnumNameEntry UnitSpeedSettingNames[] = {
    {0, "AUTO"}, {1, "SLOW"}, {2, "NORMAL"}, {3, "FAST"}, {-1, ""},
};

const EnumNameEntry SurfaceTypeNames[] = {
    {0, "grass"}, {1, "rock"}, {2, "sand"}, {3, "mud"}, {4, "gravel"}, {5, "asphalt"}, {-1, ""},
};

// Linear in the rank: rank 0 gives 0.2, rank 3 gives 0.6 and rank 6 gives 1.0. The result is not
// clamped, so the caller has to keep the rank in range; rank -1 gives about 0.07.
float SkillFromRank(int32_t rank) { return 0.2f + float(rank) * 2.0f / 15.0f; }

// Saving goes through the general Serialize, while loading reads the array by hand and insists on
// exactly three numbers. An archive older than minVersion leaves the value alone and counts as
// success, as does any loading pass but the first.
LSError SerializeMissionVector(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsSaving()) return ::Serialize(ar, name, value, minVersion);
  if (ar.GetPass() != 1) return LSOK;
  ClassEntry *holder = ar.GetEntry();
  // The entry found is owned here and freed on return; the holder stays with the archive.
  std::unique_ptr<ClassEntry> array(holder ? holder->FindEntry(name) : nullptr);
  bool numbers = array && !array->IsClass() && array->GetSize() == 3;
  float components[3] = {0, 0, 0};
  // The loop ends at the first item that is not a number. The components are gathered aside, so a
  // bad array such as {1, "x", 3} leaves value untouched instead of half overwritten.
  for (int i = 0; numbers && i < 3; ++i) {
    std::unique_ptr<ClassArrayItem> item(array->GetArrayItem(i));
    numbers = item && item->IsNumber();
    if (numbers) components[i] = item->GetFloat();
  }
  // An absent entry, a class of that name, a wrong length and a non-numeric item all end in the
  // same "no entry" error.
  if (!numbers) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  value = Vector3P(components[0], components[1], components[2]);
  return LSOK;
}

// ---- effects ----

namespace {

// The effects of either form: the condition from conditionVersion (below it
// a loading archive reads "playerOnly"), the voice and the two sounds from
// soundsVersion.
LSError SerializeArcadeEffects(ParamArchive &ar, ArcadeEffects &effects, int32_t conditionVersion,
                               int32_t soundsVersion) {
  // Older archives hold only a yes/no flag. It becomes an equivalent condition text: playerOnly
  // true gives "thisList", false or absent gives "true". The flag is read into a local, so nothing
  // but the condition remembers it.
  if (ar.GetArVersion() >= conditionVersion) {
    PAR_CHECK(ar.Serialize("condition", effects.condition, conditionVersion, RString("true")));
  } else if (ar.IsLoading() && ar.GetPass() == 1) {
    bool playerOnly = false;
    PAR_CHECK(ar.Serialize("playerOnly", playerOnly, 1, false));
    effects.condition = RString(playerOnly ? "thisList" : "true");
  }
  PAR_CHECK(ar.Serialize("sound", effects.sound, 1, RString("$NONE$")));
  PAR_CHECK(ar.Serialize("voice", effects.voice, soundsVersion, RString()));
  PAR_CHECK(ar.Serialize("soundEnv", effects.soundEnv, soundsVersion, RString()));
  PAR_CHECK(ar.Serialize("soundDet", effects.soundDet, soundsVersion, RString()));
  PAR_CHECK(ar.Serialize("track", effects.track, 1, RString("$NONE$")));
  PAR_CHECK(ar.SerializeEnum("titleType", effects.titleType, 1, ArcadeTitleTypeNames, int32_t(ArcadeEffects::TitleNone)));
  PAR_CHECK(ar.SerializeEnum("titleEffect", effects.titleEffect, 1, TitEffectNames, int32_t(TitPlain)));
  PAR_CHECK(ar.Serialize("title", effects.title, 1, RString()));
  return LSOK;
}

} // namespace

// In a mission file the condition dates from version 9 and the voice and sounds from version 5, so
// a version 8 file still goes through "playerOnly".
LSError ArcadeEffects::Serialize(ParamArchive &ar) { return SerializeArcadeEffects(ar, *this, 9, 5); }

// The save form has its own thresholds: the condition from version 5, the voice and the two sounds
// from version 1.
LSError ArcadeEffects::SerializeSave(ParamArchive &ar) { return SerializeArcadeEffects(ar, *this, 5, 1); }

// The item names must match those in BindMembers and TransferMsg, and the defaults repeat the ones
// the archive uses. A new effects field therefore needs a line in all three and in
// SerializeArcadeEffects.
void NetworkMessageEffects::CreateFormat(NetworkMessageFormat &format) {
  format.Add("condition", NDTString, NCTNone, RString("true"));
  format.Add("sound", NDTString, NCTNone, RString("$NONE$"));
  format.Add("voice", NDTString, NCTNone, RString());
  format.Add("soundEnv", NDTString, NCTNone, RString());
  format.Add("soundDet", NDTString, NCTNone, RString());
  format.Add("track", NDTString, NCTNone, RString("$NONE$"));
  format.Add("titleType", NDTInteger, NCTSmallUnsigned, int32_t(ArcadeEffects::TitleNone));
  format.Add("titleEffect", NDTInteger, NCTSmallUnsigned, int32_t(TitPlain));
  format.Add("title", NDTString, NCTNone, RString());
}

void NetworkMessageEffects::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("condition", &NetworkMessageEffects::condition);
  format.SetItemOffset("sound", &NetworkMessageEffects::sound);
  format.SetItemOffset("voice", &NetworkMessageEffects::voice);
  format.SetItemOffset("soundEnv", &NetworkMessageEffects::soundEnv);
  format.SetItemOffset("soundDet", &NetworkMessageEffects::soundDet);
  format.SetItemOffset("track", &NetworkMessageEffects::track);
  format.SetItemOffset("titleType", &NetworkMessageEffects::titleType);
  format.SetItemOffset("titleEffect", &NetworkMessageEffects::titleEffect);
  format.SetItemOffset("title", &NetworkMessageEffects::title);
}

// The items are created first because binding looks them up by name to attach the member offsets.
// The version argument is not used.
void ArcadeEffects::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  NetworkMessageEffects::CreateFormat(format);
  NetworkMessageEffects::BindMembers(format);
}

// The context decides the direction, so the same calls send and receive. The first failure ends
// the transfer, and fields handled before it keep what they were given; a caller that gets an
// error while receiving may hold a mix of old and new effects.
int32_t ArcadeEffects::TransferMsg(NetworkMessageContext &context) {
  using namespace ArcadeMessageSource;
  // The kind of message is checked before any field is touched, since the items below are bound to
  // the members of NetworkMessageEffects.
  if (!NetworkContextHolds<NetworkMessageEffects>(context, File, TransferLine, EffectsExpression)) return TMBadMessage;
  if (const TMError e = context.Transfer("condition", condition); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("sound", sound); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("voice", voice); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("soundEnv", soundEnv); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("soundDet", soundDet); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("track", track); TransferFailed(e)) return e;
  if (const TMError e = TransferEnumItem(context, "titleType", titleType, TitleNone, TitleText, TitleNone);
      TransferFailed(e))
    return e;
  if (const TMError e = TransferEnumItem(context, "titleEffect", titleEffect, TitPlain, TitPlainNoFade, TitPlain);
      TransferFailed(e))
    return e;
  if (const TMError e = context.Transfer("title", title); TransferFailed(e)) return e;
  return TMOK;
}

// Wraps the effects as a message inside another one. Sending builds and fills a new message and
// then stores it in nested; receiving unpacks the message nested already holds. An unknown format
// is an error when sending but is passed over when receiving.
int32_t TransferEffectsMsg(NetworkNestedMessage &nested, ArcadeEffects &effects, NetworkMessageContext &outer) {
  if (outer.IsSending()) {
    std::unique_ptr<NetworkMessage> message = outer.CreateMessageOf(NMTEffects);
    const NetworkMessageFormat *format = outer.FormatOf(NMTEffects);
    if (!message || !format) return TMBadMessage;
    // The inner context works on a raw pointer, so the message has to outlive it.
    NetworkMessageContext inner = outer.Nested(message.get(), format);
    if (const int32_t e = effects.TransferMsg(inner); TransferFailed(e)) return e;
    // Ownership moves to the shared pointer only after the fields have been written. On a failed
    // transfer the unique pointer frees the message and nested keeps its former content.
    nested = NetworkNestedMessage{NMTEffects, std::shared_ptr<NetworkMessage>(message.release())};
    return TMOK;
  }
  // A waypoint received without its effects keeps the ones it has.
  const NetworkMessageFormat *format = outer.FormatOf(NMTEffects);
  // A nested message of another type is treated like an absent one: the effects stay as they are
  // and the result is TMOK.
  if (!nested.message || nested.type != NMTEffects || !format) return TMOK;
  NetworkMessageContext inner = outer.Nested(nested.message.get(), format);
  return effects.TransferMsg(inner);
}

// ---- waypoints ----

void WaypointInfo::CompileStatements() {
  // Both results are emptied first, so code from an earlier text cannot survive, and emptied again
  // if compiling fails, so no partial output remains. A statement that does not compile thus ends
  // up as empty code, without an error to the caller.
  compiledCond.Clear();
  compiledActiv.Clear();
  if (!CompileMissionCode(expCond, compiledCond)) compiledCond.Clear();
  if (!CompileMissionCode(expActiv, compiledActiv)) compiledActiv.Clear();
}

WaypointInfo::WaypointInfo(const WaypointInfo &other) : SerializeClass(other) {
  *this = other;
  // The copy builds its compiled code afresh from the copied expCond and expActiv texts.
  CompileStatements();
}

// Every field returns to what the default constructor gives it. The statements are not compiled
// here, so a caller that sets new texts afterwards has to call CompileStatements itself.
void WaypointInfo::Init() {
  WaypointInfo defaults;
  *this = std::move(defaults);
}

// Init comes before the first read so that an entry the archive's version skips has its default
// and not a value left from earlier use of the object.
LSError WaypointInfo::SerializeMission(ParamArchive &ar) {
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  if (load) Init();
  PAR_CHECK(SerializeMissionVector(ar, "position", position, 1));
  PAR_CHECK(ar.Serialize("placement", placement, 1, 0.0f));
  PAR_CHECK(ar.Serialize("completitionRadius", completitionRadius, 1, 0.0f));
  PAR_CHECK(ar.Serialize("id", id, 1, int32_t(-1)));
  PAR_CHECK(ar.Serialize("idStatic", idStatic, 1, int32_t(-1)));
  PAR_CHECK(ar.Serialize("idObject", idObject, 1, int32_t(0)));
  PAR_CHECK(SerializeOrders(ar, true));
  PAR_CHECK(ar.SerializeObject("Effects", effects, 1));
  PAR_CHECK(SerializeTimeouts(ar));
  PAR_CHECK(SerializeShowWaypoint(ar, showWP, 10));
  // This has to follow SerializeOrders, which reads the synchronizations and the two statement
  // texts used here.
  if (load) {
    RaiseNextSyncId(ar, synchronizations);
    CompileStatements();
  }
  return LSOK;
}

// Shared by the mission file and another archive form that has all these entries from version 1.
// In a mission file housePos starts at version 2, combat at 4 and the statements with the script
// at 7.
LSError WaypointInfo::SerializeOrders(ParamArchive &ar, bool missionFile) {
  PAR_CHECK(ar.Serialize("housePos", housePos, missionFile ? 2 : 1, int32_t(-1)));
  PAR_CHECK(ar.SerializeEnum("type", type, 1, ArcadeWaypointTypeNames, int32_t(TypeMove)));
  PAR_CHECK(ar.SerializeEnum("combatMode", combatMode, 1, SemaphoreNames, int32_t(-1)));
  PAR_CHECK(ar.SerializeEnum("formation", formation, 1, FormationNames, int32_t(-1)));
  PAR_CHECK(ar.SerializeEnum("speed", speed, 1, SpeedModeNames, int32_t(0)));
  PAR_CHECK(ar.SerializeEnum("combat", combat, missionFile ? 4 : 1, CombatModeBehaviourNames, int32_t(0)));
  PAR_CHECK(ar.Serialize("description", description, 1, RString()));
  const int32_t statements = missionFile ? 7 : 1;
  PAR_CHECK(ar.Serialize("expCond", expCond, statements, RString("true")));
  PAR_CHECK(ar.Serialize("expActiv", expActiv, statements, RString()));
  PAR_CHECK(ar.Serialize("script", script, statements, RString()));
  PAR_CHECK(ar.SerializeArray("synchronizations", synchronizations, 1));
  return LSOK;
}

LSError WaypointInfo::SerializeTimeouts(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("timeoutMin", timeoutMin, 1, 0.0f));
  PAR_CHECK(ar.Serialize("timeoutMid", timeoutMid, 1, 0.0f));
  PAR_CHECK(ar.Serialize("timeoutMax", timeoutMax, 1, 0.0f));
  return LSOK;
}

// Archives below showWPVersion store a yes/no "show" instead of the three-way enum. Loaded that
// way, true becomes 1 (EASY) and false 0 (NEVER), so ALWAYS cannot be expressed. The defaults
// differ too: EASY for the enum, false for the flag.
LSError SerializeShowWaypoint(ParamArchive &ar, int32_t &showWP, int32_t showWPVersion) {
  if (ar.GetArVersion() >= showWPVersion)
    return ar.SerializeEnum("showWP", showWP, 1, ShowWaypointNames, int32_t(1));
  bool show = showWP != 0;
  PAR_CHECK(ar.Serialize("show", show, 1, false));
  if (ar.IsLoading() && ar.GetPass() == 1) showWP = show ? 1 : 0;
  return LSOK;
}

// Keeps nextSyncId above every id in the list and never lowers it. With nextSyncId at 5, the ids 3
// and 7 raise it to 8, while the ids 1 and 2 leave it at 5. An archive without parameters is
// skipped.
void RaiseNextSyncId(ParamArchive &ar, const AutoArray<int> &synchronizations) {
  auto *params = static_cast<ArcadeTemplateParams *>(ar.GetParams());
  if (!params) return;
  for (int i = 0; i < synchronizations.Size(); ++i) {
    // The sum is made in 64 bits because adding 1 to INT32_MAX would overflow; the result stops at
    // INT32_MAX.
    const int64_t next = std::min<int64_t>(int64_t(synchronizations[i]) + 1, INT32_MAX);
    if (next > params->nextSyncId) params->nextSyncId = int32_t(next);
  }
}

// ---- triggers ----

LSError ArcadeSensor::Serialize(ParamArchive &ar) {
  // As with waypoints, the reset comes before all reads, which matters for rectangular, text and
  // name, introduced after version 1.
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  if (load) Init();
  PAR_CHECK(SerializeMissionVector(ar, "position", position, 1));
  PAR_CHECK(ar.Serialize("a", a, 1, 50.0f));
  PAR_CHECK(ar.Serialize("b", b, 1, 50.0f));
  PAR_CHECK(ar.Serialize("angle", angle, 1, 0.0f));
  PAR_CHECK(ar.Serialize("rectangular", rectangular, 7, false));
  PAR_CHECK(ar.SerializeEnumDef("activationBy", activationBy, 1, ASANone));
  PAR_CHECK(ar.SerializeEnumDef("activationType", activationType, 1, ASATPresent));
  PAR_CHECK(ar.Serialize("repeating", repeating, 1, false));
  PAR_CHECK(ar.Serialize("timeoutMin", timeoutMin, 1, 0.0f));
  PAR_CHECK(ar.Serialize("timeoutMid", timeoutMid, 1, 0.0f));
  PAR_CHECK(ar.Serialize("timeoutMax", timeoutMax, 1, 0.0f));
  // The file's default is false, the record's true.
  PAR_CHECK(ar.Serialize("interruptable", interruptable, 1, false));
  PAR_CHECK(ar.SerializeEnumDef("type", type, 1, ASTNone));
  PAR_CHECK(ar.Serialize("object", object, 1, RString("EmptyDetector")));
  PAR_CHECK(ar.SerializeEnumOf("age", age, 1));
  PAR_CHECK(ar.SerializeVisitorId("idStatic", idStatic, 1));
  PAR_CHECK(ar.Serialize("idObject", idObject, 1, int32_t(0)));
  PAR_CHECK(ar.Serialize("idVehicle", idVehicle, 1, int32_t(-1)));
  PAR_CHECK(ar.Serialize("text", text, 3, RString()));
  PAR_CHECK(ar.Serialize("name", name, 7, RString()));
  PAR_CHECK(ar.Serialize("expCond", expCond, 1, RString("this")));
  PAR_CHECK(ar.Serialize("expActiv", expActiv, 1, RString()));
  PAR_CHECK(ar.Serialize("expDesactiv", expDesactiv, 1, RString()));
  PAR_CHECK(ar.SerializeObject("Effects", effects, 1));
  PAR_CHECK(ar.SerializeArray("synchronizations", synchronizations, 1));
  // Triggers raise the same counter as waypoints, so their synchronization ids come from one
  // common range.
  if (load) RaiseNextSyncId(ar, synchronizations);
  return LSOK;
}

// ---- units ----

void ArcadeUnit::LoadDerivedData(bool loading, const char *context) {
  // Takes the icon, the map size and, when loading, the module flag from the unit's class in
  // CfgVehicles. The vehicle name must be set beforehand; an empty one counts as a class that does
  // not exist.
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  ParamEntryPtr cls = vehicles && vehicles->IsClass() && vehicle.Data() && *vehicle.Data()
                          ? vehicles->FindEntry(vehicle.Data())
                          : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    // Outside loading, an unknown class leaves the present icon and size in place without a
    // warning. When loading they are replaced by an empty icon and size 1, and the unit itself is
    // kept.
    if (!loading) return;
    icon = RString();
    mapSize = 1;
    ShowWarningMessage("%s: Vehicle class %s no longer exists", context ? context : "",
                       vehicle.Data() ? vehicle.Data() : "");
    return;
  }
  ParamEntryPtr iconEntry = cls->FindEntry("icon");
  // A class without an icon clears the icon, whereas one without mapSize keeps the size the unit
  // already has.
  icon = iconEntry && !iconEntry->IsClass() ? NormalizeTextureName(FindVehicleIcon(iconEntry->GetValue())) : RString();
  ParamEntryPtr size = cls->FindEntry("mapSize");
  if (size && !size->IsClass()) mapSize = size->GetFloat();
  if (loading) {
    // The class name is compared without regard to case. An absent vehicleClass gives an empty
    // text, hence no module.
    ParamEntryPtr kind = cls->FindEntry("vehicleClass");
    const RString value = kind && !kind->IsClass() ? kind->GetValue() : RString();
    isModule = stricmp(value.Data() ? value.Data() : "", "Modules") == 0;
  }
}

LSError ArcadeUnit::Serialize(ParamArchive &ar) {
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  if (load) Init();
  PAR_CHECK(ar.Serialize("presence", presence, 1, 1.0f));
  PAR_CHECK(ar.Serialize("presenceCondition", presenceCondition, 1, RString("true")));
  PAR_CHECK(SerializeMissionVector(ar, "position", position, 1));
  PAR_CHECK(ar.Serialize("placement", placement, 1, 0.0f));
  PAR_CHECK(ar.Serialize("azimut", azimut, 1, 0.0f));
  PAR_CHECK(ar.SerializeEnumDef("special", special, 1, ASpForm));
  PAR_CHECK(ar.SerializeEnumDef("age", age, 1, AAUnknown));
  // Unlike most entries here, id, side and vehicle are passed without a default.
  PAR_CHECK(ar.Serialize("id", id, 1));
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames));
  PAR_CHECK(ar.Serialize("vehicle", vehicle, 1));
  PAR_CHECK(ar.SerializeEnumDef("player", player, 1, APNonplayable));
  PAR_CHECK(ar.Serialize("forceInServer", forceInServer, 1, false));
  PAR_CHECK(ar.Serialize("leader", leader, 1, false));
  // Saving writes "lock" whatever the version. Loading version 10 or older reads the flag "locked"
  // instead, where true means LSLocked and false LSDefault; LSUnlocked cannot come from such a
  // file.
  if (ar.IsSaving() || ar.GetArVersion() > 10) {
    PAR_CHECK(ar.SerializeEnumDef("lock", lock, 1, LSDefault));
  } else {
    bool locked = false;
    PAR_CHECK(ar.Serialize("locked", locked, 7, false));
    if (load) lock = locked ? LSLocked : LSDefault;
  }
  PAR_CHECK(ar.SerializeEnum("rank", rank, 1, RankArchiveNames, int32_t(RankPrivate)));
  // A negative skill means none was given. Once the rank is known, it is replaced by the rank's
  // skill: 0.2 for rank 0, for instance. A rank beyond the known range counts as RankPrivate
  // there.
  PAR_CHECK(ar.Serialize("skill", skill, 1, -1.0f));
  PAR_CHECK(ar.Serialize("health", health, 1, 1.0f));
  PAR_CHECK(ar.Serialize("fuel", fuel, 1, 1.0f));
  PAR_CHECK(ar.Serialize("ammo", ammo, 1, 1.0f));
  PAR_CHECK(ar.Serialize("text", name, 7, RString()));
  PAR_CHECK(ar.SerializeStringArray("markers", markers, 1));
  PAR_CHECK(ar.Serialize("init", init, 7, RString()));
  PAR_CHECK(ar.Serialize("description", description, 1, RString()));
  PAR_CHECK(ar.SerializeArray("synchronizations", synchronizations, 1));
  if (load) {
    if (auto *params = static_cast<ArcadeTemplateParams *>(ar.GetParams())) {
      // Keeps nextVehicleId above each loaded id: id 41 raises it to 42 unless it is already
      // higher. The 64-bit sum avoids overflow at INT32_MAX.
      const int64_t next = std::min<int64_t>(int64_t(id) + 1, INT32_MAX);
      if (next > params->nextVehicleId) params->nextVehicleId = int32_t(next);
    }
    // The context text tells the reader of a warning which entry names the vanished class. The
    // lookup has to wait until here because it needs the vehicle name read above.
    const RString context = ar.GetEntry() ? ar.GetEntry()->GetContext("vehicle") : RString();
    LoadDerivedData(true, context.Data() ? context.Data() : "");
    // The rank may be the no-match value of an unknown name.
    if (skill < 0) skill = SkillFromRank(rank >= -1 && rank < NRanks ? rank : int32_t(RankPrivate));
  }
  return LSOK;
}

// ---- groups ----

LSError ArcadeGroup::Serialize(ParamArchive &ar) {
  // The group has only its side as an entry of its own. Units, waypoints and triggers are lists of
  // subclasses, each element serialized by its own method.
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames));
  PAR_CHECK(ar.SerializeArrayOfClasses("Vehicles", units, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Waypoints", waypoints, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Sensors", sensors, 1));
  return LSOK;
}

// ---- intel ----

namespace {

// The number of the world class's entry, or the value kept when the class
// lacks it.
float WorldClassFloat(const ParamEntry &world, const char *name, float kept) {
  // An entry in the error state counts as absent, so its value is never read.
  ParamEntryPtr entry = world.FindEntry(name);
  return entry && !entry->IsError() ? entry->GetFloat() : kept;
}

RString WorldClassText(const ParamEntry &world, const char *name) {
  ParamEntryPtr entry = world.FindEntry(name);
  return entry && !entry->IsError() ? entry->GetValue() : RString();
}

} // namespace

// Fixed defaults come first, then the current world's class in CfgWorlds overrides the weather,
// fog, date and time it defines. Without a world name, or with an unknown one, the fixed values
// stand.
void ArcadeIntel::Reset() {
  // Rows and columns run east, west, guerrila, the order of the enum in Serialize. West and
  // guerrila start as friends of each other, and east is friendly only to itself.
  static constexpr float friendship[Sides][Sides] = {{1, 0, 0}, {0, 1, 1}, {0, 1, 1}};
  for (int i = 0; i < Sides; ++i)
    for (int j = 0; j < Sides; ++j) friends[i][j] = friendship[i][j];
  year = 1985;
  month = 5;
  day = 10;
  hour = 7;
  minute = 30;
  weather = weatherForecast = 0.5f;
  fog = fogForecast = 0;
  const RString &worldName = Glob().header.worldName;
  if (!worldName.IsEmpty()) {
    ParamEntryPtr worlds = Pars() >> "CfgWorlds";
    ParamEntryPtr world = worlds && !worlds->IsError() ? worlds->FindEntry(worldName.Data()) : ParamEntryPtr();
    if (world && world->IsClass()) {
      weather = WorldClassFloat(*world, "startWeather", weather);
      weatherForecast = WorldClassFloat(*world, "forecastWeather", weatherForecast);
      fog = WorldClassFloat(*world, "startFog", fog);
      fogForecast = WorldClassFloat(*world, "forecastFog", fogForecast);
      // Each field read replaces its default; a field the text lacks keeps
      // it.
      int date[3] = {day, month, year};
      const RString startDate = WorldClassText(*world, "startDate");
      // The text is day/month/year, and sscanf returns how many fields it read. "25/6" sets day
      // and month and keeps the year 1985; an empty text returns a negative count, so none of the
      // three tests passes.
      const int dateFields = std::sscanf(startDate.Data() ? startDate.Data() : "", "%d/%d/%d", &date[0], &date[1], &date[2]);
      if (dateFields >= 1) day = date[0];
      if (dateFields >= 2) month = date[1];
      // Years below 100 are taken as 19xx: 85 becomes 1985, while 2001 stays as written.
      if (dateFields >= 3) year = date[2] < 100 ? date[2] + 1900 : date[2];
      int time[2] = {hour, minute};
      const RString startTime = WorldClassText(*world, "startTime");
      // Hours and minutes are also taken one by one: "5" sets the hour to 5 and leaves the minute
      // at 30.
      const int timeFields = std::sscanf(startTime.Data() ? startTime.Data() : "", "%d:%d", &time[0], &time[1]);
      if (timeFields >= 1) hour = time[0];
      if (timeFields >= 2) minute = time[1];
    }
  }
  viewDistance = 0;
  briefingName = RString();
  briefingDescription = RString();
}

// Just the guerrila's friendship with west and with east is stored; on loading the rest of the
// matrix is rebuilt from those two numbers.
LSError ArcadeIntel::Serialize(ParamArchive &ar) {
  enum { E = 0, W = 1, G = 2 };
  PAR_CHECK(ar.Serialize("briefingName", briefingName, 2, RString()));
  PAR_CHECK(ar.Serialize("briefingDescription", briefingDescription, 2, RString()));
  if (ar.GetArVersion() >= 10) {
    PAR_CHECK(ar.Serialize("resistanceWest", friends[W][G], 1, 1.0f));
    PAR_CHECK(ar.Serialize("resistanceEast", friends[E][G], 1, 0.0f));
  } else {
    // Before version 10 a single number covered both sides, east getting the remainder: a
    // resistance of 0.25 means 0.25 towards west and 0.75 towards east.
    PAR_CHECK(ar.Serialize("resistance", friends[W][G], 1, 1.0f));
    if (ar.IsLoading() && ar.GetPass() == 1) friends[E][G] = 1 - friends[W][G];
  }
  // Runs after both forms have been read, since it mirrors their values to make the matrix
  // symmetric. Each side is fully friendly to itself, and east and west are always enemies after a
  // load.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    friends[E][E] = friends[W][W] = friends[G][G] = 1;
    friends[E][W] = friends[W][E] = 0;
    friends[G][E] = friends[E][G];
    friends[G][W] = friends[W][G];
  }
  // The defaults from here on are constants, not the values Reset may have taken from the world's
  // class.
  PAR_CHECK(ar.Serialize("startWeather", weather, 1, 0.5f));
  PAR_CHECK(ar.Serialize("startFog", fog, 1, 0.0f));
  PAR_CHECK(ar.Serialize("forecastWeather", weatherForecast, 1, 0.5f));
  PAR_CHECK(ar.Serialize("forecastFog", fogForecast, 1, 0.0f));
  PAR_CHECK(ar.Serialize("viewDistance", viewDistance, 1, 0.0f));
  PAR_CHECK(ar.Serialize("year", year, 1, int32_t(1985)));
  PAR_CHECK(ar.Serialize("month", month, 1, int32_t(5)));
  PAR_CHECK(ar.Serialize("day", day, 1, int32_t(10)));
  PAR_CHECK(ar.Serialize("hour", hour, 1, int32_t(7)));
  PAR_CHECK(ar.Serialize("minute", minute, 1, int32_t(30)));
  return LSOK;
}
