#pragma once
// The multiplayer client as far as the game's scripts reach it: the map of
// public-variable handlers that scripts register. When another machine
// publishes a variable, the client runs the handler stored under the
// variable's name; the map keeps one CODE value per name.
#include <map>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/rString.hpp"

namespace NetworkClientSource {
// Source position of the client's assertions.
constexpr const char *File = "lib/Network/networkClient";
constexpr int HandlerCodeLine = 0;
constexpr const char *HandlerCodeExpression = "code.GetType() == GameCode";
} // namespace NetworkClientSource

class NetworkClient {
public:
  NetworkClient() = default;
  NetworkClient(const NetworkClient &) = delete;
  NetworkClient &operator=(const NetworkClient &) = delete;
  virtual ~NetworkClient() = default;

  // Stores the code under the variable's name (names without case),
  // replacing the handler stored for that name before. A value that is not
  // CODE reports the assertion and is not stored: the later run of a
  // handler never meets anything but code.
  void AddPublicVariableEventHandler(const RString &name, const GameValue &code);
  // The handler stored under the name (without case); null when none.
  const GameValue *FindPublicVariableEventHandler(const RString &name) const;
  int GetPublicVariableEventHandlerCount() const { return int(_publicVariableHandlers.size()); }

private:
  // Keyed by the name with ASCII letters lower-cased.
  std::map<std::string, GameValue> _publicVariableHandlers;
};
