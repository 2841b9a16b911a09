#pragma once
// The base of objects that transfer themselves into network messages, in
// the least form the world objects need: the two update times and the
// defaults of the first operations of the object interface. The network
// subsystem fills it in.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/objectId.hpp"

class NetworkMessageContext;
class ParamArchive;

// The identity of an object in network messages.
struct NetworkId {
  int32_t creator = 0;
  int32_t id = 0;
  constexpr bool operator==(const NetworkId &other) const = default;
};

// Soft-link services over object identities.
class Object;
struct ObjectIdPolicy {
  static bool IsNull(const ObjectId &id) { return id.IsNull(); }
  static RString GetDebugName(const ObjectId &id) { return id.GetDebugName(); }
  // The static object of the id through the landscape, locked; null when
  // it is not available.
  static Object *GetObjectFromId(const ObjectId &id);
  // The landscape's list of id entries; null without a landscape.
  static TListBidir<SoftLinkIdEntry<ObjectId>> *IdList();
};
using ObjectIdTraits = SoftLinkIdTraits<ObjectId, ObjectIdPolicy>;

// A class of the object hierarchy for IsKindOf: each class has one token,
// compared by address.
struct ObjectClassToken {
  const char *name;
};

// The message interface of an object.
class NetworkSimpleObject {
public:
  virtual ~NetworkSimpleObject() = default;
  // The message type of the object for a message class.
  virtual int32_t GetNMType(int32_t messageClass) const { return 0; }
  // Transfers the object into or out of a message; 0 on success.
  virtual int32_t TransferMsg(NetworkMessageContext &context) { return 0; }
};

class NetworkObject : public RemoveSoftLinks<ObjectIdTraits>, public NetworkSimpleObject {
public:
  // Whether the object's simulation waits for a late network update (a
  // remote object whose state is too old); never here.
  virtual bool IsSimulationSuspended() const { return false; }
  // Whether the object is not simulated physically here: a local object
  // while its network component is frozen, a remote one once its
  // prediction time has passed on the network clock (the server time).
  virtual bool IsFrozen() const;
  void SetNetworkFrozen(bool frozen) { _networkFrozen = frozen; }
  // The time (ms of the network clock) up to which a remote copy's state
  // may be predicted from its last update; never set: NeverUpdated.
  void SetPredictionTime(uint32_t time) { _predictionTime = time; }
  uint32_t GetPredictionTime() const { return _predictionTime; }
  // "A time long past" (-2147483647) for both update times.
  static constexpr uint32_t NeverUpdated = 0x80000001u;
  static const ObjectClassToken Token;

  // No message of any class (-1).
  int32_t GetNMType(int32_t messageClass) const override { return -1; }
  // The object part of every message (NetworkMessageNetworkObject). Sending
  // writes the network id and the position (guaranteed is the sender's);
  // receiving copies nothing, and a position update (class 1) sets the last
  // update time to now and the next one to now plus the update interval. A
  // message of another data class reports the check and moves nothing
  // (TMBadMessage).
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The error of the object's state against the message of the context
  // (the last sent of the context's class): its age in seconds times 0.005
  // for position updates, 0.002 for the other classes. Derived classes add
  // their own comparisons.
  virtual float CalculateError(NetworkMessageContext &context);
  // Seconds until a remote object's next position update is due.
  virtual float GetUpdateInterval() const { return 10.0f; }

  virtual NetworkId GetNetworkId() const = 0;
  virtual void SetNetworkId(const NetworkId &id) = 0;
  virtual Vector3P GetPosition() const = 0;
  virtual bool IsLocal() const = 0;
  virtual void SetLocal(bool local) = 0;
  // Network priority of the object's updates.
  virtual float GetUpdatePriority() const { return 10.0f; }
  virtual bool NeedsUpdate() const { return false; }
  // Reports "Bad link tracker for %s" when the object's tracker does not
  // point back to it.
  virtual void CheckLinks() const;
  // Forgets the network id (null) and makes the object local again.
  virtual void ResetNetworkId() {}

  // The network id as the class "NetworkId" with "creator" and "id" by the
  // reference rule (SerializeNetworkIdRef): nothing in an archive of the
  // versions 0x10000 to 0x1FFFF, nothing saved for the creators 0 and 1 (no
  // id, static objects); loading applies a read id only when its creator is
  // not 0.
  [[nodiscard]] LSError SerializeNetworkId(ParamArchive &ar);

  // A soft link to a network object (the client's local object records)
  // holds it by its tracker only: network objects are never unloaded, so
  // locking the link does nothing. Objects of the world hide these with
  // their own rules.
  bool IsUnloadable() const { return false; }
  void LockLink() {}
  void UnlockLink() {}

  uint32_t GetLastUpdateTime() const { return _lastUpdateTime; }
  uint32_t GetNextUpdateTime() const { return _nextUpdateTime; }
  // Whether the object's update is overdue: a local object asks the
  // network manager, a remote one answers whether its next update time
  // lies before now (ms; both signed, so a new object's time long past
  // makes it overdue).
  bool IsStandingStill(uint32_t now) const;
  void SetLastUpdateTime(uint32_t time) { _lastUpdateTime = time; }
  void SetNextUpdateTime(uint32_t time) { _nextUpdateTime = time; }

private:
  uint32_t _lastUpdateTime = NeverUpdated;
  uint32_t _nextUpdateTime = NeverUpdated;
  uint32_t _predictionTime = NeverUpdated;
  bool _networkFrozen = false;
};
