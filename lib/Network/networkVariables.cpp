#include "lib/Network/networkVariables.hpp"

#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Objects/object.hpp"

// ---- the codec ----

namespace {

// The typed network form that the variable senders write
// (EncodeScriptValue) and the client reads (DecodeValue). Objects and
// groups are looked up in the manager's client; without one in an endpoint
// that knows none, so they read as null.
class NetworkTypedValueCodec : public ScriptValueCodec {
public:
  bool Encode(const GameValue &value, AutoArray<uint8_t> &bytes) const override {
    return EncodeScriptValue(value, bytes);
  }
  bool Decode(const AutoArray<uint8_t> &bytes, GameValue &value) const override {
    static const NetworkComponent noClient;
    const NetworkClient *client = NetworkManager::GetInstance().GetClient();
    QIStrStream in(bytes.Data(), static_cast<uint32_t>(bytes.Size()));
    return NetworkClientEndpoint::DecodeValue(in, value, client ? *client : noClient);
  }
};

const ScriptValueCodec *&InstalledScriptValueCodec() {
  static const ScriptValueCodec *installed = nullptr;
  return installed;
}

} // namespace

const ScriptValueCodec &GetScriptValueCodec() {
  static const NetworkTypedValueCodec typedForm;
  const ScriptValueCodec *installed = InstalledScriptValueCodec();
  return installed ? *installed : typedForm;
}

const ScriptValueCodec *SetScriptValueCodec(const ScriptValueCodec *codec) {
  const ScriptValueCodec *before = InstalledScriptValueCodec();
  InstalledScriptValueCodec() = codec;
  return before;
}

// ---- publishing ----

namespace {
// Sends the variable of the space in the message object, whose owner link
// the caller set: a variable not there sends nothing, a nil value travels
// as no bytes, any other value in its network form (EncodeScriptValue);
// nothing for a value that cannot travel.
template <class Message>
void PublishVariable(NetworkManager &manager, Message &message, GameVarSpace &vars, const RString &name) {
  GameValue value;
  if (!vars.VarGet(name.Data() ? name.Data() : "", value)) return;
  if (value.GetData() && !value.IsNil()) {
    if (!value.CanSerialize()) return;
    if (!EncodeScriptValue(value, message.value)) return;
  }
  message.name = name;
  manager.SendMsg(&message);
}
} // namespace

void NetworkManager::PublicObjectVariable(Object *object, const RString &name) {
  if (!GetClient() || !object) return;
  GameVarSpace *vars = object->GetVarSpace();
  if (!vars) return;
  ObjectSetVariableMessage message;
  message.object = object;
  PublishVariable(*this, message, *vars, name);
}

void NetworkManager::PublicGroupVariable(AIGroup *group, const RString &name) {
  if (!GetClient() || !group) return;
  GroupSetVariableMessage message;
  message.group = group;
  PublishVariable(*this, message, group->GetVars(), name);
}
