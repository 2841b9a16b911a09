/*
 * Builds the path of a player's profile file and parses, loads or saves that file through the
 * parameter-file and archive classes; the game configuration is only parsed here, and saving it
 * just calls an observer. The current-player functions read GPlayerName at each call, so changing
 * it sends the next call to another profile. To save through an archive without losing other
 * owners' keys, read the profile into it with ParseUserParams first, then call SaveUserParams.
 */
#include "lib/Engine/userConfig.hpp"

#include <string>
#include <utility>

#include "El/Common/gameDirs.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"

const char *GameConfigFileName = "Quillomere.cfg";

RString GPlayerName;
RString GUserParamsExtension("cfg");

int ParseGameConfig(ParamFile &config) { return config.Parse(GameConfigFileName); }

namespace {

// The local static is constructed on the first call, so an observer can be installed even during
// static initialisation. An empty function stands for no observer, which SaveGameConfig tests
// before calling.
ConfigFileObserver &SaveGameConfigObserver() {
  static ConfigFileObserver observer;
  return observer;
}

} // namespace

void SaveGameConfig(ParamFile &config) {
  if (SaveGameConfigObserver()) SaveGameConfigObserver()(config);
}

ConfigFileObserver SetSaveGameConfigObserver(ConfigFileObserver observer) {
  return std::exchange(SaveGameConfigObserver(), std::move(observer));
}

RString GetUserParamsPath(const RString &name, bool) {
  if (name.IsEmpty()) return RString();
  const RString folder = GetUserDir(name);
  if (folder.IsEmpty()) return RString();
  const std::string path =
      std::string(folder.Data()) + "/" + EncodeFileName(name).Data() + "." + GUserParamsExtension.Data();
  return RString(path.c_str());
}

RString GetCurrentUserParamsPath(bool flag) { return GetUserParamsPath(GPlayerName, flag); }

namespace {

// The current player's profile path when the file exists; empty otherwise.
RString ExistingCurrentUserParams() {
  const RString path = GetCurrentUserParamsPath();
  if (path.IsEmpty() || !QIFStream::FileExists(path.Data())) return RString();
  return path;
}

} // namespace

bool ParseUserParamsOf(ParamFile &file, const RString &name, GameDataNamespace *globals) {
  const RString path = GetUserParamsPath(name);
  if (!path.IsEmpty() && QIFStream::FileExists(path.Data()))
    return file.Parse(path.Data(), nullptr, nullptr, globals) == LSOK;
  // An empty path gives the file an empty name rather than a null pointer.
  file.SetName(RStringB(path.Data() ? path.Data() : ""));
  return false;
}

bool ParseUserParams(ParamFile &file, GameDataNamespace *globals) { return ParseUserParamsOf(file, GPlayerName, globals); }

bool ParseUserParams(ParamArchiveLoad &ar, GameVarSpace *globals) {
  const RString path = ExistingCurrentUserParams();
  return !path.IsEmpty() && ar.Load(path.Data(), false, false, nullptr, globals);
}

bool ParseUserParams(ParamArchiveSave &ar, GameVarSpace *globals) {
  const RString path = ExistingCurrentUserParams();
  return !path.IsEmpty() && ar.LoadBase(path.Data(), false, false, nullptr, globals);
}

// Tests only that there is a path, not that the file exists as the loading functions do, so a
// player's first save is not refused.
bool SaveUserParams(ParamArchiveSave &ar) {
  const RString path = GetCurrentUserParamsPath();
  return !path.IsEmpty() && ar.Save(path.Data());
}
