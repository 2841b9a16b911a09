#pragma once
// The multiplayer client as far as the game reaches it: the players, roles
// and connection measures of its component, the map of public-variable
// handlers that scripts register, its list of network objects restored from
// a saved game, and the session values the manager answers from it (the
// defaults here; the session endpoint, NetworkClientEndpoint, gives the
// real ones). When another machine publishes a
// variable, the client runs the handler stored under the variable's name;
// the map keeps one CODE value per name.
#include <map>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkComponent.hpp"

class AIBrain;
class AICenter;
class AISubgroup;
class AIUnit;
class Command;
class Entity;
class Object;
class RadioChannel;
class Turret;
struct AIHCGroup;

namespace NetworkClientSource {
// Source position of the client's assertions.
constexpr const char *File = "lib/Network/networkClient";
constexpr int HandlerCodeLine = 0;
constexpr const char *HandlerCodeExpression = "code.GetType() == GameCode";
constexpr int RestoredObjectLine = 0;
constexpr const char *RestoredObjectExpression = "obj";
// The check that the global channel's voice targets are not collected
// here names this source.
constexpr const char *ChannelPlayersFile = "Lib/Network/networkClient";
constexpr int GlobalChannelPlayersLine = 0;
} // namespace NetworkClientSource

// The radio channel a chat channel (0 global ... 5 direct) means for the
// unit: the world's, its centre's side or command channel, its group's,
// its vehicle's or its person's direct channel; null when the unit lacks
// what the channel needs. Another number is reported and answers null.
RadioChannel *GetUnitRadioChannel(AIBrain *unit, int32_t channel);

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
  void ClearPublicVariableEventHandlers() { _publicVariableHandlers.clear(); }
  // Every handler by its lower-cased name, in name order (the order a saved
  // game keeps them in).
  const std::map<std::string, GameValue> &GetPublicVariableEventHandlers() const { return _publicVariableHandlers; }

  // ---- the session as the manager reads it ----
  // The client's and the server's session state as the client knows them.
  virtual int32_t GetClientState() const { return 0; }
  virtual void SetClientState(int32_t state) {}
  virtual int32_t GetServerState() const { return 0; }
  // The own player id and the creator part of the ids of new objects.
  virtual int32_t GetPlayer() const { return 0; }
  virtual int32_t GetCreatorId() const { return 0; }
  // The server's session time and the mission's estimated end in it (ms).
  virtual int32_t GetServerTime() const { return 0; }
  virtual int32_t GetEstimatedEndServerTime() const { return 0; }
  // Milliseconds since the client's time base; the game clock set to it.
  virtual int32_t GetClientTime() const { return 0; }
  virtual void SyncClock() {}
  // The share of the mission's items loaded; false while it is not known.
  virtual bool GetLoadProgress(float &progress) const { return false; }
  // The progress pair of the server's work.
  virtual void ResetServerProgress() {}
  virtual void GetServerProgress(float &first, float &second) const { first = 1.0f, second = 0.0f; }
  virtual bool IsUpdateLate() const { return false; }
  // The estimated end of the mission (game time, ms); -2147483647 for none.
  virtual int32_t GetEstimatedEndTime() const { return -2147483647; }
  // The own player's name; empty when the client knows none (the manager
  // then answers the profile's).
  virtual RString GetOwnPlayerName() const { return RString(); }
  // The client transport's counter; 0 without one.
  virtual int32_t GetTransportCounter() const { return 0; }
  // The flags the chat senders add to NMFGuaranteed.
  virtual int32_t GetChatSendFlag() const { return 2; }

  // ---- chat commands; the session endpoint sends them ----
  // A chat line beginning "#" is a command for the server and answers
  // true; other lines answer false. Here none is sent.
  virtual bool ProcessChatCommand(const RString &text) { return false; }
  // Network command 3 with the player id, and 16 with one byte.
  virtual void KickPlayer(int32_t player) {}
  virtual void SendCommandFlag(uint8_t value) {}
  // The player as player lists show him: "name (status)" with the average
  // ping ("35 ms") and the rights (server, game master, voted game master)
  // as status.
  static RString GetPlayerDisplayText(const PlayerIdentity &identity);

  // ---- voice; without a session transport nothing is passed on ----
  // The chat channel the voice goes on; -1 while voice is off.
  virtual int32_t GetVoiceChannel() const { return -1; }
  virtual void SetVoiceChannel(int32_t channel) {}
  // The mask of the "CfgVoiceMask" class of the name shapes the own voice.
  virtual void SetVoiceMask(const RString &name) {}
  // Where a player's voice is heard from and where the listener is.
  virtual void SetVoicePosition(int32_t player, const float position[3], const float speed[3]) {}
  virtual void SetVoiceListener(const float position[3], const float speed[3]) {}
  // How a player's voice is muffled (obstruction, occlusion, frame time),
  // accommodated and how loud it is (volume, speech factor).
  virtual void SetVoiceObstruction(int32_t player, const float values[3]) {}
  virtual void SetVoiceAccommodation(int32_t player, float first, float second) {}
  virtual void SetVoiceVolume(int32_t player, float volume, float speech) {}
  virtual float GetVoiceValue() const { return 0.0f; }

  // The network objects restored from a saved game that have a network
  // identity, in the order they were restored. A null object reports the
  // assertion "obj" and is not taken: the manager hands the list out.
  void AddRestoredObject(NetworkObject *object);
  void ClearRestoredObjects() { _restoredObjects.Clear(); }
  const AutoArray<NetworkObject *> &GetRestoredObjects() const { return _restoredObjects; }

  // ---- object updates ----
  // Sends the update messages of every class of the local object, with the
  // flags (guaranteed unless told otherwise); the session endpoint sends
  // them, here nothing is.
  virtual void UpdateObjectAllClasses(NetworkObject *object, int32_t flags = NMFGuaranteed) {}

  // ---- the client's own network objects; the session endpoint creates
  // and deletes them, here nothing is ----
  // Each answers whether the creation was handed on to the server.
  virtual bool CreateObject(NetworkObject *object, bool assignId) { return false; }
  virtual bool CreateVehicle(Entity *vehicle, int32_t list, const RString &name, int32_t index) { return false; }
  virtual bool CreateTurret(Object *vehicle, const AutoArray<int> &path, Turret *turret, bool assignId) {
    return false;
  }
  virtual bool CreateCommand(AISubgroup *subgroup, Command *command, bool flag, bool assignId) { return false; }
  virtual bool CreateCenterObjects(AICenter *center) { return false; }
  // Once the mission is loaded: every object of the world and of the AI
  // centres announced in full, then the state "GAME LOADED".
  virtual void CreateAllObjects() {}
  // After a saved game was loaded: the restored objects announced again.
  virtual void RegisterLoadedObjects() {}
  virtual void DeleteObject(const NetworkId &id, bool send) {}
  virtual void DeleteCommand(AISubgroup *subgroup, Command *command) {}
  // The whole object database dropped (the session ends).
  virtual void DestroyObjects() {}
  // The server's own client chooses the unit of a player joining a
  // running game; nothing is chosen in this form.
  virtual void ChoosePlayerCandidate(int32_t player) {}

  // A script set the entry of the unit's high-command bar: the other
  // machines change the bar too (HCSetGroup, type 204); the session
  // endpoint sends it, here nothing is.
  virtual void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) {}

private:
  AutoArray<NetworkObject *> _restoredObjects;
  // Keyed by the name with ASCII letters lower-cased.
  std::map<std::string, GameValue> _publicVariableHandlers;
};
