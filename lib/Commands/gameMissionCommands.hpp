#pragma once
// The script commands that read and steer the mission's global state: game
// and day time, time acceleration and jumps, weather, view distance and
// terrain grid, the music, effects and radio volumes, title and cut fades,
// saving and loading, the end of the mission, the init commands and script,
// the mission's state machines and a few global flags. Each is the callback
// of its row in the game's command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/rString.hpp"

// The folder "generateComRef" writes "comref.xml" into: by default the
// root of the file system, where the command has always put it; empty: the
// command writes nothing.
RString &ComRefOutputFolder();
// The distribution this build belongs to; "distributionRegion" maps it.
constexpr int DistributionId = 1287;

// ---- time, clock and acceleration ----
GameValue GameTime(GameState *state);
GameValue DayTime(GameState *state);
GameValue GetAcceleratedTime(GameState *state);
GameValue SetAcceleratedTime(GameState *state, const GameValue &factor);
GameValue SkipDayTime(GameState *state, const GameValue &hours);
GameValue DateToNumber(GameState *state, const GameValue &date);
// setDate [year, month, day, hour, minute], each rounded; no range check.
GameValue SetDate(GameState *state, const GameValue &date);
GameValue Benchmark(GameState *state);
GameValue GetServerTime(GameState *state);
GameValue GetEstimatedEndServerTime(GameState *state);
GameValue EstimatedTimeLeft(GameState *state, const GameValue &seconds);
GameValue GetPlayerRespawnTime(GameState *state);

// ---- weather ----
GameValue GetOvercast(GameState *state);
GameValue GetOvercastForecast(GameState *state);
GameValue GetFog(GameState *state);
GameValue GetFogForecast(GameState *state);
GameValue GetRain(GameState *state);
GameValue GetNextWeatherChange(GameState *state);
GameValue SetOvercast(GameState *state, const GameValue &time, const GameValue &value);
GameValue SetFog(GameState *state, const GameValue &time, const GameValue &value);
GameValue SetRain(GameState *state, const GameValue &time, const GameValue &value);
GameValue SetWind(GameState *state, const GameValue &wind);
GameValue SurfaceIsWater(GameState *state, const GameValue &position);

// ---- view distance and terrain ----
GameValue SetViewDistance(GameState *state, const GameValue &distance);
GameValue GetViewDistance(GameState *state);
GameValue SetTerrainGrid(GameState *state, const GameValue &grid);

// ---- sound and fades ----
GameValue SetMusicVolume(GameState *state, const GameValue &time, const GameValue &volume);
GameValue SetSoundVolume(GameState *state, const GameValue &time, const GameValue &volume);
GameValue SetRadioVolume(GameState *state, const GameValue &time, const GameValue &volume);
GameValue GetMusicVolume(GameState *state);
GameValue GetSoundVolume(GameState *state);
GameValue GetRadioVolume(GameState *state);
GameValue GameTitleFadeOut(GameState *state, const GameValue &seconds);
GameValue CutFadeOut(GameState *state, const GameValue &layer, const GameValue &seconds);
GameValue ShowSubtitles(GameState *state, const GameValue &show);
GameValue EnableRadio(GameState *state, const GameValue &enable);
GameValue EnableSentences(GameState *state, const GameValue &enable);
GameValue ShowCinemaBorder(GameState *state, const GameValue &show);

// ---- mission flow and global state ----
GameValue IsServer(GameState *state);
GameValue IsMultiplayer(GameState *state);
GameValue IsDedicated(GameState *state);
GameValue CadetMode(GameState *state);
GameValue NamespaceMission(GameState *state);
GameValue NamespaceUI(GameState *state);
GameValue NamespaceParsing(GameState *state);
GameValue SaveGame(GameState *state);
GameValue LoadGame(GameState *state);
GameValue IsSavingEnabled(GameState *state);
// enableSaving enable, or [enable, save]: saving switched on, or off (with
// save, only once the save it requests has been made).
GameValue EnableSaving(GameState *state, const GameValue &operand);
GameValue EnableEndDialog(GameState *state);
GameValue ForceEnd(GameState *state);
GameValue GenerateComRef(GameState *state);
GameValue TextLog(GameState *state, const GameValue &value);
GameValue TextDebugLog(GameState *state, const GameValue &value);
GameValue MissionProcessInitCommands(GameState *state);
GameValue MissionRunInitScript(GameState *state);
GameValue SelectNoPlayer(GameState *state);
GameValue EnableEnvironment(GameState *state, const GameValue &enable);
GameValue DisableUserInput(GameState *state, const GameValue &disable);
GameValue SetAperture(GameState *state, const GameValue &aperture);
GameValue SetCamUseNVG(GameState *state, const GameValue &use);
GameValue AirportSetSide(GameState *state, const GameValue &index, const GameValue &side);
GameValue PlayersNumber(GameState *state, const GameValue &side);
GameValue GetDistributionRegion(GameState *state);
GameValue FSMIsCompleted(GameState *state, const GameValue &id);
// startLoadingScreen [text] or [text, resource]: the world's loading screen
// with the text, from the resource class (the world's default when none).
GameValue LoadingScreenStart(GameState *state, const GameValue &operand);
GameValue LoadingScreenEnd(GameState *state);
GameValue LoadingScreenUpdate(GameState *state, const GameValue &progress);
GameValue CamSetFOVRange(GameState *state, const GameValue &camera, const GameValue &range);
GameValue CamPrepareFOVRange(GameState *state, const GameValue &camera, const GameValue &range);
GameValue ObjSetPosASL2(GameState *state, const GameValue &object, const GameValue &position);
