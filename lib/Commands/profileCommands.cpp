#include "lib/Commands/profileCommands.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/userConfig.hpp"

namespace {

constexpr const char *ProfileActiveKeys = "activeKeys";

// The current user's parameter file, parsed into a fresh file whose
// expressions evaluate in a fresh namespace.
class UserProfileParams {
public:
  UserProfileParams() : _parsed(ParseUserParams(_file, &_globals)) {}
  bool Parsed() const { return _parsed; }
  ParamFile &File() { return _file; }
  // The whole file under the name it was read from; a failed write leaves
  // the old file (the stream writes beside it and renames).
  void Save() {
    if (_file.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", _file.GetName().Data());
  }

private:
  GameDataNamespace _globals{nullptr, RString(), false};
  ParamFile _file;
  bool _parsed;
};

// Whether a text element of the array equals the key without ASCII case;
// elements of other kinds are skipped.
bool ProfileKeysHold(const ParamEntry &keys, const char *key) {
  for (int i = 0; i < keys.GetSize(); ++i) {
    const IParamArrayValue &item = keys[i];
    if (!item.IsTextValue()) continue;
    const RStringB text = item.GetValueRaw();
    if (stricmp(text.Data() ? text.Data() : "", key) == 0) return true;
  }
  return false;
}

const char *ProfileKeyText(const GameValue &key, RString &holder) {
  holder = key.GetString();
  return holder.Data() ? holder.Data() : "";
}

} // namespace

GameValue KeyActivate(GameState *, const GameValue &keyValue) {
  RString holder;
  const char *key = ProfileKeyText(keyValue, holder);
  UserProfileParams params;
  if (!params.Parsed()) return GameValue();
  ParamEntryPtr keys = params.File().FindEntry(ProfileActiveKeys);
  if (keys) {
    // A hand-edited entry that is no array holds no keys and is kept.
    if (!keys->IsArray() || ProfileKeysHold(*keys, key)) return GameValue();
  } else {
    keys = params.File().AddArray(ProfileActiveKeys);
    if (!keys) return GameValue();
  }
  keys->AddValue(holder);
  params.Save();
  return GameValue();
}

GameValue IsKeyActive(GameState *, const GameValue &keyValue) {
  RString holder;
  const char *key = ProfileKeyText(keyValue, holder);
  UserProfileParams params;
  if (!params.Parsed()) return GameValue(false);
  ParamEntryPtr keys = params.File().FindEntry(ProfileActiveKeys);
  return GameValue(keys && keys->IsArray() && ProfileKeysHold(*keys, key));
}

GameValue SetArmoryPoints(GameState *, const GameValue &points) {
  UserProfileParams params;
  if (!params.Parsed()) return GameValue();
  params.File().Add("armoryPoints", points.GetScalar());
  params.Save();
  return GameValue();
}

GameValue GetArmoryPoints(GameState *) {
  UserProfileParams params;
  if (!params.Parsed()) return GameValue(0.0f);
  ParamEntryPtr points = params.File().FindEntry("armoryPoints");
  return GameValue(points && !points->IsClass() && !points->IsArray() ? points->GetFloat() : 0.0f);
}
