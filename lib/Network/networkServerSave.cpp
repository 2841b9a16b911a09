// The server's state in a saved game: the kept messages that players
// joining later receive, the next player id and the time left to the
// mission's estimated end. A saved game is outside data: a kept message is
// only restored when its saved type makes a message that can be saved, and
// the time left is added to the session time without overflowing.
#include <algorithm>
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/networkServer.hpp"

namespace {

// One kept message in the archive: the class "Item%d" holding "Message".
struct SavedInitMessage {
  int32_t type = 0;
  Ref<NetworkMessage> message;

  [[nodiscard]] LSError Serialize(ParamArchive &ar) {
    const bool making = ar.IsLoading() && ar.GetPass() == 1;
    int32_t savedType = -1;
    if (making) {
      // The message's type, as the message itself writes it.
      ParamArchive body;
      if (ar.OpenSubclass("Message", body)) {
        if (!body.HasMember("type") || body.Serialize("type", savedType, 1) != LSOK) body.CancelError();
        ar.CloseSubclass(body);
      }
    }
    const LSError result = SerializeNetworkMessageRef(ar, "Message", message, 1);
    if (result != LSOK || !making) return result;
    // A type without a data class, one that cannot be saved, or a missing
    // message would leave a null message for every later joiner.
    if (!message) {
      ar.OnError(LSStructure, "Message");
      return LSStructure;
    }
    type = savedType;
    return LSOK;
  }
};

int32_t SaveClampToInt32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t NetworkServer::SerializeMP(ParamArchive &ar) {
  _sessionTime = int32_t(ServerTickCount() - _startTick);
  if (ar.IsSaving()) {
    NetworkManager *manager = GetParent();
    SaveRoles(manager ? manager->GetSaveType() : -1);
    AutoArray<SavedInitMessage> initMsgItems;
    for (int i = 0; i < _initMessages.Size(); ++i) {
      const NetworkQueuedMessage &kept = _initMessages[i];
      if (!kept.message || !kept.message->CanBeSaved()) continue;
      SavedInitMessage item;
      item.type = kept.type, item.message = kept.message;
      initMsgItems.Add(item);
    }
    PAR_CHECK_AS(ar.SerializeArrayOfClasses("initMessages", initMsgItems, 1),
                 "ar.Serialize(\"initMessages\", initMsgItems, 1)");
    PAR_CHECK_AS(ar.Serialize("nextPlayerId", _nextPlayerId, 1), "ar.Serialize(\"nextPlayerId\", _nextPlayerId, 1)");
    int32_t secondsToEnd = _endTime != 0 ? SaveClampToInt32(int64_t(_endTime) - _sessionTime) : 0;
    PAR_CHECK_AS(ar.Serialize("secondsToEnd", secondsToEnd, 1, 0), "ar.Serialize(\"secondsToEnd\", secondsToEnd, 1, 0)");
    return LSOK;
  }

  // The list is made in the first pass only; later passes find nothing to
  // add to it and leave it as the first one made it.
  AutoArray<SavedInitMessage> loaded;
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("initMessages", loaded, 1), "ar.Serialize(\"initMessages\", _initMessages, 1)");
  if (ar.GetPass() == 1) {
    _initMessages.Clear();
    for (int i = 0; i < loaded.Size(); ++i) _initMessages.Add(NetworkQueuedMessage(loaded[i].type, loaded[i].message));
  }
  PAR_CHECK_AS(ar.Serialize("nextPlayerId", _nextPlayerId, 1), "ar.Serialize(\"nextPlayerId\", _nextPlayerId, 1)");
  PAR_CHECK_AS(ar.Serialize("secondsToEnd", _secondsToEstimatedEnd, 1, 0),
               "ar.Serialize(\"secondsToEnd\", _secondsToEstimatedEnd, 1, 0)");
  // A negative value keeps its meaning: the end had passed when the game
  // was saved.
  _endTime = _secondsToEstimatedEnd != 0 ? SaveClampToInt32(int64_t(_secondsToEstimatedEnd) + _sessionTime) : 0;
  _nextServerTime = SaveClampToInt32(int64_t(_sessionTime) + 300000);
  return LSOK;
}
