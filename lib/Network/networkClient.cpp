/*
 * Registers code values as handlers for public variables, finds them again by name, and collects
 * restored objects. A value that is not code, or a null object, is reported and dropped, leaving
 * the stored state unchanged.
 */
#include "lib/Network/networkClient.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {
// Folds ASCII case, so "Score" and "SCORE" share the key "score"; null data becomes an empty key.
std::string HandlerKey(const RString &name) { return AsciiLowerCopy(name.Data() ? name.Data() : ""); }
} // namespace

void NetworkClient::AddPublicVariableEventHandler(const RString &name, const GameValue &code) {
  if (!(code.GetType() == GameCode)) {
    FailedAssertion(NetworkClientSource::File, NetworkClientSource::HandlerCodeLine,
                    NetworkClientSource::HandlerCodeExpression);
    return;
  }
  // A second registration under the same key replaces the first.
  _publicVariableHandlers[HandlerKey(name)] = code;
}

void NetworkClient::AddRestoredObject(NetworkObject *object) {
  if (!object) {
    FailedAssertion(NetworkClientSource::File, NetworkClientSource::RestoredObjectLine,
                    NetworkClientSource::RestoredObjectExpression);
    return;
  }
  _restoredObjects.Add(object);
}

const GameValue *NetworkClient::FindPublicVariableEventHandler(const RString &name) const {
  const auto found = _publicVariableHandlers.find(HandlerKey(name));
  return found == _publicVariableHandlers.end() ? nullptr : &found->second;
}
