#include "lib/Network/networkVariables.hpp"

#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"

// ---- values as bytes ----

bool TransferScriptValueToBytes(const GameValue &value, GameState *state, AutoArray<int> &bytes) {
  bytes.Clear();
  if (!value.GetData()) {
    LogReportLine("%s", UninitializedTransferMessage);
    return false;
  }
  ParamArchiveSave ar(ScriptValueTransferVersion, state);
  // The value transfers itself; its members are not changed by saving.
  GameValue saved = value;
  if (saved.Serialize(ar) != LSOK) return false;
  QOStrStream out;
  if (!ar.SaveStream(out, true)) return false;
  const auto *data = reinterpret_cast<const unsigned char *>(out.Data());
  bytes.Realloc(static_cast<int>(out.DataSize()));
  for (uint32_t i = 0; i < out.DataSize(); ++i) bytes.Add(data[i]);
  return true;
}

bool TransferScriptValueFromBytes(const AutoArray<int> &bytes, GameState *state, GameValue &value) {
  value = GameValue();
  std::string data;
  data.reserve(bytes.Size());
  for (int byte : bytes) {
    if (byte < 0 || byte > 255) return false;
    data.push_back(static_cast<char>(byte));
  }
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  ParamArchiveLoad ar(in, state, true);
  if (!ar.IsLoaded()) return false;
  GameValue loaded;
  if (loaded.Serialize(ar) != LSOK) return false;
  ar.SetPass(2);
  if (loaded.Serialize(ar) != LSOK) return false;
  value = loaded;
  return true;
}

// ---- the messages ----

void NetworkMessageSetVariable::CreateFormat(NetworkMessageFormat &format) {
  format.Add("owner", NDTRef, NCTNone, NetworkId{});
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("value", NDTIntArray, NCTNone, AutoArray<int>());
}

void NetworkMessageSetVariable::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageSetVariable;
  format.SetItemOffset("owner", &M::owner);
  format.SetItemOffset("name", &M::name);
  format.SetItemOffset("value", &M::value);
}

int32_t SetVariableMessage::TransferMsg(NetworkMessageContext &context) {
  if (!context.IsSending()) return TMBadMessage;
  if (const int32_t e = TransferItemCode(context, "owner", _owner)) return e;
  if (const int32_t e = TransferItemCode(context, "name", _name)) return e;
  return TransferItemCode(context, "value", _bytes);
}

// ---- publishing ----

namespace {
// Sends the variable of the space as a message of the type; nothing for a
// value that cannot travel.
void PublishVariable(NetworkManager &manager, int32_t type, const NetworkId &owner, GameVarSpace &vars,
                     const RString &name) {
  GameValue value;
  AutoArray<int> bytes;
  // A variable not there reads as nil, and nil travels as no bytes.
  if (vars.VarGet(name.Data() ? name.Data() : "", value) && !value.IsNil()) {
    if (!value.CanSerialize()) return;
    if (!TransferScriptValueToBytes(value, &GlobalGameState(), bytes)) return;
  }
  SetVariableMessage message(type, owner, name, bytes);
  manager.SendMsg(&message);
}
} // namespace

void NetworkManager::PublicObjectVariable(Object *object, const RString &name) {
  if (!GetClient() || !object) return;
  GameVarSpace *vars = object->GetVarSpace();
  if (!vars) return;
  PublishVariable(*this, NMTObjectSetVariable, object->GetNetworkId(), *vars, name);
}

void NetworkManager::PublicGroupVariable(AIGroup *group, const RString &name) {
  if (!GetClient() || !group) return;
  PublishVariable(*this, NMTGroupSetVariable, group->GetNetworkId(), group->GetVars(), name);
}
