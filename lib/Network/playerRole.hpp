#pragma once
// One playable role of a multiplayer mission, in the form its save keys
// need: the side, the group, unit and vehicle by their network ids, the
// turret path, whether the role leads its group, the player who holds it,
// its flags, texts and the unit's life state. It is also the message object
// of its type (17), which locates the role's unit by side, group and unit
// numbers and names its vehicle's type.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

class PlayerRole : public NetworkSimpleObject, public SerializeClass {
public:
  // The player of a role that no player holds.
  static constexpr int32_t AIPlayer = 1;
  // Flag bits: the role is locked.
  static constexpr int32_t PRFLocked = 1;
  // Flag bits: an AI unit plays the role while no player holds it.
  static constexpr int32_t PRFEnabledAI = 2;

  int32_t side = 0;
  NetworkId group;
  NetworkId unit;
  NetworkId vehicle;
  AutoArray<int> turret;
  bool leader = false;
  int32_t player = 0;
  int32_t flags = 0;
  RString description;
  RString unitName;
  int32_t lifeState = LifeAlive;
  // The role as the mission's role list places it: the group's and the
  // unit's numbers and the type name of the vehicle (the message's
  // "group", "unit" and "vehicle").
  int32_t groupIndex = 0;
  int32_t unitIndex = 0;
  RString vehicleType;

  // The save keys, each from version 1: "side" (default 0), "group",
  // "unit" and "vehicle" by the reference rule, "turret", "leader" (default
  // false), "flags", "description" and "unitName" (default empty) and
  // "lifeState" (default alive). A failed key writes its statement and
  // stops. A loaded role is held by no player (AIPlayer).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  int32_t GetNMType(int32_t) const override { return NMTPlayerRole; }
  // Every item but "index", which the role list writes and reads itself. A
  // data object of another class reports the check and moves nothing.
  int32_t TransferMsg(NetworkMessageContext &context) override;
};
