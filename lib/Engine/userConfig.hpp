#pragma once
// The two configuration files of the user: the game's user configuration
// file (relative to the working folder) and the current user's profile, a
// text configuration file in the user's profile folder.
#include "Es/Strings/rString.hpp"

class ParamFile;
class GameDataNamespace;

// The user configuration file, relative to the working folder.
extern const char *GameConfigFileName;
// Parses the user configuration file (with the preprocessor) into config;
// the parser's result (LSOK also when the file does not exist).
[[nodiscard]] int ParseGameConfig(ParamFile &config);

// The current user's profile file: the user's profile folder, the encoded
// user name and ".cfg"; empty without a profile folder.
RString GetUserParamsPath();
// Parses the current user's profile into file (which should be empty) and
// answers whether it exists and parsed. Otherwise the file is given the
// profile's path as its name, so that saving it creates the profile.
bool ParseUserParams(ParamFile &file, GameDataNamespace *globals = nullptr);
