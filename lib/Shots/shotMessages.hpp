#pragma once
// The message data classes of shots: the creation of any shot (71), the
// shot update (72: the entity update, nothing added; no shot sends it) and
// the mine update (134: whether the mine is active). Missiles and flares
// send their positions as entity position updates (67).
#include <cstddef>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"

namespace ShotMessageSource {
// Source position and texts of the message-class assertions of the shots.
constexpr const char *File = "lib/shots";
constexpr int CreateLine = 0;
constexpr int MineUpdateLine = 0;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateShot *>(ctx.GetNetworkMessage())";
constexpr const char *MineUpdateExpression = "dynamic_cast<NetworkMessageUpdateMine *>(ctx.GetNetworkMessage())";
} // namespace ShotMessageSource

// The creation of a shot (71): the object part, then "type" (the
// ammunition's class name), "parent", "timeToLive", "createPos",
// "createSpeed" and "createOrient"; none of them counts as an error.
class NetworkMessageCreateShot : public NetworkMessageNetworkObject {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTCreateShot; }
  size_t GetSize() const override { return sizeof(*this); }

  RString type;
  NetworkId parent;
  float timeToLive = 10;
  Vector3P createPos{0, 0, 0};
  Vector3P createSpeed{0, 0, 0};
  Matrix3P createOrient = M3Identity;
};

// The update of a shot (72): the entity update as it is.
class NetworkMessageUpdateShot : public NetworkMessageUpdateVehicle {
public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The update of a mine (134): the shot update, then "active".
class NetworkMessageUpdateMine : public NetworkMessageUpdateShot {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  bool active = true;
};
