#include "lib/Engine/userConfig.hpp"

#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"

const char *GameConfigFileName = "Quillomere.cfg";

int ParseGameConfig(ParamFile &config) { return config.Parse(GameConfigFileName); }

RString GetUserParamsPath() {
  RString folder = GetCurrentUserDir();
  if (folder.IsEmpty()) return RString();
  std::string path = std::string(folder.Data()) + "/" + EncodeFileName(GetDefaultUserName()).Data() + ".cfg";
  return RString(path.c_str());
}

bool ParseUserParams(ParamFile &file, GameDataNamespace *globals) {
  RString path = GetUserParamsPath();
  if (!path.IsEmpty() && QIFStream::FileExists(path.Data()))
    return file.Parse(path.Data(), nullptr, nullptr, globals) == LSOK;
  file.SetName(RStringB(path.Data() ? path.Data() : ""));
  return false;
}
