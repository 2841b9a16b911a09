#pragma once
// The multiplayer client endpoint as far as the game reaches it: the
// players, roles and connection measures of its component, the map of
// public-variable handlers that scripts register, and its list of network
// objects restored from a saved game. When another machine publishes a
// variable, the client runs the handler stored under the variable's name;
// the map keeps one CODE value per name.
#include <map>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkComponent.hpp"

class AIUnit;
struct AIHCGroup;

namespace NetworkClientSource {
// Source position of the client's assertions.
constexpr const char *File = "lib/Network/networkClient";
constexpr int HandlerCodeLine = 0;
constexpr const char *HandlerCodeExpression = "code.GetType() == GameCode";
} // namespace NetworkClientSource

class NetworkClient : public NetworkComponent {
public:
  explicit NetworkClient(NetworkManager *parent = nullptr) : NetworkComponent(parent) {}
  ~NetworkClient() override = default;

  // Stores the code under the variable's name (names without case),
  // replacing the handler stored for that name before. A value that is not
  // CODE reports the assertion and is not stored: the later run of a
  // handler never meets anything but code.
  void AddPublicVariableEventHandler(const RString &name, const GameValue &code);
  // The handler stored under the name (without case); null when none.
  const GameValue *FindPublicVariableEventHandler(const RString &name) const;
  int GetPublicVariableEventHandlerCount() const { return int(_publicVariableHandlers.size()); }

  // The network objects restored from a saved game that have a network
  // identity, in the order they were restored (null is not taken).
  void AddRestoredObject(NetworkObject *object) {
    if (object) _restoredObjects.Add(object);
  }
  void ClearRestoredObjects() { _restoredObjects.Clear(); }
  const AutoArray<NetworkObject *> &GetRestoredObjects() const { return _restoredObjects; }

  // A script set the entry of the unit's high-command bar: the other
  // machines change the bar too (HCSetGroup, type 204). The message object
  // of that type is not built yet, so nothing is sent.
  virtual void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) {}

private:
  AutoArray<NetworkObject *> _restoredObjects;
  // Keyed by the name with ASCII letters lower-cased.
  std::map<std::string, GameValue> _publicVariableHandlers;
};
