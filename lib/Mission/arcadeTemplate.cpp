#include "lib/Mission/arcadeTemplate.hpp"

#include <cstdio>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

const EnumNameEntry *LockStateNames() {
  static const EnumNameEntry names[] = {
      {LSUnlocked, "UNLOCKED"}, {LSDefault, "DEFAULT"}, {LSLocked, "LOCKED"}, {-1, ""}};
  return names;
}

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

const EnumNameEntry UnitSpeedSettingNames[] = {
    {0, "AUTO"}, {1, "SLOW"}, {2, "NORMAL"}, {3, "FAST"}, {-1, ""},
};

const EnumNameEntry SurfaceTypeNames[] = {
    {0, "grass"}, {1, "rock"}, {2, "sand"}, {3, "mud"}, {4, "gravel"}, {5, "asphalt"}, {-1, ""},
};

float SkillFromRank(int32_t rank) { return 0.2f + float(rank) * 2.0f / 15.0f; }

// ---- effects ----

LSError ArcadeEffects::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("condition", condition, 1, RString("true")));
  PAR_CHECK(ar.Serialize("sound", sound, 1, RString("$NONE$")));
  PAR_CHECK(ar.Serialize("voice", voice, 1, RString()));
  PAR_CHECK(ar.Serialize("soundEnv", soundEnv, 1, RString()));
  PAR_CHECK(ar.Serialize("soundDet", soundDet, 1, RString()));
  PAR_CHECK(ar.Serialize("track", track, 1, RString("$NONE$")));
  PAR_CHECK(ar.Serialize("titleType", titleType, 1, TitleNone));
  PAR_CHECK(ar.SerializeEnum("titleEffect", titleEffect, 1, TitEffectNames, int32_t(TitPlain)));
  PAR_CHECK(ar.Serialize("title", title, 1, RString()));
  return LSOK;
}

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

void ArcadeEffects::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  NetworkMessageEffects::CreateFormat(format);
  NetworkMessageEffects::BindMembers(format);
}

int32_t ArcadeEffects::TransferMsg(NetworkMessageContext &context) {
  if (!dynamic_cast<NetworkMessageEffects *>(context.GetNetworkMessage())) return TMBadMessage;
  if (const TMError e = context.Transfer("condition", condition); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("sound", sound); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("voice", voice); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("soundEnv", soundEnv); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("soundDet", soundDet); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("track", track); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("titleType", titleType); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("titleEffect", titleEffect); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("title", title); TransferFailed(e)) return e;
  return TMOK;
}

// ---- waypoints ----

void WaypointInfo::CompileStatements() {
  compiledCond.Clear();
  compiledActiv.Clear();
  if (!CompileMissionCode(expCond, compiledCond)) compiledCond.Clear();
  if (!CompileMissionCode(expActiv, compiledActiv)) compiledActiv.Clear();
}

WaypointInfo::WaypointInfo(const WaypointInfo &other) : SerializeClass(other) {
  *this = other;
  CompileStatements();
}

void WaypointInfo::Init() {
  WaypointInfo defaults;
  *this = std::move(defaults);
}

// ---- intel ----

namespace {

// The number of the world class's entry, or the value kept when the class
// lacks it.
float WorldClassFloat(const ParamEntry &world, const char *name, float kept) {
  ParamEntryPtr entry = world.FindEntry(name);
  return entry && !entry->IsError() ? entry->GetFloat() : kept;
}

RString WorldClassText(const ParamEntry &world, const char *name) {
  ParamEntryPtr entry = world.FindEntry(name);
  return entry && !entry->IsError() ? entry->GetValue() : RString();
}

} // namespace

void ArcadeIntel::Reset() {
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
      const int dateFields = std::sscanf(startDate.Data() ? startDate.Data() : "", "%d/%d/%d", &date[0], &date[1], &date[2]);
      if (dateFields >= 1) day = date[0];
      if (dateFields >= 2) month = date[1];
      if (dateFields >= 3) year = date[2] < 100 ? date[2] + 1900 : date[2];
      int time[2] = {hour, minute};
      const RString startTime = WorldClassText(*world, "startTime");
      const int timeFields = std::sscanf(startTime.Data() ? startTime.Data() : "", "%d:%d", &time[0], &time[1]);
      if (timeFields >= 1) hour = time[0];
      if (timeFields >= 2) minute = time[1];
    }
  }
  viewDistance = 0;
  briefingName = RString();
  briefingDescription = RString();
}
