// The mission, time, weather and sound commands. Numbers read nil as 0 and
// bools nil as false; numbers that name things or times in milliseconds are
// rounded by RoundScriptIndex, and a number it cannot round (NaN, out of
// range) leaves the command without effect.
#include "lib/Commands/gameMissionCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "El/Evaluator/commandDocs.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {

// Seconds of an hour, hours and minutes of a year, and half a second in
// years (the numbers of a date are rounded to the nearest second).
constexpr float SecondsPerHour = 3600.0f;
// A year counts as 365 days whatever its number: 365 x 24 = 8760 hours, x 60 = 525600 minutes, x
// 60 = 31536000 seconds. SkipDayTime divides by the same figure that DateToNumber uses, so both
// measure time as fractions of one length of year.
constexpr float HoursPerYear = 8760.0f;
constexpr float MinutesPerYear = 525600.0f;
constexpr float HalfSecondInYears = 0.5f / 31536000.0f;
// Beyond two hours no mission end is estimated.
constexpr float LongestEstimate = 7200.0f;
// Fog stays below this.
constexpr float MaxScriptFog = 0.9f;
// The side of a SIDE operand that is none.
constexpr int32_t UnknownSide = 4;

// The landscape's caches around the scene camera, for a new view distance.
void RefreshLandscapeAroundCamera() {
  // Without a landscape, a scene or a camera there is nothing to rebuild, and the new distance is
  // simply kept.
  if (!GLandscape || !GScene) return;
  if (const Camera *camera = GScene->GetCamera()) GLandscape->RecreateCaches(camera->Position());
}

GameValue Nothing() { return GameValue(); }

// The cast gives null for any value that does not hold a side, so such an operand becomes
// UnknownSide (4) and callers go on without an error.
int32_t SideOfValue(const GameValue &value) {
  const auto *side = dynamic_cast<const GameDataSide *>(value.GetData());
  return side ? side->GetSide() : UnknownSide;
}

// A time in ms from now after the seconds; false when the seconds round to
// nothing or the time leaves the range of a game time.
bool MsAfterNow(float seconds, int32_t &time) {
  // The sum is made in 64 bits because a late game time plus a long delay can pass the 32-bit
  // limit: 2147483000 ms + 1000 ms = 2147484000, above 2147483647, so the answer is false and the
  // caller's time is left unwritten.
  int32_t ms = 0;
  if (!RoundScriptIndex(seconds * 1000.0f, ms)) return false;
  const int64_t at = int64_t(Glob().time) + ms;
  if (at < INT32_MIN || at > INT32_MAX) return false;
  time = int32_t(at);
  return true;
}

// The fade of one channel: its target, reached after the seconds (a fade
// of at most 0.01 s sets the current volume too).
template <class Set> GameValue FadeChannel(const GameValue &time, const GameValue &volume, Set set) {
  // The computed time is not used further. The call only screens the seconds, so that a fade that
  // cannot be expressed as a game time changes no volume; the sound scene gets the duration
  // itself.
  int32_t at = 0;
  const float seconds = time.GetScalar();
  if (!MsAfterNow(seconds, at)) return Nothing();
  // The script gives the time first and the volume second, while the setters take the volume
  // first. The lambdas of the three volume commands keep this order.
  if (GSoundScene) set(*GSoundScene, volume.GetScalar(), seconds);
  return Nothing();
}

float NumberAt(const GameArrayType &array, int index) { return array[index].GetScalar(); }

bool IsNumber(const GameValue &value) { return value.GetType() == GameScalar; }

} // namespace

// Returns a reference to the one static folder, so assigning through it changes where later runs
// of GenerateComRef write.
RString &ComRefOutputFolder() {
  static RString folder("/");
  return folder;
}

// ---- time, clock and acceleration ----

GameValue GameTime(GameState *) { return GameValue(float(Glob().time) * 0.001f); }

// The clock holds the time of day as a fraction of a day: 0.75 becomes 18.0 hours.
GameValue DayTime(GameState *) { return GameValue(Glob().clock.GetTimeOfDay() * 24.0f); }

GameValue GetAcceleratedTime(GameState *) { return GameValue(GWorld->GetTimeAcceleration()); }

GameValue SetAcceleratedTime(GameState *, const GameValue &factor) {
  GWorld->SetTimeAcceleration(factor.GetScalar());
  return Nothing();
}

// The clock moves first, because the sky is then recalculated from it. The weather, the objects
// and the world are told afterwards, so they meet a clock that already shows the new time.
GameValue SkipDayTime(GameState *, const GameValue &hours) {
  const float h = hours.GetScalar();
  if (!std::isfinite(h)) return Nothing();
  // The clock counts in years: 12 hours are 12 / 8760 = 0.00137. When it refuses the step, nothing
  // else may run, or weather and world would jump without the clock.
  if (!Glob().clock.AdvanceTime(h / HoursPerYear)) return Nothing();
  const float seconds = h * SecondsPerHour;
  GWorld->RecalculateSkyForClock();
  // The weather is simulated over the skipped time in seconds, 43200 for 12 hours, and only then
  // are the objects notified. The world's own step below runs even without a landscape.
  if (GLandscape) {
    GLandscape->SimulateWeather(seconds);
    GLandscape->NotifyObjectsTimeSkipped();
  }
  GWorld->OnTimeSkipped(seconds);
  return Nothing();
}

// Gives the part of the year that has passed at the date. Anything but an array of five numbers
// gives -1 with no script error, unlike SetDate. The year itself is not part of the result; it
// only selects the month lengths.
GameValue DateToNumber(GameState *, const GameValue &date) {
  const GameValue none(-1.0f);
  if (date.GetType() != GameArray) return none;
  const GameArrayType &array = date.GetArray();
  if (array.Size() != 5) return none;
  for (int i = 0; i < 5; ++i)
    if (!IsNumber(array[i])) return none;
  // Only year and month are rounded, since they select month lengths. Day, hour and minute keep
  // their fractions, so an hour of 12.5 counts as half past twelve.
  int32_t year = 0, month = 0;
  if (!RoundScriptIndex(NumberAt(array, 0), year) || !RoundScriptIndex(NumberAt(array, 1), month)) return none;
  // Any month would do for a script: outside 1..12 the sum would read past
  // the month table.
  month = std::clamp(month, 1, 12);
  // Days count from 1 and the months of the loop from 0. For [2007, 3, 1, 12, 0] the start is 0,
  // the loop adds 31 and 28 to make 59, and the result is 59 / 365 + 12 / 8760 = 0.1630, plus the
  // half second.
  float days = NumberAt(array, 2) - 1.0f;
  for (int m = 0; m < month - 1; ++m) days += float(Clock::GetDaysInMonth(year, m));
  const float result = days / 365.0f + NumberAt(array, 3) / HoursPerYear + NumberAt(array, 4) / MinutesPerYear +
                       HalfSecondInYears;
  return GameValue(result);
}

// All five elements are checked before the first is converted, so an array with one wrong element
// leaves the date as it was.
GameValue SetDate(GameState *state, const GameValue &date) {
  const GameArrayType &array = date.GetArray();
  if (!CheckArraySize(state, array, 5)) return Nothing();
  for (int i = 0; i < 5; ++i)
    if (!CheckType(state, array[i], GameScalar)) return Nothing();
  int parts[5];
  for (int i = 0; i < 5; ++i) parts[i] = RoundToInt(array[i].GetScalar());
  if (GWorld) GWorld->SetDate(parts[0], parts[1], parts[2], parts[3], parts[4]);
  return Nothing();
}

GameValue Benchmark(GameState *) { return GameValue(GBenchmark); }

GameValue GetServerTime(GameState *) {
  // The network manager counts in milliseconds, scripts in seconds.
  return GameValue(float(NetworkManager::GetInstance().GetServerTime()) * 0.001f);
}

GameValue GetEstimatedEndServerTime(GameState *) {
  return GameValue(float(NetworkManager::GetInstance().GetEstimatedEndServerTime()) * 0.001f);
}

// Turns a remaining time into an absolute end: 90 seconds at game time 60000 ms store 150000.
GameValue EstimatedTimeLeft(GameState *, const GameValue &seconds) {
  const float s = seconds.GetScalar();
  // More than 7200 seconds withdraws an earlier estimate, while exactly 7200 still sets one. NaN
  // fails this comparison and is then refused by MsAfterNow, which keeps the earlier estimate.
  if (s > LongestEstimate) {
    NetworkManager::GetInstance().SetEstimatedEndTime(NetworkManager::NoEstimatedEnd);
    return Nothing();
  }
  int32_t at = 0;
  if (MsAfterNow(s, at)) NetworkManager::GetInstance().SetEstimatedEndTime(at);
  return Nothing();
}

GameValue GetPlayerRespawnTime(GameState *) {
  int32_t seconds = 0;
  // The remaining time is given in whole seconds, and as 0 when it cannot be rounded.
  if (!RoundScriptIndex(NetworkManager::GetInstance().GetRespawnRemainingTime(), seconds)) seconds = 0;
  return GameValue(float(seconds));
}

// ---- weather ----

GameValue GetOvercast(GameState *) { return GameValue(GWorld->_actualOvercast); }
GameValue GetOvercastForecast(GameState *) { return GameValue(GWorld->_wantedOvercast); }
GameValue GetFog(GameState *) { return GameValue(GWorld->_actualFog); }
GameValue GetFogForecast(GameState *) { return GameValue(GWorld->_wantedFog); }
// Rain is read from the landscape, not from the world like overcast and fog, hence the 0 when
// there is no landscape.
GameValue GetRain(GameState *) { return GameValue(GLandscape ? GLandscape->GetRainDensity() : 0.0f); }
GameValue GetNextWeatherChange(GameState *) {
  // The change is stored as a point on the weather's own clock, so the current weather time is
  // subtracted to give what remains.
  return GameValue(GWorld->_nextWeatherChange - GWorld->_weatherTime);
}

GameValue SetOvercast(GameState *, const GameValue &time, const GameValue &value) {
  // SetWeather takes overcast and fog in one call. This command passes -1 in the place of fog, and
  // SetFog passes -1 in the place of overcast.
  GWorld->SetWeather(value.GetScalar(), -1.0f, time.GetScalar());
  return Nothing();
}

GameValue SetFog(GameState *, const GameValue &time, const GameValue &value) {
  // Only the upper end is limited here: 1.0 becomes 0.9, while 0.3 or a negative number is passed
  // on unchanged.
  GWorld->SetWeather(-1.0f, std::min(value.GetScalar(), MaxScriptFog), time.GetScalar());
  return Nothing();
}

GameValue SetRain(GameState *, const GameValue &time, const GameValue &value) {
  if (GLandscape) (void)GLandscape->SetRain(value.GetScalar(), time.GetScalar());
  return Nothing();
}

GameValue SetWind(GameState *state, const GameValue &wind) {
  const GameArrayType &array = wind.GetArray();
  // An array of another size is ignored without an error, whereas an element of the wrong type is
  // reported.
  if (array.Size() != 3) return Nothing();
  for (int i = 0; i < 2; ++i) {
    if (!IsNumber(array[i])) {
      state->TypeError(GameScalar, array[i].GetType());
      return Nothing();
    }
  }
  if (!CheckType(state, array[2], GameBool)) return Nothing();
  // The script's second number is the world's z, so it goes in as the third argument, with a
  // vertical wind of 0 between the two.
  if (GLandscape) GLandscape->SetWind(NumberAt(array, 0), 0, NumberAt(array, 1), array[2].GetBool());
  return Nothing();
}

// Compares the terrain height at the point with the sea level. A third element is accepted, so a
// full position works, but it is neither read nor checked.
GameValue SurfaceIsWater(GameState *state, const GameValue &position) {
  const GameArrayType &array = position.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 2);
    return GameValue(false);
  }
  for (int i = 0; i < 2; ++i) {
    if (!IsNumber(array[i])) {
      state->TypeError(GameScalar, array[i].GetType());
      return GameValue(false);
    }
  }
  if (!GLandscape) return GameValue(false);
  // The comparison is strict: ground at -2.5 under a sea at 0 is water, ground exactly at sea
  // level is not.
  return GameValue(GLandscape->SurfaceY(NumberAt(array, 0), NumberAt(array, 1)) < GLandscape->GetSeaLevel());
}

// ---- view distance and terrain ----

GameValue SetViewDistance(GameState *, const GameValue &distance) {
  // The wish is stored first, then the distance is set for the current game mode, and last the
  // caches are rebuilt around the camera. Rebuilding earlier would still use the old distance.
  GWorld->_viewDistanceHard = distance.GetScalar();
  GWorld->SetViewDistance(GWorld->GetMode());
  RefreshLandscapeAroundCamera();
  return Nothing();
}

GameValue GetViewDistance(GameState *) {
  float viewDistance = 0, terrainGrid = 0;
  // Asks for the limits of the current mode instead of returning the stored wish, so the answer
  // may differ from what a script has set. The terrain grid is needed only to make the call.
  GWorld->GetViewDistanceLimits(viewDistance, terrainGrid, GWorld->GetMode());
  return GameValue(viewDistance);
}

GameValue SetTerrainGrid(GameState *, const GameValue &grid) {
  GWorld->SetTerrainGrid(grid.GetScalar(), true);
  return Nothing();
}

// ---- sound and fades ----

GameValue SetMusicVolume(GameState *, const GameValue &time, const GameValue &volume) {
  return FadeChannel(time, volume, [](SoundScene &s, float v, float t) { s.SetMusicVolume(v, t); });
}
GameValue SetSoundVolume(GameState *, const GameValue &time, const GameValue &volume) {
  return FadeChannel(time, volume, [](SoundScene &s, float v, float t) { s.SetEffectsVolume(v, t); });
}
GameValue SetRadioVolume(GameState *, const GameValue &time, const GameValue &volume) {
  return FadeChannel(time, volume, [](SoundScene &s, float v, float t) { s.SetRadioVolume(v, t); });
}
// Without a sound scene the three volumes read as 0.
GameValue GetMusicVolume(GameState *) { return GameValue(GSoundScene ? GSoundScene->GetMusicVolume() : 0.0f); }
GameValue GetSoundVolume(GameState *) { return GameValue(GSoundScene ? GSoundScene->GetEffectsVolume() : 0.0f); }
GameValue GetRadioVolume(GameState *) { return GameValue(GSoundScene ? GSoundScene->GetRadioVolume() : 0.0f); }

GameValue GameTitleFadeOut(GameState *, const GameValue &seconds) {
  const float s = seconds.GetScalar();
  // Seconds stay a float here and are not rounded, so infinity and NaN have to be refused
  // separately.
  if (!std::isfinite(s)) return Nothing();
  GWorld->TitleFadeOut(s);
  return Nothing();
}

GameValue CutFadeOut(GameState *, const GameValue &layer, const GameValue &seconds) {
  int32_t index = 0;
  const float s = seconds.GetScalar();
  // Both operands are tested before the world is called; a bad layer or a bad duration alone is
  // enough to drop the command.
  if (!RoundScriptIndex(layer.GetScalar(), index) || !std::isfinite(s)) return Nothing();
  GWorld->CutFadeOut(index, s);
  return Nothing();
}

GameValue ShowSubtitles(GameState *, const GameValue &show) {
  // The old setting is the command's result, so a script can put it back later.
  const bool previous = SubtitlesOption;
  SubtitlesOption = show.GetBool();
  return GameValue(previous);
}

GameValue EnableRadio(GameState *, const GameValue &enable) {
  GWorld->_enableRadio = enable.GetBool();
  return Nothing();
}

GameValue ShowCinemaBorder(GameState *, const GameValue &show) {
  // A nil operand reads as false.
  SetCinemaBorderFlag(show.GetBool());
  return Nothing();
}

GameValue EnableSentences(GameState *, const GameValue &enable) {
  GWorld->_enableSentences = enable.GetBool();
  return Nothing();
}

// ---- mission flow and global state ----

GameValue IsServer(GameState *) {
  // Outside a network game this machine is its own server.
  if (GWorld->GetMode() != 0) return GameValue(true);
  // Mode 0 is the network game, the same test IsMultiplayer makes; there the answer depends on
  // whether the network manager has a server.
  return GameValue(NetworkManager::GetInstance().HasServer());
}

GameValue IsMultiplayer(GameState *) { return GameValue(GWorld->GetMode() == 0); }
GameValue IsDedicated(GameState *) { return GameValue(false); }
GameValue CadetMode(GameState *) { return GameValue(Glob().config.GetDifficultySettings().cadetMode); }
GameValue NamespaceMission(GameState *) { return GameValue(static_cast<GameData *>(GWorld->GetMissionNamespace())); }
GameValue NamespaceUI(GameState *) { return GameValue(static_cast<GameData *>(&UINamespace())); }
GameValue NamespaceParsing(GameState *) { return GameValue(static_cast<GameData *>(&ParsingNamespace())); }

GameValue SaveGame(GameState *) {
  // No save is requested while the real player is dead. LoadGame has no such condition.
  if (!IsRealPlayerDead()) GWorld->RequestSave();
  return Nothing();
}

GameValue LoadGame(GameState *) {
  GWorld->RequestLoad();
  return Nothing();
}

GameValue IsSavingEnabled(GameState *) { return GameValue(GWorld && GWorld->IsSavingEnabled()); }

// A single bool sets only the first flag and leaves the save flag true: false acts like [false,
// true]. To switch saving off without the save, a script passes [false, false].
GameValue EnableSaving(GameState *state, const GameValue &operand) {
  bool enable = true, save = true;
  if (operand.GetType() == GameBool) {
    enable = operand.GetBool();
  } else {
    const GameArrayType &args = operand.GetArray();
    if (!CheckArraySize(state, args, 2)) return Nothing();
    // Both elements are checked before either is read, so a half-valid array changes nothing.
    if (!CheckType(state, args[0], GameBool) || !CheckType(state, args[1], GameBool)) return Nothing();
    enable = args[0].GetBool();
    save = args[1].GetBool();
  }
  if (GWorld) GWorld->EnableSaving(enable, save);
  return Nothing();
}

GameValue EnableEndDialog(GameState *) {
  GWorld->_enableEndDialog = true;
  return Nothing();
}

GameValue ForceEnd(GameState *) {
  GWorld->_forceEnd = true;
  return Nothing();
}

GameValue GenerateComRef(GameState *state) {
  const RString &folder = ComRefOutputFolder();
  // The empty folder has to be turned away here also because back() below needs at least one
  // character.
  if (folder.IsEmpty() || !state) return Nothing();
  std::string target = folder.Data();
  // The separator is added only where it is missing: "/" gives "/comref.xml" and "out" gives
  // "out/comref.xml".
  if (target.back() != '/' && target.back() != '\\') target += '/';
  target += "comref.xml";
  // Written under a temporary name first: a failed write leaves no
  // truncated reference behind.
  const std::string temporary = target + ".tmp";
  // Only a successful write is renamed to the final name. After a failure the temporary file is
  // removed and a comref.xml from an earlier run stays as it was.
  if (WriteComRef(*state, temporary.c_str()))
    (void)Platform::RenameFile(temporary, target);
  else
    (void)Platform::DeleteFile(temporary);
  return Nothing();
}

// Both log commands accept a value and discard it, so scripts that use them still run.
GameValue TextLog(GameState *, const GameValue &) { return Nothing(); }
GameValue TextDebugLog(GameState *, const GameValue &) { return Nothing(); }

GameValue MissionProcessInitCommands(GameState *) {
  GWorld->ProcessInitCommands();
  return Nothing();
}

GameValue MissionRunInitScript(GameState *) {
  GWorld->RunInitScript();
  return Nothing();
}

GameValue SelectNoPlayer(GameState *) {
  // The camera is released first, then the player and the real player are cleared, so that none of
  // the three still refers to the old unit.
  GWorld->SwitchCameraTo(nullptr, GWorld->GetCameraType(), true);
  GWorld->SetPlayerOn(nullptr);
  GWorld->SetRealPlayer(nullptr);
  return Nothing();
}

GameValue EnableEnvironment(GameState *, const GameValue &enable) {
  // The stored flag has the opposite sense of the operand, so a nil operand, read as false,
  // disables the environment.
  GEnvironmentDisabled = !enable.GetBool();
  return Nothing();
}

GameValue DisableUserInput(GameState *, const GameValue &disable) {
  GWorld->DisableUserInput(disable.GetBool());
  return Nothing();
}

GameValue SetAperture(GameState *, const GameValue &aperture) {
  if (!GWorld) return Nothing();
  const float value = aperture.GetScalar();
  // Stores the inverse square of the operand: 2 gives 0.25 and 4 gives 0.0625. Zero, negative
  // numbers, nil and NaN all give -1, a value the formula itself cannot produce.
  GWorld->_apertureSet = value > 0 ? 1.0f / (value * value) : -1.0f;
  return Nothing();
}

GameValue SetCamUseNVG(GameState *, const GameValue &use) {
  if (GWorld) GWorld->_camUseNVG = use.GetBool();
  return Nothing();
}

GameValue AirportSetSide(GameState *, const GameValue &index, const GameValue &side) {
  int32_t i = 0;
  if (!RoundScriptIndex(index.GetScalar(), i)) return Nothing();
  // An operand that is no side is still passed on, as side 4.
  GWorld->SetAirportSide(i, SideOfValue(side));
  return Nothing();
}

GameValue PlayersNumber(GameState *, const GameValue &side) {
  const int32_t wanted = SideOfValue(side);
  const NetworkManager &network = NetworkManager::GetInstance();
  int count = 0;
  for (int i = 0; i < network.GetPlayerCount(); ++i) {
    const NetworkManager::PlayerInfo info = network.GetPlayerInfo(i);
    // A player of the wanted side counts unless his state is 1 with bit 2 of the flags clear:
    // state 1 with flags 4 counts, state 1 with flags 3 does not.
    if (info.side == wanted && (info.state != 1 || (info.flags & (1 << 2)) != 0)) ++count;
  }
  return GameValue(float(count));
}

GameValue GetDistributionRegion(GameState *) {
  constexpr int First = 1459, Last = 1466;
  // Numbers 1459 to 1466 map to regions 1 to 8 and any other to 0, so the present DistributionId
  // of 1287 gives 0.
  const int region = DistributionId >= First && DistributionId <= Last ? DistributionId - First + 1 : 0;
  return GameValue(float(region));
}

GameValue FSMIsCompleted(GameState *, const GameValue &id) {
  int32_t machine = 0;
  // An id that cannot be rounded counts as completed, so a script waiting for that machine goes
  // on. The same holds for an id under which the world finds no machine.
  if (!RoundScriptIndex(id.GetScalar(), machine)) return GameValue(true);
  return GameValue(GWorld->GetFSM(machine) == nullptr);
}

// Takes one or two strings and checks both before the world is called, so a wrong element opens no
// screen. An empty array is an error too, as the text is required.
GameValue LoadingScreenStart(GameState *state, const GameValue &operand) {
  const GameArrayType &args = operand.GetArray();
  if (args.Size() < 1 || args.Size() > 2) {
    state->SetError(EvalDim, args.Size(), 2);
    return Nothing();
  }
  RString resource;
  if (args.Size() == 2) {
    if (!CheckType(state, args[1], GameString)) return Nothing();
    resource = args[1].GetString();
  }
  if (!CheckType(state, args[0], GameString)) return Nothing();
  if (GWorld) GWorld->StartLoadingScreen(args[0].GetString(), resource);
  return Nothing();
}

GameValue LoadingScreenEnd(GameState *) {
  // Without an open loading screen the command has no effect, so a script may end one more often
  // than it started one.
  if (GWorld && GWorld->_loadingScreen) GWorld->CloseLoadingScreen();
  return Nothing();
}

GameValue LoadingScreenUpdate(GameState *, const GameValue &progress) {
  const float value = progress.GetScalar();
  // Only NaN is refused. The progress is not limited here, so 1.5 reaches the world as 1.5.
  if (!GWorld || std::isnan(value)) return Nothing();
  GWorld->UpdateLoadingScreen(value);
  return Nothing();
}

// These three commands accept their operands and do nothing with them; the result is nil and no
// error is raised.
GameValue CamSetFOVRange(GameState *, const GameValue &, const GameValue &) { return Nothing(); }
GameValue CamPrepareFOVRange(GameState *, const GameValue &, const GameValue &) { return Nothing(); }
GameValue ObjSetPosASL2(GameState *, const GameValue &, const GameValue &) { return Nothing(); }
