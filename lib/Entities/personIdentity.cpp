// The person's identity: the face, glasses and voice of the AI record or of
// the controlling player's identity, the squad's title and picture, and the
// voice chosen for a speaker type. A player's identity and squad come from
// other machines: the squad's folder and picture names are taken only as
// plain names, so the picture path stays inside the squads folder.
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"

namespace {

constexpr int32_t IdentityAIPlayer = 1;

const char *IdentityText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The identity of the person's controlling player; null for the AI and
// when the session knows none.
const PlayerIdentity *ControllingIdentity(int32_t player) {
  if (player == IdentityAIPlayer) return nullptr;
  return NetworkManager::GetInstance().FindIdentity(player);
}

// The squad's title, and its picture when both names are plain: the path
// "\squads\<nick>\<picture>" is stored, and the file of that path in the
// local settings folder becomes the squad texture when it exists.
void ApplySquad(AIUnitInfo &info, const SquadIdentity &squad) {
  info.squadTitle = squad.title;
  const RString picture = SquadPicturePath(squad.nick, squad.picture);
  if (picture.GetLength() == 0) return;
  const std::string path(picture.Data());
  info.squadPicture = picture;
  char settings[1024] = {};
  std::string full = GetLocalSettingsDir(settings, sizeof settings) ? settings : "";
  full = AsciiLowerCopy(full + path);
  if (!QIFStreamB::FileExist(full.c_str())) return;
  if (Ref<Texture> texture = GlobLoadTexture(full.c_str())) info.squadTexture = texture;
}

} // namespace

void Person::ApplyIdentity() {
  const NetworkId id = GetNetworkId();
  AIBrain *brain = GetBrain();
  if (_remotePlayer == IdentityAIPlayer) {
    _info.squadPicture = RString();
    _info.squadTexture.Free();
    SetFace(_info.face, _info.name);
    SetGlasses(_info.glasses);
    if (brain) brain->SetSpeaker(_info.speaker, _info.pitch);
    LogDebugLine("*** AI identity %s applied on person %d:%d", IdentityText(_info.name), id.creator, id.id);
    return;
  }
  const PlayerIdentity *identity = NetworkManager::GetInstance().FindIdentity(_remotePlayer);
  if (!identity) {
    LogReportLine("*** Player identity cannot be applied on person %d:%d - player %d not found", id.creator,
                  id.id, _remotePlayer);
    return;
  }
  if (identity->squad) ApplySquad(_info, *identity->squad);
  SetFace(identity->face, identity->name);
  SetGlasses(identity->glasses);
  if (brain) brain->SetSpeaker(FindSpeakerVoice(identity->speaker), identity->pitch);
  LogDebugLine("*** Player identity %s applied on person %d:%d", IdentityText(identity->name), id.creator, id.id);
}

RString Person::FindSpeakerVoice(const RString &speakerType) const {
  ParamEntryPtr types = Pars().FindEntry("CfgVoiceTypes");
  ParamEntryPtr type = types && types->IsClass() ? types->FindEntry(IdentityText(speakerType)) : ParamEntryPtr();
  if (!type || !type->IsClass()) {
    LogReportLine("Speaker %s not found in CfgVoiceTypes", IdentityText(speakerType));
    return RString();
  }
  ParamEntryPtr voices = type >> "voices";
  if (!voices || !voices->IsArray()) return RString();
  for (int i = 0; i < voices->GetSize(); ++i) {
    const RStringB name = (*voices)[i].GetValueRaw();
    // A voice without a class, or a class without identity types, is
    // skipped; the lookup reports the missing entry.
    ParamEntryPtr voice = Pars() >> "CfgVoice" >> (name.Data() ? name.Data() : "");
    if (!voice || voice->IsError() || !voice->IsClass()) continue;
    ParamEntryPtr identities = voice >> "identityTypes";
    if (!identities || identities->IsError() || !identities->IsArray()) continue;
    for (int t = 0; t < identities->GetSize(); ++t) {
      if (IsIdentityType(RString((*identities)[t].GetValueRaw().Data()))) return RString(name.Data());
    }
  }
  return RString();
}

void Person::SetFaceFromIdentity() {
  if (const PlayerIdentity *identity = ControllingIdentity(_remotePlayer))
    SetFace(identity->face, identity->name);
  else
    SetFace(_info.face, _info.name);
}

void Person::SetGlassesFromIdentity() {
  if (const PlayerIdentity *identity = ControllingIdentity(_remotePlayer))
    SetGlasses(identity->glasses);
  else
    SetGlasses(_info.glasses);
}
