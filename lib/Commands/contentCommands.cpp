/*
 * Answers two script commands: one checks a data file's signature against keys read from disk, the
 * other activates a list of addons in the world. The signature check collects the keys afresh on
 * each call, finds a signature matching them, hashes the file and verifies the hash, and a failure
 * at any step gives false.
 */
#include "lib/Commands/contentCommands.hpp"

#include <string>
#include <vector>

#include "El/QStream/dataSignatures.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

// Appends one entry for every "*.zqkey" file of the folder, in listing
// order; a file that cannot be read appends an empty entry.
void AddKeysOfFolder(const std::string &folder, std::vector<DataSignatureKey> &keys) {
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolder(folder, "*.zqkey", entries)) return;
  for (const Platform::FolderEntry &entry : entries) {
    if (entry.isFolder) continue;
    // The folder is joined to the name as it stands, so it must end in a separator: "Keys\" and
    // "a.zqkey" give "Keys\a.zqkey".
    DataSignatureKey key;
    // A failed load is replaced by a fresh key, so nothing from a partial read stays in the list.
    if (!key.Load((folder + entry.name).c_str())) key = DataSignatureKey();
    keys.push_back(key);
  }
}

// The keys of "Keys\" in the working folder, then of the user folder's
// "Keys\" (none there while the user folder is unknown).
std::vector<DataSignatureKey> AcceptedKeys() {
  std::vector<DataSignatureKey> keys;
  AddKeysOfFolder("Keys\\", keys);
  const RString user = GetUserDirectory();
  if (!user.IsEmpty()) AddKeysOfFolder(std::string(user.Data()) + "Keys\\", keys);
  return keys;
}

} // namespace

GameValue SignatureVerify(GameState *, const GameValue &fileName) {
  const RString name = fileName.GetString();
  const char *text = name.Data() ? name.Data() : "";
  const std::vector<DataSignatureKey> keys = AcceptedKeys();
  LogDebugLine("verifySignature for %s (%d accepted keys)", text, static_cast<int>(keys.size()));

  DataSignature signature;
  // The name is tested first, so one that is not a relative data name never reaches the search;
  // both cases log the same message.
  if (!Platform::IsRelativeDataName(text) ||
      !DataSignatures::FindSignature(signature, text, keys.data(), static_cast<int>(keys.size()))) {
    LogDebugLine(" - false - signature not found)");
    return GameValue(false);
  }
  LogDebugLine(" - signature found - key %s)", signature.name.Data() ? signature.name.Data() : "");

  DataSignatureBytes hash;
  if (!DataSignatures::GetHash(hash, text)) {
    LogDebugLine(" - false - get hash failed)");
    return GameValue(false);
  }
  const bool confirmed = DataSignatures::VerifySignature(hash, signature);
  LogDebugLine(confirmed ? " - true - signature confirmed" : " - false - signature not confirmed");
  return GameValue(confirmed);
}

GameValue AddonsActivate(GameState *state, const GameValue &addons) {
  const GameArrayType &array = addons.GetArray();
  AutoArray<RString> names;
  // All names are checked before any is activated: ["a", 5] stops at index 1 and activates
  // nothing.
  for (int i = 0; i < array.Size(); ++i) {
    if (!CheckType(state, array[i], GameString)) return GameValue();
    names.Add(array[i].GetString());
  }
  if (GWorld) GWorld->ActivateAddons(names, GWorld->GetCurrentWorldName());
  return GameValue();
}
