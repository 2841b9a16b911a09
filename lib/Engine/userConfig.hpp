#pragma once
// The two configuration files of the user: the game's user configuration
// file (relative to the working folder) and the profile parameter file of a
// player, a text configuration file in the player's folder that holds every
// per-player setting. The file is never kept open: each owner parses it into
// a temporary file, changes its own keys and saves the whole tree back.
#include <functional>

#include "Es/Strings/rString.hpp"

class ParamFile;
class GameDataNamespace;
class GameVarSpace;
class ParamArchiveLoad;
class ParamArchiveSave;

// The user configuration file, relative to the working folder.
extern const char *GameConfigFileName;
// Parses the user configuration file (with the preprocessor) into config;
// the parser's result (LSOK also when the file does not exist).
[[nodiscard]] int ParseGameConfig(ParamFile &config);

// Sees the configuration files handed to the writers that do nothing in
// this program (SaveGameConfig, Config::SaveDifficulties); tests record
// them.
using ConfigFileObserver = std::function<void(const ParamFile &)>;
// Saves the user configuration file: nothing in this program (the file is
// not written, so its choices last until the program ends). The observer
// installed sees every call with the file.
void SaveGameConfig(ParamFile &config);
// Answers the observer installed before.
ConfigFileObserver SetSaveGameConfigObserver(ConfigFileObserver observer);

// The name of the current player (profile); empty while none is selected.
extern RString GPlayerName;
// The extension of profile files, "cfg".
extern RString GUserParamsExtension;

// The profile file of a player: the player's folder, the encoded name, "."
// and the extension. Empty for an empty name or without a folder. The
// encoding keeps the name inside the player's folder. The flag is accepted
// and not used.
RString GetUserParamsPath(const RString &name, bool flag = false);
// The same for the current player.
RString GetCurrentUserParamsPath(bool flag = false);
// Parses the profile file of a player into file (which should be empty),
// evaluating expressions in globals (may be null); true exactly when the
// file exists and parsed. Otherwise the file is given the profile's path as
// its name, so that saving it creates the profile.
bool ParseUserParamsOf(ParamFile &file, const RString &name, GameDataNamespace *globals = nullptr);
// The same for the current player.
bool ParseUserParams(ParamFile &file, GameDataNamespace *globals = nullptr);
// Loads the current player's profile into a loading archive; false when
// there is no file or the load fails.
bool ParseUserParams(ParamArchiveLoad &ar, GameVarSpace *globals = nullptr);
// Reads the current player's profile into a saving archive, so that saving
// keeps every other key; false when there is no file.
bool ParseUserParams(ParamArchiveSave &ar, GameVarSpace *globals = nullptr);
// Writes a saving archive to the current player's profile; false without a
// current player (or folder) or when the write fails.
bool SaveUserParams(ParamArchiveSave &ar);
