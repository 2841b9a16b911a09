#include "lib/Commands/campaignStatusCommands.hpp"

#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"

namespace {

std::string TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// "objects.sav" in the folder; empty for an empty folder.
std::string StatusFileIn(const RString &folder) {
  const std::string text = TextOf(folder);
  return text.empty() ? std::string() : text + CampaignStatusFile::FileName;
}

// Reads the file in binary form, else as text, whose expressions are
// evaluated in a variable space of their own.
bool ReadStatusFile(ParamFile &file, const std::string &path) {
  if (ParamFileParseBin(file, path.c_str())) return true;
  file.Clear();
  GameVarSpace locals;
  return file.Parse(path.c_str(), nullptr, &locals) == LSOK;
}
bool ReadStatusFile(ParamArchiveSave &ar, const std::string &path) {
  if (ar.LoadBase(path.c_str(), true)) return true;
  GameVarSpace locals;
  return ar.LoadBase(path.c_str(), false, false, nullptr, &locals);
}
bool ReadStatusFile(ParamArchiveLoad &ar, const std::string &path) {
  if (ar.Load(path.c_str(), true)) return true;
  GameVarSpace locals;
  return ar.Load(path.c_str(), false, false, nullptr, &locals);
}

// Removes the entry of the name from the class of the file in the save
// folder and writes the file back in binary form.
bool DeleteEntry(const char *className, const GameValue &value) {
  if (!IsCampaign()) return false;
  const RString name = value.GetString();
  if (name.IsEmpty()) return false;
  const std::string path = StatusFileIn(GetStatusSaveDirectory());
  if (path.empty()) return false;
  if (!Platform::FileExists(path)) return true;
  ParamFile file;
  if (!ReadStatusFile(file, path)) return false;
  ParamEntryPtr cls = file.FindEntry(className);
  if (cls && cls->IsClass()) cls->Delete(name.Data());
  return ParamFileSaveBin(file, path.c_str());
}

// What a save or a load transfers into the class of the entry.
using EntryTransfer = LSError (*)(Object &object, ParamArchive &ar);
LSError TransferStatus(Object &object, ParamArchive &ar) { return object.Serialize(ar); }
LSError TransferIdentity(Object &object, ParamArchive &ar) {
  return static_cast<Person &>(object).SerializeIdentity(ar);
}

// Replaces the entry of the name in the class by what the object transfers,
// in one pass over the file: the file is written only when the transfer
// succeeded, so a failed save keeps the old entry.
bool SaveEntry(GameState *state, Object &object, const char *className, const RString &name, EntryTransfer transfer) {
  if (name.IsEmpty()) return false;
  const RString folder = GetStatusSaveDirectory();
  const std::string path = StatusFileIn(folder);
  if (path.empty()) return false;
  ParamArchiveSave ar(CampaignStatusFile::ArchiveVersion, state);
  if (Platform::FileExists(path) && !ReadStatusFile(ar, path)) return false;
  ParamArchive entries;
  if (!ar.OpenSubclass(className, entries)) return false;
  if (ClassEntry *entry = entries.GetEntry()) entry->Delete(name.Data());
  ParamArchive item;
  if (!entries.OpenSubclass(name.Data(), item)) {
    ar.CloseSubclass(entries);
    return false;
  }
  const LSError result = transfer(object, item);
  entries.CloseSubclass(item);
  ar.CloseSubclass(entries);
  if (result != LSOK) return false;
  if (!Platform::CreateFolders(TextOf(folder))) return false;
  return ar.Save(path.c_str(), true);
}

// The player record of the campaign takes the experience and rank of the
// person when it links the person's unit.
void UpdatePlayerInfo(const Object &object) {
  const Person *person = CastToPerson(&object);
  AIUnitHeader &player = GStats._campaign._playerInfo;
  AIUnit *unit = player.unit;
  if (!person || !unit || unit->GetPerson() != person) return;
  player.experience = person->GetInfo().experience;
  player.rank = person->GetInfo().rank;
}

// Transfers the entry of the name in the class of the file in the load
// folder into the object, in passes 1 and 2.
bool LoadEntry(GameState *state, Object &object, const char *className, const RString &name, EntryTransfer transfer) {
  if (name.IsEmpty()) return false;
  const std::string path = StatusFileIn(GetStatusDirectory());
  if (path.empty() || !Platform::FileExists(path)) return false;
  ParamArchiveLoad ar(state);
  if (!ReadStatusFile(ar, path)) return false;
  ParamArchive entries;
  if (!ar.OpenSubclass(className, entries)) {
    ar.CloseSubclass(entries);
    return false;
  }
  ParamArchive item;
  bool loaded = entries.OpenSubclass(name.Data(), item);
  for (int32_t pass = 1; loaded && pass <= 2; ++pass) {
    item.SetPass(pass);
    loaded = transfer(object, item) == LSOK;
  }
  entries.CloseSubclass(item);
  ar.CloseSubclass(entries);
  if (!loaded) return false;
  UpdatePlayerInfo(object);
  return true;
}

} // namespace

RString GetStatusSaveDirectory() {
  if (IsCampaign() && !IsSaveFolderName(CurrentCampaign())) return RString();
  return GetCampaignSaveDirectory(CurrentCampaign());
}

GameValue DeleteStatus(GameState *, const GameValue &name) {
  return GameValue(DeleteEntry(CampaignStatusFile::StatusesClass, name));
}

GameValue DeleteIdentity(GameState *, const GameValue &name) {
  return GameValue(DeleteEntry(CampaignStatusFile::IdentitiesClass, name));
}

GameValue ObjSaveStatus(GameState *state, const GameValue &value, const GameValue &name) {
  if (!IsCampaign()) return GameValue(false);
  Object *object = GetValueObject(value);
  if (!object) return GameValue(false);
  // The unit leaves the campaign's roll whether or not the save succeeds.
  if (const Person *person = CastToPerson(object); person && !person->GetInfo().name.IsEmpty())
    AddDeadEntity(person->GetInfo().name);
  return GameValue(SaveEntry(state, *object, CampaignStatusFile::StatusesClass, name.GetString(), TransferStatus));
}

GameValue ObjSaveIdentity(GameState *state, const GameValue &value, const GameValue &name) {
  if (!IsCampaign()) return GameValue(false);
  Person *person = CastToPerson(GetValueObject(value));
  if (!person) return GameValue(false);
  if (!person->GetInfo().name.IsEmpty()) AddDeadEntity(person->GetInfo().name);
  return GameValue(
      SaveEntry(state, *person, CampaignStatusFile::IdentitiesClass, name.GetString(), TransferIdentity));
}

GameValue ObjLoadStatus(GameState *state, const GameValue &value, const GameValue &name) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue(false);
  return GameValue(LoadEntry(state, *object, CampaignStatusFile::StatusesClass, name.GetString(), TransferStatus));
}

GameValue ObjLoadIdentity(GameState *state, const GameValue &value, const GameValue &name) {
  Person *person = CastToPerson(GetValueObject(value));
  if (!person) return GameValue(false);
  return GameValue(
      LoadEntry(state, *person, CampaignStatusFile::IdentitiesClass, name.GetString(), TransferIdentity));
}
