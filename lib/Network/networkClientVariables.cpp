// The client's script variables and status: the publishing of mission
// globals, the reading of the network form of script values, the received
// public, object and group variables with the public-variable handlers,
// the vehicles' init statements other machines send, the client's share of
// a saved game and the status text.
//
// Everything received comes from a peer: a value is read only from the
// bytes that are there (no length from the wire sizes anything before it
// is checked against them), a value that cannot be read changes no
// variable, and a received statement or handler runs as script, as the
// session's peers may run script on every machine.
#include <cstdint>
#include <cstdio>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameType.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/scriptHandlers.hpp"
#include "lib/World/world.hpp"

namespace {

const char *VariablesText(const RString &text) { return text.Data() ? text.Data() : ""; }

GameDataNamespace *VariablesMissionNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

// Whether the value is an object or a group that has no network id yet:
// its id would reach the other machines as none.
bool VariablesNamesUnannounced(const GameValue &value) {
  GameData *data = value.GetData();
  if (!data) return false;
  const GameType type = value.GetType();
  if (type == GameObject) {
    const Object *object = static_cast<const GameDataObject *>(data)->GetObject();
    return object && object->GetNetworkId().creator == 0;
  }
  if (type == GameGroup) {
    const AIGroup *group = static_cast<const GameDataGroup *>(data)->GetGroup();
    return group && group->GetNetworkId().creator == 0;
  }
  return false;
}

// The bytes of the stream not read yet.
uint32_t VariablesBytesLeft(const QIStream &in) {
  const uint32_t size = in.DataSize(), at = in.TellG();
  return size > at ? size - at : 0;
}

// Exactly n bytes, or false (nothing is read past the end).
bool VariablesRead(QIStream &in, void *to, uint32_t n) {
  if (VariablesBytesLeft(in) < n) return false;
  return n == 0 || in.Read(to, int(n)) == int(n);
}

bool VariablesReadUint32(QIStream &in, uint32_t &value) {
  uint8_t bytes[4];
  if (!VariablesRead(in, bytes, 4)) return false;
  value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

// The rest of the stream.
bool VariablesReadRest(QIStream &in, std::string &rest) {
  rest.assign(VariablesBytesLeft(in), '\0');
  return VariablesRead(in, rest.data(), uint32_t(rest.size()));
}

// A value of a received message's bytes.
bool VariablesDecodeBytes(const AutoArray<uint8_t> &bytes, GameValue &value, const NetworkComponent &client) {
  QIStrStream in(bytes.Data(), uint32_t(bytes.Size()));
  return NetworkClientEndpoint::DecodeValue(in, value, client);
}

} // namespace

// ---- publishing ----

void NetworkClientEndpoint::PublicVariable(const RString &name) {
  const GameValue value = GlobalGameState().VarGet(VariablesText(name), VariablesMissionNamespace());
  if (!value.GetData() || value.IsNil()) return;
  PublicVariableMessage message;
  if (!EncodeScriptValue(value, message.value)) return;
  if (VariablesNamesUnannounced(value)) {
    // Kept once: a script publishing the name every frame before the
    // object is announced must not grow the list without end.
    bool kept = false;
    for (const RString &pending : _pendingPublicVariables)
      if (stricmp(VariablesText(pending), VariablesText(name)) == 0) kept = true;
    if (!kept) _pendingPublicVariables.Add(name);
    if (_clientState < NCSGameLoaded) return;
  }
  message.name = name;
  SendGameMessage(message);
}

void NetworkClientEndpoint::SendPublicVariables() {
  // A name whose object still has no id is kept again by its publishing.
  const AutoArray<RString> names = _pendingPublicVariables;
  _pendingPublicVariables.Clear();
  for (const RString &name : names) PublicVariable(name);
}

// ---- the network form of values ----

bool NetworkClientEndpoint::DecodeValue(QIStream &in, GameValue &value, const NetworkComponent &client) {
  uint32_t length = 0;
  if (!VariablesReadUint32(in, length)) return false;
  // The length is checked against the bytes there before a buffer is made.
  if (length > VariablesBytesLeft(in)) return false;
  std::string name(length, '\0');
  if (!VariablesRead(in, name.data(), length)) return false;
  GameState &state = GlobalGameState();
  const GameTypeType *record = name.find('\0') == std::string::npos ? state.FindType(name.c_str()) : nullptr;
  if (!record) {
    LogReportLine("Unknown variable type %s", name.c_str());
    return false;
  }
  const GameType type(record);
  if (type == GameScalar) {
    float number = 0;
    if (!VariablesRead(in, &number, 4)) return false;
    value = GameValue(number);
    return true;
  }
  if (type == GameBool) {
    uint8_t flag = 0;
    if (!VariablesRead(in, &flag, 1)) return false;
    value = GameValue(flag != 0);
    return true;
  }
  if (type == GameString) {
    std::string text;
    if (!VariablesReadRest(in, text)) return false;
    value = GameValue(text.c_str());
    return true;
  }
  if (type == GameObject || type == GameGroup) {
    uint32_t creator = 0, id = 0;
    if (!VariablesReadUint32(in, creator) || !VariablesReadUint32(in, id)) return false;
    NetworkObject *object = client.GetObject(NetworkId{int32_t(creator), int32_t(id)});
    value = type == GameObject ? ObjectScriptValue(dynamic_cast<Object *>(object))
                               : GroupScriptValue(dynamic_cast<AIGroup *>(object));
    return true;
  }
  // Any other type reads itself from a binary archive over the rest, in
  // both passes. A type that makes no value (none of a peer's names may
  // reach the evaluator's check) fails here.
  if (!record->_createFunction) return false;
  GameValue made(state.CreateGameData(type, nullptr));
  if (!made.GetData()) return false;
  std::string rest;
  if (!VariablesReadRest(in, rest)) return false;
  QIStrStream archive(rest.data(), uint32_t(rest.size()));
  ParamArchiveLoad ar(archive, &state, true);
  if (!ar.IsLoaded()) return false;
  if (made.GetData()->Serialize(ar) != LSOK) return false;
  ar.SetPass(2);
  if (made.GetData()->Serialize(ar) != LSOK) return false;
  value = made;
  return true;
}

// ---- received variables ----

void NetworkClientEndpoint::OnPublicVariable(NetworkMessageContext &ctx) {
  PublicVariableMessage received;
  if (TransferFailed(received.TransferMsg(ctx))) return;
  // Only a global of the mission: a local name would reach the running
  // context's variables.
  RString lower = received.name;
  lower.Lower();
  const char *name = VariablesText(lower);
  if (!name[0] || name[0] == '_') return;
  // A read-only global of this machine stays as it is.
  GameState &state = GlobalGameState();
  if (state.IsReadOnly(name, VariablesMissionNamespace())) return;
  GameValue value;
  if (!VariablesDecodeBytes(received.value, value, *this)) return;
  state.VarSet(name, value, false, false, VariablesMissionNamespace());
  const GameValue *handler = FindPublicVariableEventHandler(received.name);
  if (!handler) return;
  GameArrayType arguments;
  arguments.Add(GameValue(VariablesText(received.name)));
  arguments.Add(value);
  const GameValue argumentsValue(arguments);
  GameValue result;
  (void)RunScriptHandler(
      handler, [&](GameState &context) { context.VarSetLocal("_this", argumentsValue, false, true); }, result);
}

void NetworkClientEndpoint::OnSetVariable(int32_t type, NetworkMessageContext &ctx) {
  GameVarSpace *vars = nullptr;
  RString name;
  AutoArray<uint8_t> bytes;
  if (type == NMTObjectSetVariable) {
    ObjectSetVariableMessage received;
    if (TransferFailed(received.TransferMsg(ctx))) return;
    Object *object = received.object.GetLink();
    vars = object ? object->GetVarSpace() : nullptr;
    name = received.name, bytes = received.value;
  } else if (type == NMTGroupSetVariable) {
    GroupSetVariableMessage received;
    if (TransferFailed(received.TransferMsg(ctx))) return;
    AIGroup *group = received.group.GetLink();
    vars = group ? &group->GetVars() : nullptr;
    name = received.name, bytes = received.value;
  }
  if (!vars) return;
  name.Lower();
  // No bytes: the variable is emptied.
  GameValue value;
  if (bytes.Size() > 0 && !VariablesDecodeBytes(bytes, value, *this)) return;
  vars->VarSet(VariablesText(name), value);
}

void NetworkClientEndpoint::OnVehicleInit(NetworkMessageContext &ctx) {
  VehicleInitMessage received;
  if (TransferFailed(received.TransferMsg(ctx))) return;
  // Held while its statement runs: the statement may delete it.
  Ref<Object> vehicle = received.GetVehicle();
  if (!vehicle) return;
  const RString statement = received.GetInit();
  GameState &state = GlobalGameState();
  GameVarSpace vars(state.GetContextVariables(), false);
  state.BeginContext(&vars);
  state.VarSetLocal("this", ObjectScriptValue(vehicle.GetRef()), false, true);
  state.Execute(VariablesText(statement), nullptr, VariablesMissionNamespace());
  state.EndContext();
}

// ---- the saved game ----

int32_t NetworkClientEndpoint::SerializeMP(ParamArchive &ar) {
  PAR_CHECK_AS(ar.Serialize("nextId", _nextId, 1), "ar.Serialize(\"nextId\", _nextId, 1)");
  AutoArray<NetworkCodeEntry> pubVarEH;
  if (ar.IsSaving()) {
    for (const auto &[name, code] : GetPublicVariableEventHandlers()) {
      NetworkCodeEntry entry;
      entry.name = RString(name.c_str());
      entry.value = code;
      pubVarEH.Add(entry);
    }
  }
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("PublicVariableEventHandlers", pubVarEH, 1),
               "ar.Serialize(\"PublicVariableEventHandlers\", pubVarEH, 1)");
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // In the saved order: a later item of a name replaces an earlier one.
    for (const NetworkCodeEntry &entry : pubVarEH)
      if (entry.value.GetType() == GameCode) AddPublicVariableEventHandler(entry.name, entry.value);
  }
  return LSOK;
}

// ---- status ----

RString NetworkClientEndpoint::GetStatusText() const {
  AutoArray<NetTransport::PlayerName> players;
  players.Realloc(_identities.Size());
  for (const PlayerIdentity &identity : _identities) players.Add({identity.player, identity.id});
  RString report;
  GVoiceTopologyDiagnostics().GetReport(report, players);
  std::string status = VariablesText(report);
  char line[128];
  std::snprintf(line, sizeof line, "Version: %s.%d\n", NetworkVersionText, int(NetworkBuildNumber));
  status += line;
  SessionSocketAddress address;
  if (_transport && _transport->GetPrivateAddress(address)) {
    // The IPv4 address's octets from its lowest byte.
    std::snprintf(line, sizeof line, "Private: %d.%d.%d.%d\n", address.bytes[4], address.bytes[5], address.bytes[6],
                  address.bytes[7]);
    status += line;
  }
  if (_transport && _transport->IsSpeaking()) status += "Note: I am speaking!\n";
  return RString(status.c_str());
}

// ---- the manager's operations ----

void NetworkManager::PublicVariable(const RString &name) {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->PublicVariable(name);
}

void NetworkManager::ClearPublicVariables() {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->ClearPublicVariables();
}

void NetworkManager::SendPublicVariables() {
  if (NetworkClientEndpoint *client = GetClientEndpoint()) client->SendPublicVariables();
}
